#pragma once
// Camera source that shows one still image again and again, at 30 frames a second of stream time.

#include "imagetarget/CameraSource.h"

namespace imagetarget::detail {

class StillImageSource : public CameraSource {
 public:
  static std::unique_ptr<CameraSource> Open(const std::string& path);

  bool Read(CameraFrame& frame) override;
  std::string Description() const override { return "image:" + path_; }

 private:
  std::string path_;
  cv::Mat image_;
  int index_ = 0;
};

}  // namespace imagetarget::detail
