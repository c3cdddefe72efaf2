#pragma once
// Pinhole camera model for pose estimation: focal lengths and principal point in pixels, plus optional
// lens distortion. Made from a horizontal field of view or read from an OpenCV calibration file.

#include <optional>
#include <string>

#include <opencv2/core.hpp>

namespace imagetarget {

class CameraIntrinsics {
 public:
  double fx = 0, fy = 0, cx = 0, cy = 0;
  cv::Mat distortion;  // empty or 4, 5, 8, ... coefficients in OpenCV's order
  cv::Size imageSize;

  static CameraIntrinsics FromFieldOfView(cv::Size frameSize, double horizontalFovDegrees);
  // Reads an OpenCV FileStorage file (YAML, XML or JSON) with "camera_matrix" (or "cameraMatrix", "K")
  // and optionally "distortion_coefficients" (or "dist_coeffs", "D"), "image_width" and "image_height".
  // The model is rescaled when the calibration size differs from frameSize. On failure returns nothing and
  // sets `error`.
  static std::optional<CameraIntrinsics> FromCalibrationFile(const std::string& path, cv::Size frameSize,
                                                             std::string* error);

  cv::Matx33d Matrix() const;
};

}  // namespace imagetarget
