/*
 * Turns a JSON script into camera frames with known truth: where each target page's corners lie
 * and how much of it is covered or clipped to white. FromJsonText checks the script and loads its
 * pictures. Render gathers the effects active at a frame, gets the drawn scene from SceneAt,
 * averages sub-exposures and then applies lens, light, sensor and JPEG effects. StateAt and
 * PageHomography give a page's pose for both the drawing and the truth, so the two agree. Scenes
 * and buffers are reused through a cache that Render locks for the whole call.
 */
#include "imagetarget/SyntheticScript.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "imagetarget/detail/Geometry.h"

namespace imagetarget {

namespace {

using nlohmann::json;

// Also bounds the frame numbers of keyframes and effects on both sides of zero, so their
// conversion to int fits.
constexpr double kMaxFrames = 1000000;

// A script field that is out of range; its text is the "must be" line the caller reports.
struct ScriptError {
  std::string message;
};

// An optional number; a value of the wrong type, not finite or outside [lo, hi] is refused.
double Num(const json& j, const char* key, double fallback, double lo = -1e9, double hi = 1e9,
           const std::string& where = "") {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  const std::string name = "\"" + std::string(key) + "\"" + where;
  if (!it->is_number()) throw ScriptError{name + " must be a number"};
  const double v = it->get<double>();
  if (!std::isfinite(v) || v < lo || v > hi) {
    std::ostringstream text;
    text << name << " must be between " << lo << " and " << hi;
    throw ScriptError{text.str()};
  }
  return v;
}

// An optional whole number in [lo, hi], converted only once it is known to fit.
int64_t Whole(const json& j, const char* key, int64_t fallback, double lo, double hi, const std::string& where = "") {
  auto it = j.find(key);
  // The fallback is returned without a range check, so a caller can pass one outside the range to
  // recognise a missing field, as "frames" does with 0.
  if (it == j.end()) return fallback;
  const std::string name = "\"" + std::string(key) + "\"" + where;
  std::ostringstream text;
  text << name << " must be a whole number from " << int64_t(lo) << " to " << int64_t(hi);
  if (!it->is_number()) throw ScriptError{text.str()};
  const double v = it->get<double>();
  // 30 and 30.0 are both accepted, 30.5 is not.
  if (!std::isfinite(v) || v < lo || v > hi || v != std::floor(v)) throw ScriptError{text.str()};
  return int64_t(v);
}

// Reads one required array element. A value that is no array, an array that is too short and an
// element out of range give the same message.
double Element(const json& array, size_t i, const std::string& name, double lo, double hi) {
  std::ostringstream text;
  text << name << " must hold numbers between " << lo << " and " << hi;
  if (!array.is_array() || i >= array.size() || !array[i].is_number()) throw ScriptError{text.str()};
  const double v = array[i].get<double>();
  if (!std::isfinite(v) || v < lo || v > hi) throw ScriptError{text.str()};
  return v;
}

// Returns an empty image and sets `error` on failure; callers test for empty and pass the message
// on. `error` must point to a string.
cv::Mat LoadImage(const std::filesystem::path& path, std::string* error) {
  cv::Mat img;
  // With an error code the check does not throw, so a path that cannot be examined is reported as
  // missing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    *error = "image '" + path.string() + "' does not exist";
    return img;
  }
  // OpenCV returns an empty image for some bad files and throws for others; both end in the same
  // message.
  try {
    img = cv::imread(path.string(), cv::IMREAD_COLOR);
  } catch (const cv::Exception&) {
    img.release();
  }
  if (img.empty()) *error = "image '" + path.string() + "' cannot be decoded";
  return img;
}

// The roll turns the page in its own plane first, then the tilt leans it about an axis in the
// image plane. In this order the tilt axis stays fixed to the camera whatever the roll; an axis
// angle of 0 is the frame's horizontal, 90 its vertical.
cv::Matx33d Rotation(double tiltDeg, double axisDeg, double rollDeg) {
  const double t = tiltDeg * CV_PI / 180, a = axisDeg * CV_PI / 180, r = rollDeg * CV_PI / 180;
  cv::Vec3d axis(std::cos(a), std::sin(a), 0);
  cv::Matx33d tilt;
  cv::Rodrigues(axis * t, tilt);
  const cv::Matx33d roll(std::cos(r), -std::sin(r), 0, std::sin(r), std::cos(r), 0, 0, 0, 1);
  return tilt * roll;
}

// Scales by the larger ratio so no border stays bare, and crops the excess evenly. A 1000x1000
// picture for a 640x480 frame is scaled by 0.64 to 640x640 and loses 80 rows at the top and at the
// bottom.
cv::Mat CoverFrame(const cv::Mat& img, cv::Size size) {
  const double f = std::max(double(size.width) / img.cols, double(size.height) / img.rows);
  cv::Mat scaled;
  // Rounding up keeps the scaled picture at least as large as the crop.
  cv::resize(img, scaled, cv::Size(int(std::ceil(img.cols * f)), int(std::ceil(img.rows * f))), 0, 0,
             f < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  const cv::Rect crop((scaled.cols - size.width) / 2, (scaled.rows - size.height) / 2, size.width, size.height);
  return scaled(crop).clone();
}

// Pictures lying around the page: crops of other images pasted at random places, sizes and angles.
void DrawClutter(cv::Mat& background, const std::vector<cv::Mat>& images, int count, uint64_t seed) {
  // The layout depends on the script's seed and on the order of the draws below; adding or moving
  // a draw changes the pieces after it.
  cv::RNG rng(seed * 2654435761ULL + 99);
  const cv::Size size = background.size();
  for (int n = 0; n < count; ++n) {
    // Pictures are taken in turn: with three of them, the fourth piece uses the first again.
    const cv::Mat& img = images[size_t(n) % images.size()];
    const double side = rng.uniform(0.18, 0.45) * size.height;
    const double aspect = rng.uniform(0.6, 1.6);
    // The area stays side squared whatever the aspect: side 100 and aspect 1.44 give 120 by 83.3.
    const cv::Size2d piece(side * std::sqrt(aspect), side / std::sqrt(aspect));
    const double cropW = std::min(double(img.cols), rng.uniform(0.4, 1.0) * img.cols);
    const double cropH = std::min(double(img.rows), cropW / aspect);
    const cv::Point2d corner(rng.uniform(0.0, std::max(1.0, img.cols - cropW)), rng.uniform(0.0, std::max(1.0, img.rows - cropH)));
    const cv::Point2d centre(rng.uniform(0.0, double(size.width)), rng.uniform(0.0, double(size.height)));
    const double a = rng.uniform(-0.6, 0.6);
    const cv::Point2f src[3] = {cv::Point2f(float(corner.x), float(corner.y)),
                                cv::Point2f(float(corner.x + cropW), float(corner.y)),
                                cv::Point2f(float(corner.x), float(corner.y + cropH))};
    auto at = [&](double u, double v) {
      const double x = (u - 0.5) * piece.width, y = (v - 0.5) * piece.height;
      return cv::Point2f(float(centre.x + x * std::cos(a) - y * std::sin(a)), float(centre.y + x * std::sin(a) + y * std::cos(a)));
    };
    const cv::Point2f dst[3] = {at(0, 0), at(1, 0), at(0, 1)};
    // Three corners fix an affine map, and the fourth follows from them.
    const cv::Mat m = cv::getAffineTransform(src, dst);
    // The transparent border keeps the background wherever the picture does not reach.
    cv::warpAffine(img, background, m, size, cv::INTER_AREA, cv::BORDER_TRANSPARENT);
  }
}

// The hand's silhouette (1 inside) at one instant: forearm, palm, four fingers and a thumb.
void DrawHand(cv::Mat& mask, const SyntheticScript::Hand& hand, double frameIndex, double scale) {
  const cv::Size size = mask.size();
  // The unit for the whole hand. A size of 0.25 in a 480-pixel frame gives 120 pixels, so the palm
  // is 132 by 120 and the forearm 96 wide and 420 long.
  const double s = hand.size * size.height * scale;
  const cv::Point2d c((hand.x + hand.moveX * frameIndex) * size.width, (hand.y + hand.moveY * frameIndex) * size.height);
  const double a = hand.angle * CV_PI / 180;
  // At the default angle of -90 the fingers point up the frame, `side` points right and the thumb
  // goes to the left.
  const cv::Point2d fwd(std::cos(a), std::sin(a)), side(-std::sin(a), std::cos(a));
  constexpr int kShift = 4;  // sub-pixel drawing
  // 16 is 1 << kShift: points and ellipse axes are given in sixteenths of a pixel, while line
  // widths stay in whole pixels.
  auto pt = [&](cv::Point2d p) { return cv::Point(int(std::lround(p.x * 16)), int(std::lround(p.y * 16))); };
  auto capsule = [&](cv::Point2d from, cv::Point2d to, double width) {
    cv::line(mask, pt(from), pt(to), cv::Scalar(1.0), std::max(1, int(std::lround(width))), cv::LINE_AA, kShift);
  };
  cv::ellipse(mask, pt(c), cv::Size(int(std::lround(0.55 * s * 16)), int(std::lround(0.5 * s * 16))), hand.angle, 0, 360,
              cv::Scalar(1.0), cv::FILLED, cv::LINE_AA, kShift);
  capsule(c, c - fwd * (3.5 * s), 0.8 * s);  // forearm, out to the frame's edge
  const double lengths[4] = {0.75, 0.85, 0.8, 0.6};
  for (int f = 0; f < 4; ++f) {
    // Puts the fingers at -0.36, -0.12, 0.12 and 0.36 of the unit across the palm; the same factor
    // fans their directions slightly.
    const double offset = (f - 1.5) * 0.24 * s;
    const cv::Point2d base = c + fwd * (0.35 * s) + side * offset;
    const cv::Point2d dir = fwd + side * (0.08 * (f - 1.5));
    capsule(base, base + dir * (lengths[f] * s), 0.2 * s);
  }
  const cv::Point2d thumbBase = c - side * (0.4 * s);
  capsule(thumbBase, thumbBase + (fwd * 0.6 - side * 0.6) * (0.75 * s), 0.22 * s);
}

}  // namespace

const std::vector<SyntheticPage>& SyntheticScript::Pages() const { return pageInfos_; }

std::optional<SyntheticScript> SyntheticScript::Load(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "script '" + path + "' cannot be opened";
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  // Image paths in the script are relative to the script's own folder. A bare file name gives an
  // empty folder, which FromJsonText reads as the current one.
  auto script = FromJsonText(text.str(), std::filesystem::path(path).parent_path().string(), error);
  if (!script) *error = "script '" + path + "': " + *error;
  return script;
}

std::optional<SyntheticScript> SyntheticScript::FromJsonText(const std::string& text, const std::string& baseDir,
                                                              std::string* error) {
  // With the last argument false, a syntax error comes back as a discarded value and not as an
  // exception.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    *error = "not valid JSON";
    return std::nullopt;
  }
  SyntheticScript s;
  const std::filesystem::path base(baseDir.empty() ? "." : baseDir);
  try {
    if (j.contains("size")) {
      const auto& sz = j.at("size");
      const std::string name = "\"size\"";
      const double w = Element(sz, 0, name, 16, 8000), h = Element(sz, 1, name, 16, 8000);
      s.size_ = cv::Size(int(w), int(h));
    }
    s.fps_ = Num(j, "fps", 30, 0.1, 1000);
    s.frames_ = int(Whole(j, "frames", 0, 1, kMaxFrames));
    // A missing count arrives as the fallback 0 and gets the same message as one out of range.
    if (s.frames_ <= 0) throw ScriptError{"\"frames\" must be a whole number from 1 to 1000000"};
    s.seed_ = uint64_t(Whole(j, "seed", 1, 0, 4294967295.0));
    s.fovDegrees_ = Num(j, "fov", 60, 10, 150);
    s.baseHeight_ = Num(j, "baseHeight", 0.5, 0.001, 100);
    s.noise_ = Num(j, "noise", 0, 0, 255);

    // Needs size_ from above; this plain grey remains when the script gives no background.
    s.background_ = cv::Mat(s.size_, CV_8UC3, cv::Scalar(100, 100, 100));
    if (j.contains("background")) {
      const auto& b = j.at("background");
      // An image takes precedence over a grey level. Clutter is pasted on top of either.
      if (b.contains("image")) {
        cv::Mat img = LoadImage(base / b.at("image").get<std::string>(), error);
        if (img.empty()) return std::nullopt;
        s.background_ = CoverFrame(img, s.size_);
      } else if (b.contains("gray")) {
        s.background_.setTo(cv::Scalar::all(Num(b, "gray", 100, 0, 255)));
      }
      if (b.contains("clutter")) {
        std::vector<cv::Mat> pictures;
        for (const auto& c : b.at("clutter")) {
          pictures.push_back(LoadImage(base / c.get<std::string>(), error));
          if (pictures.back().empty()) return std::nullopt;
        }
        const int count = int(Whole(b, "count", 8, 0, 1000, " of the background"));
        // Uses the seed, which therefore has to be read before the background.
        if (!pictures.empty()) DrawClutter(s.background_, pictures, count, s.seed_);
      }
    }
    // Float pixels let highlights go above 255 and exposures be averaged without rounding at each
    // step; clipping is left to the end of Render.
    s.background_.convertTo(s.background_, CV_32FC3);  // every scene starts from it

    // The list is required, and a missing one is reported through the JSON exception below. Its
    // order is the drawing order, so a later page covers an earlier one.
    for (const auto& p : j.at("pages")) {
      Page page;
      page.info.imagePath = (base / p.at("image").get<std::string>()).lexically_normal().string();
      // Without a name the file name without its extension is used: "pics/cat.jpg" becomes "cat".
      page.info.name = p.value("name", std::filesystem::path(page.info.imagePath).stem().string());
      const std::string where = " of page '" + page.info.name + "'";
      page.info.widthMetres = Num(p, "width", 0.21, 1e-6, 1000, where);
      cv::Mat printed = LoadImage(page.info.imagePath, error);
      if (printed.empty()) return std::nullopt;
      // The size without the margin. Poses and true corners refer to the printed picture, while
      // the warp uses the bordered image.
      page.printed = printed.size();
      // White paper around the printed picture.
      const double margin = Num(p, "margin", 0, 0, 1, where);
      // A fraction of the picture's width, used on all four sides: 0.1 of an 800-pixel width is 80
      // pixels above and below as well.
      page.marginPx = int(std::lround(margin * printed.cols));
      cv::copyMakeBorder(printed, page.image, page.marginPx, page.marginPx, page.marginPx, page.marginPx,
                         cv::BORDER_CONSTANT, cv::Scalar::all(Num(p, "paper", 235, 0, 255, where)));
      Keyframe prev;
      for (const auto& k : p.at("keyframes")) {
        Keyframe key = prev;  // unspecified values carry over from the previous keyframe
        (void)k.at("frame");  // required
        key.frame = int(Whole(k, "frame", 0, -kMaxFrames, kMaxFrames, " of a keyframe" + where));
        key.x = Num(k, "x", prev.x, -1e3, 1e3, where);
        key.y = Num(k, "y", prev.y, -1e3, 1e3, where);
        key.scale = Num(k, "scale", prev.scale, 1e-4, 1e3, where);
        key.tilt = Num(k, "tilt", prev.tilt, -89, 89, where);
        key.tiltAxis = Num(k, "tiltAxis", prev.tiltAxis, -1e4, 1e4, where);
        key.roll = Num(k, "roll", prev.roll, -1e4, 1e4, where);
        // `hidden` and `ease` do not carry over: a keyframe without them is shown and starts a
        // linear segment.
        key.hidden = k.value("hidden", false);
        key.smooth = k.value("ease", std::string("linear")) == "smooth";
        // Frame numbers must strictly increase, as StateAt divides by the gap between neighbours.
        if (!page.keys.empty() && key.frame <= page.keys.back().frame) {
          *error = "keyframes of page '" + page.info.name + "' must have increasing \"frame\" numbers";
          return std::nullopt;
        }
        page.keys.push_back(key);
        prev = key;
      }
      if (page.keys.empty()) {
        *error = "page '" + page.info.name + "' has no keyframes";
        return std::nullopt;
      }
      // A page with "target" false is drawn like the others but is left out of Pages() and of the
      // truth, so it serves as a distractor.
      page.target = p.value("target", true);
      if (page.target) s.pageInfos_.push_back(page.info);
      s.pages_.push_back(std::move(page));
    }
    if (j.contains("effects")) {
      for (const auto& e : j.at("effects")) {
        Effect fx;
        const std::string where = " of an effect";
        fx.from = int(Whole(e, "from", 0, -kMaxFrames, kMaxFrames, where));
        // Both ends are included, so an effect without "to" lasts a single frame.
        fx.to = int(Whole(e, "to", fx.from, -kMaxFrames, kMaxFrames, where));
        fx.blur = Num(e, "blur", 0, 0, 500, where);
        fx.blurAngle = Num(e, "blurAngle", 0, -1e4, 1e4, where);
        fx.noise = Num(e, "noise", 0, 0, 255, where);
        fx.light = Num(e, "light", 1.0, 0, 100, where);
        fx.contrast = Num(e, "contrast", 1.0, 0, 100, where);
        fx.occluderGray = Num(e, "occluderGray", 60, 0, 255, where);
        fx.hidePages = e.value("hidePages", false);
        fx.defocus = Num(e, "defocus", 0, 0, 100, where);
        fx.vignette = Num(e, "vignette", 0, 0, 1, where);
        fx.bayer = e.value("bayer", false);
        fx.jpeg = int(Whole(e, "jpeg", 0, 0, 100, where));
        fx.subframes = int(Whole(e, "subframes", 1, 1, 64, where));
        // The default depends on `subframes`, which must be read first: several sub-exposures
        // without an exposure get half a frame interval.
        fx.exposure = Num(e, "exposure", fx.subframes > 1 ? 0.5 : 0, 0, 1, where);
        if (e.contains("occlusion")) {
          const auto& o = e.at("occlusion");
          const std::string name = "\"occlusion\"" + where;
          // Left, top, width and height as fractions of the frame.
          fx.occluders.emplace_back(Element(o, 0, name, -10, 10), Element(o, 1, name, -10, 10), Element(o, 2, name, 0, 10),
                                    Element(o, 3, name, 0, 10));
        }
        if (e.contains("hand")) {
          const auto& h = e.at("hand");
          const std::string w = " of a hand";
          // The key alone switches the hand on; an empty object gives one in the middle of the
          // frame, pointing up. The moves are fractions of the frame per frame index, counted from
          // frame 0 and not from the effect's start.
          fx.hand.on = true;
          fx.hand.x = Num(h, "x", 0.5, -10, 10, w);
          fx.hand.y = Num(h, "y", 0.5, -10, 10, w);
          fx.hand.angle = Num(h, "angle", -90, -1e4, 1e4, w);
          fx.hand.size = Num(h, "size", 0.25, 0, 10, w);
          fx.hand.moveX = Num(h, "moveX", 0, -1, 1, w);
          fx.hand.moveY = Num(h, "moveY", 0, -1, 1, w);
          fx.hand.shadow = Num(h, "shadow", 0.5, 0, 1, w);
          fx.hand.shadowBlur = Num(h, "shadowBlur", 12, 0, 200, w);
          fx.hand.shadowX = Num(h, "shadowX", 0.02, -1, 1, w);
          fx.hand.shadowY = Num(h, "shadowY", 0.03, -1, 1, w);
        }
        if (e.contains("highlight")) {
          const auto& h = e.at("highlight");
          const std::string w = " of a highlight";
          fx.highlight.on = true;
          fx.highlight.x = Num(h, "x", 0.5, -10, 10, w);
          fx.highlight.y = Num(h, "y", 0.5, -10, 10, w);
          fx.highlight.radius = Num(h, "radius", 0.08, 0.001, 10, w);
          fx.highlight.strength = Num(h, "strength", 300, 0, 10000, w);
          fx.highlight.moveX = Num(h, "moveX", 0, -1, 1, w);
          fx.highlight.moveY = Num(h, "moveY", 0, -1, 1, w);
        }
        s.effects_.push_back(fx);
      }
    }
  } catch (const ScriptError& ex) {
    *error = ex.message;
    return std::nullopt;
  } catch (const json::exception& ex) {
    *error = std::string("bad or missing field: ") + ex.what();
    return std::nullopt;
  }
  return s;
}

