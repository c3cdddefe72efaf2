/*
 * Gives each kit test an engine with known state and hands it helpers to write assets, step time
 * and record broadcasts. Setup clears the engine's static state, installs the manual clock,
 * registers the component types and points the assets path at a folder of the test's own. A test
 * then builds objects or writes files, advances with the frame helper and checks the log, the
 * heard names or the probe's counters. Fixtures that override setup or teardown must call the base
 * version, and must do so first in setup, since it resets the engine and would discard objects
 * made earlier.
 */
#pragma once
// A test host for the interaction kit: clean engine and broadcaster, manual clock stepped in frames of
// 0.1 s, captured log, a temporary assets folder with a 1-second sound, and a probe action that counts.

#include "broadcast/Broadcaster.h"
#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/AudioSource.h"
#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/TypeRegistry.h"
#include "kit/ActionBase.h"
#include "kit/ConditionBase.h"
#include "kit/EventBase.h"
#include "kit/KitTypes.h"
#include "render/RenderSystem.h"
#include "tweening/Tweener.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace kittest {

using namespace Raziroradu::Modules::Core;

// Counts executions and resets; optionally clears IsActive at its first frame.
class ProbeAction : public ActionBase {
 public:
  int executed = 0;
  int resets = 0;
  // Read in SetUp, so a test sets it before the probe's first frame.
  bool deactivateAtFirstFrame = false;
  void Execute() override { ++executed; }
  void Reset() override { ++resets; }
  // Declares only the base's fields; the counters and the flag are set from code, not from scene
  // data.
  static void Reflect(engine::TypeBuilder<ProbeAction>& t) { t.Base<ActionBase>(); }

 protected:
  void SetUp() override {
    if (deactivateAtFirstFrame) Deactivate("probe: incomplete");
  }
};

// A condition whose result the test chooses. The answer is read at each validation, so it can be
// flipped between frames.
class FixedCondition : public ConditionBase {
 public:
  bool answer = true;
  bool Validate() override { return answer; }
  static void Reflect(engine::TypeBuilder<FixedCondition>& t) { t.Base<ConditionBase>(); }
};

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetTerminalEnabled(false);
    engine::Engine::Reset();
    engine::Application::ResetForTests();
    broadcast::Broadcaster::Reset();
    tweening::Tweener::StopAll();
    clock_ = std::make_shared<engine::ManualClock>();
    engine::Engine::SetClock(clock_);
    engine::Time::SetTimeScale(1.0f);
    // A fixed seed makes random picks repeat from run to run.
    engine::Random::InitState(12345);
    engine::RegisterEngineTypes();
    render::RegisterRenderTypes();
    RegisterKitTypes();
    engine::TypeRegistry::Register<ProbeAction>("ProbeAction");
    engine::TypeRegistry::Register<FixedCondition>("FixedCondition");
    // Suite and test name together give every test its own folder, so tests running in parallel
    // processes don't delete each other's files.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Parameterised tests have slashes in their names, which would turn the folder into nested
    // ones.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    root_ = std::filesystem::temp_directory_path() / ("catalive-kit-" + name);
    // Removes what an aborted run may have left behind.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    engine::Application::SetStreamingAssetsPath(root_.string());
    engine::AssetDatabase::Clear();
    WriteWav("sounds/Beep.wav", 1.0);
    Frames(1);
  }
  void TearDown() override {
    tweening::Tweener::StopAll();
    engine::Engine::Reset();
    // The listeners added by Listen capture this fixture, so they must be gone before it is
    // destroyed.
    broadcast::Broadcaster::Reset();
    engine::AssetDatabase::Clear();
    std::filesystem::remove_all(root_);
  }

  void Frames(int n) { engine::Engine::StepFrames(n, 0.1); }

  // Binary mode keeps line endings exactly as given, which the pattern tests with CRLF need. The
  // temporary stream closes at the end of its statement, so the file is complete before anything
  // loads it.
  void Write(const std::string& relative, const std::string& text) {
    const auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // A silent 8 kHz mono 16-bit WAV of the given length.
  void WriteWav(const std::string& relative, double seconds) {
    // Two bytes per sample: 1.0 s gives 8000 samples and 16000 data bytes.
    const uint32_t rate = 8000, samples = static_cast<uint32_t>(rate * seconds), data = samples * 2;
    std::string out = "RIFF";
    // WAV numbers are little-endian; shifting out the low byte first gives that on every host.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
    auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
    // The RIFF size leaves out its own 8-byte header: 36 bytes of remaining headers plus the data,
    // 16036 for one second.
    u32(36 + data);
    out += "WAVEfmt ";
    // Format chunk: 16 bytes long, PCM, one channel, sample rate, bytes per second, 2 bytes per
    // frame, 16 bits per sample.
    u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    out += "data";
    u32(data);
    out.append(data, '\0');
    Write(relative, out);
  }
  // A failed load is reported but doesn't stop the test; the caller then gets null.
  template <class A>
  std::shared_ptr<A> Load(const std::string& relative) {
    std::string error;
    auto asset = engine::AssetDatabase::Load<A>(relative, error);
    EXPECT_TRUE(asset) << error;
    return asset;
  }

  template <class T>
  T* Add(engine::SceneObject* object) {
    return object->AddComponent<T>();
  }

  // Broadcasts heard, as "name" or "name(arg)".
  void Listen(const std::string& name, bool withText) {
    // The listener's argument type must fit the broadcast, so names sent with a text and bare
    // names are registered differently. The name is captured by copy because the listener outlives
    // this call.
    if (withText) {
      broadcast::Broadcaster::AddListener<const std::string&>(name, this, [this, name](const std::string& a) {
        heard_.push_back(name + "(" + a + ")");
      });
    } else {
      broadcast::Broadcaster::AddListener<>(name, this, [this, name] { heard_.push_back(name); });
    }
  }

  std::filesystem::path root_;
  std::shared_ptr<engine::ManualClock> clock_;
  engine::LogCapture log_;
  std::vector<std::string> heard_;
};

}  // namespace kittest
