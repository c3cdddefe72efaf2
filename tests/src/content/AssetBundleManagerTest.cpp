/*
 * Drives AssetBundleManager through whole scene loads against a local content server and a stored
 * copy on disk. Each test publishes or stores a "Farm" bundle with a version text, starts or stops
 * the server, runs the load as a routine, and steps frames until it is idle. The outcome is read
 * from the recorded callbacks, the server's request counts, the stored files, the log and the
 * scenes that were added. Files and server options must be in place before the server starts, and
 * the server before the load.
 */
#include "ContentTestHost.h"

namespace {

using AssetBundles::AssetBundleManager;
using ::testing::ElementsAre;

// Runs a load as the dispatcher does and records its callbacks.
class LoadRunner : public engine::Component {};

class BundleManagerTest : public ContentTestHost {
 protected:
  void SetUp() override {
    ContentTestHost::SetUp();
    auto* root = engine::SceneObject::Create("Root");
    // The object holding the runner must survive scene changes, because the load routine runs on
    // it while scenes are being added.
    engine::SceneManager::DontDestroyOnLoad(root);
    root->AddComponent<Raziroradu::Modules::Utils::Loading::LoadingManager>();
    root->AddComponent<ConnectionChecker>();
    runner_ = root->AddComponent<LoadRunner>();
  }

  // Starts a load without waiting for it. The lower-case id names the bundle and the id as given
  // names the scene, so "Farm" loads scene Farm from bundle farm. The source address is set again
  // for each load, so a platform or server changed since the last one is taken into account.
  // Clearing calls_ means a test sees the callbacks of its latest load alone.
  void Load(const std::string& id) {
    calls_.clear();
    manager_ = AssetBundleManager::Instance();
    AssetBundleManager::SetSourceAssetBundleURL();
    runner_->StartRoutine(manager_->LoadLevelAsyncAdditive(
        Lower(id), id, [this](float p) { progress_.push_back(p); }, [this] { calls_.push_back("completed"); },
        [this] { calls_.push_back("failed"); }, [this] { calls_.push_back("foundLocal"); }));
  }
  // A fatal assertion here leaves this helper but not the calling test, which goes on with the
  // failure recorded.
  void LoadAndWait(const std::string& id) {
    Load(id);
    ASSERT_TRUE(RunUntilIdle());
  }
  // The marker object tells which copy was opened: tests give the stored scene and the server
  // scene different cube names, so the scene name alone would not be enough.
  bool SceneAdded(const std::string& id, const std::string& marker) const {
    return engine::SceneManager::GetSceneByName(id) && engine::SceneObject::Find(marker);
  }