// Interpolates between the two keyframes around `time`, which may be fractional for sub-exposures.
// Outside the keyframes the first or last is held, not extrapolated. The page must have at least
// one keyframe, which FromJsonText ensures.
SyntheticScript::Keyframe SyntheticScript::StateAt(const Page& page, double time) const {
  const auto& keys = page.keys;
  if (time <= keys.front().frame) return keys.front();
  if (time >= keys.back().frame) return keys.back();
  // The returns above leave `time` strictly before the last keyframe, so keys[i + 1] exists and
  // the search ends.
  size_t i = 0;
  while (keys[i + 1].frame <= time) ++i;
  const Keyframe& a = keys[i];
  const Keyframe& b = keys[i + 1];
  double t = (time - a.frame) / double(b.frame - a.frame);
  // Between keyframes 10 and 30, time 15 gives t = 0.25, which easing turns into 0.156: a slow
  // start and a slow stop. The ease belongs to the keyframe that opens the segment.
  if (a.smooth) t = t * t * (3 - 2 * t);
  Keyframe k = a;
  k.frame = int(std::floor(time));
  // Angles are mixed as plain numbers: a roll from 350 to 10 turns back through 180, while 350 to
  // 370 goes on by 20 degrees.
  auto mix = [t](double u, double v) { return u + (v - u) * t; };
  k.x = mix(a.x, b.x);
  k.y = mix(a.y, b.y);
  k.scale = mix(a.scale, b.scale);
  k.tilt = mix(a.tilt, b.tilt);
  k.tiltAxis = mix(a.tiltAxis, b.tiltAxis);
  k.roll = mix(a.roll, b.roll);
  // Visibility is not blended; it holds from its keyframe until the next one.
  k.hidden = a.hidden;
  return k;
}

