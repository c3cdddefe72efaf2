#pragma once
// A test host for the catalogue-data controllers: manual clock, the shared folders and content server
// (ServerTestHost.h), the app's terms, a captured log and the messages of a loading run in posting order.

#include "ServerTestHost.h"
#include "app/ConnectionChecker.h"
#include "app/Messages.h"
#include "app/Models.h"
#include "data/ARImageTargets.h"
#include "data/DataSetLoadingController.h"
#include "data/LoadingManager.h"
#include "data/PathUtils.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "net/Reachability.h"
#include "engine/RoutineScheduler.h"
#include "engine/SceneObject.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "net/WebClient.h"
#include "localization/LocalizationManager.h"
#include "msgbus/MessageBus.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

// One page of a test data set: the image file name and the fixture image it is made from.
struct TestPage {
  std::string image;
  std::string fixture = "box.png";
};

class DataTestHost : public ServerTestHost {
 protected:
  void SetUp() override {
    engine::Log::SetTerminalEnabled(false);
    engine::Engine::Reset();
    msgbus::MessageBus::Reset();
    engine::Application::ResetForTests();
    clock_ = std::make_shared<engine::ManualClock>();
    engine::Engine::SetClock(clock_);
    MakeFolders("catalive-data");
    localization::LocalizationManager::LoadTerms(std::string(CATALIVE_SOURCE_DIR) + "/assets/localization/terms.csv");
    savedWebSettings_ = engine::WebClient::Settings();
  }

  void TearDown() override {
    StopClientAndServer();
    engine::Engine::Reset();
    msgbus::MessageBus::Reset();
    engine::WebClient::SetSettings(savedWebSettings_);
    engine::Reachability::Set(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    PathUtils::ResetContentUrls();
    RemoveFolders();
  }

  fs::path regionDir(const std::string& region) const { return dataDir() / region; }
  fs::path serverRegionDir(const std::string& region) const {
    return serverDir() / engine::Application::version() / "DataSets" / region;
  }
  static fs::path Fixture(const std::string& name) {
    return fs::path(CATALIVE_SOURCE_DIR) / "tests/fixtures/imagetarget" / name;
  }

  // A data-set text with one video action per page.
  static std::string DataSetText(const std::string& stamp, const std::vector<TestPage>& pages) {
    std::string text = "{";
    if (!stamp.empty()) text += "\"VersionTimestamp\": \"" + stamp + "\", ";
    text += "\"Images\": [";
    for (size_t i = 0; i < pages.size(); ++i) {
      if (i) text += ", ";
      text += R"({"Image": ")" + JsonEscape(pages[i].image) + R"(", "Name": "Page)" + std::to_string(i) +
              R"(", "Size": [0.21, 0.297], "Action": [{"$type": "ImageTargetVideoActionData, Catalive.Data", "Id": "VIDEO_)" +
              std::to_string(i) + R"(", "RelPosition": [0.5, 0.5]}]})";
    }
    return text + "]}";
  }

  static std::string JsonEscape(const std::string& text) {
    std::string out;
    for (const char c : text) {
      if (c == '\\' || c == '"') out += '\\';
      out += c;
    }
    return out;
  }

  // Publishes a data set with its images on the server.
  void PublishDataSet(const std::string& region, const std::string& stamp, const std::vector<TestPage>& pages) {
    WriteFile(serverRegionDir(region) / (region + ".json"), DataSetText(stamp, pages));
    for (const auto& page : pages) {
      if (!PathUtils::IsPlainFileName(page.image)) continue;
      fs::copy_file(Fixture(page.fixture), serverRegionDir(region) / page.image, fs::copy_options::overwrite_existing);
    }
  }

  // A stored copy in the region folder, as an earlier complete run leaves it.
  void StoreDataSet(const std::string& region, const std::string& stamp, const std::vector<TestPage>& pages) {
    WriteFile(regionDir(region) / (region + ".json"), DataSetText(stamp, pages));
    for (const auto& page : pages) {
      fs::copy_file(Fixture(page.fixture), regionDir(region) / page.image, fs::copy_options::overwrite_existing);
    }
  }

  // The persistent root object with the manager, the probe and the controller, bound to a fresh model.
  DataSetLoadingController* CreateController() {
    auto* root = engine::SceneObject::Create("Root");
    root->AddComponent<Raziroradu::Modules::Utils::Loading::LoadingManager>();
    root->AddComponent<ConnectionChecker>();
    auto* controller = root->AddComponent<DataSetLoadingController>();
    controller->Bind(std::make_shared<DataSetLoadingModel>());
    RecordMessages();
    return controller;
  }

  void RecordMessages() {
    using msgbus::MessageBus;
    MessageBus::AddListener<DataSetLoadingProgressMessage>(
        this, [this](const DataSetLoadingProgressMessage& m) { events_.push_back("Progress " + Format(m.Progress)); });
    MessageBus::AddListener<LoadingCompleteMessage>(
        this, [this](const LoadingCompleteMessage&) { events_.push_back("LoadingComplete"); });
    MessageBus::AddListener<StartImageTargetsConstructionMessage>(this, [this](const StartImageTargetsConstructionMessage& m) {
      targets_ = m.Targets;
      events_.push_back(std::string("Construction ") + (m.PathType == StorageType::Absolute ? "absolute " : "packaged ") +
                        m.UserRegion + " pages=" + std::to_string(m.Targets ? m.Targets->Images.size() : 0));
    });
    MessageBus::AddListener<ShowErrorDialogMessage>(
        this, [this](const ShowErrorDialogMessage& m) { events_.push_back("ErrorDialog " + m.Title); });
  }

  static std::string Format(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    return text;
  }
  static std::string Translation(const std::string& key) { return localization::LocalizationManager::GetTranslation(key); }

  // Steps frames of 1/60 s until no routine runs any more (a run has ended) or a real minute passes, a safety limit only.
  bool RunUntilIdle() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
      engine::Engine::StepFrames(1, 1.0 / 60.0);
      if (engine::RoutineScheduler::Instance().Count() == 0) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  // Posts RegionSetMessage and runs until the run has ended.
  void Run(const std::string& region) {
    msgbus::MessageBus::Post(RegionSetMessage(region));
    ASSERT_TRUE(RunUntilIdle()) << "the loading run did not end";
  }

  // Whether the server logs a line with the fragment within a minute: it logs after the answer has
  // gone out, so the client may see the answer first.
  bool ServerLogged(const std::string& fragment) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!log_.ContainsFragment(fragment) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return log_.ContainsFragment(fragment);
  }

  // How many GETs of a path below the region's server folder the server has logged.
  size_t ServerGets(const std::string& region, const std::string& file) const {
    const std::string prefix = "catalive-server: GET /" + engine::Application::version() + "/DataSets/" + region + "/" + file;
    size_t count = 0;
    for (const auto& line : log_.Texts()) {
      if (line.rfind(prefix, 0) == 0 && (line.size() == prefix.size() || line[prefix.size()] == ' ' || line[prefix.size()] == '?')) {
        ++count;
      }
    }
    return count;
  }

  std::shared_ptr<engine::ManualClock> clock_;
  engine::WebClientSettings savedWebSettings_;
  std::vector<std::string> events_;
  std::shared_ptr<const ARImageTargets> targets_;
  engine::LogCapture log_;
};
