/*
 * Builds the pinhole camera model from a field of view or a calibration file, and turns it into a
 * camera matrix or a projection for the scene's camera. Pixel centres sit at whole coordinates, so
 * the image's left edge is at -0.5; the principal point, the rescaling and the projection must all
 * keep to that.
 */
#include "imagetarget/CameraIntrinsics.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace imagetarget {

CameraIntrinsics CameraIntrinsics::FromFieldOfView(cv::Size frameSize, double horizontalFovDegrees) {
  CameraIntrinsics k;
  k.imageSize = frameSize;
  // The clamp keeps half the angle above 0, where the tangent below would be a zero divisor, and
  // under 90 degrees, where it grows without bound.
  const double fov = std::clamp(horizontalFovDegrees, 1.0, 179.0) * CV_PI / 180.0;
  // For a width of 640 and 90 degrees this is 320 / tan(45°) = 320 pixels.
  k.fx = k.fy = 0.5 * frameSize.width / std::tan(0.5 * fov);
  k.cx = 0.5 * (frameSize.width - 1);
  k.cy = 0.5 * (frameSize.height - 1);
  return k;
}

std::optional<CameraIntrinsics> CameraIntrinsics::FromCalibrationFile(const std::string& path, cv::Size frameSize,
                                                                      std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<CameraIntrinsics> {
    if (error) *error = "calibration file '" + path + "' " + why;
    return std::nullopt;
  };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return fail("does not exist");
  cv::FileStorage fs;
  try {
    if (!fs.open(path, cv::FileStorage::READ)) return fail("cannot be read");
  } catch (const cv::Exception&) {
    return fail("cannot be parsed");
  }
  cv::Mat m, d;
  try {
    // The first name present wins; later ones are not tried, even if its matrix is then refused.
    for (const char* key : {"camera_matrix", "cameraMatrix", "K"}) {
      if (!fs[key].empty()) {
        fs[key] >> m;
        break;
      }
    }
    for (const char* key : {"distortion_coefficients", "dist_coeffs", "D"}) {
      if (!fs[key].empty()) {
        fs[key] >> d;
        break;
      }
    }
  } catch (const cv::Exception&) {
    return fail("holds an unreadable matrix");
  }
  if (m.rows != 3 || m.cols != 3) return fail("has no 3x3 camera_matrix");
  // The at<double> reads below need 64-bit elements, whatever type the file stored.
  m.convertTo(m, CV_64F);
  CameraIntrinsics k;
  k.fx = m.at<double>(0, 0);
  k.fy = m.at<double>(1, 1);
  k.cx = m.at<double>(0, 2);
  k.cy = m.at<double>(1, 2);
  // The negated comparisons refuse NaN as well as zero and negative values.
  if (!(k.fx > 0) || !(k.fy > 0)) return fail("has a camera_matrix without positive focal lengths");
  if (!d.empty()) d.convertTo(k.distortion, CV_64F);
  int w = 0, h = 0;
  if (!fs["image_width"].empty()) fs["image_width"] >> w;
  if (!fs["image_height"].empty()) fs["image_height"] >> h;
  k.imageSize = frameSize;
  if (w > 0 && h > 0 && frameSize.width > 0 && (w != frameSize.width || h != frameSize.height)) {
    const double sx = double(frameSize.width) / w, sy = double(frameSize.height) / h;
    k.fx *= sx;
    // The half pixel switches to distances from the image edge for scaling, then back: 319.5 at
    // width 640 becomes 320 * 2 - 0.5 = 639.5 at width 1280, still the middle.
    k.cx = (k.cx + 0.5) * sx - 0.5;
    k.fy *= sy;
    k.cy = (k.cy + 0.5) * sy - 0.5;
  }
  return k;
}

cv::Matx33d CameraIntrinsics::Matrix() const { return cv::Matx33d(fx, 0, cx, 0, fy, cy, 0, 0, 1); }

double CameraIntrinsics::FillScale(glm::vec2 screen) const {
  if (imageSize.width <= 0 || imageSize.height <= 0) return 1.0;
  // The larger ratio covers the whole screen: a 640x480 image on 1080x1920 gives max(1.6875, 4) =
  // 4, and the sides are cut off.
  return std::max(screen.x / imageSize.width, screen.y / imageSize.height);
}

glm::mat4 CameraIntrinsics::ScreenProjection(glm::vec2 screen, float nearPlane, float farPlane) const {
  const double s = FillScale(screen);
  const double w = imageSize.width, h = imageSize.height;
  // Pixel centres sit at whole coordinates, so the image's edges are half a pixel outside them.
  const double ox = cx + 0.5 - w / 2.0, oy = cy + 0.5 - h / 2.0;
  glm::mat4 m(0.0f);  // m[column][row]
  m[0][0] = static_cast<float>(2.0 * s * fx / screen.x);
  m[2][0] = static_cast<float>(2.0 * s * ox / screen.x);
  m[1][1] = static_cast<float>(2.0 * s * fy / screen.y);
  // Negated because image rows count downwards while y points up in the scene.
  m[2][1] = static_cast<float>(-2.0 * s * oy / screen.y);
  m[2][2] = (farPlane + nearPlane) / (farPlane - nearPlane);
  m[3][2] = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
  // Copies the view depth into w, so the perspective divide uses a positive depth for points ahead
  // along +z.
  m[2][3] = 1.0f;
  return m;
}

}  // namespace imagetarget
