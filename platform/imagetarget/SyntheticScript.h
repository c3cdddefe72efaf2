#pragma once
// A scripted synthetic camera: one or more page images warped onto a background along keyframed paths
// (position, tilt, scale, in-plane rotation), with motion blur, noise, lighting changes, occluders and
// frames without pages, plus the ground-truth corners of every page in every frame. The JSON format is
// described in docs/imagetarget.md.

#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "imagetarget/ImageTargetTypes.h"

namespace imagetarget {

struct PageTruth {
  std::string name;
  Corners corners{};     // frame pixels, even where outside the frame
  bool drawn = false;    // drawn in this frame, at least partly inside it
  bool visible = false;  // drawn and at least half in view (of the page, or of the frame if it is larger)
};

struct SyntheticPage {
  std::string name;
  std::string imagePath;
  double widthMetres = 0.21;
};

class SyntheticScript {
 public:
  // Reads a script file; image paths in it are relative to the file's folder. Returns nothing and sets
  // `error` on bad JSON, missing fields or unreadable images.
  static std::optional<SyntheticScript> Load(const std::string& path, std::string* error);
  static std::optional<SyntheticScript> FromJsonText(const std::string& text, const std::string& baseDir,
                                                     std::string* error);

  int FrameCount() const { return frames_; }
  cv::Size FrameSize() const { return size_; }
  double Fps() const { return fps_; }
  const std::vector<SyntheticPage>& Pages() const;

  // Draws frame `index` (BGR) and fills the truth of every page.
  cv::Mat Render(int index, std::vector<PageTruth>* truth) const;

  struct Keyframe {
    int frame = 0;
    double x = 0.5, y = 0.5, scale = 1.0, tilt = 0, tiltAxis = 0, roll = 0;
    bool hidden = false;
    bool smooth = false;  // ease in and out on the way to the next keyframe
  };
  struct Effect {
    int from = 0, to = -1;
    double blur = 0, blurAngle = 0, noise = 0, light = 1.0, contrast = 1.0;
    std::vector<cv::Rect2d> occluders;  // fractions of the frame
    double occluderGray = 60;
    bool hidePages = false;
  };
  struct Page {
    SyntheticPage info;
    cv::Mat image;
    std::vector<Keyframe> keys;
  };

 private:
  Keyframe StateAt(const Page& page, int index) const;
  cv::Matx33d PageHomography(const Page& page, const Keyframe& k) const;

  cv::Size size_{640, 480};
  double fps_ = 30;
  int frames_ = 0;
  uint64_t seed_ = 1;
  double fovDegrees_ = 60;
  double baseHeight_ = 0.5;
  double noise_ = 0;
  cv::Mat background_;
  std::vector<Page> pages_;
  std::vector<SyntheticPage> pageInfos_;
  std::vector<Effect> effects_;
};

}  // namespace imagetarget
