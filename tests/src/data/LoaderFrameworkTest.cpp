// The loader framework: cache-breaking parameter, web reads and plain reads, the registry, queues
// with progress and failures (delivered in order while answers come out of order), bundle loaders.

#include "DataTestHost.h"
#include "ScriptedServer.h"

#include "data/BundleLoader.h"
#include "engine/Random.h"

#include <regex>

namespace {

using namespace Raziroradu::Modules::Utils::Loading;

class LoaderFrameworkTest : public DataTestHost {
 protected:
  // "two.txt" is left out of the folder on purpose: the queue test asks for it to get a failure
  // between two loads that succeed.
  void SetUp() override {
    DataTestHost::SetUp();
    auto* root = engine::SceneObject::Create("Root");
    manager_ = root->AddComponent<LoadingManager>();
    fs::create_directories(serverDir() / "files");
    WriteFile(serverDir() / "files" / "one.txt", "first");
    WriteFile(serverDir() / "files" / "three.txt", "third");
    StartServer();
  }

  std::string Url(const std::string& file) const { return server_->BaseUrl() + "/files/" + file; }

  // Runs a load as a routine of its own object and steps until it has ended.
  void Load(engine::Routine routine) {
    auto* object = engine::SceneObject::Create("Caller");
    auto* caller = object->AddComponent<Caller>();
    caller->StartRoutine(std::move(routine));
    // A failed ASSERT leaves only this helper, not the test that called it, so the checks after a
    // Load still run.
    ASSERT_TRUE(RunUntilIdle());
  }

  // Has no behaviour of its own; it exists so that a routine has an owner other than the manager.
  class Caller : public engine::Component {};
  LoadingManager* manager_ = nullptr;
};

// The fixed seed makes the 3000 draws repeatable. A draw of 37 has to appear as "x?randid=0037":
// the pattern takes the four digits, stoi reads them as decimal 37 despite the zeros, and the
// padding checks then apply.
TEST_F(LoaderFrameworkTest, RandomParameterHasAtLeastFourDigitsBelow65000) {
  engine::Random::InitState(7);
  const std::regex form(R"(^x\?randid=(\d{4,5})$)");
  bool sawPadded = false;
  for (int i = 0; i < 3000; ++i) {
    const std::string path = LoadingManager::AddRandomParameter("x");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(path, m, form)) << path;
    const int value = std::stoi(m[1]);
    EXPECT_LT(value, 65000);
    if (value < 1000) {
      sawPadded = true;
      EXPECT_EQ(m[1].str().size(), 4u);
      EXPECT_EQ(m[1].str()[0], '0');
    }
  }
  // Without this the padding checks could pass by never having run; values below 1000 are only a
  // small part of the range.
  EXPECT_TRUE(sawPadded);
  // The parameter is put on with "?" even after an existing query. A find() result of 0 means the
  // path starts with this text; the digits are left open.
  EXPECT_EQ(LoadingManager::AddRandomParameter("http://h/a.json?v=1").find("http://h/a.json?v=1?randid="), 0u);
}

// The loader's own Path is rewritten, and the request must have used exactly that text, so callers
// can read from the loader which address was fetched.
TEST_F(LoaderFrameworkTest, RemoteAddressGetsTheParameterAndKeepsIt) {
  auto loader = std::make_shared<AssetLoader>(Url("one.txt"), "one");
  int completed = 0;
  loader->OnComplete.AddListener([&](Loader& l) {
    ++completed;
    EXPECT_EQ(l.TextResult(), "first");
  });
  Load(manager_->LoadAsset(loader));
  EXPECT_EQ(completed, 1);
  // The address is used as a pattern here, so its dots match any character; the part that matters
  // is the suffix.
  EXPECT_TRUE(std::regex_match(loader->Path, std::regex(Url("one.txt") + R"(\?randid=\d{4,5})")));
  ASSERT_TRUE(loader->Request);
  EXPECT_EQ(loader->Request->Url(), loader->Path);
  // The bytes are turned into text with their explicit size, as nothing here says that a zero byte
  // follows them.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(loader->ByteResult().data()), loader->ByteResult().size()), "first");
  EXPECT_EQ(manager_->GetLoader("one"), loader);
  EXPECT_TRUE(ServerLogged("GET /files/one.txt?randid="));

  // Caching prevention off: the address is fetched as it stands.
  manager_->PreventCaching = false;
  // A new loader is needed, because the Path of the first one already carries the parameter.
  auto plain = std::make_shared<AssetLoader>(Url("one.txt"), "plain");
  Load(manager_->LoadAsset(plain));
  EXPECT_EQ(plain->Path, Url("one.txt"));
  EXPECT_EQ(plain->TextResult(), "first");
  EXPECT_EQ(manager_->GetLoader("plain"), plain);
}

