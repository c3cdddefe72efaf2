// locate: finds one target image in one frame image and prints its corners and homography.

#include <chrono>
#include <filesystem>
#include <iostream>

#include <opencv2/imgcodecs.hpp>

#include "ToolCommand.h"
#include "ToolSupport.h"
#include "imagetarget/ImageTracker.h"
#include "imagetarget/TargetDatabase.h"

namespace {

// Run builds a database holding the one target, gives a fresh tracker a single frame and reports
// its first hit.
class LocateCommand : public ToolCommand {
 public:
  std::string Name() const override { return "locate"; }
  std::string Description() const override { return "find a target image in a frame image"; }

  void Setup(CLI::App& c) override {
    c.add_option("--target", target_, "target image file")->required();
    c.add_option("--frame", frame_, "camera frame image file")->required();
    c.add_option("--width", width_, "printed width of the target in metres (for the pose)");
    c.add_option("--fov", fov_, "horizontal field of view of the camera in degrees");
    AddJsonFlag(c);
  }

  int Run() override {
    // Written as a negation so that NaN is refused too: width_ <= 0 would be false for it.
    if (!(width_ > 0)) return Fail("--width must be positive");
    imagetarget::TargetDatabase db;
    // The target is named by its file name without folder or extension: pages/cover.png becomes
    // cover.
    const std::string name = std::filesystem::path(target_).stem().string();
    imagetarget::TargetDatabase::AddResult added;
    {
      // The block ends the quiet time before the check below, so terminal logging is back on by
      // then and the refusal is reported through Fail.
      tool::QuietLog quiet;
      added = db.AddTarget(name, target_, width_);
    }
    if (!added.ok()) return Fail(added.error);
    std::error_code ec;
    // The error_code form makes a file system failure count as "not a file" instead of throwing.
    if (!std::filesystem::is_regular_file(frame_, ec)) return Fail("frame image '" + frame_ + "' does not exist");
    cv::Mat frame = cv::imread(frame_, cv::IMREAD_GRAYSCALE);
    // imread signals failure with an empty matrix, not an exception.
    if (frame.empty()) return Fail("frame image '" + frame_ + "' cannot be decoded");

    imagetarget::TrackerSettings settings;
    // There is just one frame, so a target has to count as found on its first sighting.
    settings.framesBeforeFound = 1;
    settings.recognitionBudgetMs = 1000;
    settings.horizontalFovDegrees = fov_;
    imagetarget::ImageTracker tracker(db, settings);
    // The clock covers ProcessFrame alone, leaving out image loading and target preparation.
    const auto start = std::chrono::steady_clock::now();
    const auto result = tracker.ProcessFrame(frame, 0.0);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The database holds one target, so the first entry is enough. hit points into result, which
    // must outlive it.
    const imagetarget::TrackedTarget* hit = result.targets.empty() ? nullptr : &result.targets.front();

    if (json_) {
      nlohmann::json j{{"ok", true}, {"target", target_}, {"frame", frame_}, {"found", hit != nullptr}, {"ms", ms}};
      if (hit) {
        j["corners"] = tool::CornersJson(hit->corners);
        j["homography"] = tool::MatrixJson(hit->homography);
        j["inliers"] = hit->inliers;
        j["pose"] = tool::PoseJson(hit->pose);
      }
      PrintJson(j);
    } else if (hit) {
      std::cout << "found " << name << " in " << frame_ << " (" << hit->inliers << " inliers, " << ms << " ms)\n"
                << "corners (tl tr br bl): " << tool::CornersText(hit->corners) << "\n"
                << "homography: " << cv::Mat(hit->homography) << std::endl;
    } else {
      std::cout << "not found: " << name << " in " << frame_ << " (" << ms << " ms)" << std::endl;
    }
    // Not finding the target is a normal answer with exit code 0, so scripts must read "found".
    return 0;
  }

 private:
  std::string target_, frame_;
  // In metres, as is the --width option.
  double width_ = 0.21;
  double fov_ = 60;
};

}  // namespace

std::unique_ptr<ToolCommand> MakeLocateCommand() { return std::make_unique<LocateCommand>(); }
