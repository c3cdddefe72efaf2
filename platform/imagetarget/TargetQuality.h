#pragma once
// Rates how well an image will work as a target, 0 (unusable) to 5 (excellent), with a reason for every
// point taken off, and draws a heatmap of where its features lie. Used when a target is added and by tools.

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace imagetarget {

struct QualityReport {
  int rating = 0;
  std::vector<std::string> reasons;  // one short sentence per deduction, empty for a 5
  int featureCount = 0;              // corners found before selection
  double spread = 0;                 // share of an 8x8 grid's cells holding features, 0..1
  double repetition = 0;             // share of features with a look-alike elsewhere on the page, 0..1
  double contrast = 0;               // standard deviation of the grey levels
  cv::Size size;                     // original image size in pixels
};

class TargetQuality {
 public:
  // Rates a grey image at the size it will be used as a target (see TargetDatabase), given its features.
  static QualityReport Rate(const cv::Mat& gray, const std::vector<cv::KeyPoint>& keypoints,
                            const cv::Mat& descriptors, int featureCandidates, cv::Size originalSize);
  // Convenience for tools: prepares the image as the database would, then rates it.
  static QualityReport Rate(const cv::Mat& image);

  // Colour image (BGR) of the page with feature density overlaid, red where features are dense.
  static cv::Mat Heatmap(const cv::Mat& image);
  static cv::Mat Heatmap(const cv::Mat& gray, const std::vector<cv::KeyPoint>& keypoints);

  // Joins the reasons into one line.
  static std::string Summary(const QualityReport& report);
};

}  // namespace imagetarget
