/*
 * Gives each test a freshly reset engine whose clock the test steps itself. SetUp resets the
 * global state, installs the clock and seed, registers the types and opens a scene, then writes
 * the controller file that Animated loads. Tests advance time through Frames and Seconds. TearDown
 * resets the engine and broadcaster again and deletes the folder.
 */
#pragma once
// A test host for scenario scripts: manual clock, fixed seed, clean engine, captured log, and a
// temporary assets folder with a state machine that has the parameters the idle scripts set.

#include "animation/AnimationTypes.h"
#include "animation/Animator.h"
#include "animation/AnimatorController.h"
#include "broadcast/Broadcaster.h"
#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "scenarios/ScenarioTypes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

class ScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetTerminalEnabled(false);
    engine::Engine::Reset();
    broadcast::Broadcaster::Reset();
    engine::Application::ResetForTests();
    clock_ = std::make_shared<engine::ManualClock>();
    engine::Engine::SetClock(clock_);
    engine::Random::InitState(1234);
    engine::RegisterEngineTypes();
    engine::RegisterAnimationTypes();
    RegisterScenarioTypes();
    engine::SceneManager::CreateScene("Test");
    // The test name and process id keep test processes that run side by side out of each other's
    // folder; remove_all below clears what an earlier run under the same name left.
    root_ = std::filesystem::temp_directory_path() /
            ("catalive-scen-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
             std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "animations");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test can load it.
    std::ofstream(root_ / "animations/Idle.controller.json") << R"({
      "parameters": [{"name": "IdleVar", "type": "int"}, {"name": "IdleState", "type": "int"},
                     {"name": "idleVar", "type": "trigger"}, {"name": "Idle_1", "type": "trigger"},
                     {"name": "feed", "type": "trigger"}, {"name": "feedChickens", "type": "bool", "default": true},
                     {"name": "GoOutside", "type": "trigger"}, {"name": "isOpen", "type": "bool"},
                     {"name": "fire", "type": "trigger"}, {"name": "underground", "type": "bool"},
                     {"name": "move", "type": "trigger"}, {"name": "digIn_1", "type": "trigger"},
                     {"name": "digIn_2", "type": "trigger"}],
      "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})";
    engine::Application::SetStreamingAssetsPath(root_.string());
  }
  void TearDown() override {
    engine::Engine::Reset();
    broadcast::Broadcaster::Reset();
    std::filesystem::remove_all(root_);
  }

  // Returns the animator even when the controller fails to load: EXPECT_TRUE marks the test failed
  // but goes on, so the caller then holds one without a controller.
  engine::Animator* Animated(const std::string& name) {
    auto* o = engine::SceneObject::Create(name);
    auto* a = o->AddComponent<engine::Animator>();
    std::string error;
    a->controller = engine::AssetDatabase::Load<engine::AnimatorController>("animations/Idle.controller.json", error);
    EXPECT_TRUE(a->controller) << error;
    return a;
  }

  void Frames(int n, double dt = 1.0 / 60.0) { engine::Engine::StepFrames(n, dt); }
  // Adding 0.5 before the cast rounds to the nearest frame: 0.26 s is 15.6 frames and steps 16,
  // where plain truncation would step 15.
  void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }

  // A tenth of a second of silence (8 kHz, 16-bit mono) for audio sources that must play something.
  void WriteWav(const std::string& rel) {
    std::filesystem::create_directories((root_ / rel).parent_path());
    std::ofstream wav(root_ / rel, std::ios::binary);
    auto u32 = [&wav](uint32_t v) { wav.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&wav](uint16_t v) { wav.write(reinterpret_cast<const char*>(&v), 2); };
    // 1600 data bytes are 0.1 s * 8000 samples * 2 bytes, and 36 counts the header bytes after the
    // size field. The comma operator keeps the fields in written order. The helpers copy the
    // host's byte order, which must be little-endian for WAV.
    wav.write("RIFF", 4), u32(36 + 1600), wav.write("WAVEfmt ", 8), u32(16), u16(1), u16(1), u32(8000), u32(16000),
        u16(2), u16(16), wav.write("data", 4), u32(1600);
    const std::string silence(1600, '\0');
    wav.write(silence.data(), 1600);
  }

  std::filesystem::path root_;
  std::shared_ptr<engine::ManualClock> clock_;
  engine::LogCapture log_;
};
