/*
 * Expands a pose into 4x4 matrices, whatever its valid flag says.
 */
#include "imagetarget/ImageTargetTypes.h"

namespace imagetarget {

cv::Matx44d Pose::Matrix() const {
  cv::Matx44d m = cv::Matx44d::eye();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m(r, c) = rotation(r, c);
    m(r, 3) = translation[r];
  }
  return m;
}

cv::Matx44d Pose::MatrixLeftHandedYUp() const {
  // Negates entries with exactly one y index: translation (1, 2, 3) becomes (1, -2, 3), and the
  // rotation stays proper.
  const cv::Matx44d s(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return s * Matrix() * s;
}

}  // namespace imagetarget
