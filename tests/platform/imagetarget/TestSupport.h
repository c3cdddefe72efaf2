#pragma once
// Shared helpers of the image-target tests: fixture paths, a temporary folder, a muted log capture, and
// running a synthetic script through a tracker.

#include <filesystem>
#include <string>

#include <opencv2/core.hpp>

#include "engine/Log.h"
#include "imagetarget/CameraSource.h"
#include "imagetarget/ImageTracker.h"
#include "imagetarget/TrackingEvaluator.h"

namespace imagetarget::test {

inline std::string Fixture(const std::string& name) {
  return std::string(CATALIVE_SOURCE_DIR) + "/tests/fixtures/imagetarget/" + name;
}

// A fresh folder below the system's temporary folder, removed again at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Path(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Root() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Captures log lines with the terminal muted.
class QuietLog {
 public:
  QuietLog() { engine::Log::SetTerminalEnabled(false); }
  ~QuietLog() { engine::Log::SetTerminalEnabled(true); }
  size_t Errors() const;
  size_t Warnings() const;
  engine::LogCapture capture;
};

// Runs every frame of a synthetic script through a tracker fed by the script's own pages.
struct ScriptRun {
  EvaluationSummary summary;
  std::vector<FrameResult> results;
  std::vector<CameraFrame> frames;
};
ScriptRun RunScript(const std::string& script, TrackerSettings settings = {});

}  // namespace imagetarget::test
