#pragma once
// Camera source over cv::VideoCapture: a V4L2 webcam or a video file.

#include <chrono>

#include <opencv2/videoio.hpp>

#include "imagetarget/CameraSource.h"

namespace imagetarget::detail {

class VideoCaptureSource : public CameraSource {
 public:
  static std::unique_ptr<CameraSource> OpenWebcam(int device);
  static std::unique_ptr<CameraSource> OpenFile(const std::string& path);

  bool Read(CameraFrame& frame) override;
  std::string Description() const override { return description_; }

 private:
  cv::VideoCapture capture_;
  std::string description_;
  bool live_ = false;
  double fps_ = 30;
  int index_ = 0;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace imagetarget::detail
