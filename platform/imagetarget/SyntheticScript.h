#pragma once
// A scripted synthetic camera: one or more page images (optionally printed with a paper margin) warped onto
// a background, plain, a photo or cluttered with other pictures, along keyframed paths (position, tilt,
// scale, in-plane rotation), with the effects of a real camera and a real hand: motion blur over
// sub-exposures, defocus, noise on a Bayer mosaic and its demosaicing, JPEG, vignetting, lighting changes,
// a hand with a soft shadow, a specular highlight on glossy paper, occluders and frames without pages, plus
// the ground-truth corners of every page in every frame. The JSON format is described in docs/imagetarget.md.

#include <memory>
#include <mutex>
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
  double occluded = 0;   // share of the page's drawn area covered by a hand or an occluder
  double saturated = 0;  // share of the page's drawn area that is white-clipped in the frame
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

  // Draws frame `index` (BGR) and fills the truth of every page (not of the pictures that are no targets).
  cv::Mat Render(int index, std::vector<PageTruth>* truth) const;

  // tilt turns the page about an axis in its plane at tiltAxis degrees (0 = horizontal); a positive tilt
  // about the horizontal brings the top edge nearer the camera.
  struct Keyframe {
    int frame = 0;
    double x = 0.5, y = 0.5, scale = 1.0, tilt = 0, tiltAxis = 0, roll = 0;
    bool hidden = false;
    bool smooth = false;  // ease in and out on the way to the next keyframe
  };
  // A hand holding the page: palm centre (shares of the frame), the way the fingers point (degrees, 0 =
  // right, -90 = up), palm width (share of the frame height), drift per frame, and its soft shadow.
  struct Hand {
    bool on = false;
    double x = 0.5, y = 0.5, angle = -90, size = 0.25, moveX = 0, moveY = 0;
    double shadow = 0.5, shadowBlur = 12, shadowX = 0.02, shadowY = 0.03;  // darkening, sigma px, offset
  };
  // A specular highlight on glossy paper: centre (shares of the frame), radius (share of the frame
  // height), peak brightness added, drift per frame. It shows on pages only.
  struct Highlight {
    bool on = false;
    double x = 0.5, y = 0.5, radius = 0.08, strength = 300, moveX = 0, moveY = 0;
  };
  struct Effect {
    int from = 0, to = -1;
    double blur = 0, blurAngle = 0, noise = 0, light = 1.0, contrast = 1.0;
    std::vector<cv::Rect2d> occluders;  // fractions of the frame
    double occluderGray = 60;
    bool hidePages = false;
    double defocus = 0;     // Gaussian blur sigma in pixels
    double vignette = 0;    // brightness loss at the frame's corners, 0..1
    bool bayer = false;     // noise on an RGGB mosaic, then demosaicing
    int jpeg = 0;           // JPEG quality 1..100, 0 = none
    int subframes = 1;      // sub-exposures averaged into the frame
    double exposure = 0;    // open shutter as a share of the frame interval
    Hand hand;
    Highlight highlight;
  };
  struct Page {
    SyntheticPage info;
    cv::Mat image;     // with its paper margin, if any
    cv::Size printed;  // size of the target image itself
    int marginPx = 0;
    bool target = true;  // false: a picture drawn like a page but not listed among the pages, nor in the truth
    std::vector<Keyframe> keys;
  };

 private:
  // Where one page was drawn in a scene: its coverage (CV_32F) over `roi`; empty if not drawn.
  struct PageLayer {
    cv::Rect roi;
    cv::Mat mask;
  };
  // The scene at one instant before the camera's effects: the frame in CV_32FC3, each page's layer (all
  // pages, in order) and the coverage of hands and occluders (CV_32F, empty when there are none).
  struct Scene {
    cv::Mat canvas;
    std::vector<PageLayer> pages;
    cv::Mat hands;
  };
  // What a scene depends on; two instants with equal keys draw the same scene (a page standing still).
  struct SceneKey {
    std::vector<cv::Matx33d> shown;  // each drawn page's homography; a hidden page has a zero matrix
    std::vector<const Effect*> active;
    double time = 0;  // only when a hand or highlight drifts, otherwise 0
    bool operator==(const SceneKey&) const = default;
  };
  // What rendering keeps between frames; a copied script starts with an empty one.
  struct Cache {
    std::mutex lock;
    std::optional<SceneKey> key;
    std::shared_ptr<const Scene> scene;
    std::vector<cv::Mat> pageOnes;  // per page: its image's coverage (ones, CV_32F), made on first use
    std::vector<cv::Mat> pageSmall;  // per page: the image shrunk for a small drawing, at its last size
    double vignette = -1;
    cv::Mat vignetteGain;  // CV_32FC3 for `vignette`
    cv::Mat skin;          // CV_32FC3, the hand's shaded skin over the whole frame
    cv::Mat noise;         // buffer for one frame's noise
  };
  struct CacheHolder {
    CacheHolder() : cache(std::make_unique<Cache>()) {}
    CacheHolder(const CacheHolder&) : CacheHolder() {}
    CacheHolder(CacheHolder&&) noexcept : CacheHolder() {}
    CacheHolder& operator=(const CacheHolder&) { return *this; }
    CacheHolder& operator=(CacheHolder&&) noexcept { return *this; }
    std::unique_ptr<Cache> cache;
  };

  Keyframe StateAt(const Page& page, double time) const;
  // Sub-exposures frame `index` needs for its moving pages to smear smoothly over `exposure`.
  int SubExposuresFor(int index, double exposure, bool hidePages) const;
  cv::Matx33d PageHomography(const Page& page, const Keyframe& k) const;
  // Background, pages, highlight and hand at one instant of frame `frameIndex`'s exposure (which decides
  // whether a page is shown). The last scene is kept and given again while nothing in it moves.
  std::shared_ptr<const Scene> SceneAt(double time, int frameIndex, const std::vector<const Effect*>& active,
                                       bool hidePages, Cache& cache) const;
  std::shared_ptr<const Scene> DrawScene(double time, const std::vector<const Effect*>& active,
                                         const std::vector<cv::Matx33d>& shown, Cache& cache) const;

  cv::Size size_{640, 480};
  double fps_ = 30;
  int frames_ = 0;
  uint64_t seed_ = 1;
  double fovDegrees_ = 60;
  double baseHeight_ = 0.5;
  double noise_ = 0;
  cv::Mat background_;  // CV_32FC3
  std::vector<Page> pages_;
  std::vector<SyntheticPage> pageInfos_;
  std::vector<Effect> effects_;
  CacheHolder cacheHolder_;
};

}  // namespace imagetarget
