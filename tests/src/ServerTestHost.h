#pragma once
// What the hosts of the downloading subsystems' tests share: a temporary folder per test with the
// persistent data and server folders, the engine pointed at them (persistent data, packaged assets,
// stored settings, a reachable network, the default content addresses), file helpers, and a real
// content server on loopback over the server folder.

#include "catalive-server/ContentServer.h"
#include "data/PathUtils.h"
#include "engine/Application.h"
#include "engine/FileUtil.h"
#include "engine/Settings.h"
#include "net/Reachability.h"
#include "net/WebClient.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

class ServerTestHost : public ::testing::Test {
 protected:
  // The folders of this test, below a fresh temporary one named after prefix, the process and the test.
  void MakeFolders(const std::string& prefix) {
    root_ = fs::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(dataDir());
    fs::create_directories(serverDir());
    engine::Application::SetPersistentDataPath(dataDir().string());
    engine::Application::SetStreamingAssetsPath(std::string(CATALIVE_SOURCE_DIR) + "/assets");
    engine::Settings::Open((dataDir() / "settings.json").string());
    engine::Reachability::Set(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    PathUtils::ResetContentUrls();
  }

  // Closing the client's kept-alive connections first lets the server stop at once.
  void StopClientAndServer() {
    engine::WebClient::Shutdown();
    server_.reset();
  }

  void RemoveFolders() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path dataDir() const { return root_ / "data"; }
  fs::path serverDir() const { return root_ / "server"; }

  static void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(engine::WriteFileAtomically(path.string(), text));
  }
  static std::string ReadFile(const fs::path& path) {
    std::string text;
    engine::ReadTextFile(path.string(), text);
    return text;
  }

  // Serves the server folder; the app's content addresses point at it.
  void StartServer(contentserver::ContentServerOptions options = {}) {
    options.root = serverDir();
    server_ = std::make_unique<contentserver::ContentServer>(options);
    std::string error;
    ASSERT_TRUE(server_->Start(error)) << error;
    // One answered request shows the server's loop runs, so a quick Stop() cannot miss it.
    httplib::Client client("127.0.0.1", server_->Port());
    ASSERT_TRUE(client.Get("/"));
    PathUtils::SetContentUrlOverride(server_->BaseUrl() + "/");
  }

  fs::path root_;
  std::unique_ptr<contentserver::ContentServer> server_;
};