TEST_F(LoaderFrameworkTest, FileAddressIsAWebReadAndRegisteredPlainPathIsReadDirectly) {
  const fs::path file = dataDir() / "local.json";
  WriteFile(file, "{\"a\": 1}");
  auto web = std::make_shared<AssetLoader>(PathUtils::GetAssetLoaderPath(file.string()), "web");
  auto plain = std::make_shared<AssetLoader>(file.string(), "plain");
  Load(manager_->LoadAsset(web));
  Load(manager_->LoadAsset(plain));

  EXPECT_EQ(web->TextResult(), "{\"a\": 1}");
  // The text {"a": 1} is eight bytes long.
  EXPECT_EQ(web->ByteResult().size(), 8u);
  // No cache-breaking parameter is added to a file address, although PreventCaching has not been
  // turned off.
  EXPECT_EQ(web->Path, "file://" + file.string());
  EXPECT_TRUE(web->Request->IsSent());
  EXPECT_EQ(manager_->GetLoader("web"), web);

  EXPECT_EQ(plain->TextResult(), "{\"a\": 1}");
  // A direct read fills only the text. The request object exists but is never sent, so code that
  // looks at ByteResult() gets nothing for such a loader.
  EXPECT_TRUE(plain->ByteResult().empty());
  ASSERT_TRUE(plain->Request);
  EXPECT_FALSE(plain->Request->IsSent());
  // A loader read from a bare path does not enter the registry, so the lookup by name gives null
  // even though the load succeeded.
  EXPECT_EQ(manager_->GetLoader("plain"), nullptr);
  EXPECT_TRUE(log_.Contains("Loader not exists in dict: plain"));
}

// Covers both ways to fail: a 404 from the server and a local file that is not there. Each load
// must end in the error callback and leave nothing in the registry.
TEST_F(LoaderFrameworkTest, FailedLoadsReportOnlyThroughTheErrorCallback) {
  auto missingWeb = std::make_shared<AssetLoader>(Url("missing.txt"), "missingWeb");
  auto missingFile = std::make_shared<AssetLoader>((dataDir() / "missing.json").string(), "missingFile");
  int errors = 0;
  int completes = 0;
  for (auto& l : {missingWeb, missingFile}) {
    l->OnError.AddListener([&](Loader&) { ++errors; });
    l->OnComplete.AddListener([&](Loader&) { ++completes; });
  }
  Load(manager_->LoadAsset(missingWeb));
  Load(manager_->LoadAsset(missingFile));
  EXPECT_EQ(errors, 2);
  EXPECT_EQ(completes, 0);
  // For an HTTP failure the error text is the status line, and the body of the answer does not
  // become the text result.
  EXPECT_EQ(missingWeb->Request->Error(), "HTTP/1.1 404 Not Found");
  EXPECT_TRUE(missingWeb->TextResult().empty());
  EXPECT_TRUE(missingFile->Request->Error().empty());  // never sent
  EXPECT_TRUE(log_.ContainsFragment("LoadingManager: cannot open " + (dataDir() / "missing.json").string()));
  EXPECT_TRUE(manager_->loaders().empty());
}

