/*
 * Builds the surroundings a dispatcher test runs in and records what comes out of it. SetUp clears
 * and configures the global state, CreateDispatcher attaches the controller, its model and the bus
 * listeners, and CreatePage supplies the group whose handle travels with Tap and Perform. Results
 * end up in events_, opened_, log_ and the group's own lists. Engine time moves when frames are
 * stepped, while downloads take real time, so RunUntilIdle and RunUntil step frames and sleep
 * briefly in between.
 */
#pragma once
// A test host for the content actions: manual clock, the shared folders and content server
// (ServerTestHost.h, serving bundles and video descriptions), a terms table of its own, a captured log,
// the bus messages the dispatcher posts, and pages with a recording button group.

#include "ServerTestHost.h"
#include "app/AppController.h"
#include "app/ConnectionChecker.h"
#include "app/ContentButtonGroup.h"
#include "app/Messages.h"
#include "app/Models.h"
#include "app/Constants.h"
#include "bundles/AssetBundle.h"
#include "bundles/BundleWriter.h"
#include "content/AssetBundleManager.h"
#include "content/ContentActionController.h"
#include "ar/ContentContainerView.h"
#include "content/ContentTypes.h"
#include "data/ImageTargetActionData.h"
#include "data/LoadingManager.h"
#include "data/PathUtils.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/RoutineScheduler.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "localization/LocalizationManager.h"
#include "msgbus/MessageBus.h"
#include "net/Reachability.h"
#include "net/WebClient.h"
#include "video/VideoHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

// Stands in for the page's button group: records what the dispatcher asks of it.
class RecordingButtonGroup : public engine::Component, public ContentButtonGroup {
 public:
  // Calls are kept as text, so one ordered comparison covers the sequence across different
  // methods. Progress values go into a list of their own, and exact call lists need not mention
  // them.
  std::vector<std::string> calls;
  std::vector<float> progress;
  void SetLoadingState(bool loading, bool failed) override {
    calls.push_back(std::string("SetLoadingState(") + (loading ? "true" : "false") + ", " + (failed ? "true" : "false") + ")");
  }
  void SetContentLoadingProgressState(float value) override { progress.push_back(value); }
  void SetLoadLocalAnimation() override { calls.push_back("SetLoadLocalAnimation"); }
  void SetLoadingFailedAnimation() override { calls.push_back("SetLoadingFailedAnimation"); }
};

// Plain pointers into the scene, owned by the engine. Copies refer to the same objects, and all
// copies are stale once the page object is destroyed.
struct Page {
  engine::SceneObject* object = nullptr;
  RecordingButtonGroup* group = nullptr;
  engine::SceneObject* container = nullptr;
  // Wraps the handle of the recording group as a ButtonGroupView reference, although the class
  // does not derive from it. This works because only the handle is passed on; group must not be
  // null.
  engine::Ref<ButtonGroupView> ref() const { return engine::Ref<ButtonGroupView>::FromHandle(group->Handle()); }
};

class ContentTestHost : public ServerTestHost {
 public:
  void SetUp() override {
    engine::Log::SetTerminalEnabled(false);
    // The resets come before the settings below, so that they remove what an earlier test left
    // behind and do not undo the platform and the clock chosen here.
    engine::Engine::Reset();
    msgbus::MessageBus::Reset();
    engine::Application::ResetForTests();
    // Must agree with the "Android" folder in serverBundleDir and BundleUrlPath, and it is what
    // makes store links use their _ANDROID rows.
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
    engine::RegisterEngineTypes();
    RegisterContentTypes();
    // Creates root_, which the unpack folder and the terms file below depend on.
    MakeFolders("catalive-content");
    engine::AssetBundle::SetUnpackRoot((root_ / "unpack").string());
    VideoHost::SetOverride({});
    // Records the address and reports success without opening anything. The function captures
    // this, so it must not be called after the fixture is gone.
    engine::Application::SetUrlOpener([this](const std::string& url) {
      opened_.push_back(url);
      return true;
    });
    AppController::Model = std::make_shared<AppModel>();
    AppController::Model->ProfileResolution = "High";
    // Loads the common texts alone, so tests that need no rows of their own still have the dialog
    // texts.
    WriteTerms({});
    engine::SceneManager::CreateScene("AR");
  }

