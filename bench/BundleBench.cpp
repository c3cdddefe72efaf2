// Scenario bundles: opening a 20 MB bundle (100 objects, 50 assets) and adding its scene; downloading
// it from a loopback catalive-server (throughput, and peak resident memory against the bundle's size);
// switching between two scenarios 20 times (resident memory after the 2nd and the 20th switch).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "bundles/AssetBundle.h"
#include "bundles/BundleWriter.h"
#include "catalive-server/ContentServer.h"
#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "net/WebClient.h"
#include "net/WebRequest.h"

namespace fs = std::filesystem;

namespace {

// The path is worked out on the first call and kept, so bundles, server root and unpack folder all
// land below one directory. The process id in its name keeps two runs at the same time apart, and
// main deletes the whole tree at the end.
fs::path BenchDir() {
  static const fs::path dir = fs::temp_directory_path() / ("catalive-bundle-bench-" + std::to_string(::getpid()));
  return dir;
}

// A scenario of 100 objects; 50 of them carry an audio source naming one of the 50 assets of 400 KB each.
std::string MakeBundle(const std::string& id, const fs::path& out) {
  // The seed is fixed, so every bundle gets the same sound bytes on every run. Random bytes hardly
  // compress, which keeps the archive near the size of its contents: 50 times 409,600 is
  // 20,480,000 bytes.
  std::mt19937 random(7);
  std::vector<engine::BundleEntry> entries;
  std::string assets;
  std::string objects;
  for (int i = 0; i < 100; ++i) {
    if (i) objects += ",";
    objects += R"({"name": "Part)" + std::to_string(i) + R"(", "position": [0.1, 0.2, 0.3], "components": [{"type": "Renderer"})";
    if (i < 50) {
      const std::string asset = "sounds/s" + std::to_string(i) + ".wav";
      objects += R"(, {"type": "AudioSource", "clip": {"asset": ")" + asset + R"("}})";
      std::string data(400 * 1024, '\0');
      for (auto& c : data) c = static_cast<char>(random());
      // Moved rather than copied, since each entry holds 400 KB; the buffer is created anew for
      // the next asset.
      entries.push_back({asset, std::move(data), 0, false});
      assets += std::string(assets.empty() ? "" : ",") + "\"" + asset + "\"";
    }
    objects += "]}";
  }
  // Both inserts go to the front, so this scene entry is pushed to second place by the next one
  // and the archive order is bundle.json, scene, sounds. The hundred parts are children of a
  // single ContentContainer root.
  entries.insert(entries.begin(), {"scenes/" + id + ".scene.json", R"({"objects": [{"name": "ContentContainer", "children": [)" + objects + "]}]}"});
  entries.insert(entries.begin(), {"bundle.json", R"({"name": ")" + id + R"(", "formatVersion": 1, "scenes": ["scenes/)" + id +
                                                      R"(.scene.json"], "assets": [)" + assets + "]}"});
  std::string error;
  fs::create_directories(out.parent_path());
  if (!engine::BundleWriter::WriteArchive(out.string(), entries, error)) std::abort();
  return out.string();
}

// The first word of each status line is read as the key and the rest of the line is skipped, until
// the wanted key is followed by its number. A missing file or key gives 0.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 10, '\n');
  }
  return 0;
}

// VmHWM is the highest resident size so far, not the current one, so it also catches memory that
// was already given back when this is read.
long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmHWM:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 10, '\n');
  }
  return 0;
}

// On Linux, writing 5 here sets the recorded peak back to the current resident size. Without it
// the peak would still contain the memory MakeBundle used. The temporary stream is flushed and
// closed at the end of the statement.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Called at the start of each benchmark, so none of them builds on the engine state of the one
// before. Terminal logging is off to keep printing out of the timings, and bundles unpack below
// BenchDir so that main's clean-up takes those files too.
void SetUpEngine() {
  engine::Log::SetTerminalEnabled(false);
  engine::Engine::Reset();
  engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
  engine::RegisterEngineTypes();
  engine::AssetBundle::SetUnpackRoot((BenchDir() / "unpack").string());
}