// Builds the map from pixels of the printed picture, margin excluded, to frame pixels by placing
// the page as a plane in front of a pinhole camera.
cv::Matx33d SyntheticScript::PageHomography(const Page& page, const Keyframe& k) const {
  const double w = size_.width, h = size_.height;
  // The field of view is horizontal: 60 degrees across 640 pixels gives a focal length of about
  // 554 pixels.
  const double f = 0.5 * w / std::tan(0.5 * fovDegrees_ * CV_PI / 180);
  // Pixel centres have whole coordinates, so the middle of 640 columns is 319.5.
  const double cx = 0.5 * (w - 1), cy = 0.5 * (h - 1);
  const cv::Matx33d K(f, 0, cx, 0, f, cy, 0, 0, 1);
  // At depth f one unit is one frame pixel, so a frontal page is exactly `scale * baseHeight` frames tall.
  const double z = f;
  // x and y are fractions of the frame measured from its outer edge, so 0.5 is the frame's centre.
  const cv::Vec3d centre((k.x * w - 0.5 - cx) * z / f, (k.y * h - 0.5 - cy) * z / f, z);
  // Units per picture pixel: scale 1 and base height 0.5 in a 480-pixel frame make a 1200-pixel
  // picture 240 units tall, or 0.2 each.
  const double s = k.scale * baseHeight_ * h / page.printed.height;
  const cv::Matx33d r = Rotation(k.tilt, k.tiltAxis, k.roll);
  const double uc = 0.5 * (page.printed.width - 1), vc = 0.5 * (page.printed.height - 1);
  const cv::Vec3d r1(r(0, 0), r(1, 0), r(2, 0)), r2(r(0, 1), r(1, 1), r(2, 1));
  // Shifts the plane so the picture's middle pixel lands on `centre` whatever the rotation;
  // without it the page would turn about its top-left pixel.
  const cv::Vec3d t = centre - s * (uc * r1 + vc * r2);
  // The page lies in the plane z = 0, so the rotation's third column drops out and a 3x3 matrix is
  // enough.
  const cv::Matx33d m(s * r1[0], s * r2[0], t[0], s * r1[1], s * r2[1], t[1], s * r1[2], s * r2[2], t[2]);
  cv::Matx33d hm = K * m;
  return hm * (1.0 / hm(2, 2));
}

