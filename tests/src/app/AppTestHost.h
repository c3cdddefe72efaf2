#pragma once
// Runs the real boot scene and the app's controllers on a manual clock, with temporary folders and a
// captured log, and records every message of the start-up chain in posting order.

#include "DesktopRun.h"
#include "app/Messages.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "msgbus/MessageBus.h"
#include "native/PermissionService.h"
#include "uiflow/UIFlow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class AppTestHost : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetTerminalEnabled(false);
    dataDir_ = std::filesystem::temp_directory_path() /
               ("catalive-app-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dataDir_);
  }

  void TearDown() override {
    DesktopRun::Stop();
    std::filesystem::remove_all(dataDir_);
  }

  // Starts the app from its boot scene; the first frame follows with the first Frames() call.
  // locale: the device's, as --locale gives it; empty for the environment's.
  void Boot(const std::string& platform, const std::string& permissions = "granted", int screenHeight = 1920,
            const std::string& locale = "", int screenWidth = 1080) {
    DesktopOptions o;
    o.platform = platform;
    o.locale = locale;
    o.permissions = permissions;
    o.screenHeight = screenHeight;
    o.screenWidth = screenWidth;
    o.dataDir = dataDir_.string();
    o.assetsDir = std::string(CATALIVE_SOURCE_DIR) + "/assets";
    o.terminalKeys = false;
    clock_ = std::make_shared<engine::ManualClock>();
    ASSERT_TRUE(DesktopRun::Start(o, clock_));
    Record<AppContextInitializedMessage>("AppContextInitialized");
    Record<StartBootMessage>("StartBoot");
    Record<ShowSafetyUsageDialogMessage>("ShowSafetyUsageDialog");
    Record<SafetyDialogAcceptedMessage>("SafetyDialogAccepted");
    Record<RequestPermissionsMessage>("RequestPermissions");
    Record<PermissionsAcceptedMessage>("PermissionsAccepted");
    Record<StartLoadingMessage>("StartLoading");
    Record<SceneLoadingCompleteMessage>("SceneLoadingComplete");
    Record<ApplicationPauseMessage>("ApplicationPause");
    Record<ShowDialogMessage>("ShowDialog");
    Record<HideVideoPlayerMessage>("HideVideoPlayer");
    Record<PlayMenuSoundMessage>("PlayMenuSound");
    Record<MenuOpenedMessage>("MenuOpened");
  }

  void Frames(int n, double dt = 1.0 / 30.0) { engine::Engine::StepFrames(n, dt); }
  void Seconds(double s) { Frames(static_cast<int>(s * 30.0 + 0.5)); }

  // Runs frames until the named message has been posted (at most ten simulated seconds).
  bool RunUntilMessage(const std::string& name) {
    return engine::Engine::StepUntil([&] { return Posted(name); }, 300, 1.0 / 30.0);
  }
  bool Posted(const std::string& name) const { return std::count(messages_.begin(), messages_.end(), name) > 0; }
  size_t Count(const std::string& name) const {
    return static_cast<size_t>(std::count(messages_.begin(), messages_.end(), name));
  }

  engine::SceneObject* Find(const std::string& name) const { return engine::SceneObject::Find(name); }
  bool Shown(const std::string& name) const {
    auto* o = Find(name);
    return o && o->activeInHierarchy();
  }
  std::string DialogText() const;

  // Presses the dialog's button and lets the flow finish closing it.
  void AcceptDialog() {
    ASSERT_TRUE(uiflow::UIFlow::PressWidget("DialogButton"));
    Seconds(0.5);
  }

  template <class T>
  void Record(const std::string& name) {
    msgbus::MessageBus::AddListener<T>(this, [this, name](const T&) { messages_.push_back(name); });
  }

  std::filesystem::path dataDir_;
  std::shared_ptr<engine::ManualClock> clock_;
  std::vector<std::string> messages_;
  engine::LogCapture log_;
};
