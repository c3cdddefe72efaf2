/*
 * Turns a V4L2 webcam or a video file into numbered, timestamped frames. Both open functions log
 * and return null on failure, so a source that reaches the caller has an open capture. Reading
 * then runs until the first failed frame, which releases the capture and ends the source for good.
 */
#include "imagetarget/detail/VideoCaptureSource.h"

#include <filesystem>
#include <system_error>

#include "engine/Log.h"

namespace imagetarget::detail {

std::unique_ptr<CameraSource> VideoCaptureSource::OpenWebcam(int device) {
  auto s = std::make_unique<VideoCaptureSource>();
  s->description_ = "webcam:" + std::to_string(device);
  s->live_ = true;
  try {
    s->capture_.open(device, cv::CAP_V4L2);
  } catch (const cv::Exception&) {
  }
  if (!s->capture_.isOpened()) {
    engine::Log::Error("CameraSource::Open(): cannot open webcam " + std::to_string(device) + " (V4L2 device /dev/video" +
                       std::to_string(device) + ")");
    return nullptr;
  }
  // Started only once the device is open, so live timestamps leave out the time that opening took.
  s->start_ = std::chrono::steady_clock::now();
  return s;
}

std::unique_ptr<CameraSource> VideoCaptureSource::OpenFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    engine::Log::Error("CameraSource::Open(): video file '" + path + "' does not exist");
    return nullptr;
  }
  auto s = std::make_unique<VideoCaptureSource>();
  s->description_ = "file:" + path;
  // Decoders are named: the catch-all probe would also try camera backends, which scan the USB bus.
  for (int api : {cv::CAP_FFMPEG, cv::CAP_OPENCV_MJPEG}) {
    try {
      if (s->capture_.open(path, api)) break;
    } catch (const cv::Exception&) {
    }
  }
  if (!s->capture_.isOpened()) {
    engine::Log::Error("CameraSource::Open(): video file '" + path + "' cannot be decoded");
    return nullptr;
  }
  const double fps = s->capture_.get(cv::CAP_PROP_FPS);
  // A rate of zero, NaN or 1000 and more keeps the default of 30, so Read never divides by zero.
  if (fps > 0 && fps < 1000) s->fps_ = fps;
  return s;
}

bool VideoCaptureSource::Read(CameraFrame& frame) {
  cv::Mat image;
  bool ok = false;
  try {
    ok = capture_.isOpened() && capture_.read(image) && !image.empty();
  } catch (const cv::Exception&) {
    ok = false;
  }
  if (!ok) {
    ReportEnd(live_ ? "stopped delivering frames" : "ended after " + std::to_string(index_) + " frames");
    capture_.release();
    return false;
  }
  frame = CameraFrame{};
  frame.image = image;
  frame.index = index_++;
  // Live frames get the seconds since opening; file frames follow the video's rate, however fast
  // they are read: index 45 at 30 fps is stamped 1.5 s.
  frame.timestamp = live_ ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count()
                          : frame.index / fps_;
  return true;
}

}  // namespace imagetarget::detail