namespace {

// Tells SceneAt whether an effect looks different at another moment; a hand or highlight that
// stays put does not.
bool Drifts(const SyntheticScript::Effect& e) {
  return (e.hand.on && (e.hand.moveX != 0 || e.hand.moveY != 0)) ||
         (e.highlight.on && (e.highlight.moveX != 0 || e.highlight.moveY != 0));
}

// The frame pixels that warping an image of size `src` by `h` can touch, bilinear reach included; the whole
// frame when part of the image lies behind the camera.
cv::Rect WarpBounds(const cv::Matx33d& h, cv::Size src, cv::Size frame) {
  const cv::Rect whole(0, 0, frame.width, frame.height);
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  const double w = src.width, hh = src.height;
  // The corners go one pixel beyond the image because bilinear sampling fades the edge pixels out
  // over that distance.
  for (const cv::Point2d p : {cv::Point2d(-1, -1), cv::Point2d(w, -1), cv::Point2d(w, hh), cv::Point2d(-1, hh)}) {
    const cv::Vec3d q = h * cv::Vec3d(p.x, p.y, 1);
    // The negated test also sends a NaN depth to the whole frame.
    if (!(q[2] > 1e-9)) return whole;
    x0 = std::min(x0, q[0] / q[2]);
    x1 = std::max(x1, q[0] / q[2]);
    y0 = std::min(y0, q[1] / q[2]);
    y1 = std::max(y1, q[1] / q[2]);
  }
  // Two pixels of slack for the warp's fixed-point coordinates.
  x0 = std::clamp(std::floor(x0) - 2, -1.0, double(frame.width));
  y0 = std::clamp(std::floor(y0) - 2, -1.0, double(frame.height));
  x1 = std::clamp(std::ceil(x1) + 3, -1.0, double(frame.width));
  y1 = std::clamp(std::ceil(y1) + 3, -1.0, double(frame.height));
  // Clamping first keeps the casts to int in range. The intersection trims the -1, and an image
  // well outside the frame ends as an empty rectangle.
  return cv::Rect(cv::Point(int(x0), int(y0)), cv::Point(int(x1), int(y1))) & whole;
}

// out = canvas + noise, rounded to the nearest and clipped to 0..255, as adding and converting would.
void AddAndRound(const float* canvas, const float* noise, uchar* out, int count) {
  int i = 0;
#if CV_SIMD128
  // Sixteen values at a time are rounded to 32 bits and packed to 16 and then 8 bits; the packing
  // saturates, which does the clipping.
  for (; i + 16 <= count; i += 16) {
    const cv::v_int32x4 a = cv::v_round(cv::v_load(canvas + i) + cv::v_load(noise + i));
    const cv::v_int32x4 b = cv::v_round(cv::v_load(canvas + i + 4) + cv::v_load(noise + i + 4));
    const cv::v_int32x4 c = cv::v_round(cv::v_load(canvas + i + 8) + cv::v_load(noise + i + 8));
    const cv::v_int32x4 d = cv::v_round(cv::v_load(canvas + i + 12) + cv::v_load(noise + i + 12));
    cv::v_store(out + i, cv::v_pack_u(cv::v_pack(a, b), cv::v_pack(c, d)));
  }
#endif
  // Takes what is left of a row, or the whole row without SIMD: 642 pixels are 1926 values, of
  // which the last 6 come here.
  for (; i < count; ++i) out[i] = cv::saturate_cast<uchar>(canvas[i] + noise[i]);
}

// canvas = canvas * (1 - mask) + layer: the warped layer is already weighted by coverage at its edge.
void Composite(cv::Mat canvas, const cv::Mat& layer, const cv::Mat& mask) {
  for (int y = 0; y < canvas.rows; ++y) {
    float* c = canvas.ptr<float>(y);
    const uchar* l = layer.ptr<uchar>(y);
    const float* m = mask.ptr<float>(y);
    for (int x = 0; x < canvas.cols; ++x) {
      const float keep = 1.0f - m[x];
      // With coverage 0.25, a page value of 200 arrives as 50 in the layer, and a canvas of 100
      // becomes 75 + 50 = 125. Weighting the layer again would darken the edge.
      for (int k = 0; k < 3; ++k) c[3 * x + k] = c[3 * x + k] * keep + float(l[3 * x + k]);
    }
  }
}

}  // namespace

