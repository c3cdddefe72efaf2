/*
 * Chooses a camera implementation from a text made of a kind and an argument, and gives the
 * sources a shared way to log their end.
 */
#include "imagetarget/CameraSource.h"

#include <charconv>

#include "engine/Log.h"
#include "imagetarget/detail/ImageDirectorySource.h"
#include "imagetarget/detail/StillImageSource.h"
#include "imagetarget/detail/SyntheticSource.h"
#include "imagetarget/detail/VideoCaptureSource.h"

namespace imagetarget {

void CameraSource::ReportEnd(const std::string& why) {
  // A source may call this on each failing Read; only the first call logs.
  if (endReported_) return;
  endReported_ = true;
  engine::Log::Error("CameraSource::Read(): " + Description() + " " + why);
}

std::unique_ptr<CameraSource> CameraSource::Open(const std::string& sourceText) {
  // Only the first colon splits, so "file:a:b.mp4" gives the argument "a:b.mp4".
  const auto colon = sourceText.find(':');
  const std::string kind = colon == std::string::npos ? sourceText : sourceText.substr(0, colon);
  const std::string arg = colon == std::string::npos ? std::string() : sourceText.substr(colon + 1);
  // Both "webcam" and "webcam:" skip the kinds and reach the error at the end.
  if (colon != std::string::npos && !arg.empty()) {
    if (kind == "webcam") {
      int device = -1;
      const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), device);
      // The number must use up the whole argument: "1x" parses as 1 but stops before the x, so it
      // is refused, as is "-1".
      if (ec == std::errc() && end == arg.data() + arg.size() && device >= 0) {
        return detail::VideoCaptureSource::OpenWebcam(device);
      }
      engine::Log::Error("CameraSource::Open(): webcam number '" + arg + "' is not a device number");
      return nullptr;
    }
    if (kind == "file") return detail::VideoCaptureSource::OpenFile(arg);
    if (kind == "image") return detail::StillImageSource::Open(arg);
    if (kind == "dir") return detail::ImageDirectorySource::Open(arg);
    if (kind == "synthetic") return detail::SyntheticSource::Open(arg);
  }
  engine::Log::Error("CameraSource::Open(): unknown camera source '" + sourceText +
                     "' (use webcam:N, file:PATH, image:PATH, dir:PATH or synthetic:SCRIPT)");
  return nullptr;
}

}  // namespace imagetarget
