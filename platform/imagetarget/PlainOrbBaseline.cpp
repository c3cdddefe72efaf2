/*
 * Detects at most one page per frame from ORB matches alone and reports it in the tracker's result
 * form. The constructor prepares features for the database's pages, and ProcessFrame matches a
 * frame against them and fits a homography to the page with most matches. The one thing kept from
 * frame to frame is the last page's id, from which found and lost events are made.
 */
#include "imagetarget/PlainOrbBaseline.h"

#include <chrono>
#include <map>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "imagetarget/detail/Geometry.h"

namespace imagetarget {

// targets_ and `train` grow together, so the matcher's image index is also the index into
// targets_; a page that is skipped must be skipped in both.
PlainOrbBaseline::PlainOrbBaseline(const TargetDatabase& database, int minInliers)
    : orb_(cv::ORB::create(1000)), minInliers_(minInliers) {
  auto targetOrb = cv::ORB::create(500);
  std::vector<cv::Mat> train;
  for (TargetId id : database.Ids()) {
    const TargetEntry* e = database.Find(id);
    // The database keeps only what its own matching needs, so the plain detector reads the page's file
    // again; a target added from memory has none and is left out.
    cv::Mat image;
    try {
      image = cv::imread(e->source, cv::IMREAD_GRAYSCALE);
    } catch (const cv::Exception&) {
      image.release();
    }
    if (image.empty()) continue;
    const cv::Mat gray = TargetDatabase::PrepareTemplate(image);
    std::vector<cv::KeyPoint> kps;
    cv::Mat desc;
    targetOrb->detectAndCompute(gray, cv::Mat(), kps, desc);
    // A page without features leaves before either list grows, which keeps the indices equal.
    if (desc.empty()) continue;
    Target t;
    t.id = id;
    t.name = e->name;
    t.corners = e->ImageCorners();
    // Features are found in the prepared template but stored in original pixels, with a separate
    // scale for each axis because rounding can make the two differ.
    const cv::Matx33d toOriginal =
        detail::ScaledToOriginal(double(gray.cols) / e->imageSize.width, double(gray.rows) / e->imageSize.height);
    for (const auto& k : kps) {
      const cv::Point2d p = detail::Apply(toOriginal, cv::Point2d(k.pt));
      t.points.emplace_back(float(p.x), float(p.y));
    }
    targets_.push_back(std::move(t));
    train.push_back(desc);
  }
  matcher_.add(train);
  if (!train.empty()) matcher_.train();
}

FrameResult PlainOrbBaseline::ProcessFrame(const cv::Mat& frame) {
  const auto start = std::chrono::steady_clock::now();
  FrameResult result;
  cv::Mat gray = frame;
  if (frame.channels() == 3) cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
  std::vector<cv::KeyPoint> kps;
  cv::Mat desc;
  // Without targets the descriptors stay empty, and the matcher, which was not trained, is not
  // queried.
  if (!targets_.empty()) orb_->detectAndCompute(gray, cv::Mat(), kps, desc);
  TargetId found = kNoTarget;
  if (!desc.empty()) {
    std::vector<std::vector<cv::DMatch>> knn;
    matcher_.knnMatch(desc, knn, 2);
    std::map<int, std::vector<cv::DMatch>> byImage;
    for (const auto& m : knn) {
      // A best distance of 30 against a second of 40 passes, as 30 < 32; 35 against 40 is
      // ambiguous and is dropped.
      if (m.size() == 2 && m[0].distance < 0.8f * m[1].distance) byImage[m[0].imgIdx].push_back(m[0]);
    }
    int best = -1;
    size_t most = 0;
    for (const auto& [img, ms] : byImage) {
      // On a tie the lowest index stays, as the map is walked in order.
      if (ms.size() > most) {
        most = ms.size();
        best = img;
      }
    }
    if (best >= 0 && int(most) >= minInliers_) {
      const Target& t = targets_[size_t(best)];
      std::vector<cv::Point2f> a, b;
      for (const auto& m : byImage[best]) {
        a.push_back(t.points[size_t(m.trainIdx)]);
        b.push_back(kps[size_t(m.queryIdx)].pt);
      }
      std::vector<uchar> inliers;
      const cv::Mat h = cv::findHomography(a, b, cv::RANSAC, 5.0, inliers);
      // The count is checked again after RANSAC, since matches that passed the ratio test may
      // still disagree on one homography.
      if (!h.empty() && cv::countNonZero(inliers) >= minInliers_) {
        TrackedTarget out;
        out.id = t.id;
        out.name = t.name;
        out.homography = cv::Matx33d(h);
        out.corners = out.rawCorners = detail::TransformCorners(out.homography, t.corners);
        out.inliers = cv::countNonZero(inliers);
        result.targets.push_back(out);
        found = t.id;
      }
    }
  }
  // When the page changes from A to B, the same frame reports A lost first and then B found.
  if (last_ != kNoTarget && last_ != found) {
    for (const auto& t : targets_) {
      if (t.id == last_) result.events.push_back({TargetEventKind::Lost, t.id, t.name});
    }
  }
  if (found != kNoTarget && found != last_) result.events.push_back({TargetEventKind::Found, found, result.targets[0].name});
  last_ = found;
  result.recognitionRan = true;
  result.totalMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return result;
}

}  // namespace imagetarget
