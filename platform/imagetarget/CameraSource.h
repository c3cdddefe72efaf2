#pragma once
// A stream of camera frames for the tracker. Open() makes one from a text: "webcam:N" (V4L2 device N),
// "file:PATH" (a video file), "image:PATH" (one still, repeated), "dir:PATH" (the images of a folder in
// name order) or "synthetic:SCRIPT" (a scripted synthetic camera with ground truth). A source that cannot be
// opened or that ends logs one error line; Read() then returns false.

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "imagetarget/SyntheticScript.h"

namespace imagetarget {

struct CameraFrame {
  cv::Mat image;  // BGR or grey
  double timestamp = 0;  // seconds since the source opened
  int index = 0;
  bool hasTruth = false;
  std::vector<PageTruth> truth;  // synthetic sources only
};

class CameraSource {
 public:
  virtual ~CameraSource() = default;

  // Next frame; false once the source has ended or failed.
  virtual bool Read(CameraFrame& frame) = 0;
  virtual std::string Description() const = 0;
  // Known pages of a synthetic source (empty for real cameras).
  virtual std::vector<SyntheticPage> Pages() const { return {}; }

  // Returns nothing (after one error line) when the text is malformed or the source cannot be opened.
  static std::unique_ptr<CameraSource> Open(const std::string& sourceText);

 protected:
  // Logs the end of the stream once.
  void ReportEnd(const std::string& why);

 private:
  bool endReported_ = false;
};

}  // namespace imagetarget
