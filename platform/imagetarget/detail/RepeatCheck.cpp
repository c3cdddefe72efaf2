#include "imagetarget/detail/RepeatCheck.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "imagetarget/detail/LocalContrast.h"

namespace imagetarget::detail {

namespace {

constexpr int kAnalysisSide = 160;          // periods and poses are compared on a level about this large
constexpr double kRepeatCorrelation = 0.4;  // a shifted copy of the page correlating this well is a repeat
constexpr double kMinShift = 4.0;           // level pixels: nearer shifts are the peak of the page itself
constexpr size_t kMaxRepeats = 6;
constexpr int kGrid = 4;                    // blocks a side for the part-by-part check
constexpr int kBlockReach = 6;              // level pixels a block is looked for around its place
constexpr double kPlainBlock = 12.0;        // contrast spread below which a block says nothing
constexpr double kGoodFit = 0.6;            // a block fitting this well where the pose puts it is placed
constexpr double kOtherFit = 0.5;           // ... and one fitting this well elsewhere,
constexpr double kClearlyBetter = 0.15;     // by this much more than in place, is misplaced

size_t AnalysisLevel(const std::vector<cv::Mat>& contrast) {
  size_t level = 0;
  while (level + 1 < contrast.size() && std::max(contrast[level].cols, contrast[level].rows) > kAnalysisSide) ++level;
  return level;
}

// The best correlation of `tmpl` with `image` at `at` and its eight neighbours: a pose, and a pose shifted by
// a period measured in whole pixels, is only as exact as a pixel.
double NearFit(const cv::Mat& image, const cv::Mat& tmpl, cv::Point at) {
  const cv::Rect area = cv::Rect(at - cv::Point(1, 1), tmpl.size() + cv::Size(2, 2)) & cv::Rect(0, 0, image.cols, image.rows);
  if (area.width < tmpl.cols || area.height < tmpl.rows) return -1;
  cv::Mat corr;
  cv::matchTemplate(image(area), tmpl, corr, cv::TM_CCOEFF_NORMED);
  double best = -1;
  cv::minMaxLoc(corr, nullptr, &best);
  return best;
}

}  // namespace

std::vector<cv::Point2f> RepeatCheck::FindRepeats(const std::vector<cv::Mat>& contrast, cv::Size imageSize) {
  std::vector<cv::Point2f> repeats;
  if (contrast.empty()) return repeats;
  const cv::Mat& l = contrast[AnalysisLevel(contrast)];
  // Shifts up to a third of the page: the central part of the page against the whole of it.
  const int mx = l.cols / 3, my = l.rows / 3;
  if (mx < 2 * kMinShift || my < 2 * kMinShift) return repeats;
  cv::Mat corr;
  cv::matchTemplate(l, l(cv::Rect(mx, my, l.cols - 2 * mx, l.rows - 2 * my)), corr, cv::TM_CCOEFF_NORMED);
  std::vector<std::pair<float, cv::Point>> peaks;
  for (int y = 1; y + 1 < corr.rows; ++y) {
    for (int x = 1; x + 1 < corr.cols; ++x) {
      const float v = corr.at<float>(y, x);
      if (v < kRepeatCorrelation || std::hypot(x - mx, y - my) < kMinShift) continue;
      bool peak = true;
      for (int dy = -1; dy <= 1 && peak; ++dy) {
        for (int dx = -1; dx <= 1 && peak; ++dx) peak = (dx == 0 && dy == 0) || corr.at<float>(y + dy, x + dx) < v;
      }
      if (peak) peaks.emplace_back(v, cv::Point(x - mx, y - my));
    }
  }
  std::sort(peaks.begin(), peaks.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  const double sx = double(imageSize.width) / l.cols, sy = double(imageSize.height) / l.rows;
  // A page that repeats itself shifted one way does the other way too (a pose may be off either way), though
  // the search's edges may have let only one of the two peaks show.
  for (size_t i = 0; i < peaks.size() && i < kMaxRepeats; ++i) {
    for (const int sign : {1, -1}) {
      const cv::Point2f r(float(sign * peaks[i].second.x * sx), float(sign * peaks[i].second.y * sy));
      const bool known = std::any_of(repeats.begin(), repeats.end(), [&](const cv::Point2f& o) {
        return std::abs(o.x - r.x) <= 1.5 * sx && std::abs(o.y - r.y) <= 1.5 * sy;
      });
      if (!known) repeats.push_back(r);
    }
  }
  return repeats;
}

cv::Matx33d RepeatCheck::Shifted(const cv::Matx33d& h, cv::Point2f shift) {
  return h * cv::Matx33d(1, 0, shift.x, 0, 1, shift.y, 0, 0, 1);
}

RepeatCheck::Verdict RepeatCheck::Check(const cv::Mat& frame, const TargetEntry& target, const cv::Matx33d& h) {
  Verdict verdict;
  if (target.contrast.empty()) return verdict;
  const int level = int(AnalysisLevel(target.contrast));
  const cv::Mat& tmpl = target.contrast[size_t(level)];
  const double fx = double(tmpl.cols) / target.imageSize.width, fy = double(tmpl.rows) / target.imageSize.height;
  double reach = kBlockReach;
  for (const auto& s : target.repeats) reach = std::max({reach, std::abs(s.x * fx), std::abs(s.y * fy)});
  const int m = int(std::ceil(reach)) + 2;
  // The frame in the level's pixels under `h`, with a margin around the page for shifted poses and blocks.
  const cv::Matx33d w = h * target.LevelToOriginal(level) * cv::Matx33d(1, 0, -m, 0, 1, -m, 0, 0, 1);
  cv::Mat canvas;
  cv::warpPerspective(frame, canvas, cv::Mat(w), cv::Size(tmpl.cols + 2 * m, tmpl.rows + 2 * m),
                      cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar(0));
  const cv::Mat contrast = LocalContrast(canvas);

  // The whole page shifted by a period.
  verdict.score = verdict.shiftScore = NearFit(contrast, tmpl, cv::Point(m, m));
  for (const auto& s : target.repeats) {
    const double v = NearFit(contrast, tmpl, cv::Point(m + int(std::lround(s.x * fx)), m + int(std::lround(s.y * fy))));
    if (v > verdict.shiftScore) {
      verdict.shiftScore = v;
      verdict.shift = s;
    }
  }

  // Part by part: a block that fits well in place is placed; one that does not is looked for around its
  // place (a hand over it fits nowhere; a stretch by part of a period fits a few pixels off).
  for (int by = 0; by < kGrid; ++by) {
    for (int bx = 0; bx < kGrid; ++bx) {
      const cv::Rect block(bx * tmpl.cols / kGrid, by * tmpl.rows / kGrid, tmpl.cols / kGrid, tmpl.rows / kGrid);
      const cv::Mat t = tmpl(block);
      cv::Scalar mean, spread;
      cv::meanStdDev(t, mean, spread);
      if (spread[0] < kPlainBlock) continue;
      ++verdict.blocks;
      const double own = NearFit(contrast, t, block.tl() + cv::Point(m, m));
      if (own >= kGoodFit) continue;
      const cv::Rect around(block.x + m - kBlockReach, block.y + m - kBlockReach, block.width + 2 * kBlockReach,
                            block.height + 2 * kBlockReach);
      cv::Mat corr;
      cv::matchTemplate(contrast(around), t, corr, cv::TM_CCOEFF_NORMED);
      double other = -1;
      for (int y = 0; y < corr.rows; ++y) {
        for (int x = 0; x < corr.cols; ++x) {
          if (std::hypot(x - kBlockReach, y - kBlockReach) >= 3) other = std::max(other, double(corr.at<float>(y, x)));
        }
      }
      if (other > kOtherFit && other > own + kClearlyBetter) ++verdict.misplaced;
    }
  }
  return verdict;
}

}  // namespace imagetarget::detail
