// Catalogue data: reading a 1,000-page data set with three actions per page (goal: at most 10 ms),
// and a first launch fetching 200 page images of 100 KB from a loopback content server, timed from
// RegionSetMessage to StartImageTargetsConstructionMessage (goal: at most 2 s), with the memory the
// loaded data set and images hold against their size on disk (goal: at most 110 %).

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "app/ConnectionChecker.h"
#include "app/Messages.h"
#include "app/Models.h"
#include "catalive-server/ContentServer.h"
#include "data/DataSetLoadingController.h"
#include "data/DataSetParser.h"
#include "data/LoadingManager.h"
#include "data/PathUtils.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Settings.h"
#include "net/WebClient.h"
#include "net/WebRequest.h"
#include "msgbus/MessageBus.h"

namespace {

namespace fs = std::filesystem;

// The page number goes into the image, the name and all three action ids, so no two pages share
// one: page 7 with ".jpg" gives page7.jpg, Page7, VIDEO_7, SHOP_7 and Scenario7. Zero pages give
// an empty Images array.
std::string DataSet(int pages, const std::string& extension) {
  std::string text = R"({"VersionTimestamp": "2024-03-01T12:30:00Z", "Images": [)";
  for (int i = 0; i < pages; ++i) {
    const std::string n = std::to_string(i);
    if (i > 0) text += ",";
    text += R"(
  {"Image": "page)" + n + extension + R"(", "Name": "Page)" + n + R"(", "Size": [0.21, 0.297], "Action": [
    {"$type": "ImageTargetVideoActionData, Catalive.Data", "Id": "VIDEO_)" + n + R"(", "RelPosition": [0.25, 0.75], "Mapped": false},
    {"$type": "ImageTargetAppActionData, Catalive.Data", "Id": "SHOP_)" + n + R"(", "RelPosition": [0.5, 0.75]},
    {"$type": "ImageTargetModelActionData, Catalive.Data", "Id": "Scenario)" + n + R"(", "RelPosition": [0.75, 0.75]}]})";
  }
  return text + "]}";
}