// Opening the stored bundle and adding its scene: the work a load does once its waits are over.
void BM_OpenBundleAndAddScene(benchmark::State& state) {
  SetUpEngine();
  const std::string path = MakeBundle("Farm", BenchDir() / "farm.pak3d");
  // Farm is loaded additively, so this scene is there for it to join and stays when Farm is
  // unloaded after each iteration.
  engine::SceneManager::CreateScene("AR");
  for (auto _ : state) {
    auto request = engine::AssetBundle::LoadFromFileAsync(path);
    // No frame is stepped between the request and the reading of its assetBundle, so the pending
    // load has to be finished here.
    engine::AssetBundle::FinishPending();
    if (!request->assetBundle) std::abort();
    engine::Scene* scene = engine::SceneManager::LoadSceneNow("Farm", engine::LoadSceneMode::Additive);
    if (!scene) std::abort();
    request->assetBundle->Unload();
    // Clean-up is left out of the time. The frames give the asynchronous unload its turn, and
    // clearing the asset database keeps the next iteration from finding assets that this one
    // loaded.
    state.PauseTiming();
    engine::SceneManager::UnloadSceneAsync("Farm");
    engine::Engine::StepFrames(2, 1.0 / 60.0);
    engine::AssetDatabase::Clear();
    state.ResumeTiming();
  }
  state.counters["bundle_MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
  engine::Engine::Reset();
}
// Real time is used because the opening runs on a worker thread, whose work the main thread's CPU
// time would not show.
BENCHMARK(BM_OpenBundleAndAddScene)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The opening alone (worker thread: checks, inflating, unpacking), for comparison.
void BM_OpenBundleOnly(benchmark::State& state) {
  SetUpEngine();
  const std::string path = MakeBundle("Farm", BenchDir() / "farm.pak3d");
  for (auto _ : state) {
    auto request = engine::AssetBundle::LoadFromFileAsync(path);
    engine::AssetBundle::FinishPending();
    if (!request->assetBundle) std::abort();
    state.PauseTiming();
    // Dropping the request is kept out of the time, so the figure covers the opening and not the
    // release.
    request.reset();
    state.ResumeTiming();
  }
  engine::Engine::Reset();
}
BENCHMARK(BM_OpenBundleOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// One GET of the bundle over loopback, as the bundle manager sends it.
void BM_BundleDownloadLoopback(benchmark::State& state) {
  SetUpEngine();
  const fs::path root = BenchDir() / "server";
  // The file's place below the root mirrors the path of the URL requested further down:
  // /0.1.0/Android/farm. The last part is the bundle itself, without an extension.
  const std::string path = MakeBundle("farm", root / "0.1.0" / "Android" / "farm");
  const auto size = fs::file_size(path);
  contentserver::ContentServerOptions options;
  options.root = root;
  contentserver::ContentServer server(options);
  std::string error;
  if (!server.Start(error)) std::abort();
  const std::string url = server.BaseUrl() + "/0.1.0/Android/farm";
  double worstRatio = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    // The order matters: freed heap goes back to the system first, then the peak is lowered to
    // what remains, then the starting value is read. Otherwise memory left over from the previous
    // iteration would hide part of this download's growth.
    malloc_trim(0);
    ResetPeak();
    const long before = ResidentKiB();
    state.ResumeTiming();
    auto request = engine::WebRequest::Get(url);
    request->Send();
    // The client makes progress through Poll on this thread; the yield lets the server, which runs
    // in this same process, have the processor. For the same reason the measured peak includes the
    // server's memory.
    while (!request->IsDone()) {
      engine::WebClient::Poll();
      std::this_thread::yield();
    }
    // The length check keeps a short or wrong answer from being counted as a fast download.
    if (!request->Error().empty() || request->Text().size() != size) std::abort();
    state.PauseTiming();
    // The status figures are in KiB, hence the factor. A growth of 40,000 KiB is 40,960,000 bytes,
    // which against a 20,480,000 byte bundle gives a ratio of 2.0. The worst iteration is
    // reported, not the mean.
    const double growth = static_cast<double>(PeakResidentKiB() - before) * 1024.0;
    worstRatio = std::max(worstRatio, growth / static_cast<double>(size));
    request.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["peak_rss_over_bundle"] = worstRatio;
  engine::WebClient::Shutdown();
  server.Stop();
  engine::Engine::Reset();
}
BENCHMARK(BM_BundleDownloadLoopback)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Scenario A, then B over it, and back: open, add, close, unload the previous one.
void BM_SwitchScenarios(benchmark::State& state) {
  SetUpEngine();
  const std::string a = MakeBundle("Farm", BenchDir() / "a.pak3d");
  const std::string b = MakeBundle("Harbour", BenchDir() / "b.pak3d");
  engine::SceneManager::CreateScene("AR");
  long afterSecond = 0;
  long afterLast = 0;
  for (auto _ : state) {
    std::string loaded;
    for (int i = 0; i < 20; ++i) {
      const bool even = i % 2 == 0;
      auto request = engine::AssetBundle::LoadFromFileAsync(even ? a : b);
      engine::AssetBundle::FinishPending();
      // The new scene is added while the previous one is still loaded, so both exist for a moment,
      // and the old one is unloaded only afterwards. On the first pass there is no previous scene
      // and loaded is empty.
      if (!request->assetBundle || !engine::SceneManager::LoadSceneNow(even ? "Farm" : "Harbour", engine::LoadSceneMode::Additive)) {
        std::abort();
      }
      request->assetBundle->Unload();
      if (!loaded.empty()) engine::SceneManager::UnloadSceneAsync(loaded);
      loaded = even ? "Farm" : "Harbour";
      engine::Engine::StepFrames(2, 1.0 / 60.0);
      // Free heap pages are returned before the reading, so the two figures compare memory in use
      // and not what the allocator holds back.
      malloc_trim(0);
      // Index 1 is the second switch: by then both scenarios have been loaded once, so one-time
      // costs are already in this figure. Index 19 repeats the same scenario, Harbour, which makes
      // the two readings comparable.
      if (i == 1) afterSecond = ResidentKiB();
      if (i == 19) afterLast = ResidentKiB();
    }
    // Removes the last scenario, so that the next iteration starts with loaded empty and no
    // scenario in place.
    engine::SceneManager::UnloadSceneAsync(loaded);
    engine::Engine::StepFrames(2, 1.0 / 60.0);
  }
  // Both readings are overwritten in each iteration, so the counters show the last one.
  state.counters["rss_after_2nd_MB"] = static_cast<double>(afterSecond) / 1024.0;
  state.counters["rss_after_20th_MB"] = static_cast<double>(afterLast) / 1024.0;
  engine::Engine::Reset();
}
BENCHMARK(BM_SwitchScenarios)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Written out instead of using BENCHMARK_MAIN so that the work folder can be deleted after the
// last benchmark. The error_code overload reports a failed removal without throwing, and the
// result is ignored.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(BenchDir(), ec);
  return 0;
}
