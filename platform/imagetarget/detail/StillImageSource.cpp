/*
 * Decodes the picture once on opening, so a bad path or file yields null there and reads
 * afterwards cannot fail.
 */
#include "imagetarget/detail/StillImageSource.h"

#include <filesystem>
#include <system_error>

#include <opencv2/imgcodecs.hpp>

#include "engine/Log.h"

namespace imagetarget::detail {

std::unique_ptr<CameraSource> StillImageSource::Open(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    engine::Log::Error("CameraSource::Open(): image file '" + path + "' does not exist");
    return nullptr;
  }
  auto s = std::make_unique<StillImageSource>();
  s->path_ = path;
  // A throwing decoder is folded into the empty-image case, so both failures take the one exit
  // below.
  try {
    s->image_ = cv::imread(path, cv::IMREAD_COLOR);
  } catch (const cv::Exception&) {
    s->image_.release();
  }
  if (s->image_.empty()) {
    engine::Log::Error("CameraSource::Open(): image file '" + path + "' cannot be decoded");
    return nullptr;
  }
  return s;
}

bool StillImageSource::Read(CameraFrame& frame) {
  frame = CameraFrame{};
  frame.image = image_;  // shared, read-only for the consumer
  frame.index = index_++;
  // Derived from the index alone, not a clock: frame 0 is at 0 s, frame 45 at 1.5 s.
  frame.timestamp = frame.index / 30.0;
  return true;
}

}  // namespace imagetarget::detail