// A failed loader does not end the queue. It counts as passed for the progress, so three loaders
// report 1/3, 2/3 and 3/3 although the second one fails.
TEST_F(LoaderFrameworkTest, QueueLoadsOneAfterAnotherAndReportsProgressErrorsAndCompletion) {
  auto queue = std::make_shared<LoaderQueue>();
  std::vector<std::string> order;
  for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
    auto loader = std::make_shared<AssetLoader>(Url(name), name);
    loader->OnComplete.AddListener([&order](Loader& l) { order.push_back("complete " + l.Name); });
    loader->OnError.AddListener([&order](Loader& l) { order.push_back("error " + l.Name); });
    ASSERT_TRUE(queue->Append(loader));
  }
  // Names are the keys of a queue. A second loader with a known name is refused and logged, and
  // the queue keeps its three.
  EXPECT_FALSE(queue->Append(std::make_shared<AssetLoader>(Url("one.txt"), "one.txt")));
  EXPECT_EQ(log_.Count("Duplicate key in dict of LoaderQueue"), 1u);
  ASSERT_EQ(queue->Loaders().size(), 3u);

  std::vector<std::string> progress;
  int completes = 0;
  queue->OnProgressQueue.AddListener([&](LoaderQueue& q) { progress.push_back(Format(q.GetProgress())); });
  queue->OnErrorQueue.AddListener([&](LoaderQueue&) { order.push_back("queue error"); });
  queue->OnCompleteQueue.AddListener([&](LoaderQueue&) { ++completes; });
  Load(manager_->LoadQueue(queue, true));

  EXPECT_EQ(progress, (std::vector<std::string>{"0.333", "0.667", "1.000"}));
  // The loader's own error callback comes before the queue's, and both come before the next loader
  // completes.
  EXPECT_EQ(order, (std::vector<std::string>{"complete one.txt", "error two.txt", "queue error", "complete three.txt"}));
  EXPECT_EQ(completes, 1);
  // Only the two loaders that succeeded are registered.
  EXPECT_EQ(manager_->loaders().size(), 2u);

  queue->Clear();
  EXPECT_TRUE(queue->Loaders().empty());
  // Clearing ends the use of a queue: even a name it has never held is refused afterwards.
  EXPECT_FALSE(queue->Append(std::make_shared<AssetLoader>(Url("one.txt"), "again")));
}

// A bundle held in memory, standing for an opened asset bundle.
class MemoryBundle : public LoaderAssetBundle {
 public:
  bool Contains(const std::string& name) const override { return name == "logo" || name == "notes"; }
  std::vector<std::string> GetAllAssetNames() const override { return {"logo", "notes"}; }
  // The asset kind follows from the name alone and the requested type is ignored; an unknown name
  // gives null.
  std::shared_ptr<engine::Asset> LoadAsset(const std::string& name, BundleAssetType) override {
    if (name == "logo") return std::make_shared<engine::Sprite>();
    if (name == "notes") return std::make_shared<engine::TextAsset>();
    return nullptr;
  }
  void Unload() override { ++unloads; }
  // Counted rather than flagged, so a second unload of the same bundle would show.
  int unloads = 0;
};

