#include "imagetarget/SyntheticScript.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "imagetarget/detail/Geometry.h"

namespace imagetarget {

namespace {

using nlohmann::json;

double Num(const json& j, const char* key, double fallback) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<double>() : fallback;
}

cv::Mat LoadImage(const std::filesystem::path& path, std::string* error) {
  cv::Mat img;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    *error = "image '" + path.string() + "' does not exist";
    return img;
  }
  try {
    img = cv::imread(path.string(), cv::IMREAD_COLOR);
  } catch (const cv::Exception&) {
    img.release();
  }
  if (img.empty()) *error = "image '" + path.string() + "' cannot be decoded";
  return img;
}

cv::Matx33d Rotation(double tiltDeg, double axisDeg, double rollDeg) {
  const double t = tiltDeg * CV_PI / 180, a = axisDeg * CV_PI / 180, r = rollDeg * CV_PI / 180;
  cv::Vec3d axis(std::cos(a), std::sin(a), 0);
  cv::Matx33d tilt;
  cv::Rodrigues(axis * t, tilt);
  const cv::Matx33d roll(std::cos(r), -std::sin(r), 0, std::sin(r), std::cos(r), 0, 0, 0, 1);
  return tilt * roll;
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
  auto script = FromJsonText(text.str(), std::filesystem::path(path).parent_path().string(), error);
  if (!script) *error = "script '" + path + "': " + *error;
  return script;
}

std::optional<SyntheticScript> SyntheticScript::FromJsonText(const std::string& text, const std::string& baseDir,
                                                              std::string* error) {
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
      s.size_ = cv::Size(sz.at(0).get<int>(), sz.at(1).get<int>());
    }
    if (s.size_.width < 16 || s.size_.height < 16 || s.size_.width > 8000 || s.size_.height > 8000) {
      *error = "\"size\" must be between 16 and 8000 pixels a side";
      return std::nullopt;
    }
    s.fps_ = Num(j, "fps", 30);
    if (!(s.fps_ > 0)) {
      *error = "\"fps\" must be positive";
      return std::nullopt;
    }
    s.frames_ = int(Num(j, "frames", 0));
    if (s.frames_ <= 0) {
      *error = "\"frames\" must be a positive number";
      return std::nullopt;
    }
    s.seed_ = uint64_t(Num(j, "seed", 1));
    s.fovDegrees_ = std::clamp(Num(j, "fov", 60), 10.0, 150.0);
    s.baseHeight_ = Num(j, "baseHeight", 0.5);
    s.noise_ = Num(j, "noise", 0);

    s.background_ = cv::Mat(s.size_, CV_8UC3, cv::Scalar(100, 100, 100));
    if (j.contains("background")) {
      const auto& b = j.at("background");
      if (b.contains("image")) {
        cv::Mat img = LoadImage(base / b.at("image").get<std::string>(), error);
        if (img.empty()) return std::nullopt;
        const double f = std::max(double(s.size_.width) / img.cols, double(s.size_.height) / img.rows);
        cv::Mat scaled;
        cv::resize(img, scaled, cv::Size(int(std::ceil(img.cols * f)), int(std::ceil(img.rows * f))), 0, 0,
                   f < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
        const cv::Rect crop((scaled.cols - s.size_.width) / 2, (scaled.rows - s.size_.height) / 2, s.size_.width,
                            s.size_.height);
        s.background_ = scaled(crop).clone();
      } else if (b.contains("gray")) {
        s.background_.setTo(cv::Scalar::all(b.at("gray").get<double>()));
      }
    }

    for (const auto& p : j.at("pages")) {
      Page page;
      page.info.imagePath = (base / p.at("image").get<std::string>()).lexically_normal().string();
      page.info.name = p.value("name", std::filesystem::path(page.info.imagePath).stem().string());
      page.info.widthMetres = Num(p, "width", 0.21);
      page.image = LoadImage(page.info.imagePath, error);
      if (page.image.empty()) return std::nullopt;
      Keyframe prev;
      for (const auto& k : p.at("keyframes")) {
        Keyframe key = prev;  // unspecified values carry over from the previous keyframe
        key.frame = k.at("frame").get<int>();
        key.x = Num(k, "x", prev.x);
        key.y = Num(k, "y", prev.y);
        key.scale = Num(k, "scale", prev.scale);
        key.tilt = Num(k, "tilt", prev.tilt);
        key.tiltAxis = Num(k, "tiltAxis", prev.tiltAxis);
        key.roll = Num(k, "roll", prev.roll);
        key.hidden = k.value("hidden", false);
        key.smooth = k.value("ease", std::string("linear")) == "smooth";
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
      s.pageInfos_.push_back(page.info);
      s.pages_.push_back(std::move(page));
    }
    if (j.contains("effects")) {
      for (const auto& e : j.at("effects")) {
        Effect fx;
        fx.from = int(Num(e, "from", 0));
        fx.to = int(Num(e, "to", fx.from));
        fx.blur = Num(e, "blur", 0);
        fx.blurAngle = Num(e, "blurAngle", 0);
        fx.noise = Num(e, "noise", 0);
        fx.light = Num(e, "light", 1.0);
        fx.contrast = Num(e, "contrast", 1.0);
        fx.occluderGray = Num(e, "occluderGray", 60);
        fx.hidePages = e.value("hidePages", false);
        if (e.contains("occlusion")) {
          const auto& o = e.at("occlusion");
          fx.occluders.emplace_back(o.at(0).get<double>(), o.at(1).get<double>(), o.at(2).get<double>(),
                                    o.at(3).get<double>());
        }
        s.effects_.push_back(fx);
      }
    }
  } catch (const json::exception& ex) {
    *error = std::string("bad or missing field: ") + ex.what();
    return std::nullopt;
  }
  return s;
}

