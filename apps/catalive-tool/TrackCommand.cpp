// track: runs the tracker over a camera source and prints every found page per frame; with a synthetic
// source also the error against the ground truth and a summary, optionally beside a plain ORB + RANSAC
// detector run on the same frames.

#include <filesystem>
#include <iostream>
#include <optional>

#include "ToolCommand.h"
#include "ToolSupport.h"
#include "imagetarget/CameraSource.h"
#include "imagetarget/ImageTracker.h"
#include "imagetarget/PlainOrbBaseline.h"
#include "imagetarget/TargetDatabase.h"
#include "imagetarget/TrackingEvaluator.h"

namespace {

// Both evaluators' summaries pass through here, so the tracker's and the baseline's results carry
// the same keys and can be compared key by key, in the JSON document and in the text output alike.
nlohmann::json SummaryJson(const imagetarget::EvaluationSummary& s) {
  return {{"frames", s.frames},
          {"visiblePageFrames", s.visiblePageFrames},
          {"foundPageFrames", s.foundPageFrames},
          {"foundRate", s.foundRate},
          {"cornerErrorMedian", s.medianCornerError},
          {"cornerErrorP95", s.p95CornerError},
          {"cornerErrorMax", s.maxCornerError},
          {"cornerErrorMeanX", s.meanErrorX},
          {"cornerErrorMeanY", s.meanErrorY},
          {"jitterRms", s.jitterRms},
          {"stillPageFrames", s.stillPageFrames},
          {"falsePositiveFrames", s.falsePositiveFrames},
          {"falseFoundEvents", s.falseFoundEvents},
          {"framesToFound", s.framesToFound},
          {"framesToLost", s.framesToLost},
          {"msMedian", s.medianMs},
          {"msP95", s.p95Ms},
          {"msMax", s.maxMs}};
}

// Setup binds the options to the members by reference, so the object has to outlive the parsing.
// An option that isn't given leaves its member at the initialiser below, and Run reads the members
// only after that.
class TrackCommand : public ToolCommand {
 public:
  std::string Name() const override { return "track"; }
  std::string Description() const override { return "track targets over a camera source"; }

  void Setup(CLI::App& c) override {
    c.add_option("--targets", targets_, "folder of target images (default: the pages of a synthetic script)");
    c.add_option("--camera", camera_, "webcam:N, file:PATH, image:PATH, dir:PATH or synthetic:SCRIPT")->required();
    c.add_option("--width", width_, "printed width of every target in metres");
    c.add_option("--frames", frames_, "stop after this many frames (0: at the end of the source)");
    c.add_option("--fov", fov_, "horizontal field of view of the camera in degrees");
    c.add_option("--calibration", calibration_, "OpenCV calibration file of the camera");
    c.add_option("--max-targets", maxTargets_, "pages tracked at once");
    c.add_option("--recognition-budget", budgetMs_, "milliseconds of recognition per frame at most");
    c.add_flag("--summary-only", summaryOnly_, "print only the summary");
    c.add_flag("--baseline", baseline_, "also score a plain ORB + RANSAC detector on the same frames");
    c.add_flag("--no-filter", noFilter_, "show the raw measured corners instead of the filtered ones");
    c.add_option("--filter-min-cutoff", minCutoff_, "One-Euro filter: cut-off in Hz when still");
    c.add_option("--filter-beta", beta_, "One-Euro filter: cut-off growth with speed");
    c.add_option("--filter-dcutoff", dCutoff_, "One-Euro filter: cut-off in Hz of the speed estimate");
    AddJsonFlag(c);
  }