TEST_F(LoaderFrameworkTest, RegistryReplacesByNameAndUnloadsAReplacedBundle) {
  auto bundle = std::make_shared<MemoryBundle>();
  auto bundleLoader = std::make_shared<BundleLoader>("bundles/x", "shared");
  // The download result is filled in by hand, so the bundle is there without any request.
  bundleLoader->Request = std::make_shared<BundleDownload>(BundleDownload{true, "", bundle});
  std::vector<std::string> taken;
  bundleLoader->OnAssetComplete.AddListener([&](Loader&, const std::string& name) { taken.push_back(name); });
  manager_->LoadAssetFromBundle(*bundleLoader, "logo", BundleAssetType::Texture);
  // A name the bundle does not contain is logged and not reported through OnAssetComplete, so
  // "taken" holds only "logo".
  manager_->LoadAssetFromBundle(*bundleLoader, "missing", BundleAssetType::Texture);
  EXPECT_TRUE(log_.Contains("The Asset: missing was not found in shared bundle!"));
  EXPECT_EQ(taken, (std::vector<std::string>{"logo"}));
  EXPECT_TRUE(bundleLoader->GetTexture("logo"));
  // Goes through both names of the bundle: "logo" was taken above and is only logged as present,
  // "notes" is new and is added.
  manager_->LoadAllAssetsFromBundle(*bundleLoader);
  EXPECT_TRUE(log_.Contains("Asset: logo, bundle: shared already in Dict"));
  EXPECT_TRUE(bundleLoader->GetTextFile("notes"));
  EXPECT_EQ(bundleLoader->GetSoundFile("nothing"), nullptr);
  EXPECT_TRUE(log_.Contains("Asset: nothing not found!"));

  manager_->AddLoader(bundleLoader);
  // Has the same name as the registered bundle loader, so its completed load takes that place in
  // the registry.
  auto web = std::make_shared<AssetLoader>(Url("one.txt"), "shared");
  Load(manager_->LoadAsset(web));
  EXPECT_EQ(manager_->GetLoader("shared"), web);
  // Being replaced unloads the bundle once and empties the loader's assets. The test can still
  // look at both because it holds its own pointers to them.
  EXPECT_EQ(bundle->unloads, 1);
  EXPECT_TRUE(bundleLoader->assets().empty());

  manager_->RemoveLoader(std::make_shared<AssetLoader>("x", "never"));
  EXPECT_TRUE(log_.Contains("RemoveLoader() - Loader not exists in dict: never"));
  manager_->RemoveAllLoaders();
  EXPECT_TRUE(manager_->loaders().empty());

  // This loader never got a download result, so there is no bundle to read and only a log line
  // comes of it.
  BundleLoader empty("bundles/y", "empty");
  manager_->LoadAllAssetsFromBundle(empty);
  EXPECT_TRUE(log_.Contains("No bundle with name: empty found!"));
}

TEST_F(LoaderFrameworkTest, ASecondManagerRemovesItselfAndTheFirstStays) {
  auto* other = engine::SceneObject::Create("Other");
  // Held through a Ref and not a raw pointer, because the component is gone after the next frame
  // and the Ref can then be tested for that.
  engine::Ref<LoadingManager> second(other->AddComponent<LoadingManager>());
  // The first manager stays the instance from the start, before the second one has been removed.
  EXPECT_EQ(LoadingManager::Instance(), manager_);
  engine::Engine::StepFrames(1, 1.0 / 60.0);
  EXPECT_FALSE(second);
  EXPECT_EQ(LoadingManager::Instance(), manager_);
}

TEST_F(LoaderFrameworkTest, StopLoadingStopsTheQueuesPerLoaderLoads) {
  auto queue = std::make_shared<LoaderQueue>();
  queue->Append(std::make_shared<AssetLoader>(Url("one.txt"), "one"));
  auto* object = engine::SceneObject::Create("Caller");
  auto* caller = object->AddComponent<Caller>();
  // The queue's routine belongs to the caller and not to the manager. That is why StopLoading()
  // ends the load of the single loader while the queue itself runs on to its completion.
  caller->StartRoutine(manager_->LoadQueue(queue, false));
  manager_->StopLoading();
  int completes = 0;
  queue->OnCompleteQueue.AddListener([&](LoaderQueue&) { ++completes; });
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(completes, 1);  // the queue goes on; its stopped loader never finished
  EXPECT_FALSE(queue->Loaders()[0]->TextResult() == "first");
}

struct VersionCase {
  const char* name;
  bool byVersion;
  const char* version;
  const char* suffix;  // a regular expression for what follows the address
};

// GoogleTest calls this to print the parameter; without it a failure would show the raw bytes of
// the struct.
[[maybe_unused]] void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class LoaderVersionTest : public LoaderFrameworkTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(LoaderVersionTest, CacheBreakingParameter) {
  const VersionCase& c = GetParam();
  // Both the setting and the loader's Version have to be in place before the load, since that is
  // when the address is rewritten.
  manager_->CacheBreakByVersion = c.byVersion;
  auto loader = std::make_shared<AssetLoader>(Url("one.txt"), "one");
  loader->Version = c.version;
  Load(manager_->LoadAsset(loader));
  EXPECT_EQ(loader->TextResult(), "first");
  EXPECT_TRUE(std::regex_match(loader->Path, std::regex(Url("one.txt") + c.suffix))) << loader->Path;
}