SyntheticScript::Keyframe SyntheticScript::StateAt(const Page& page, int index) const {
  const auto& keys = page.keys;
  if (index <= keys.front().frame) return keys.front();
  if (index >= keys.back().frame) return keys.back();
  size_t i = 0;
  while (keys[i + 1].frame <= index) ++i;
  const Keyframe& a = keys[i];
  const Keyframe& b = keys[i + 1];
  double t = double(index - a.frame) / double(b.frame - a.frame);
  if (a.smooth) t = t * t * (3 - 2 * t);
  Keyframe k = a;
  k.frame = index;
  auto mix = [t](double u, double v) { return u + (v - u) * t; };
  k.x = mix(a.x, b.x);
  k.y = mix(a.y, b.y);
  k.scale = mix(a.scale, b.scale);
  k.tilt = mix(a.tilt, b.tilt);
  k.tiltAxis = mix(a.tiltAxis, b.tiltAxis);
  k.roll = mix(a.roll, b.roll);
  k.hidden = a.hidden;
  return k;
}

cv::Matx33d SyntheticScript::PageHomography(const Page& page, const Keyframe& k) const {
  const double w = size_.width, h = size_.height;
  const double f = 0.5 * w / std::tan(0.5 * fovDegrees_ * CV_PI / 180);
  const double cx = 0.5 * (w - 1), cy = 0.5 * (h - 1);
  const cv::Matx33d K(f, 0, cx, 0, f, cy, 0, 0, 1);
  // At depth f one unit is one frame pixel, so a frontal page is exactly `scale * baseHeight` frames tall.
  const double z = f;
  // x and y are fractions of the frame measured from its outer edge, so 0.5 is the frame's centre.
  const cv::Vec3d centre((k.x * w - 0.5 - cx) * z / f, (k.y * h - 0.5 - cy) * z / f, z);
  const double s = k.scale * baseHeight_ * h / page.image.rows;
  const cv::Matx33d r = Rotation(k.tilt, k.tiltAxis, k.roll);
  const double uc = 0.5 * (page.image.cols - 1), vc = 0.5 * (page.image.rows - 1);
  const cv::Vec3d r1(r(0, 0), r(1, 0), r(2, 0)), r2(r(0, 1), r(1, 1), r(2, 1));
  const cv::Vec3d t = centre - s * (uc * r1 + vc * r2);
  const cv::Matx33d m(s * r1[0], s * r2[0], t[0], s * r1[1], s * r2[1], t[1], s * r1[2], s * r2[2], t[2]);
  cv::Matx33d hm = K * m;
  return hm * (1.0 / hm(2, 2));
}

