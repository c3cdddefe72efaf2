/*
 * Rates a page image by its grey-level contrast, by how many corners it offers, by how evenly they
 * cover the page and by how many have look-alikes, and draws where they lie. The overloads that
 * take a plain image first turn it into the stored template form and extract its features, then
 * hand both to the overloads that do the work. Nothing is kept between calls; the reasons are
 * gathered check by check and can be joined into one line.
 */
#include "imagetarget/TargetQuality.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include <opencv2/imgproc.hpp>

#include "imagetarget/TargetDatabase.h"
#include "imagetarget/detail/Features.h"
#include "imagetarget/detail/HammingIndex.h"

namespace imagetarget {

namespace {

std::string Percent(double v) { return std::to_string(int(std::lround(v * 100))) + "%"; }

// Keypoints must be in pixels of an image of this size. With a width of 512, x = 100 gives 100 * 8
// / 512 = 1.56, so column 1; the clamp keeps points on the border in an edge cell. A cell counts
// once however many points it holds: 16 used cells give 0.25.
double Spread(const std::vector<cv::KeyPoint>& kps, cv::Size size) {
  constexpr int kGrid = 8;
  std::vector<char> used(kGrid * kGrid, 0);
  for (const auto& k : kps) {
    const int cx = std::clamp(int(k.pt.x * kGrid / size.width), 0, kGrid - 1);
    const int cy = std::clamp(int(k.pt.y * kGrid / size.height), 0, kGrid - 1);
    used[size_t(cy * kGrid + cx)] = 1;
  }
  return double(std::count(used.begin(), used.end(), 1)) / (kGrid * kGrid);
}

// Share of features whose nearest other descriptor (away from the same spot) is close: such features are
// ambiguous on their own, as on tiled or printed-pattern pages.
double Repetition(const std::vector<cv::KeyPoint>& kps, const cv::Mat& desc) {
  if (desc.rows < 2) return 0;
  constexpr int kClose = 40;
  int ambiguous = 0;
  for (int i = 0; i < desc.rows; ++i) {
    // 256 is the largest distance two 32-byte descriptors can have, so a feature whose neighbours
    // all lie within 10 pixels keeps it and is not ambiguous. The double loop makes the cost grow
    // with the square of the feature count.
    int bestOther = 256;
    for (int j = 0; j < desc.rows; ++j) {
      if (i == j) continue;
      const cv::Point2f d = kps[size_t(i)].pt - kps[size_t(j)].pt;
      if (d.dot(d) < 100.f) continue;  // the same corner at another pyramid level
      bestOther = std::min(bestOther, detail::HammingIndex::Distance(desc.ptr<uint8_t>(i), desc.ptr<uint8_t>(j)));
    }
    if (bestOther <= kClose) ++ambiguous;
  }
  return double(ambiguous) / desc.rows;
}

}  // namespace

QualityReport TargetQuality::Rate(const cv::Mat& gray, const std::vector<cv::KeyPoint>& keypoints,
                                  const cv::Mat& descriptors, int featureCandidates, cv::Size originalSize) {
  QualityReport r;
  r.size = originalSize;
  // Counted before selection, so it can exceed the number of keypoints passed in; spread and
  // repetition look at the chosen ones only.
  r.featureCount = featureCandidates;
  cv::Scalar mean, stddev;
  cv::meanStdDev(gray, mean, stddev);
  r.contrast = stddev[0];
  r.spread = Spread(keypoints, gray.size());
  r.repetition = Repetition(keypoints, descriptors);

  // Deductions add up and can pass zero: the heaviest of each check take 1 + 2 + 2 + 2 + 1 = 8
  // from 5, which the final clamp turns into 0. An unusable finding takes no points but forces 0
  // at the end; the later checks still run, so their reasons are listed too.
  int score = 5;
  bool unusable = false;
  if (r.contrast < 8) {
    unusable = true;
    r.reasons.push_back("contrast too low (grey-level deviation " + std::to_string(int(r.contrast)) + ")");
  } else if (r.contrast < 25) {
    score -= 1;
    r.reasons.push_back("low contrast (grey-level deviation " + std::to_string(int(r.contrast)) + ")");
  }
  if (featureCandidates < 60) {
    unusable = true;
    r.reasons.push_back("almost no features (" + std::to_string(featureCandidates) + ")");
  } else if (featureCandidates < 300) {
    score -= 2;
    r.reasons.push_back("few features (" + std::to_string(featureCandidates) + ")");
  } else if (featureCandidates < 800) {
    score -= 1;
    r.reasons.push_back("moderate number of features (" + std::to_string(featureCandidates) + ")");
  }
  // Exactly 0.25 falls in the milder band. The text is rounded, so 0.249 also reads 25% yet loses
  // two points.
  if (r.spread < 0.25) {
    score -= 2;
    r.reasons.push_back("features cover only " + Percent(r.spread) + " of the page");
  } else if (r.spread < 0.6) {
    score -= 1;
    r.reasons.push_back("features cover only " + Percent(r.spread) + " of the page");
  }
  if (r.repetition > 0.5) {
    score -= 2;
    r.reasons.push_back("repetitive texture (" + Percent(r.repetition) + " of features have look-alikes)");
  } else if (r.repetition > 0.25) {
    score -= 1;
    r.reasons.push_back("partly repetitive texture (" + Percent(r.repetition) + " of features have look-alikes)");
  }
  // Judged on the original size, because the template's limited side no longer tells how large the
  // source was.
  const int minSide = std::min(originalSize.width, originalSize.height);
  if (minSide < 200) {
    score -= 1;
    r.reasons.push_back("small image (" + std::to_string(minSide) + " px on the short side)");
  }
  r.rating = unusable ? 0 : std::clamp(score, 0, 5);
  return r;
}

QualityReport TargetQuality::Rate(const cv::Mat& image) {
  cv::Mat gray = TargetDatabase::PrepareTemplate(image);
  if (gray.empty()) return {};
  int candidates = 0;
  detail::FeatureSet f = detail::ExtractSpread(gray, TargetDatabase::kFeaturesPerTarget, cv::Mat(), &candidates);
  return Rate(gray, f.keypoints, f.descriptors, candidates, image.size());
}

cv::Mat TargetQuality::Heatmap(const cv::Mat& image) {
  cv::Mat gray = TargetDatabase::PrepareTemplate(image);
  if (gray.empty()) return {};
  detail::FeatureSet f = detail::ExtractSpread(gray, TargetDatabase::kFeaturesPerTarget);
  return Heatmap(gray, f.keypoints);
}

cv::Mat TargetQuality::Heatmap(const cv::Mat& gray, const std::vector<cv::KeyPoint>& keypoints) {
  cv::Mat density = cv::Mat::zeros(gray.size(), CV_32F);
  for (const auto& k : keypoints) {
    const int x = std::clamp(int(k.pt.x), 0, gray.cols - 1), y = std::clamp(int(k.pt.y), 0, gray.rows - 1);
    density.at<float>(y, x) += 1.f;
  }
  // The blur widens with the page: a 512 x 384 template gets 384 / 20 = 19.2 pixels, and a short
  // side under 80 gets the floor of 4.
  const double sigma = std::max(4.0, std::min(gray.cols, gray.rows) / 20.0);
  cv::GaussianBlur(density, density, cv::Size(), sigma);
  double maxV = 0;
  cv::minMaxLoc(density, nullptr, &maxV);
  cv::Mat heat8;
  // The page's own densest spot becomes 255, so colours compare places within one page, not two
  // pages. Without keypoints the maximum is 0, and the factor of 0 avoids dividing by it.
  density.convertTo(heat8, CV_8U, maxV > 0 ? 255.0 / maxV : 0.0);
  cv::Mat colour, base, out;
  cv::applyColorMap(heat8, colour, cv::COLORMAP_JET);
  cv::cvtColor(gray, base, cv::COLOR_GRAY2BGR);
  cv::addWeighted(base, 0.5, colour, 0.5, 0, out);
  for (const auto& k : keypoints) cv::circle(out, k.pt, 2, cv::Scalar(255, 255, 255), -1, cv::LINE_AA);
  return out;
}

std::string TargetQuality::Summary(const QualityReport& report) {
  if (report.reasons.empty()) return "no issues";
  std::ostringstream s;
  for (size_t i = 0; i < report.reasons.size(); ++i) s << (i ? "; " : "") << report.reasons[i];
  return s.str();
}

}  // namespace imagetarget
