/*
 * Lists a folder's image files once in Open, then decodes them one per Read call, so files added
 * later are not seen and a bad file shows up only when its turn comes.
 */
#include "imagetarget/detail/ImageDirectorySource.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include <opencv2/imgcodecs.hpp>

#include "engine/Log.h"

namespace imagetarget::detail {

namespace {
bool IsImageFile(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  // The unsigned char parameter matters: tolower is undefined for negative char values, which
  // non-ASCII names can produce.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  for (const char* e : {".png", ".jpg", ".jpeg", ".bmp", ".tif", ".tiff", ".webp", ".pgm", ".ppm", ".pnm"}) {
    if (ext == e) return true;
  }
  return false;
}
}  // namespace

std::unique_ptr<CameraSource> ImageDirectorySource::Open(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) {
    engine::Log::Error("CameraSource::Open(): folder '" + path + "' does not exist");
    return nullptr;
  }
  auto s = std::make_unique<ImageDirectorySource>();
  s->path_ = path;
  // If the listing cannot be started, ec is set and the loop runs zero times, ending in the
  // empty-folder error below.
  for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
    if (entry.is_regular_file(ec) && IsImageFile(entry.path())) s->files_.push_back(entry.path());
  }
  // Directory iteration order is unspecified; sorting compares text, so "10.png" comes before
  // "2.png".
  std::sort(s->files_.begin(), s->files_.end());
  if (s->files_.empty()) {
    engine::Log::Error("CameraSource::Open(): folder '" + path + "' holds no image files");
    return nullptr;
  }
  return s;
}

bool ImageDirectorySource::Read(CameraFrame& frame) {
  while (next_ < files_.size()) {
    // Advancing before decoding keeps an unreadable file from being tried again.
    const auto& file = files_[next_++];
    cv::Mat image;
    try {
      image = cv::imread(file.string(), cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
      image.release();
    }
    if (image.empty()) {
      engine::Log::Warning("CameraSource::Read(): skipping '" + file.string() + "', it cannot be decoded");
      continue;
    }
    frame = CameraFrame{};
    frame.image = image;
    // Counts decoded frames only, so skipped files leave no gap: index 30 is always at 1.0 s.
    frame.index = index_++;
    frame.timestamp = frame.index / 30.0;
    return true;
  }
  ReportEnd("ended after " + std::to_string(index_) + " frames");
  return false;
}

}  // namespace imagetarget::detail
