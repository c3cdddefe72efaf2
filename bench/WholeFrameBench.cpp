// A whole frame of the app with a scenario standing on a tracked page, at 1280x720: the real desktop run
// (boot chain, data set and the kit showcase's bundle from a loopback content server, the page's Model
// button tapped by a script), then frames of the manual clock, each with a new synthetic camera frame, AR
// tracking of the page, the scene's logic (kit, tweens, physics, animators, particles, UI) and drawing on
// llvmpipe offscreen, timed until the GPU is done. Run under `taskset -c 0,1` with LP_NUM_THREADS=2 for a
// two-core machine's figures. The synthetic camera drawing its frame is counted apart (camera_ms): a phone's
// camera delivers frames for free, so frame_without_camera_ms is the figure to hold against 16.7 ms.

#include "DesktopRun.h"
#include "catalive-server/ContentServer.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "imagetarget/ArEngine.h"
#include "imagetarget/CameraSource.h"
#include "imagetarget/ImageTargetTypes.h"
#include "render/RenderSystem.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

namespace fs = std::filesystem;
constexpr double kDt = 1.0 / 30.0;

// Steps frames (real time passing for the loopback transfers) until the condition holds; `each` sees every
// frame stepped.
bool RunUntil(const std::function<bool()>& done, int seconds, const std::function<void()>& each = {}) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    engine::Engine::StepFrames(1, kDt);
    if (each) each();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

void BM_WholeFrameKitOnTrackedPage1280x720(benchmark::State& state) {
  const fs::path work = fs::temp_directory_path() / ("catalive-wholeframe-" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  engine::LogCapture log;
  engine::Log::SetTerminalEnabled(false);
  contentserver::ContentServerOptions c;
  c.root = fs::path(CATALIVE_SOURCE_DIR) / "samples/server";
  contentserver::ContentServer server(c);
  std::string error;
  if (!server.Start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::ofstream(work / "script.json") << R"([{"after": "OnTargetFoundHandler", "wait": 1.0, "tapAction": "Kit"}])";
  DesktopOptions o;
  o.platform = "android";
  o.locale = "de_DE";
  o.screenWidth = 1280;
  o.screenHeight = 720;
  o.dataDir = (work / "data").string();
  o.assetsDir = std::string(CATALIVE_SOURCE_DIR) + "/assets";
  o.terminalKeys = false;
  o.autoAcceptDialogs = true;
  o.contentUrl = server.BaseUrl() + "/";
  o.camera = "synthetic:" + std::string(CATALIVE_SOURCE_DIR) + "/samples/camera/butterfly-720p.json";
  o.render = true;
  o.headless = true;
  o.scriptFile = (work / "script.json").string();
  if (!DesktopRun::Start(o, std::make_shared<engine::ManualClock>())) {
    state.SkipWithError("the desktop run did not start");
    return;
  }
  // Until the page is first tracked the engine recognises; count those frames and their recognition time.
  auto& ar = imagetarget::ArEngine::Instance();
  int searchFrames = 0;
  double searchMs = 0;
  bool found = false;
  auto watchSearch = [&] {
    if (found) return;
    const imagetarget::FrameResult& r = ar.LastResult();
    if (r.recognitionRan) {
      ++searchFrames;
      searchMs += r.recognitionMs;
    }
    found = !r.targets.empty();
  };
  // Placed, shown, and past its tilt: the showcase stands on the page and runs (spinner, patterns, lamp).
  const bool shown = RunUntil([&] { return engine::SceneObject::Find("Content_Kit") != nullptr; }, 120, watchSearch);
  if (!shown) {
    DesktopRun::Stop();
    state.SkipWithError("the kit scenario was not shown on the page");
    return;
  }
  engine::Engine::StepFrames(90, kDt);
  glFinish();

  auto& rs = render::RenderSystem::Instance();
  double whole = 0, wait = 0, camera = 0, arMs = 0, recognition = 0, tracking = 0, prepare = 0, submit = 0;
  int tracked = 0, recognised = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    engine::Engine::StepFrames(1, kDt);
    const auto t1 = std::chrono::steady_clock::now();
    glFinish();
    const auto t2 = std::chrono::steady_clock::now();
    whole += std::chrono::duration<double, std::milli>(t2 - t0).count();
    wait += std::chrono::duration<double, std::milli>(t2 - t1).count();
    camera += ar.LastCameraMs();
    const imagetarget::FrameResult& r = ar.LastResult();
    arMs += r.totalMs;
    recognition += r.recognitionMs;
    tracking += r.trackingMs;
    recognised += r.recognitionRan ? 1 : 0;
    prepare += rs.timings().prepareMs;
    submit += rs.timings().submitMs;
    tracked += r.targets.empty() ? 0 : 1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["frame_ms"] = whole / n;
  state.counters["camera_ms"] = camera / n;  // the synthetic camera drawing its frame
  state.counters["frame_without_camera_ms"] = (whole - camera) / n;
  state.counters["ar_ms"] = arMs / n;
  state.counters["ar_recognition_ms"] = recognition / n;
  state.counters["ar_tracking_ms"] = tracking / n;
  state.counters["recognition_share"] = recognised / n;  // frames in which recognition ran
  state.counters["search_frames"] = searchFrames;        // frames recognising before the page was first found
  state.counters["search_recognition_ms"] = searchFrames > 0 ? searchMs / searchFrames : 0;
  state.counters["prepare_ms"] = prepare / n;
  state.counters["submit_ms"] = submit / n;
  state.counters["gpu_wait_ms"] = wait / n;  // llvmpipe finishing the frame after it was submitted
  // The rest of the frame: the logic and the camera image upload.
  state.counters["other_ms"] = (whole - wait - camera - arMs - prepare - submit) / n;
  state.counters["tracked_share"] = tracked / n;
  state.counters["budget_16_7_ms"] = (whole - camera) / n <= 16.7 ? 1 : 0;
  DesktopRun::Stop();
  fs::remove_all(work);
}
BENCHMARK(BM_WholeFrameKitOnTrackedPage1280x720)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The synthetic camera alone making the same 1280x720 frames (a phone's camera delivers its frames for
// free): the part of the whole frame that a phone does not have.
void BM_SyntheticCameraFrame1280x720(benchmark::State& state) {
  auto camera = imagetarget::CameraSource::Open("synthetic:" + std::string(CATALIVE_SOURCE_DIR) + "/samples/camera/butterfly-720p.json");
  if (!camera) {
    state.SkipWithError("the synthetic camera did not open");
    return;
  }
  imagetarget::CameraFrame frame;
  for (int i = 0; i < 150; ++i) camera->Read(frame);  // past the tilt
  for (auto _ : state) {
    camera->Read(frame);
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_SyntheticCameraFrame1280x720)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