  void TearDown() override {
    // Network activity ends first and pending bundles are finished next, so nothing is still
    // reading or unpacking when the engine state goes and the folders are removed at the end.
    StopClientAndServer();
    engine::AssetBundle::FinishPending();
    engine::Engine::Reset();
    msgbus::MessageBus::Reset();
    engine::Application::ResetForTests();
    engine::AssetBundle::SetUnpackRoot({});
    AppController::Model.reset();
    VideoHost::SetOverride({});
    PathUtils::ResetContentUrls();
    localization::LocalizationManager::Reset();
    RemoveFolders();
  }

  // Mirrors the request path of BundleUrlPath: version, then "Android", then the bundle name.
  // Changing one means changing the other.
  fs::path serverBundleDir() const { return serverDir() / engine::Application::version() / "Android"; }
  // Expects the bundle name already in lower case: "farm" gives AssetBundles/farm.pak3d.
  fs::path storedBundle(const std::string& name) const { return dataDir() / "AssetBundles" / (name + ".pak3d"); }
  fs::path storedVersion(const std::string& name) const { return dataDir() / "AssetBundles" / (name + ".version"); }

  // A terms table: the host's common texts plus the rows given (key, then one text for all languages).
  void WriteTerms(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::string csv = "Key,English,German,French\n";
    const std::vector<std::pair<std::string, std::string>> common = {
        {"WARNING_VIDEO_NOT_AVAILABLE_TITLE", "Video not available"},
        {"WARNING_VIDEO_COMING_SOON", "Coming soon"},
        {"ERROR_VIDEO_INTERNET_CONNECTION_TITLE", "No connection"},
        {"ERROR_VIDEO_INTERNET_CONNECTION_DESC", "The video cannot be loaded"},
        {"WARNING_MODEL_NOT_AVAILABLE_TITLE", "Scenario not available"},
        {"ERROR_SCENARIO_INTERNET_CONNECTION_TITLE", "Scenario failed"},
        {"ERROR_SCENARIO_INTERNET_CONNECTION_DESC", "The scenario cannot be loaded"}};
    for (const auto& rowsOf : {common, rows}) {
      // Repeats the text for the three languages, so the result does not depend on the current
      // one: SHOP_A_ERROR becomes SHOP_A_ERROR,"Try later","Try later","Try later". The quotes
      // allow commas in a text; quotation marks are not escaped, so texts must not contain any.
      for (const auto& [key, text] : rowsOf) csv += key + ",\"" + text + "\",\"" + text + "\",\"" + text + "\"\n";
    }
    const fs::path path = root_ / "terms.csv";
    // A failed ASSERT leaves this helper but not the calling test, which runs on with the failure
    // recorded.
    ASSERT_TRUE(engine::WriteFileAtomically(path.string(), csv));
    ASSERT_TRUE(localization::LocalizationManager::LoadTerms(path.string()));
  }

