#include "TestSupport.h"

#include <random>

#include <gtest/gtest.h>

#include "imagetarget/TargetDatabase.h"

#if defined(__SANITIZE_ADDRESS__)
// Probing a webcam that is not there leaks inside the system's USB and camera libraries; not ours to fix.
extern "C" const char* __lsan_default_suppressions() { return "leak:libusb\nleak:libgphoto2\n"; }
#endif

namespace imagetarget::test {

TempDir::TempDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() / ("catalive-imagetarget-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

size_t QuietLog::Errors() const {
  size_t n = 0;
  for (const auto& l : capture.Lines()) n += l.level == engine::LogLevel::Error;
  return n;
}

size_t QuietLog::Warnings() const {
  size_t n = 0;
  for (const auto& l : capture.Lines()) n += l.level == engine::LogLevel::Warning;
  return n;
}

ScriptRun RunScript(const std::string& script, TrackerSettings settings) {
  ScriptRun run;
  auto source = CameraSource::Open("synthetic:" + script);
  EXPECT_TRUE(source) << script;
  if (!source) return run;
  TargetDatabase db;
  for (const auto& page : source->Pages()) EXPECT_TRUE(db.AddTarget(page.name, page.imagePath, page.widthMetres).ok());
  ImageTracker tracker(db, settings);
  TrackingEvaluator evaluator;
  CameraFrame frame;
  while (source->Read(frame)) {
    FrameResult result = tracker.ProcessFrame(frame.image, frame.timestamp);
    evaluator.Add(frame, result);
    run.results.push_back(result);
    frame.image.release();  // keep only the truth
    run.frames.push_back(frame);
  }
  run.summary = evaluator.Summary();
  return run;
}

}  // namespace imagetarget::test