// A version is used only if asked for and not empty; otherwise the random number stays. In "1 &
// 2=3#" the spaces become %20, "&" %26, "=" %3D and "#" %23, while the colons of the time stamp
// pass as they are. The names become parts of test names, so they must be unique and consist of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderVersionTest,
    ::testing::Values(VersionCase{"VersionWhenAsked", true, "2024-03-01T12:00:00Z", R"(\?v=2024-03-01T12:00:00Z)"},
                      VersionCase{"VersionIsEscaped", true, "1 & 2=3#", R"(\?v=1%20%26%202%3D3%23)"},
                      VersionCase{"RandomWithoutAVersion", true, "", R"(\?randid=\d{4,5})"},
                      VersionCase{"RandomByDefault", false, "2024-03-01T12:00:00Z", R"(\?randid=\d{4,5})"}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

// Six small files served by a scripted server; the queue records its callbacks as they come.
class LoaderQueueOrderTest : public LoaderFrameworkTest {
 protected:
  // The waits and answer lists of the cases below are written out for six items and must change
  // with this number.
  static constexpr int kItems = 6;

  void SetUp() override {
    LoaderFrameworkTest::SetUp();
    // Every body carries its own number, so a result that ended up in the wrong loader would show
    // in the events.
    for (int i = 0; i < kItems; ++i) WriteFile(serverDir() / "items" / Item(i), "body " + std::to_string(i));
  }
  static std::string Item(int i) { return "item" + std::to_string(i) + ".txt"; }
  static std::string ItemPath(int i) { return "/items/" + Item(i); }

  std::shared_ptr<LoaderQueue> MakeQueue(const ScriptedServer& server) {
    auto queue = std::make_shared<LoaderQueue>();
    for (int i = 0; i < kItems; ++i) {
      // The server passed in ends its base address with a slash, so none is added here. The item's
      // file name serves as the loader's name, which keeps the names in the queue unique.
      auto loader = std::make_shared<AssetLoader>(server.BaseUrl() + "items/" + Item(i), Item(i));
      loader->OnComplete.AddListener([this](Loader& l) {
        events_.push_back("complete " + l.Name + " " + l.TextResult());
        frames_.push_back(engine::Time::frameCount());
      });
      loader->OnError.AddListener([this](Loader& l) { events_.push_back("error " + l.Name); });
      queue->Append(loader);
    }
    // All callbacks write to the same list, so the order between loader and queue callbacks is
    // checked too, not just the order within each kind.
    queue->OnProgressQueue.AddListener([this](LoaderQueue& q) { events_.push_back("progress " + Format(q.GetProgress())); });
    queue->OnErrorQueue.AddListener([this](LoaderQueue&) { events_.push_back("queue error"); });
    queue->OnCompleteQueue.AddListener([this](LoaderQueue&) { events_.push_back("queue complete"); });
    return queue;
  }

  // Thirteen events for six items: "complete item0.txt body 0", then "progress 0.167" for 1/6, and
  // so on up to "progress 1.000" and the final "queue complete".
  static std::vector<std::string> InOrder() {
    std::vector<std::string> expected;
    for (int i = 0; i < kItems; ++i) {
      expected.push_back("complete " + Item(i) + " body " + std::to_string(i));
      // The cast keeps the division in floating point; with integers every step but the last would
      // give 0.
      expected.push_back("progress " + Format(static_cast<float>(i + 1) / kItems));
    }
    expected.push_back("queue complete");
    return expected;
  }

  std::vector<long> frames_;
};

// inFlight is used twice: as the limit set on the manager and as the number of requests the server
// gathers before its first answer.
struct InFlightCase {
  const char* name;
  int inFlight;
  std::map<std::string, std::string> waitsFor;
  std::chrono::milliseconds delay;
  std::vector<int> answered;  // the order in which the server answers
};

[[maybe_unused]] void PrintTo(const InFlightCase& c, std::ostream* os) { *os << c.name; }

class LoaderQueueInFlightTest : public LoaderQueueOrderTest, public ::testing::WithParamInterface<InFlightCase> {};

// Whatever order the answers come in, the loaders complete and report progress in queue order,
// and never more requests than the setting allows are in flight.
TEST_P(LoaderQueueInFlightTest, DeliversInQueueOrderWhileTheServerAnswersOutOfOrder) {
  const InFlightCase& c = GetParam();
  // Nothing is answered before inFlight requests are there at once, so at least that many were in flight.
  ScriptedServer server({serverDir(), c.waitsFor, {}, c.delay, c.inFlight});
  // Must equal the number the server gathers. With a smaller limit the first answer would be held
  // back until the server's ten seconds are over, and MostAtOnce() would stay too low.
  manager_->MaxRequestsInFlight = c.inFlight;
  auto queue = MakeQueue(server);
  Load(manager_->LoadQueue(queue, false));

  // The same list is expected for every case, so neither the limit nor the order of answers may
  // show in the callbacks.
  EXPECT_EQ(events_, InOrder());
  std::vector<std::string> answered;
  for (const int i : c.answered) answered.push_back(ItemPath(i));
  // Proves that the answers really came in the intended order; otherwise the check above could
  // pass without any reordering.
  EXPECT_EQ(server.Answered(), answered);
  // The server counts a request down before its answer leaves, so a request sent in reply to that
  // answer is not counted on top of it.
  EXPECT_EQ(server.MostAtOnce(), c.inFlight);  // and never more
  EXPECT_EQ(manager_->loaders().size(), static_cast<size_t>(kItems));
}

// A pair {0, 1} means that item 0 is answered only after item 1. The paths are spelled out because
// ItemPath() is a protected member of the fixture; they must match it, or the server finds no wait
// for the request.
std::map<std::string, std::string> Waits(std::initializer_list<std::pair<int, int>> pairs) {
  std::map<std::string, std::string> waits;
  for (const auto& [item, after] : pairs) {
    waits["/items/item" + std::to_string(item) + ".txt"] = "/items/item" + std::to_string(after) + ".txt";
  }
  return waits;
}

// The waits fix the order of answers, so it does not depend on thread timing. With two at a time,
// item 1 is answered and frees item 0; item 2 may already be there, but it waits for item 3, which
// is sent only once item 0 is done. That gives 1, 0, 3, 2, 5, 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderQueueInFlightTest,
    ::testing::Values(
        // One at a time: the pause would show any overlap.
        InFlightCase{"OneAtATime", 1, {}, std::chrono::milliseconds(20), {0, 1, 2, 3, 4, 5}},
        // Each even item waits for the next odd one: two must be in flight.
        InFlightCase{"TwoAtATime", 2, Waits({{0, 1}, {2, 3}, {4, 5}}), std::chrono::milliseconds(0), {1, 0, 3, 2, 5, 4}},
        // Each item waits for the next: all six in flight, answered last to first.
        InFlightCase{"SixAtATime", 6, Waits({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}), std::chrono::milliseconds(0),
                     {5, 4, 3, 2, 1, 0}}),
    [](const ::testing::TestParamInfo<InFlightCase>& info) { return std::string(info.param.name); });