  // A scenario scene: "ContentContainer" with a cube, and optionally an authoring camera.
  static std::string ScenarioScene(const std::string& marker, bool withContainer = true, bool withCamera = true) {
    // The position and scale differ from the defaults on purpose, so tests can see which of them
    // placement keeps. Without the container the marker is ignored. One object is present in
    // either case, so the camera can be appended with a leading comma.
    std::string objects = withContainer ? R"({"name": "ContentContainer", "position": [1, 2, 3], "scale": [2, 2, 2],
        "children": [{"name": ")" + marker + R"("}]})"
                                        : R"({"name": "Something"})";
    if (withCamera) objects += R"(, {"name": "ContentCamera"})";
    return R"({"objects": [)" + objects + "]}";
  }

  static std::string BundleBytes(const std::string& name, const std::string& scene, const std::string& sceneText) {
    // The writer produces a file, so the bytes take a detour through a temporary one. The process
    // id keeps test processes running side by side apart; within a process the name can be reused
    // because the file is removed before returning.
    const fs::path temp = fs::temp_directory_path() / ("catalive-bundle-" + std::to_string(::getpid()) + ".pak3d");
    std::string error;
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. The
    // scene path in bundle.json must equal the name of the second entry: scene Farm is listed and
    // stored as scenes/Farm.scene.json.
    EXPECT_TRUE(engine::BundleWriter::WriteArchive(
        temp.string(),
        {engine::BundleEntry{"bundle.json", R"({"name": ")" + name + R"(", "formatVersion": 1, "scenes": ["scenes/)" + scene +
                                                R"(.scene.json"], "assets": []})"},
         engine::BundleEntry{"scenes/" + scene + ".scene.json", sceneText}},
        error))
        << error;
    std::string bytes;
    engine::ReadTextFile(temp.string(), bytes);
    fs::remove(temp);
    return bytes;
  }

  // Publishes the bundle of a Model action (bundle name = identifier in lower case) with its version.
  void Publish(const std::string& id, const std::string& version, const std::string& marker = "Cube", bool withContainer = true) {
    // For Farm this writes the files "farm" and "farm.version", while the scene inside keeps the
    // spelling "Farm". Publishing again overwrites both.
    WriteFile(serverBundleDir() / Lower(id), BundleBytes(Lower(id), id, ScenarioScene(marker, withContainer)));
    WriteFile(serverBundleDir() / (Lower(id) + ".version"), version);
  }
  void Store(const std::string& id, const std::string& version, const std::string& marker = "StoredCube") {
    WriteFile(storedBundle(Lower(id)), BundleBytes(Lower(id), id, ScenarioScene(marker)));
    if (version != "<none>") WriteFile(storedVersion(Lower(id)), version);
  }

  static std::string Lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  void StopServer() {
    engine::WebClient::Shutdown();
    // Read before the server is destroyed, since the override below needs the port.
    const int port = server_ ? server_->Port() : 1;
    server_.reset();
    // Nothing listens there any more: every request fails fast.
    PathUtils::SetContentUrlOverride("http://127.0.0.1:" + std::to_string(port) + "/");
  }

  // The persistent root with the loader framework, the probe and the dispatcher, bound to a fresh model.
  ContentActionController* CreateDispatcher() {
    auto* root = engine::SceneObject::Create("Root");
    // Keeps the root and its components alive while scenarios load and unload scenes.
    engine::SceneManager::DontDestroyOnLoad(root);
    root->AddComponent<Raziroradu::Modules::Utils::Loading::LoadingManager>();
    root->AddComponent<ConnectionChecker>();
    controller_ = root->AddComponent<ContentActionController>();
    model_ = std::make_shared<ContentActionModel>();
    // The test and the controller share this model, so tests can read its state and also change
    // it, as they do with ModelActive.
    controller_->Bind(model_);
    AssetBundles::AssetBundleManager::Instance();
    AssetBundles::AssetBundleManager::SetSourceAssetBundleURL();
    using msgbus::MessageBus;
    MessageBus::AddListener<ActionIsValidMessage>(this, [this](const ActionIsValidMessage&) { events_.push_back("ActionIsValid"); });
    MessageBus::AddListener<ShowDialogMessage>(this, [this](const ShowDialogMessage& m) {
      // Gives lines such as "Error dialog: No connection / The video cannot be loaded". A type
      // other than Error is written as "Warning".
      events_.push_back(std::string(m.DialogType == DialogType::Error ? "Error" : "Warning") + " dialog: " + m.Title + " / " + m.Text);
    });
    MessageBus::AddListener<ShowVideoPlayerMessage>(
        this, [this](const ShowVideoPlayerMessage& m) { events_.push_back("ShowVideoPlayer " + m.VideoURL); });
    return controller_;
  }

  // A page: the group component on the page object, a content container beneath it.
  Page CreatePage(const std::string& name) {
    Page page;
    page.object = engine::SceneObject::Create(name);
    // The offset here and the half turn of the container below keep the page away from the world
    // origin, so a local position of zero is distinguishable from a world position of zero.
    page.object->transform().localPosition = {10.0f, 0.0f, 0.0f};
    page.group = page.object->AddComponent<RecordingButtonGroup>();
    page.container = engine::SceneObject::Create("ScenarioContainer", page.object);
    page.container->transform().SetLocalEulerAngles({0.0f, 180.0f, 0.0f});
    page.container->AddComponent<ContentContainerView>();
    return page;
  }

  // Whether a group handle still names a live group (ButtonGroupView itself is only declared here).
  static bool Alive(const engine::Ref<ButtonGroupView>& group) { return engine::Object::Lookup(group.Handle()) != nullptr; }

  template <class Action>
  static std::shared_ptr<const ImageTargetBaseActionData> MakeAction(const std::string& id) {
    // Action must derive from ImageTargetBaseActionData. The identifier is set while the object is
    // still mutable; callers receive it as a shared pointer to const.
    auto action = std::make_shared<Action>();
    action->Id = id;
    return action;
  }

  void Tap(const std::shared_ptr<const ImageTargetBaseActionData>& action, const Page& page) {
    // Tests check results directly after the call, relying on the bus running its listeners before
    // Post returns. The page's group must still exist, because ref reads its handle; the same
    // holds for Perform.
    msgbus::MessageBus::Post(ValidateAndPrepareActionMessage(action, page.ref()));
  }
  void Perform(const std::shared_ptr<const ImageTargetBaseActionData>& action, const Page& page) {
    msgbus::MessageBus::Post(PerformActionMessage(action, page.ref()));
  }

  // Steps frames of 1/60 s until no routine runs and no bundle opens (or two real minutes pass, a safety limit only).
  bool RunUntilIdle() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    do {
      // A frame is stepped before the first check, so work requested just before the call can
      // start and is not mistaken for idleness.
      engine::Engine::StepFrames(1, 1.0 / 60.0);
      // Both counts are needed: a bundle can still be opening when no routine is left, and the
      // other way round.
      if (engine::RoutineScheduler::Instance().Count() == 0 && engine::AssetBundle::PendingCount() == 0) {
        engine::Engine::StepFrames(2, 1.0 / 60.0);  // unloads and destruction requested at the end
        return true;
      }
      // Gives the network real time to proceed; engine time does not advance during the sleep.
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }
  // Steps until the condition holds (or two real minutes pass, a safety limit only).
  bool RunUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The condition is tested before each step, so no frame passes if it already holds, and a
    // short-lived state is caught in the frame in which it appears.
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine::Engine::StepFrames(1, 1.0 / 60.0);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
  }

  size_t ServerGets(const std::string& path) const {
    const std::string prefix = "catalive-server: GET " + path;
    size_t count = 0;
    for (const auto& line : log_.Texts()) {
      // The path must be followed by a space or the end of the line. Otherwise a request for
      // farm.version would be counted as one for farm.
      if (line.rfind(prefix, 0) == 0 && (line.size() == prefix.size() || line[prefix.size()] == ' ')) ++count;
    }
    return count;
  }
  std::string BundleUrlPath(const std::string& id) const { return "/" + engine::Application::version() + "/Android/" + Lower(id); }

  // The log lines that the bundle manager and the dispatcher write, in order, without the server's.
  std::vector<std::string> FlowLines() const {
    std::vector<std::string> out;
    for (const auto& line : log_.Texts()) {
      if (line.rfind("catalive-server:", 0) == 0) continue;
      out.push_back(line);
    }
    return out;
  }

  // Owned by the root object, not by the fixture, and null until CreateDispatcher has run.
  ContentActionController* controller_ = nullptr;
  std::shared_ptr<ContentActionModel> model_;
  std::vector<std::string> events_;
  std::vector<std::string> opened_;
  engine::LogCapture log_;
};