  LoadRunner* runner_ = nullptr;
  AssetBundleManager* manager_ = nullptr;
  std::vector<std::string> calls_;
  std::vector<float> progress_;
};

TEST_F(BundleManagerTest, TheManagerLivesOnItsOwnSurvivingObjectAndFormsTheAddresses) {
  StartServer();
  auto* manager = AssetBundleManager::Instance();
  EXPECT_EQ(manager, AssetBundleManager::Instance());
  EXPECT_EQ(manager->gameObject().name(), "AssetBundleManager");
  EXPECT_EQ(manager->gameObject().scene(), engine::SceneManager::PersistentScene());
  EXPECT_EQ(AssetBundleManager::BaseDownloadingURL(), server_->BaseUrl() + "/" + engine::Application::version() + "/Android/");
  EXPECT_EQ(AssetBundleManager::GetServerBundleVersionPath("farm"), AssetBundleManager::BaseDownloadingURL() + "farm.version");
  EXPECT_EQ(AssetBundleManager::GetLocalBundlePath("farm"), dataDir().string() + "/AssetBundles/farm.pak3d");
  // This platform has no folder name of its own, so the address ends in two slashes. It changes
  // after SetSourceAssetBundleURL is called again.
  engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
  AssetBundleManager::SetSourceAssetBundleURL();
  EXPECT_EQ(AssetBundleManager::BaseDownloadingURL(), server_->BaseUrl() + "/" + engine::Application::version() + "//");
}

// Blanks around a number are dropped, but the rest must be a finite number in full: "2a" and "1,5"
// give no value instead of 2 or 1, and "nan" and "inf" are refused even though common float
// parsers accept them.
TEST_F(BundleManagerTest, VersionTexts) {
  struct Case {
    const char* text;
    std::optional<float> value;
  } cases[] = {{"3", 3.0f}, {"1.5", 1.5f}, {"  2\n", 2.0f}, {"\t10.25 ", 10.25f}, {"", std::nullopt}, {"abc", std::nullopt},
               {"1,5", std::nullopt}, {"2a", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {" ", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(AssetBundleManager::ParseVersion(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(BundleManagerTest, EveryLoadWaitsTwoSecondsBeforeProbingAndTwoMoreBeforeTheBundle) {
  Publish("Farm", "1");
  StartServer();
  Load("Farm");
  // 110 frames at 1/60 s are about 1.83 s, just short of the two-second wait.
  engine::Engine::StepFrames(110, 1.0 / 60.0);
  EXPECT_EQ(ServerGets(BundleUrlPath("Farm") + ".version"), 0u) << "nothing is asked before two seconds";
  ASSERT_TRUE(RunUntil([&] { return ServerGets(BundleUrlPath("Farm") + ".version") == 2; }));
  // Another 100 frames, about 1.67 s, stay inside the second wait, which starts after the version
  // has been asked for twice.
  engine::Engine::StepFrames(100, 1.0 / 60.0);
  EXPECT_EQ(ServerGets(BundleUrlPath("Farm")), 0u) << "the bundle waits two more seconds";
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(ServerGets(BundleUrlPath("Farm")), 1u);
  EXPECT_THAT(calls_, ElementsAre("completed"));
  EXPECT_TRUE(SceneAdded("Farm", "Cube"));
  // Both request handles must be gone once the load ends, as must the loading flag.
  EXPECT_FALSE(manager_->download() || manager_->assetBundleRequest());
  EXPECT_FALSE(manager_->isLevelLoading);
}

TEST_F(BundleManagerTest, OfflineWithAStoredCopyUsesItAndSaysSo) {
  Store("Farm", "1");
  StartServer();
  // Starting and then stopping the server leaves the load with nobody to answer it, which stands
  // for being offline.
  StopServer();
  LoadAndWait("Farm");
  EXPECT_THAT(calls_, ElementsAre("foundLocal", "completed"));
  EXPECT_TRUE(log_.Contains("Bundle found on local storage."));
  EXPECT_TRUE(log_.Contains("Downloading bundle from local storage."));
  EXPECT_TRUE(SceneAdded("Farm", "StoredCube"));
}

// One pairing of stored and server version texts, with whether the bundle should be fetched and
// which callbacks should follow.
struct VersionCase {
  const char* name;
  std::string stored;  // "<none>": no version file
  std::string server;
  bool downloads;
  std::vector<std::string> calls;
};

class VersionComparisonTest : public BundleManagerTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionComparisonTest, OnlyAStrictlyNewerOrAnUnreadableStoredVersionFetchesTheBundle) {
  const auto& c = GetParam();
  Store("Farm", c.stored);
  Publish("Farm", c.server, "ServerCube");
  StartServer();
  // Read before the load so that the bytes can be compared afterwards; a load without a download
  // must not touch the stored bundle.
  const std::string bundleBefore = ReadFile(storedBundle("farm"));
  LoadAndWait("Farm");
  EXPECT_EQ(calls_, c.calls);
  EXPECT_EQ(ServerGets(BundleUrlPath("Farm")), c.downloads ? 1u : 0u);
  if (c.downloads) {
    EXPECT_TRUE(log_.Contains("Updating bundle from server."));
    // After an update the stored version is the server's text and the stored bundle is byte for
    // byte the server's, so the next comparison starts from the new version.
    EXPECT_EQ(ReadFile(storedVersion("farm")), c.server);
    EXPECT_EQ(ReadFile(storedBundle("farm")), ReadFile(serverBundleDir() / "farm"));
    EXPECT_TRUE(SceneAdded("Farm", "ServerCube"));
  } else {
    EXPECT_EQ(ReadFile(storedBundle("farm")), bundleBefore);
    if (c.stored != "<none>") {
      EXPECT_EQ(ReadFile(storedVersion("farm")), c.stored);
    }
  }
  // Leaves out the case that fails without a download, where no scene is expected.
  if (c.calls == std::vector<std::string>{"completed"} && !c.downloads) {
    EXPECT_TRUE(log_.Contains("Downloading bundle from local storage."));
    EXPECT_TRUE(SceneAdded("Farm", "StoredCube"));
  }
  if (c.stored != "<none>") {
    EXPECT_TRUE(log_.Contains("(local) download.text= " + c.stored));
  }
  EXPECT_TRUE(log_.Contains("(web) download.text= " + c.server));
}

// Versions compare as numbers: 2 over 1.5 downloads, while 2.5 under 3 does not, and "  2\n"
// equals "2". An unreadable stored version gives way to a readable server one. An unreadable
// server version keeps a stored copy whose own version is readable, and if neither can be read the
// load fails.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionComparisonTest,
    ::testing::Values(VersionCase{"Equal", "3", "3", false, {"completed"}},
                      VersionCase{"ServerOlder", "3", "2.5", false, {"completed"}},
                      VersionCase{"TwoOverOnePointFive", "1.5", "2", true, {"completed"}},
                      VersionCase{"StoredWithBlanks", "  2\n", "2", false, {"completed"}},
                      VersionCase{"StoredEmpty", "", "1", true, {"completed"}},
                      VersionCase{"StoredNotANumber", "abc", "1", true, {"completed"}},
                      VersionCase{"StoredWithComma", "1,5", "1", true, {"completed"}},
                      VersionCase{"NoStoredVersionFile", "<none>", "1", true, {"completed"}},
                      VersionCase{"ServerNotANumberKeepsTheStoredCopy", "1", "abc", false, {"completed"}},
                      VersionCase{"BothUnreadable", "abc", "", false, {"failed"}}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

// Offline, the stored bundle is used if its version can be read. Otherwise the load fails, without
// foundLocal being called, but the bundle file stays on disk.
TEST_F(BundleManagerTest, OfflineWithAStoredCopyButNoReadableVersionFails) {
  for (const std::string version : {"<none>", "", "abc"}) {
    Store("Farm", version);
    if (version == "<none>") fs::remove(storedVersion("farm"));
    StartServer();
    StopServer();
    LoadAndWait("Farm");
    EXPECT_THAT(calls_, ElementsAre("failed")) << version;
    EXPECT_TRUE(fs::exists(storedBundle("farm")));
  }
}

TEST_F(BundleManagerTest, NoStoredCopyAndNoServerFails) {
  StartServer();
  StopServer();
  LoadAndWait("Farm");
  EXPECT_THAT(calls_, ElementsAre("failed"));
  EXPECT_TRUE(log_.Contains("No bundle found on local storage."));
  EXPECT_FALSE(fs::exists(storedBundle("farm")));
}

// With no stored copy to fall back on, the version text "soon" ends the load before the bundle
// itself is requested, and no version file is written.
TEST_F(BundleManagerTest, ABadVersionOnTheServerForAFirstDownloadFails) {
  Publish("Farm", "soon");
  StartServer();
  LoadAndWait("Farm");
  EXPECT_THAT(calls_, ElementsAre("failed"));
  EXPECT_EQ(ServerGets(BundleUrlPath("Farm")), 0u);
  EXPECT_FALSE(fs::exists(storedVersion("farm")));
}

// One way for a server bundle to be bad. The prepare function spoils the published file or the
// server options, and line is a piece of the log text that the failure must produce.
struct BadBundleCase {
  const char* name;
  std::function<void(BundleManagerTest&, contentserver::ContentServerOptions&)> prepare;
  const char* line;
};

// The using lines make these inherited names public, because the prepare lambdas are not members
// of the class. They receive the base type and cast it back, which holds because the test body
// passes its own object.
class BadServerBundleTest : public BundleManagerTest, public ::testing::WithParamInterface<BadBundleCase> {
 public:
  using BundleManagerTest::serverBundleDir;
  using BundleManagerTest::WriteFile;
};

TEST_P(BadServerBundleTest, FailsAndLeavesTheStoredCopyAsItWas) {
  Store("Farm", "1");
  Publish("Farm", "2");
  contentserver::ContentServerOptions options;
  // Has to run after Publish, since it may overwrite the published bundle, and before StartServer,
  // which takes the options.
  GetParam().prepare(*this, options);
  StartServer(options);
  const std::string bundle = ReadFile(storedBundle("farm"));
  LoadAndWait("Farm");
  EXPECT_THAT(calls_, ElementsAre("failed"));
  EXPECT_TRUE(log_.ContainsFragment(GetParam().line)) << GetParam().line;
  EXPECT_EQ(ReadFile(storedBundle("farm")), bundle);
  // Version 2 on the server over a stored 1 makes the load try an update. When that fails, the
  // stored version must still read "1" and no temporary or backup file may remain.
  EXPECT_EQ(ReadFile(storedVersion("farm")), "1");
  EXPECT_FALSE(fs::exists(storedBundle("farm").string() + ".download"));
  EXPECT_FALSE(fs::exists(storedBundle("farm").string() + ".previous"));
  EXPECT_FALSE(fs::exists(storedVersion("farm").string() + ".previous"));
  EXPECT_EQ(engine::SceneManager::GetSceneByName("Farm"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Bundles, BadServerBundleTest,
    ::testing::Values(
        BadBundleCase{"CutMidDownload",
                      [](BundleManagerTest& t, contentserver::ContentServerOptions& o) {
                        auto& s = static_cast<BadServerBundleTest&>(t);
                        // The file is far larger than the 1000 bytes after which the server drops
                        // the connection, so the transfer cannot finish.
                        s.WriteFile(s.serverBundleDir() / "farm", std::string(200000, 'x'));
                        o.dropAfterBytes = 1000;
                      },
                      "Bundle loading failed."},
        BadBundleCase{"ServerError",
                      [](BundleManagerTest&, contentserver::ContentServerOptions& o) {
                        // The pattern ends in the bundle's own name without ".version", so the
                        // error is aimed at the bundle and the version check can still lead to an
                        // update.
                        o.failRules.push_back({"*/Android/farm", 500});
                      },
                      "Bundle loading failed."},
        BadBundleCase{"NotAZip",
                      [](BundleManagerTest& t, contentserver::ContentServerOptions&) {
                        auto& s = static_cast<BadServerBundleTest&>(t);
                        // The transfer itself succeeds here; the failure comes when the content is
                        // opened as a bundle.
                        s.WriteFile(s.serverBundleDir() / "farm", "<html>gateway</html>");
                      },
                      "AssetBundle Request Failed on path: "},
        BadBundleCase{"SceneDoesNotParse",
                      [](BundleManagerTest& t, contentserver::ContentServerOptions&) {
                        auto& s = static_cast<BadServerBundleTest&>(t);
                        // The archive is well formed and only the scene text inside is broken, so
                        // the failure comes later than in the case before.
                        s.WriteFile(s.serverBundleDir() / "farm", ContentTestHost::BundleBytes("farm", "Farm", "{\"objects\": [{]"));
                      },
                      "invalid JSON"},
        BadBundleCase{"MissingAsset",
                      [](BundleManagerTest& t, contentserver::ContentServerOptions&) {
                        auto& s = static_cast<BadServerBundleTest&>(t);
                        // The scene is valid JSON but names a sound that the archive does not
                        // hold.
                        s.WriteFile(s.serverBundleDir() / "farm",
                                    ContentTestHost::BundleBytes("farm", "Farm", R"({"objects": [{"name": "ContentContainer", "components": [
                                      {"type": "AudioSource", "clip": {"asset": "sounds/missing.wav"}}]}]})"));
                      },
                      "missing.wav"},
        BadBundleCase{"UnsafeEntry",
                      [](BundleManagerTest& t, contentserver::ContentServerOptions&) {
                        auto& s = static_cast<BadServerBundleTest&>(t);
                        std::string error;
                        const fs::path path = s.serverBundleDir() / "farm";
                        // The second entry's name climbs out of its folder. It must make the
                        // bundle fail even though the manifest beside it is valid.
                        engine::BundleWriter::WriteArchive(path.string(), {{"bundle.json", R"({"name": "farm", "formatVersion": 1})"},
                                                                           {"../../evil", "x"}},
                                                           error);
                      },
                      "has an unsafe name"}),
    [](const ::testing::TestParamInfo<BadBundleCase>& info) { return std::string(info.param.name); });

TEST_F(BundleManagerTest, ABundleWithoutScenesCompletesWithoutAddingOne) {
  std::string error;
  fs::create_directories(serverBundleDir());
  // The archive holds a manifest and nothing else. That counts as a successful load, with the
  // number of loaded scenes unchanged.
  ASSERT_TRUE(engine::BundleWriter::WriteArchive((serverBundleDir() / "farm").string(),
                                                 {{"bundle.json", R"({"name": "farm", "formatVersion": 1})"}}, error));
  WriteFile(serverBundleDir() / "farm.version", "1");
  StartServer();
  const size_t scenes = engine::SceneManager::LoadedScenes().size();
  LoadAndWait("Farm");
  EXPECT_THAT(calls_, ElementsAre("completed"));
  EXPECT_EQ(engine::SceneManager::LoadedScenes().size(), scenes);
  EXPECT_FALSE(log_.Contains("Loading scene from bundle..."));
}

TEST_F(BundleManagerTest, StopDuringTheDownloadCallsNothingAndStoresNothing) {
  Publish("Farm", "1");
  WriteFile(serverBundleDir() / "farm", BundleBytes("farm", "Farm", ScenarioScene("Cube")) );
  contentserver::ContentServerOptions options;
  // The delayed answer keeps the download outstanding long enough for the stop to fall in the
  // middle of it.
  options.delay = std::chrono::milliseconds(300);
  StartServer(options);
  Load("Farm");
  ASSERT_TRUE(RunUntil([&] { return log_.ContainsFragment("Loading bundle from URL: "); }));
  manager_->StopLoading();
  // The handle is dropped by the stop itself, before another frame runs. Afterwards not even the
  // failed callback may arrive.
  EXPECT_FALSE(manager_->download());
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(calls_.empty());
  EXPECT_FALSE(fs::exists(storedBundle("farm")));
  EXPECT_FALSE(fs::exists(storedVersion("farm")));
}

TEST_F(BundleManagerTest, StopWhileTheStoredCopyOpensClosesTheAbandonedBundle) {
  Store("Farm", "1");
  StartServer();
  StopServer();
  Load("Farm");
  // Waits for the moment when the stored copy is being opened, so the stop hits an open request
  // and not a download.
  ASSERT_TRUE(RunUntil([&] { return manager_->assetBundleRequest() != nullptr; }));
  manager_->StopLoading();
  // Lets the open finish after the stop. Its result no longer has a user, so it must be closed, or
  // the bundle would stay registered as the source of scene Farm. foundLocal had already been
  // called before the stop, which is why it is still in the list.
  engine::AssetBundle::FinishPending();
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_THAT(calls_, ElementsAre("foundLocal"));
  EXPECT_FALSE(engine::SceneManager::FindSource("Farm")) << "the abandoned bundle is closed";
  // And the same bundle opens again for the next load.
  LoadAndWait("Farm");
  EXPECT_THAT(calls_, ElementsAre("foundLocal", "completed"));
}

// On the desktop platform the AssetMode setting picks the routine: unset loads a project scene
// directly, "AssetBundles" runs the same routine as a device, and an unknown value starts nothing.
TEST_F(BundleManagerTest, TheEditorLoadsProjectScenesUnlessAssetModeAsksForBundles) {
  engine::Application::SetPlatform(engine::RuntimePlatform::Desktop);
  LoadAndWait("AR");  // a packaged scene: the editor routine
  EXPECT_THAT(calls_, ElementsAre("completed"));
  engine::Settings::SetString("AssetMode", "Something");
  LoadAndWait("AR");
  // Load empties the list first, so an empty list shows that this load made no callback, whatever
  // the one before did.
  EXPECT_TRUE(calls_.empty()) << "an unknown mode starts nothing";
  engine::Settings::SetString("AssetMode", "AssetBundles");
  StartServer();
  StopServer();
  // Farm has neither a stored copy nor a running server, so the device routine shows itself by
  // failing.
  LoadAndWait("Farm");
  EXPECT_THAT(calls_, ElementsAre("failed")) << "the device routine runs";
}

}  // namespace
