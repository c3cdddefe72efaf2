#pragma once
// Camera source that renders a SyntheticScript frame by frame, with ground truth.

#include "imagetarget/CameraSource.h"
#include "imagetarget/SyntheticScript.h"

namespace imagetarget::detail {

class SyntheticSource : public CameraSource {
 public:
  static std::unique_ptr<CameraSource> Open(const std::string& path);

  bool Read(CameraFrame& frame) override;
  std::string Description() const override { return "synthetic:" + path_; }
  std::vector<SyntheticPage> Pages() const override { return script_.Pages(); }

 private:
  SyntheticSource(std::string path, SyntheticScript script) : path_(std::move(path)), script_(std::move(script)) {}

  std::string path_;
  SyntheticScript script_;
  int index_ = 0;
};

}  // namespace imagetarget::detail
