// Image-target engine under hard camera conditions: every synthetic script of samples/camera/conditions
// (a small page, a hand over the page, a specular highlight, steep tilts, low light, a page lost and
// found again, fast swings, several at once, 1,000 frames of pictures that are no targets) is run through
// the tracker and, on the same frames, through a plain ORB + RANSAC detector. Counters per condition:
// found_rate (share of page-frames in view where the page is reported within 25 px), fp_frames,
// false_found, to_found_max (frames from a page coming into view to its first found frame; -1: never),
// corner error median and p95, jitter (px RMS while still), ms per frame; base_* the same for the
// baseline. One OpenCV thread; the reported time is the tracker's own per frame.

#include <algorithm>
#include <filesystem>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include "engine/Log.h"
#include "imagetarget/ImageTracker.h"
#include "imagetarget/PlainOrbBaseline.h"
#include "imagetarget/SyntheticScript.h"
#include "imagetarget/TargetDatabase.h"
#include "imagetarget/TrackingEvaluator.h"

namespace {

using namespace imagetarget;

void RunCondition(benchmark::State& state, const std::string& path) {
  engine::Log::SetTerminalEnabled(false);
  std::string error;
  auto script = SyntheticScript::Load(path, &error);
  if (!script) {
    state.SkipWithError(error.c_str());
    return;
  }
  TargetDatabase db;
  for (const auto& page : script->Pages()) db.AddTarget(page.name, page.imagePath, page.widthMetres);
  for (auto _ : state) {
    ImageTracker tracker(db);
    PlainOrbBaseline baseline(db);
    TrackingEvaluator evaluator, baselineEvaluator;
    double engineMs = 0;
    for (int i = 0; i < script->FrameCount(); ++i) {
      CameraFrame frame;
      frame.index = i;
      frame.timestamp = i / script->Fps();
      frame.image = script->Render(i, &frame.truth);
      frame.hasTruth = true;
      const FrameResult r = tracker.ProcessFrame(frame.image, frame.timestamp);
      engineMs += r.totalMs;
      evaluator.Add(frame, r);
      baselineEvaluator.Add(frame, baseline.ProcessFrame(frame.image));
    }
    state.SetIterationTime(engineMs / 1000.0 / script->FrameCount());
    const EvaluationSummary s = evaluator.Summary();
    const EvaluationSummary b = baselineEvaluator.Summary();
    auto worst = [](const std::vector<int>& v) {
      int m = 0;
      for (int x : v) m = (x < 0 || m < 0) ? -1 : std::max(m, x);
      return double(m);
    };
    state.counters["found_rate"] = s.foundRate;
    state.counters["fp_frames"] = s.falsePositiveFrames;
    state.counters["false_found"] = s.falseFoundEvents;
    state.counters["to_found_max"] = worst(s.framesToFound);
    state.counters["err_median"] = s.medianCornerError;
    state.counters["err_p95"] = s.p95CornerError;
    state.counters["err_mean_x"] = s.meanErrorX;
    state.counters["err_mean_y"] = s.meanErrorY;
    state.counters["jitter"] = s.jitterRms;
    state.counters["ms_p95"] = s.p95Ms;
    state.counters["base_found_rate"] = b.foundRate;
    state.counters["base_fp_frames"] = b.falsePositiveFrames;
    state.counters["base_ms_median"] = b.medianMs;
  }
}

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  const std::filesystem::path dir = std::filesystem::path(CATALIVE_SOURCE_DIR) / "samples/camera/conditions";
  std::vector<std::filesystem::path> scripts;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (e.path().extension() == ".json") scripts.push_back(e.path());
  }
  std::sort(scripts.begin(), scripts.end());
  for (const auto& p : scripts) {
    benchmark::RegisterBenchmark(("Condition/" + p.stem().string()).c_str(), RunCondition, p.string())
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