cv::Mat SyntheticScript::Render(int index, std::vector<PageTruth>* truth) const {
  cv::Mat canvas;
  background_.convertTo(canvas, CV_32FC3);
  bool hidePages = false;
  std::vector<const Effect*> active;
  for (const auto& e : effects_) {
    if (index >= e.from && index <= e.to) {
      active.push_back(&e);
      hidePages = hidePages || e.hidePages;
    }
  }
  if (truth) truth->clear();
  const double frameArea = double(size_.area());
  for (const auto& page : pages_) {
    const Keyframe k = StateAt(page, index);
    const cv::Matx33d hm = PageHomography(page, k);
    PageTruth t;
    t.name = page.info.name;
    t.corners = detail::TransformCorners(hm, detail::ImageCorners(page.image.size()));
    const bool drawn = !k.hidden && !hidePages;
    const double area = std::abs(detail::QuadArea(t.corners));
    const double inside = detail::QuadAreaInsideFrame(t.corners, size_);
    t.drawn = drawn && inside > 0;
    t.visible = drawn && inside >= 0.5 * std::min(area, frameArea);
    if (truth) truth->push_back(t);
    if (!drawn || inside <= 0) continue;
    // Shrink the page before warping when it is drawn small, so the warp does not alias.
    const double scale = std::sqrt(area / double(page.image.total()));
    cv::Mat src = page.image;
    cv::Matx33d srcToFrame = hm;
    if (scale < 0.75) {
      const double f = std::clamp(scale * 1.3, 0.02, 1.0);
      cv::resize(page.image, src, cv::Size(std::max(2, int(std::lround(page.image.cols * f))),
                                           std::max(2, int(std::lround(page.image.rows * f)))),
                 0, 0, cv::INTER_AREA);
      srcToFrame = hm * detail::ScaledToOriginal(double(src.cols) / page.image.cols, double(src.rows) / page.image.rows);
    }
    cv::Mat layer, mask;
    cv::warpPerspective(src, layer, cv::Mat(srcToFrame), size_, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    cv::warpPerspective(cv::Mat(src.size(), CV_32F, cv::Scalar(1.0)), mask, cv::Mat(srcToFrame), size_,
                        cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    cv::Mat layerF, mask3;
    layer.convertTo(layerF, CV_32FC3);
    cv::merge(std::vector<cv::Mat>{mask, mask, mask}, mask3);
    // The warped layer is already weighted by coverage at the page's edge (zero border), like the mask.
    canvas = canvas.mul(cv::Scalar::all(1.0) - mask3) + layerF;
  }
  double noise = noise_;
  for (const Effect* e : active) {
    for (const auto& o : e->occluders) {
      const cv::Rect r(int(o.x * size_.width), int(o.y * size_.height), int(o.width * size_.width),
                       int(o.height * size_.height));
      cv::rectangle(canvas, r, cv::Scalar::all(e->occluderGray), cv::FILLED);
    }
    if (e->light != 1.0 || e->contrast != 1.0) {
      canvas = (canvas - cv::Scalar::all(128.0)) * e->contrast + cv::Scalar::all(128.0);
      canvas *= e->light;
    }
    if (e->blur >= 2) {
      const int len = int(std::lround(e->blur));
      cv::Mat kernel = cv::Mat::zeros(len | 1, len | 1, CV_32F);
      const int c = kernel.rows / 2;
      const double a = e->blurAngle * CV_PI / 180;
      cv::line(kernel, cv::Point(int(std::lround(c - std::cos(a) * len / 2.0)), int(std::lround(c - std::sin(a) * len / 2.0))),
               cv::Point(int(std::lround(c + std::cos(a) * len / 2.0)), int(std::lround(c + std::sin(a) * len / 2.0))),
               cv::Scalar(1.0), 1, cv::LINE_AA);
      kernel /= cv::sum(kernel)[0];
      cv::filter2D(canvas, canvas, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT);
    }
    noise = std::max(noise, e->noise);
  }
  if (noise > 0) {
    cv::RNG rng(seed_ * 1000003ULL + uint64_t(index) * 7919ULL + 17ULL);
    cv::Mat n(size_, CV_32FC3);
    rng.fill(n, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(noise));
    canvas += n;
  }
  cv::Mat out;
  canvas.convertTo(out, CV_8UC3);
  return out;
}

}  // namespace imagetarget
