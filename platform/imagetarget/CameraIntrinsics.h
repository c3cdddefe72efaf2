#pragma once
// Pinhole camera model for pose estimation: focal lengths and principal point in pixels, plus optional
// lens distortion. Made from a horizontal field of view or read from an OpenCV calibration file.

#include <optional>
#include <string>

#include <glm/glm.hpp>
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

  // Projection for the engine's camera (left-handed, y up) that shows what this camera sees on a screen of
  // the given size in pixels, with the camera image scaled to fill the screen and centred, as a phone's
  // camera view is. Depth maps near..far to -1..1.
  glm::mat4 ScreenProjection(glm::vec2 screen, float nearPlane, float farPlane) const;
  // Scale and offset of that fill: screen pixel (top-left origin) = image pixel edge * scale + offset.
  double FillScale(glm::vec2 screen) const;
};

}  // namespace imagetarget