  int Run() override {
    // Written as a negation so that NaN is refused too; a test for width_ <= 0 would let it
    // through.
    if (!(width_ > 0)) return Fail("--width must be positive");
    if (frames_ < 0) return Fail("--frames must not be negative");
    std::unique_ptr<imagetarget::CameraSource> source;
    std::string openError;
    {
      tool::QuietLog quiet;
      source = imagetarget::CameraSource::Open(camera_);
      // The message is copied out while the QuietLog still exists, because it is needed after the
      // block has ended.
      openError = quiet.LastError();
    }
    if (!source) return Fail(openError.empty() ? "cannot open camera source '" + camera_ + "'" : openError);
    imagetarget::TargetDatabase db;
    int added = 0;
    if (!targets_.empty()) {
      std::error_code ec;
      // The error_code overload doesn't throw: a path that can't be examined counts as no folder
      // and ends in the same message.
      if (!std::filesystem::is_directory(targets_, ec)) return Fail("target folder '" + targets_ + "' does not exist");
      added = tool::AddTargetsFromFolder(db, targets_, width_);
    } else {
      // Without --targets the source's own pages become the targets, each with its own width, so
      // --width plays no part here. A source without pages adds nothing and ends at the check
      // below.
      for (const auto& page : source->Pages()) {
        if (db.AddTarget(page.name, page.imagePath, page.widthMetres).ok()) ++added;
      }
    }
    if (added == 0) return Fail("no usable target images");

    imagetarget::TrackerSettings settings;
    settings.horizontalFovDegrees = fov_;
    settings.calibrationFile = calibration_;
    settings.maxSimultaneousTargets = maxTargets_;
    // A budget of 0 means not given and keeps the tracker's default. The filter values below work
    // the same way with -1; beta alone may be 0, so its test is >= 0 while the two cut-offs must
    // be positive.
    if (budgetMs_ > 0) settings.recognitionBudgetMs = budgetMs_;
    settings.filterEnabled = !noFilter_;
    if (minCutoff_ > 0) settings.filter.minCutoffHz = minCutoff_;
    if (beta_ >= 0) settings.filter.beta = beta_;
    if (dCutoff_ > 0) settings.filter.derivativeCutoffHz = dCutoff_;
    // Tracker and baseline are both built from the database, so it must be filled by now.
    imagetarget::ImageTracker tracker(db, settings);
    imagetarget::TrackingEvaluator evaluator, baselineEvaluator;
    std::optional<imagetarget::PlainOrbBaseline> baseline;
    if (baseline_) baseline.emplace(db);
    bool haveTruth = false;
    nlohmann::json frames = nlohmann::json::array();
    imagetarget::CameraFrame frame;
    // rfind with position 0 tests for a prefix. With no --frames, "image:a.png" and "webcam:0"
    // stop after 300 frames, while "dir:pages" gets limit 0 and runs until Read fails. With
    // --frames 50 each kind of source stops after 50 at the latest.
    const int limit = frames_ > 0 ? frames_ : (camera_.rfind("image:", 0) == 0 || camera_.rfind("webcam:", 0) == 0 ? 300 : 0);
    // The limit is tested before Read, so no frame is taken from the source beyond the last one
    // processed.
    for (int n = 0; (limit == 0 || n < limit) && source->Read(frame); ++n) {
      const auto result = tracker.ProcessFrame(frame.image, frame.timestamp);
      std::map<std::string, double> errors;
      // Only frames with ground truth are scored. For the others errors stays empty, and the
      // output below then shows no error for their pages.
      if (frame.hasTruth) {
        haveTruth = true;
        errors = evaluator.Add(frame, result);
        // The baseline's result goes nowhere but into its evaluator, so it runs only on frames
        // with truth, the same ones the tracker is scored on.
        if (baseline) baselineEvaluator.Add(frame, baseline->ProcessFrame(frame.image));
      }
      // Skipped only after scoring, so the summary covers the same frames with and without
      // --summary-only.
      if (summaryOnly_) continue;
      if (json_) {
        nlohmann::json pages = nlohmann::json::array();
        for (const auto& t : result.targets) {
          nlohmann::json p{{"name", t.name}, {"corners", tool::CornersJson(t.corners)}, {"missing", t.missing},
                           {"inliers", t.inliers}, {"pose", tool::PoseJson(t.pose)}};
          // The evaluator's errors are looked up by target name; a found page without an entry is
          // listed without "error".
          if (auto it = errors.find(t.name); it != errors.end()) p["error"] = it->second;
          pages.push_back(p);
        }
        nlohmann::json events = nlohmann::json::array();
        for (const auto& e : result.events) {
          events.push_back({{"event", e.kind == imagetarget::TargetEventKind::Found ? "found" : "lost"}, {"name", e.name}});
        }
        // JSON frames are gathered in memory and printed as one document at the end, so a long run
        // grows with its frame count. The text branch prints each frame at once.
        frames.push_back({{"index", frame.index}, {"ms", result.totalMs}, {"recognition", result.recognitionRan},
                          {"targets", pages}, {"events", events}});
      } else {
        std::cout << "frame " << frame.index << " (" << result.totalMs << " ms)";
        for (const auto& e : result.events) {
          std::cout << (e.kind == imagetarget::TargetEventKind::Found ? " found " : " lost ") << e.name;
        }
        for (const auto& t : result.targets) {
          std::cout << " | " << t.name << (t.missing ? " (missing)" : "") << " " << tool::CornersText(t.corners);
          if (auto it = errors.find(t.name); it != errors.end()) std::cout << " err " << it->second << " px";
        }
        std::cout << "\n";
      }
    }
    const auto summary = evaluator.Summary();
    if (json_) {
      nlohmann::json doc{{"ok", true}, {"camera", camera_}, {"targets", added}};
      if (!summaryOnly_) doc["frames"] = frames;
      // Without a single frame of truth there is nothing to score, so both summaries are left out
      // instead of being printed with empty figures.
      if (haveTruth) doc["summary"] = SummaryJson(summary);
      if (haveTruth && baseline) doc["baseline"] = SummaryJson(baselineEvaluator.Summary());
      PrintJson(doc);
    } else if (haveTruth) {
      std::cout << "summary: " << SummaryJson(summary).dump() << std::endl;
      if (baseline) std::cout << "baseline: " << SummaryJson(baselineEvaluator.Summary()).dump() << std::endl;
    }
    // Status 0 says that the run got through, not that pages were found; tracking quality shows
    // only in the output.
    return 0;
  }

 private:
  std::string targets_, camera_, calibration_;
  double width_ = 0.21;
  double fov_ = 60;
  int frames_ = 0;
  int maxTargets_ = 4;
  double budgetMs_ = 0;
  bool summaryOnly_ = false;
  bool baseline_ = false;
  bool noFilter_ = false;
  // -1 marks a value that wasn't given. Run then leaves the tracker's own setting alone, so the
  // defaults aren't repeated here.
  double minCutoff_ = -1;
  double beta_ = -1;
  double dCutoff_ = -1;
};

}  // namespace

std::unique_ptr<ToolCommand> MakeTrackCommand() { return std::make_unique<TrackCommand>(); }