// Returns how many sub-exposures the fastest visible page needs, judged by the path of its corners
// while the shutter is open.
int SyntheticScript::SubExposuresFor(int index, double exposure, bool hidePages) const {
  constexpr double kSpacing = 1.5;  // pixels between one sub-exposure's corners and the next's
  constexpr int kSteps = 16;         // samples of each page's path over the exposure
  constexpr int kMost = 64;
  double travel = 0;
  for (const auto& page : pages_) {
    if (hidePages || StateAt(page, index).hidden) continue;
    const Corners c = detail::ImageCorners(page.printed);
    double path = 0;
    Corners last = detail::TransformCorners(PageHomography(page, StateAt(page, index - 0.5 * exposure)), c);
    for (int k = 1; k <= kSteps; ++k) {
      const double t = index + exposure * (double(k) / kSteps - 0.5);
      const Corners next = detail::TransformCorners(PageHomography(page, StateAt(page, t)), c);
      // Adding up short steps counts a page that moves out and back, which the distance between
      // start and end would miss.
      path += detail::MaxCornerDistance(last, next);
      last = next;
    }
    travel = std::max(travel, path);
  }
  // 12 pixels of travel give 8 gaps and 9 sub-exposures, and no travel gives 1. The limit of 64 is
  // reached just above 93 pixels, and beyond 94.5 the spacing grows.
  return std::min(kMost, int(std::ceil(travel / kSpacing)) + 1);
}

// Returns the scene at `time`, drawing it when it differs from the last one kept. The key holds
// what the picture depends on, so a still page under the same effects is drawn once for many
// frames. The caller must hold the cache's lock, as Render does. The shared pointer keeps a scene
// alive after the cache has moved on to another.
std::shared_ptr<const SyntheticScript::Scene> SyntheticScript::SceneAt(double time, int frameIndex,
                                                                         const std::vector<const Effect*>& active,
                                                                         bool hidePages, Cache& cache) const {
  SceneKey key;
  key.active = active;
  key.shown.reserve(pages_.size());
  for (const auto& page : pages_) {
    Keyframe k = StateAt(page, time);
    // Shown or hidden for the whole exposure, as the frame's own instant says, so the truth holds.
    k.hidden = StateAt(page, frameIndex).hidden;
    // A zero matrix means "not drawn" to DrawScene. Hidden and out-of-frame pages all get it, so
    // their movement does not force a redraw.
    cv::Matx33d hm = cv::Matx33d::zeros();
    if (!k.hidden && !hidePages) {
      // The printed picture's homography; the paper margin lies around it.
      hm = PageHomography(page, k) * cv::Matx33d(1, 0, -page.marginPx, 0, 1, -page.marginPx, 0, 0, 1);
      const Corners quad = detail::TransformCorners(hm, detail::ImageCorners(page.image.size()));
      if (detail::QuadAreaInsideFrame(quad, size_) <= 0) hm = cv::Matx33d::zeros();
    }
    key.shown.push_back(hm);
  }
  for (const Effect* e : active) {
    // Time enters the key only when something drifts; otherwise scenes at different times could
    // not match.
    if (Drifts(*e)) key.time = time;
  }
  if (cache.key && *cache.key == key) return cache.scene;
  // The key is moved into the cache after drawing, because DrawScene still reads key.shown.
  cache.scene = DrawScene(time, active, key.shown, cache);
  cache.key = std::move(key);
  return cache.scene;
}