TEST_F(LoaderQueueOrderTest, ResultsAlreadyThereAreAllDeliveredInOneFrame) {
  ScriptedServer server({serverDir(), {}, {}, std::chrono::milliseconds(0)});
  auto queue = MakeQueue(server);
  auto* caller = engine::SceneObject::Create("Caller")->AddComponent<Caller>();
  caller->StartRoutine(manager_->LoadQueue(queue, false));
  // Every request is sent at the start; pick up all results before the next frame runs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Request is tested first because a loader may not have one yet. The cast holds because
  // MakeQueue() puts only AssetLoaders into the queue.
  auto allDone = [&] {
    return std::all_of(queue->Loaders().begin(), queue->Loaders().end(), [](const LoaderPtr& l) {
      const auto* asset = static_cast<const AssetLoader*>(l.get());
      return asset->Request && asset->Request->IsDone();
    });
  };
  while (!allDone() && std::chrono::steady_clock::now() < deadline) {
    // Polling takes in the answers without running a frame, so the queue's routine does not go on
    // and nothing is delivered yet. The deadline turns a lost answer into a failed check instead
    // of an endless loop.
    engine::WebClient::Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(allDone());
  // Fetched ahead but not yet reached: not counted.
  EXPECT_EQ(queue->GetProgress(), 0.0f);
  EXPECT_TRUE(events_.empty());

  // A single frame must deliver all thirteen events; a queue that waited a frame per loader would
  // show only the first ones.
  engine::Engine::StepFrames(1, 1.0 / 60.0);
  EXPECT_EQ(events_, InOrder());
  ASSERT_EQ(frames_.size(), static_cast<size_t>(kItems));
  EXPECT_TRUE(std::all_of(frames_.begin(), frames_.end(), [&](long f) { return f == frames_[0]; }));
  // Neither the queue's routine nor one of a single loader may be left behind.
  EXPECT_EQ(engine::RoutineScheduler::Instance().Count(), 0u);
}

struct CancelCase {
  const char* name;
  bool clearQueue;  // else the caller's routine is stopped
};

[[maybe_unused]] void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class LoaderQueueCancelTest : public LoaderQueueOrderTest, public ::testing::WithParamInterface<CancelCase> {};

// A queue cleared, or whose caller stops, while its loads are in flight: the loads are cancelled and
// nothing is delivered afterwards.
TEST_P(LoaderQueueCancelTest, CancelsTheLoadsInFlight) {
  // With every path held, no answer can arrive before Release(), so the cancellation is sure to
  // meet all six loads unfinished.
  std::set<std::string> held;
  for (int i = 0; i < kItems; ++i) held.insert(ItemPath(i));
  ScriptedServer server({serverDir(), {}, held, std::chrono::milliseconds(0)});
  auto queue = MakeQueue(server);
  // A copy, taken before Clear() empties the queue, so that the loaders can still be examined
  // afterwards.
  const std::vector<LoaderPtr> loaders = queue->Loaders();
  auto* caller = engine::SceneObject::Create("Caller")->AddComponent<Caller>();
  const engine::RoutineHandle handle = caller->StartRoutine(manager_->LoadQueue(queue, false));
  // Waits until the first and the last request have reached the server; cancelling earlier might
  // test loads that were never really under way.
  ASSERT_TRUE(server.WaitRequested({ItemPath(0), ItemPath(5)}));
  engine::Engine::StepFrames(2, 1.0 / 60.0);

  if (GetParam().clearQueue) {
    queue->Clear();
  } else {
    caller->StopRoutine(handle);
  }
  // No frame runs between the cancellation and these checks: the requests must be ended at once,
  // not at the next step.
  for (const auto& loader : loaders) {
    const auto* asset = static_cast<const AssetLoader*>(loader.get());
    ASSERT_TRUE(asset->Request);
    EXPECT_TRUE(asset->Request->IsDone()) << asset->Name;
    EXPECT_EQ(asset->Request->Error(), "Request aborted") << asset->Name;
  }
  // Only now may the server answer. The frames that follow give a late answer the chance to cause
  // a callback, which the empty event list rules out; error and completion callbacks are missing
  // as well.
  server.Release();
  ASSERT_TRUE(RunUntilIdle());
  engine::Engine::StepFrames(5, 1.0 / 60.0);
  EXPECT_TRUE(events_.empty()) << ::testing::PrintToString(events_);
  EXPECT_TRUE(manager_->loaders().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, LoaderQueueCancelTest,
                         ::testing::Values(CancelCase{"QueueCleared", true}, CancelCase{"CallerStopped", false}),
                         [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

}  // namespace
