#pragma once
// Camera source over the image files of one folder, in name order, at 30 frames a second of stream time.
// Files that cannot be decoded are skipped with a warning.

#include <filesystem>
#include <vector>

#include "imagetarget/CameraSource.h"

namespace imagetarget::detail {

class ImageDirectorySource : public CameraSource {
 public:
  static std::unique_ptr<CameraSource> Open(const std::string& path);

  bool Read(CameraFrame& frame) override;
  std::string Description() const override { return "dir:" + path_; }

 private:
  std::string path_;
  std::vector<std::filesystem::path> files_;
  size_t next_ = 0;
  int index_ = 0;
};

}  // namespace imagetarget::detail