// Draws the pages in script order, then each active effect in turn: highlight, shadow and hand,
// occluders. Along with the canvas it keeps the pages' coverage and that of the hands and
// occluders, from which Render works out the truth.
std::shared_ptr<const SyntheticScript::Scene> SyntheticScript::DrawScene(double time,
                                                                           const std::vector<const Effect*>& active,
                                                                           const std::vector<cv::Matx33d>& shown,
                                                                           Cache& cache) const {
  auto scene = std::make_shared<Scene>();
  cv::Mat& canvas = scene->canvas;
  canvas = background_.clone();
  scene->pages.resize(pages_.size());
  cache.pageOnes.resize(pages_.size());
  cache.pageSmall.resize(pages_.size());
  cv::Rect pagesRoi;  // where any page is drawn
  for (size_t p = 0; p < pages_.size(); ++p) {
    const Page& page = pages_[p];
    const cv::Matx33d& hm = shown[p];
    if (hm == cv::Matx33d::zeros()) continue;
    const Corners quad = detail::TransformCorners(hm, detail::ImageCorners(page.image.size()));
    // Shrink the page before warping when it is drawn small, so the warp does not alias.
    const double area = std::abs(detail::QuadArea(quad));
    // Average drawn size per image pixel: a 1000x1000 page covering 90000 frame pixels gives 0.3,
    // so f is 0.39 and the page is shrunk to 390x390, a little larger than needed.
    const double scale = std::sqrt(area / double(page.image.total()));
    cv::Mat src = page.image, ones;
    cv::Matx33d srcToFrame = hm;
    if (scale < 0.75) {
      const double f = std::clamp(scale * 1.3, 0.02, 1.0);
      const cv::Size small(std::max(2, int(std::lround(page.image.cols * f))), std::max(2, int(std::lround(page.image.rows * f))));
      // Kept from scene to scene and redone when the rounded size changes.
      if (cache.pageSmall[p].size() != small) cv::resize(page.image, cache.pageSmall[p], small, 0, 0, cv::INTER_AREA);
      src = cache.pageSmall[p];
      // Uses the sizes after rounding, so the shrunken page lands exactly where the full one
      // would.
      srcToFrame = hm * detail::ScaledToOriginal(double(src.cols) / page.image.cols, double(src.rows) / page.image.rows);
      ones = cv::Mat(src.size(), CV_32F, cv::Scalar(1.0));
    } else {
      if (cache.pageOnes[p].empty()) cache.pageOnes[p] = cv::Mat(page.image.size(), CV_32F, cv::Scalar(1.0));
      // Warping an image of ones in the same way gives the page's coverage of each pixel, with
      // fractions at its edge.
      ones = cache.pageOnes[p];
    }
    // Only the part of the frame the page can reach is warped; elsewhere its layer and coverage are zero.
    const cv::Rect roi = WarpBounds(srcToFrame, src.size(), size_);
    if (roi.empty()) continue;
    // Moves the origin to the rectangle's corner, since the warp writes an image of that size.
    const cv::Mat toRoi(cv::Matx33d(1, 0, -roi.x, 0, 1, -roi.y, 0, 0, 1) * srcToFrame);
    cv::Mat layer, mask;
    cv::warpPerspective(src, layer, toRoi, roi.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    cv::warpPerspective(ones, mask, toRoi, roi.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    Composite(canvas(roi), layer, mask);
    scene->pages[p] = PageLayer{roi, mask};
    pagesRoi = pagesRoi.empty() ? roi : (pagesRoi | roi);
  }
  cv::Mat pagesMask;  // the pages' coverage over pagesRoi, made when a highlight needs it
  // Stays empty until a hand or an occluder is drawn, which lets Render skip the occlusion sum.
  auto& hands = scene->hands;
  for (const Effect* e : active) {
    const Highlight& hl = e->highlight;
    if (hl.on && !pagesRoi.empty() && pagesMask.empty()) {
      pagesMask = cv::Mat::zeros(pagesRoi.size(), CV_32F);
      for (const PageLayer& layer : scene->pages) {
        if (layer.mask.empty()) continue;
        cv::Mat part = pagesMask(layer.roi - pagesRoi.tl());
        // The maximum keeps coverage at 1 or below where pages overlap.
        cv::max(part, layer.mask, part);
      }
    }
    if (hl.on && !pagesMask.empty() && cv::countNonZero(pagesMask) > 0) {
      // Glossy paper: a bright spot, only where there is paper.
      const double sigma = hl.radius * size_.height;
      const cv::Point2d c((hl.x + hl.moveX * time) * size_.width, (hl.y + hl.moveY * time) * size_.height);
      for (int y = pagesRoi.y; y < pagesRoi.br().y; ++y) {
        cv::Vec3f* row = canvas.ptr<cv::Vec3f>(y);
        // Shifted so that the frame's column x indexes it; the loop starts at pagesRoi.x for that
        // reason.
        const float* paper = pagesMask.ptr<float>(y - pagesRoi.y) - pagesRoi.x;
        const double dy2 = (y - c.y) * (y - c.y);
        for (int x = pagesRoi.x; x < pagesRoi.br().x; ++x) {
          if (paper[x] == 0) continue;
          // Strength 300 adds 300 at the middle and about 182 one sigma away. Sums above 255 stay
          // in the float canvas and clip later, which the truth counts as saturated.
          const float spot = float(hl.strength * std::exp(-((x - c.x) * (x - c.x) + dy2) / (2 * sigma * sigma))) * paper[x];
          row[x] += cv::Vec3f(spot, spot, spot);
        }
      }
    }
    cv::Mat shape;
    cv::Rect hand;  // everything the hand does changes the frame only near it and its shadow
    if (e->hand.on) {
      if (hands.empty()) hands = cv::Mat::zeros(size_, CV_32F);
      shape = cv::Mat::zeros(size_, CV_32F);
      DrawHand(shape, e->hand, time, 1.0);
      // Empty when the hand lies outside the frame; then its shadow is left out too.
      hand = cv::boundingRect(shape > 0);
    }
    if (!hand.empty()) {
      if (e->hand.shadow > 0) {
        // The shadow: the same shape, offset away from the light and softened.
        cv::Mat shadow;
        const cv::Matx23d shift(1, 0, e->hand.shadowX * size_.width, 0, 1, e->hand.shadowY * size_.height);
        cv::warpAffine(shape, shadow, cv::Mat(shift), size_);
        // The blur's reach (OpenCV's kernel for float images spans four sigmas each way).
        const int reach = e->hand.shadowBlur > 0 ? (cvRound(e->hand.shadowBlur * 8 + 1) | 1) / 2 : 0;
        const int margin = reach + 3;
        const cv::Rect around = cv::Rect(int(std::floor(hand.x + shift(0, 2))) - margin,
                                         int(std::floor(hand.y + shift(1, 2))) - margin, hand.width + 2 * margin,
                                         hand.height + 2 * margin) &
                                cv::Rect(0, 0, size_.width, size_.height);
        if (!around.empty()) {
          // Blurred in place over `around`, reading the shadow beyond it as the whole frame's blur would.
          cv::Mat soft = shadow(around);
          if (e->hand.shadowBlur > 0) {
            cv::Mat blurred;
            cv::GaussianBlur(soft, blurred, cv::Size(), e->hand.shadowBlur);
            soft = blurred;
          }
          // Full shadow at strength 0.5 halves the light, and softer parts keep more of it.
          cv::Mat keep = cv::Scalar::all(1.0) - soft * e->hand.shadow, keep3;
          cv::merge(std::vector<cv::Mat>{keep, keep, keep}, keep3);
          // `lit` is a view into the canvas, so multiplying in place darkens the scene itself.
          cv::Mat lit = canvas(around);
          cv::multiply(lit, keep3, lit);
        }
      }
      // Skin with soft shading across the hand, so it has no texture of its own.
      if (cache.skin.empty()) {
        cache.skin.create(size_, CV_32FC3);
        for (int y = 0; y < size_.height; ++y) {
          cv::Vec3f* row = cache.skin.ptr<cv::Vec3f>(y);
          for (int x = 0; x < size_.width; ++x) {
            const float shade = float(0.85 + 0.15 * std::sin(0.01 * x + 0.013 * y));
            row[x] = cv::Vec3f(120.f, 150.f, 205.f) * shade;
          }
        }
      }
      cv::Mat shape3, covered = canvas(hand), coverage = hands(hand);
      cv::merge(std::vector<cv::Mat>{shape(hand), shape(hand), shape(hand)}, shape3);
      cv::Mat skinned = covered.mul(cv::Scalar::all(1.0) - shape3) + cache.skin(hand).mul(shape3);
      // copyTo writes through the view into the canvas; a plain assignment would only rebind
      // `covered`.
      skinned.copyTo(covered);
      cv::max(coverage, shape(hand), coverage);
    }
    for (const auto& o : e->occluders) {
      if (hands.empty()) hands = cv::Mat::zeros(size_, CV_32F);
      const cv::Rect r(int(o.x * size_.width), int(o.y * size_.height), int(o.width * size_.width),
                       int(o.height * size_.height));
      // Drawn after the hand of the same effect and therefore over it. Parts outside the frame are
      // clipped.
      cv::rectangle(canvas, r, cv::Scalar::all(e->occluderGray), cv::FILLED);
      // Marked together with the hands so that the truth counts it as occlusion.
      cv::rectangle(hands, r, cv::Scalar(1.0), cv::FILLED);
    }
  }
  return scene;
}

// Renders one frame and, if asked, its truth. Steps follow the light: scene, open shutter, lens
// and lighting, sensor noise, JPEG. The noise depends on seed and index alone, so frames can be
// requested in any order. The lock covers the whole call because the cached scene and buffers are
// shared between calls.
cv::Mat SyntheticScript::Render(int index, std::vector<PageTruth>* truth) const {
  Cache& cache = *cacheHolder_.cache;
  std::lock_guard<std::mutex> hold(cache.lock);
  bool hidePages = false;
  std::vector<const Effect*> active;
  int subframes = 1;
  double exposure = 0;
  for (const auto& e : effects_) {
    if (index >= e.from && index <= e.to) {
      active.push_back(&e);
      hidePages = hidePages || e.hidePages;
      // The effect with the most sub-exposures also supplies the exposure time; on a tie the first
      // one stays.
      if (e.subframes > subframes) {
        subframes = e.subframes;
        exposure = e.exposure;
      }
    }
  }
  // The scene at the frame's own instant (the ground truth's) is shared with the cache: it is copied
  // before an effect changes it.
  const std::shared_ptr<const Scene> centre = SceneAt(index, index, active, hidePages, cache);
  // Shares its pixels with the cached scene, so each step that changes the canvas must call
  // writable() first or later frames would inherit the change.
  cv::Mat canvas = centre->canvas;
  bool owned = false;
  auto writable = [&] {
    if (!owned) canvas = canvas.clone();
    owned = true;
  };
  // Sub-exposures spread over the open shutter, centred on the frame's own instant. A shutter integrates
  // continuously: a few sub-exposures of a fast page would leave separate ghost copies of it, so there are
  // as many as keep the page's corners within a couple of pixels from one to the next.
  if (subframes > 1 && exposure > 0) subframes = std::max(subframes, SubExposuresFor(index, exposure, hidePages));
  if (subframes > 1 && exposure > 0) {
    writable();
    for (int k = 0; k < subframes; ++k) {
      // Five sub-exposures with exposure 0.5 at frame 10 fall at 9.75, 9.875, 10, 10.125 and
      // 10.25.
      const double t = index + exposure * (double(k) / (subframes - 1) - 0.5);
      if (k == (subframes - 1) / 2 && subframes % 2 == 1) continue;  // the centre is drawn already
      canvas += SceneAt(t, index, active, hidePages, cache)->canvas;
    }
    // An odd count includes the centre, which the canvas held from the start. An even count has no
    // sub-exposure there, so the centre is one more: 4 are divided by 5.
    canvas *= 1.0 / (subframes % 2 == 1 ? subframes : subframes + 1);
  }

  if (truth) {
    truth->clear();
    const double frameArea = double(size_.area());
    for (size_t p = 0; p < pages_.size(); ++p) {
      const Page& page = pages_[p];
      if (!page.target) continue;
      const Keyframe k = StateAt(page, index);
      PageTruth t;
      t.name = page.info.name;
      // Corners are filled in for hidden pages as well; `drawn` and `visible` say whether they can
      // be seen.
      t.corners = detail::TransformCorners(PageHomography(page, k), detail::ImageCorners(page.printed));
      const bool drawn = !k.hidden && !hidePages;
      const double area = std::abs(detail::QuadArea(t.corners));
      const double inside = detail::QuadAreaInsideFrame(t.corners, size_);
      t.drawn = drawn && inside > 0;
      // At least half of the page, or half of the frame for a page larger than it: in a 640x480
      // frame a page of 600000 pixels needs 153600 inside.
      t.visible = drawn && inside >= 0.5 * std::min(area, frameArea);
      const PageLayer& layer = centre->pages[p];
      if (t.drawn && !layer.mask.empty() && !centre->hands.empty()) {
        // Weighted by the page's coverage, so edge pixels count in part. Hands and occluders count
        // here, but another page lying on top does not.
        const double covered = cv::sum(layer.mask.mul(centre->hands(layer.roi)))[0], seen = cv::sum(layer.mask)[0];
        t.occluded = seen > 0 ? covered / seen : 0;
      }
      truth->push_back(t);
    }
  }

  double noise = noise_;
  bool bayer = false;
  int jpeg = 0;
  // The steps below run for each effect in script order, so two effects that change the light or
  // blur add up. Noise, Bayer and JPEG are merged here and applied once afterwards.
  for (const Effect* e : active) {
    if (e->defocus > 0) {
      writable();
      cv::GaussianBlur(canvas, canvas, cv::Size(), e->defocus);
    }
    if (e->light != 1.0 || e->contrast != 1.0) {
      writable();
      // Contrast pivots on 128 before light scales the result: 200 at contrast 0.5 becomes 164,
      // and light 0.5 makes that 82.
      canvas = (canvas - cv::Scalar::all(128.0)) * e->contrast + cv::Scalar::all(128.0);
      canvas *= e->light;
    }
    if (e->blur >= 2) {
      writable();
      const int len = int(std::lround(e->blur));
      // An odd size gives the kernel a middle pixel, so the blur does not shift the image: length
      // 10 uses 11x11 with its middle at 5.
      cv::Mat kernel = cv::Mat::zeros(len | 1, len | 1, CV_32F);
      const int c = kernel.rows / 2;
      const double a = e->blurAngle * CV_PI / 180;
      cv::line(kernel, cv::Point(int(std::lround(c - std::cos(a) * len / 2.0)), int(std::lround(c - std::sin(a) * len / 2.0))),
               cv::Point(int(std::lround(c + std::cos(a) * len / 2.0)), int(std::lround(c + std::sin(a) * len / 2.0))),
               cv::Scalar(1.0), 1, cv::LINE_AA);
      // A sum of 1 keeps the brightness.
      kernel /= cv::sum(kernel)[0];
      cv::filter2D(canvas, canvas, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT);
    }
    if (e->vignette > 0) {
      writable();
      // The gain is kept for the last strength used. At 0.4 the corners keep 0.6 of their light,
      // and halfway out 0.9.
      if (cache.vignette != e->vignette) {
        // Light falls off towards the corners with the square of the distance from the centre.
        cv::Mat gain(size_, CV_32F);
        const double cx = 0.5 * (size_.width - 1), cy = 0.5 * (size_.height - 1), r2 = cx * cx + cy * cy;
        for (int y = 0; y < size_.height; ++y) {
          float* row = gain.ptr<float>(y);
          for (int x = 0; x < size_.width; ++x) row[x] = float(1.0 - e->vignette * ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / r2);
        }
        cv::merge(std::vector<cv::Mat>{gain, gain, gain}, cache.vignetteGain);
        cache.vignette = e->vignette;
      }
      cv::multiply(canvas, cache.vignetteGain, canvas);
    }
    // The strongest noise counts and is not added to the others. For JPEG the lowest quality above
    // 0 wins, as 0 means no compression.
    noise = std::max(noise, e->noise);
    bayer = bayer || e->bayer;
    jpeg = e->jpeg > 0 ? (jpeg > 0 ? std::min(jpeg, e->jpeg) : e->jpeg) : jpeg;
  }
  cv::RNG rng(seed_ * 1000003ULL + uint64_t(index) * 7919ULL + 17ULL);
  cv::Mat out;
  if (bayer) {
    // The sensor sees one colour per pixel (RGGB); its noise is added there and the camera demosaics.
    cv::Mat mosaic(size_, CV_32F);
    for (int y = 0; y < size_.height; ++y) {
      const cv::Vec3f* row = canvas.ptr<cv::Vec3f>(y);
      float* m = mosaic.ptr<float>(y);
      for (int x = 0; x < size_.width; ++x) {
        const int channel = (y % 2 == 0) ? (x % 2 == 0 ? 2 : 1) : (x % 2 == 0 ? 1 : 0);  // BGR index: R G / G B
        m[x] = row[x][channel];
      }
    }
    if (noise > 0) {
      cache.noise.create(size_, CV_32F);
      rng.fill(cache.noise, cv::RNG::NORMAL, cv::Scalar(0), cv::Scalar(noise));
      // Added before demosaicing, which then spreads it over neighbouring pixels and colours.
      mosaic += cache.noise;
    }
    cv::Mat raw;
    mosaic.convertTo(raw, CV_8U);
    // OpenCV names a Bayer pattern by the second row's second and third pixels: R G / G B is "BG".
    cv::cvtColor(raw, out, cv::COLOR_BayerBG2BGR);
  } else if (noise > 0) {
    cache.noise.create(size_, CV_32FC3);
    rng.fill(cache.noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(noise));
    // Noise added and the frame rounded in one pass, read straight from the (possibly shared) scene.
    out.create(size_, CV_8UC3);
    for (int y = 0; y < size_.height; ++y) {
      AddAndRound(canvas.ptr<float>(y), cache.noise.ptr<float>(y), out.ptr<uchar>(y), 3 * size_.width);
    }
  } else {
    // Writes to a separate image, rounded and clipped, so a shared scene stays as it was.
    canvas.convertTo(out, CV_8UC3);
  }
  if (jpeg > 0) {
    std::vector<uchar> bytes;
    cv::imencode(".jpg", out, bytes, {cv::IMWRITE_JPEG_QUALITY, jpeg});
    out = cv::imdecode(bytes, cv::IMREAD_COLOR);
  }
  if (truth) {
    // White-clipped share of each page, counted where the page was drawn.
    size_t t = 0;
    for (size_t p = 0; p < pages_.size(); ++p) {
      if (!pages_[p].target) continue;
      // `t` counts target pages only, so this loop must skip the same pages as the one that filled
      // the truth.
      PageTruth& pt = (*truth)[t++];
      const PageLayer& layer = centre->pages[p];
      if (!pt.drawn || layer.mask.empty()) continue;
      cv::Mat gray;
      cv::cvtColor(out(layer.roi), gray, cv::COLOR_BGR2GRAY);
      double seen = 0, clipped = 0;
      for (int y = 0; y < gray.rows; ++y) {
        const uchar* g = gray.ptr<uchar>(y);
        const float* m = layer.mask.ptr<float>(y);
        for (int x = 0; x < gray.cols; ++x) {
          seen += m[x];
          // Judged on the finished frame; from 250 up, so a white pixel that noise or JPEG pulls
          // down a few levels still counts.
          if (g[x] >= 250) clipped += m[x];
        }
      }
      pt.saturated = seen > 0 ? clipped / seen : 0;
    }
  }
  return out;
}

}  // namespace imagetarget