// The text is built once before the loop, so only the parsing is timed. The page count is compared
// in each iteration, so a parse that drops pages fails the benchmark instead of looking fast.
void BM_ReadDataSet(benchmark::State& state) {
  const std::string text = DataSet(static_cast<int>(state.range(0)), ".jpg");
  for (auto _ : state) {
    auto result = DataSetParser::Parse(text);
    if (result.Failed() || result.value->Images.size() != static_cast<size_t>(state.range(0))) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadDataSet)->Arg(1000)->Unit(benchmark::kMillisecond);

// glibc counts large blocks that it maps directly apart from those in its arenas, so both are
// added. The figure is for the whole process, hence callers use the difference between two
// readings.
size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Looks at the folder's own files only; a subfolder adds 0. A folder that does not exist makes the
// iterator throw.
size_t FolderBytes(const fs::path& folder) {
  size_t total = 0;
  for (const auto& entry : fs::directory_iterator(folder)) total += entry.is_regular_file() ? entry.file_size() : 0;
  return total;
}

// The arguments are the number of images, the bytes per image and the kind of server. Each
// iteration sets up an engine with an empty data folder, posts the region, steps frames until the
// construction message arrives, then measures memory and takes everything down again.
void BM_FirstLaunchRun(benchmark::State& state) {
  const int images = static_cast<int>(state.range(0));
  const size_t imageBytes = static_cast<size_t>(state.range(1));
  engine::Log::SetTerminalEnabled(false);
  const fs::path root = fs::temp_directory_path() / ("catalive-data-bench-" + std::to_string(::getpid()));
  // Every argument set uses the same path within a process, so the tree is cleared before it is
  // filled.
  fs::remove_all(root);
  const fs::path region = root / "server" / engine::Application::version() / "DataSets" / "DE";
  fs::create_directories(region);
  // The extension has to match the files written below, page0.bin and so on, because the data set
  // names the images to fetch.
  engine::WriteFileAtomically((region / "DE.json").string(), DataSet(images, ".bin"));
  std::mt19937 random(7);
  std::string bytes(imageBytes, '\0');
  for (int i = 0; i < images; ++i) {
    for (auto& b : bytes) b = static_cast<char>(random());
    engine::WriteFileAtomically((region / ("page" + std::to_string(i) + ".bin")).string(), bytes);
  }
  // Kind 0: the project's content server. Kind 1: a static httplib server with TCP_NODELAY, which
  // shows the run without the server's Nagle/delayed-ACK stall at the end of every body.
  contentserver::ContentServerOptions options;
  options.root = root / "server";
  contentserver::ContentServer server(options);
  httplib::Server plain;
  std::thread plainThread;
  // Both server objects exist in either case, but only the chosen one is started. The content URL
  // override then points the app code at it, with the trailing slash added here.
  if (state.range(2) == 0) {
    std::string error;
    if (!server.Start(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    PathUtils::SetContentUrlOverride(server.BaseUrl() + "/");
  } else {
    plain.set_tcp_nodelay(true);
    plain.set_mount_point("/", (root / "server").string());
    // Binding happens before the thread starts, so the free port the system picked is already
    // known for the URL. listen_after_bind blocks until the server is stopped and therefore needs
    // its own thread.
    const int port = plain.bind_to_any_port("127.0.0.1");
    plainThread = std::thread([&plain] { plain.listen_after_bind(); });
    while (!plain.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    PathUtils::SetContentUrlOverride("http://127.0.0.1:" + std::to_string(port) + "/");
  }

  double memoryRatio = 0;
  size_t memoryBytes = 0;
  size_t diskBytes = 0;
  int run = 0;
  for (auto _ : state) {
    // Every iteration is a first launch: an empty persistent data folder.
    state.PauseTiming();
    // The counter gives each iteration its own folder, data0, data1 and so on, so no cached file
    // from an earlier launch can shorten a later one.
    const fs::path data = root / ("data" + std::to_string(run++));
    fs::create_directories(data);
    engine::Application::SetPersistentDataPath(data.string());
    engine::Settings::Open((data / "settings.json").string());
    engine::Engine::Reset();
    msgbus::MessageBus::Reset();
    // Read after the resets and before the components are created, so the difference taken later
    // covers what this launch adds and not what was there before.
    const size_t heapBefore = HeapInUse();
    auto* object = engine::SceneObject::Create("Root");
    object->AddComponent<Raziroradu::Modules::Utils::Loading::LoadingManager>();
    object->AddComponent<ConnectionChecker>();
    object->AddComponent<DataSetLoadingController>()->Bind(std::make_shared<DataSetLoadingModel>());
    std::shared_ptr<const ARImageTargets> targets;
    bool built = false;
    // The handler keeps a shared pointer to the targets, so they outlive the message and still
    // count in the memory reading. It also writes to locals of this iteration, which is why the
    // bus is reset before they go out of scope.
    msgbus::MessageBus::AddListener<StartImageTargetsConstructionMessage>(
        &targets, [&](const StartImageTargetsConstructionMessage& m) {
          targets = m.Targets;
          built = true;
        });
    state.ResumeTiming();

    // This clock only serves the 60 second limit of the stepping loop; the reported time comes
    // from the benchmark state.
    const auto start = std::chrono::steady_clock::now();
    msgbus::MessageBus::Post(RegionSetMessage("DE"));
    while (!built && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) engine::Engine::Step();

    state.PauseTiming();
    // The order of the tests matters: targets is still null when the message never came, and built
    // is checked first.
    if (!built || targets->Images.size() != static_cast<size_t>(images)) {
      state.SkipWithError("the run did not build the data set");
      break;
    }
    // What the run keeps: the registry's loaders with every image, the parsed data set, the texts.
    memoryBytes = HeapInUse() - heapBefore;
    // The app stores the region below its persistent folder, so this is the size of the files it
    // saved, not of the server's copies.
    diskBytes = FolderBytes(data / "DE");
    // For example, 22,000,000 bytes held against 20,000,000 on disk give 1.1, which is exactly the
    // 110 % goal.
    memoryRatio = static_cast<double>(memoryBytes) / static_cast<double>(diskBytes);
    // Released only after the memory reading, since the parsed data set is part of what is
    // measured.
    targets.reset();
    engine::Engine::Reset();
    msgbus::MessageBus::Reset();
    engine::WebClient::Shutdown();
    fs::remove_all(data);
    state.ResumeTiming();
  }
  // The memory counters hold the values of the last completed reading, not a mean over the
  // iterations.
  state.counters["memory_bytes"] = static_cast<double>(memoryBytes);
  state.counters["disk_bytes"] = static_cast<double>(diskBytes);
  state.counters["memory_per_disk"] = memoryRatio;
  server.Stop();
  // The thread is joinable only when the plain server was chosen. stop makes its blocking listen
  // call return, without which join would wait forever.
  if (plainThread.joinable()) {
    plain.stop();
    plainThread.join();
  }
  // The override is set through a static call and would otherwise still name a server that has
  // been stopped.
  PathUtils::ResetContentUrls();
  fs::remove_all(root);
}
BENCHMARK(BM_FirstLaunchRun)->Args({200, 100 * 1024, 0})->Args({200, 100 * 1024, 1})->Unit(benchmark::kMillisecond)->Iterations(5);

// Baseline for the run above: the same 200 GETs one after another through the engine's web client alone.
void BM_SequentialWebRequests(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::Log::SetTerminalEnabled(false);
  const fs::path root = fs::temp_directory_path() / ("catalive-web-bench-" + std::to_string(::getpid()));
  fs::create_directories(root);
  // One file is enough for all requests: the query parameter i makes each URL different while the
  // path stays the same.
  engine::WriteFileAtomically((root / "page.bin").string(), std::string(static_cast<size_t>(state.range(1)), 'x'));
  contentserver::ContentServerOptions options;
  options.root = root;
  contentserver::ContentServer server(options);
  std::string error;
  if (!server.Start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  engine::Engine::Reset();
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      // A request is created only after the one before it is done, so nothing overlaps and the
      // total is the sum of 200 single round trips, including the frames stepped while waiting.
      auto request = engine::WebRequest::Get(server.BaseUrl() + "/page.bin?i=" + std::to_string(i));
      request->Send();
      while (!request->IsDone()) engine::Engine::Step();
    }
  }
  engine::WebClient::Shutdown();
  server.Stop();
  fs::remove_all(root);
}
// The same number of requests with 100 KiB and with 1 KiB bodies: the small case is mostly the
// cost per request, and the gap between the two shows what moving the bytes adds.
BENCHMARK(BM_SequentialWebRequests)->Args({200, 100 * 1024})->Args({200, 1024})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
