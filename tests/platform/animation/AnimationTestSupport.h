#pragma once
// A test host for animation: manual clock, clean engine, captured log, and a temporary assets folder
// that clip and controller files are written into.

#include "animation/AnimationTypes.h"
#include "animation/Animator.h"
#include "animation/AnimatorController.h"
#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetTerminalEnabled(false);
    engine::Engine::Reset();
    engine::Application::ResetForTests();
    clock_ = std::make_shared<engine::ManualClock>();
    engine::Engine::SetClock(clock_);
    engine::RegisterAnimationTypes();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    // The process id keeps two checkouts' test runs on one machine out of each other's folders.
    root_ = std::filesystem::temp_directory_path() / ("catalive-anim-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    engine::Application::SetStreamingAssetsPath(root_.string());
  }
  void TearDown() override {
    engine::Engine::Reset();
    std::filesystem::remove_all(root_);
  }

  void Write(const std::string& relative, const std::string& text) {
    const auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

  std::shared_ptr<engine::AnimatorController> Controller(const std::string& relative) {
    std::string error;
    auto controller = engine::AssetDatabase::Load<engine::AnimatorController>(relative, error);
    EXPECT_TRUE(controller) << error;
    return controller;
  }

  // An object with an animator playing the controller file.
  engine::Animator* Animated(engine::SceneObject* object, const std::string& controllerFile) {
    auto* animator = object->AddComponent<engine::Animator>();
    animator->controller = Controller(controllerFile);
    return animator;
  }

  void Frames(int n, double dt = 1.0 / 60.0) { engine::Engine::StepFrames(n, dt); }
  // Runs frames of dt until seconds have passed.
  void Seconds(double seconds, double dt = 1.0 / 60.0) { Frames(static_cast<int>(seconds / dt + 0.5), dt); }

  size_t Errors() const {
    size_t n = 0;
    for (const auto& line : log_.Lines()) n += line.level == engine::LogLevel::Error ? 1 : 0;
    return n;
  }

  std::filesystem::path root_;
  std::shared_ptr<engine::ManualClock> clock_;
  engine::LogCapture log_;
};
