/*
 * Runs state machines described in JSON inside an engine whose time is stepped by hand, and checks
 * which state they reach, what they do to other objects and what they log. The fixture writes a
 * sound and an animator controller to a temporary folder and serves a scene, built as text in
 * memory, under the name "T". A typical test hands its states to Load, steps one frame so that the
 * machine enters its first state, then sends events or steps more frames and reads back the
 * result. Graphs with mistakes are judged by the error text of the load alone.
 */
#include "animation/AnimationTypes.h"
#include "animation/Animator.h"
#include "broadcast/Broadcaster.h"
#include "engine/Application.h"
#include "engine/AudioSource.h"
#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "visualfsm/VisualFsmTypes.h"
#include "visualfsm/VisualStateMachine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using visualfsm::VisualStateMachine;

// Counts calls of its operation, so "call" actions can be seen.
class Counter : public engine::Component {
 public:
  int pings = 0;
  void Ping() { ++pings; }
  // The "call" action names its operation by text in the scene JSON, so Ping has to be registered
  // under that same text to be reachable.
  static void Reflect(engine::TypeBuilder<Counter>& t) { t.Operation("Ping", &Counter::Ping); }
};

// Gives a test a freshly reset engine, broadcaster and folder. The log capture is a member, so its
// lines pile up over the whole test and a later count includes the earlier ones.
class VisualStateMachineTest : public ::testing::Test {
 protected:
  // The order matters: the resets come first, then the clock and the component types, because the
  // scene's "type" names have to be registered before Load parses them.
  void SetUp() override {
    engine::Log::SetTerminalEnabled(false);
    engine::Engine::Reset();
    broadcast::Broadcaster::Reset();
    engine::Application::ResetForTests();
    clock_ = std::make_shared<engine::ManualClock>();
    engine::Engine::SetClock(clock_);
    engine::RegisterEngineTypes();
    engine::RegisterAnimationTypes();
    visualfsm::RegisterVisualFsmTypes();
    engine::TypeRegistry::Register<Counter>("Counter");
    root_ = std::filesystem::temp_directory_path() /
            ("catalive-vfsm-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what a run that ended before TearDown may have left under the same test name.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "animations");
    std::ofstream(root_ / "animations/Flag.controller.json") << R"({
      "parameters": [{"name": "fire", "type": "trigger"}, {"name": "open", "type": "bool"}],
      "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Burst"}]}]})";
    // A silent second of sound for the horn: 8 kHz, 16-bit mono.
    std::filesystem::create_directories(root_ / "sounds");
    std::ofstream wav(root_ / "sounds/horn.wav", std::ios::binary);
    // Writes the integer as it lies in memory, which gives the little-endian fields of a WAV file
    // on a little-endian host.
    auto u32 = [&wav](uint32_t v) { wav.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&wav](uint16_t v) { wav.write(reinterpret_cast<const char*>(&v), 2); };
    // The sizes have to agree with the data: one second at 8000 samples of 2 bytes is 16000 bytes,
    // also the byte rate. The RIFF size adds 36 for what follows its own field: 4 for "WAVE", 24
    // for the format chunk and 8 for the data chunk's header.
    wav.write("RIFF", 4), u32(36 + 16000), wav.write("WAVEfmt ", 8), u32(16), u16(1), u16(1), u32(8000), u32(16000),
        u16(2), u16(16), wav.write("data", 4), u32(16000);
    const std::string silence(16000, '\0');
    wav.write(silence.data(), static_cast<std::streamsize>(silence.size()));
    wav.close();
    engine::Application::SetStreamingAssetsPath(root_.string());
    // The lambda reads text_ when the scene is asked for, so Load can change the text between
    // loads without registering again. Names other than "T" are declined.
    provider_ = engine::SceneManager::AddSourceProvider([this](const std::string& name) -> std::optional<engine::SceneSource> {
      if (name != "T") return std::nullopt;
      return engine::SceneSource{"scenes/T.scene.json", text_};
    });
  }
  // The provider goes first, as its lambda holds a pointer to this fixture, which is destroyed
  // after the test.
  void TearDown() override {
    engine::SceneManager::RemoveSourceProvider(provider_);
    engine::Engine::Reset();
    broadcast::Broadcaster::Reset();
    std::filesystem::remove_all(root_);
  }

  // A scene with the machine's states (JSON text of the "states" array) on object "Machine", and
  // props it can act on: "Lamp" (off), "Fx" (particles), "Horn" (sound), "Flag" (animator), "Pinger".
  engine::Scene* Load(const std::string& states, const std::string& extra = "") {
    // The extra text lands directly after the states array, inside the machine's component, so it
    // must begin with a comma, as in: , "initialState": "Lost".
    text_ = R"({"objects": [
      {"name": "Lamp", "id": "lamp", "active": false},
      {"name": "Fx", "id": "fx", "components": [{"type": "ParticleSystem", "startLifetime": 0.1}]},
      {"name": "Horn", "id": "horn", "components": [{"type": "AudioSource", "clip": {"asset": "sounds/horn.wav"}}]},
      {"name": "Flag", "id": "flag", "components": [{"type": "Animator", "controller": {"asset": "animations/Flag.controller.json"}}]},
      {"name": "Pinger", "id": "pinger", "components": [{"type": "Counter"}]},
      {"name": "Machine", "components": [{"type": "VisualStateMachine", "machineName": "MainFSM", "logTransitions": true,
        "states": )" + states + "" + extra + R"(}]}]})";
    std::string error;
    // Returns null when the scene fails to load, with the reason kept in error_. The local string
    // starts empty, so no message from an earlier load survives.
    engine::Scene* scene = engine::SceneManager::LoadSceneNow("T", engine::LoadSceneMode::Single, &error);
    error_ = error;
    return scene;
  }
  // Looks the machine up anew at each call and dereferences the object unchecked, so the scene
  // must have loaded first.
  VisualStateMachine* Machine() { return engine::SceneObject::Find("Machine")->GetComponent<VisualStateMachine>(); }
  // Walks the root objects of the loaded scenes without looking at their active flag, so "Lamp" is
  // found while it is switched off. Children are not searched, and an unknown name gives null.
  engine::SceneObject* Obj(const char* name) {
    for (auto* scene : engine::SceneManager::LoadedScenes()) {
      for (const auto& root : scene->roots()) {
        if (root->name() == name) return root.get();
      }
    }
    return nullptr;
  }
  // Keeps the texts of exactly this level, not of more severe ones, in the order they were logged.
  std::vector<std::string> Lines(engine::LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& l : log_.Lines()) {
      if (l.level == level) out.push_back(l.text);
    }
    return out;
  }
  void Frames(int n, double dt = 1.0 / 60.0) { engine::Engine::StepFrames(n, dt); }

  std::filesystem::path root_;
  std::string text_;
  std::string error_;
  int provider_ = 0;
  std::shared_ptr<engine::ManualClock> clock_;
  engine::LogCapture log_;
};

// Won returns by time alone and has no transition for FAILED, though Ready has one, so that event
// is known to the machine yet unused in Won. Lost can be left by time or by SUCCESS.
constexpr const char* kGame = R"([
  {"name": "Ready", "transitions": [{"event": "SUCCESS", "to": "Won"}, {"event": "FAILED", "to": "Lost"}]},
  {"name": "Won", "onEnter": [
      {"do": "setActive", "target": {"object": "lamp"}, "value": true},
      {"do": "playParticles", "target": {"object": "fx"}},
      {"do": "playSound", "target": {"object": "horn"}},
      {"do": "trigger", "target": {"object": "flag"}, "name": "fire"},
      {"do": "bool", "target": {"object": "flag"}, "name": "open", "value": true},
      {"do": "broadcast", "name": "ON_WON"},
      {"do": "call", "target": {"object": "pinger"}, "name": "Ping"}],
    "onExit": [{"do": "setActive", "target": {"object": "lamp"}, "value": false},
               {"do": "stopParticles", "target": {"object": "fx"}}],
    "transitions": [{"after": 2, "to": "Ready"}]},
  {"name": "Lost", "transitions": [{"after": 1, "to": "Ready"}, {"event": "SUCCESS", "to": "Won"}]}
])";

TEST_F(VisualStateMachineTest, EventsRunEnterAndExitActionsAndTimedTransitionsReturn) {
  ASSERT_NE(Load(kGame), nullptr) << error_;
  int won = 0;
  broadcast::Broadcaster::AddListener("ON_WON", this, [&won] { ++won; });
  Frames(1);
  auto* machine = Machine();
  EXPECT_EQ(machine->currentState(), "Ready");

  // No frame is stepped between this call and the checks below: the change of state and its enter
  // actions are done when SendEvent returns.
  machine->SendEvent("SUCCESS");
  EXPECT_EQ(machine->currentState(), "Won");
  EXPECT_TRUE(Obj("Lamp")->activeSelf());
  EXPECT_TRUE(Obj("Fx")->GetComponent<engine::ParticleSystem>()->isPlaying());
  EXPECT_EQ(Obj("Horn")->GetComponent<engine::AudioSource>()->plays().size(), 1u);
  EXPECT_TRUE(Obj("Flag")->GetComponent<engine::Animator>()->IsTriggerSet("fire"));
  EXPECT_TRUE(Obj("Flag")->GetComponent<engine::Animator>()->GetBool("open"));
  EXPECT_EQ(won, 1);
  EXPECT_EQ(Obj("Pinger")->GetComponent<Counter>()->pings, 1);

  // An event the current state has no transition for is ignored without a word.
  machine->SendEvent("FAILED");
  EXPECT_EQ(machine->currentState(), "Won");
  EXPECT_TRUE(Lines(engine::LogLevel::Warning).empty());

  Frames(60);  // 1 s: still won
  EXPECT_EQ(machine->currentState(), "Won");
  // Together with the 60 frames before, this makes 121 frames, or about 2.017 s. The one frame
  // beyond 2 s keeps rounding in the sum of 1/60 steps from leaving the timer just short.
  Frames(61);
  EXPECT_EQ(machine->currentState(), "Ready");
  EXPECT_FALSE(Obj("Lamp")->activeSelf());
  // Ten frames are about 0.167 s, longer than the 0.1 s that a particle of "Fx" lives.
  Frames(10);  // a stopped system plays until its last particles have died
  EXPECT_FALSE(Obj("Fx")->GetComponent<engine::ParticleSystem>()->isPlaying());

  const auto info = Lines(engine::LogLevel::Info);
  const std::vector<std::string> expected{"VisualStateMachine 'MainFSM': enter Ready",
                                          "VisualStateMachine 'MainFSM': Ready -> Won on SUCCESS",
                                          "VisualStateMachine 'MainFSM': Won -> Ready on after 2 s"};
  // Comparing the whole list also proves that the ignored FAILED left no line at this level.
  EXPECT_EQ(info, expected);
}

// In contrast to FAILED in Won, these names appear in no transition of the graph. The warning
// comes once per name: three sends of the first and one of the second make two lines.
TEST_F(VisualStateMachineTest, AnEventTheMachineLacksIsLoggedOnceAndIgnored) {
  ASSERT_NE(Load(kGame), nullptr) << error_;
  Frames(1);
  for (int i = 0; i < 3; ++i) Machine()->SendEvent("SHOOT_PROJECTILE_HIT");
  Machine()->SendEvent("OTHER");
  EXPECT_EQ(Machine()->currentState(), "Ready");
  const std::vector<std::string> expected{
      "VisualStateMachine 'MainFSM' on 'Machine' has no event 'SHOOT_PROJECTILE_HIT'",
      "VisualStateMachine 'MainFSM' on 'Machine' has no event 'OTHER'"};
  EXPECT_EQ(Lines(engine::LogLevel::Warning), expected);
}

TEST_F(VisualStateMachineTest, ListensToBroadcastNamesOnlyWhileEnabled) {
  ASSERT_NE(Load(kGame, R"(, "listen": ["SUCCESS"])"), nullptr) << error_;
  Frames(1);
  Machine()->SetEnabled(false);
  broadcast::Broadcaster::Broadcast("SUCCESS");
  Machine()->SendEvent("SUCCESS");  // a disabled machine ignores events
  // Checked before enabling again, so neither the broadcast nor the direct call got through.
  EXPECT_EQ(Machine()->currentState(), "Ready");
  Machine()->SetEnabled(true);
  broadcast::Broadcaster::Broadcast("SUCCESS");
  EXPECT_EQ(Machine()->currentState(), "Won");
}

TEST_F(VisualStateMachineTest, EventsSentByActionsWaitForTheChangeOfStateToFinish) {
  // A -> B sends "next" to itself on entering B; the exit of B must run after B's enter actions.
  const char* states = R"([
    {"name": "A", "transitions": [{"event": "go", "to": "B"}]},
    {"name": "B", "onEnter": [{"do": "sendEvent", "name": "next"}, {"do": "setActive", "target": {"object": "lamp"}, "value": true}],
     "onExit": [{"do": "call", "target": {"object": "pinger"}, "name": "Ping"}],
     "transitions": [{"event": "next", "to": "C"}]},
    {"name": "C", "transitions": [{"event": "loop", "to": "D"}]},
    {"name": "D", "onEnter": [{"do": "sendEvent", "name": "loop"}], "transitions": [{"event": "loop", "to": "C"}]}
  ])";
  ASSERT_NE(Load(states), nullptr) << error_;
  Frames(1);
  Machine()->SendEvent("go");
  // One call makes two changes: "go" enters B, whose "next" is held until the lamp is on, and only
  // then does B exit to C. The single ping below shows that B's exit ran once.
  EXPECT_EQ(Machine()->currentState(), "C");
  EXPECT_TRUE(Obj("Lamp")->activeSelf());
  EXPECT_EQ(Obj("Pinger")->GetComponent<Counter>()->pings, 1);

  // C -> D only; D's own "loop" goes back to C, once: C does not send it again.
  Machine()->SendEvent("loop");
  // The chain ends here because C has no enter actions, so nothing is left waiting.
  EXPECT_EQ(Machine()->currentState(), "C");
  EXPECT_TRUE(Lines(engine::LogLevel::Error).empty());
}

TEST_F(VisualStateMachineTest, AnEndlessLoopOfEventsIsStoppedWithOneErrorLine) {
  const char* states = R"([
    {"name": "A", "onEnter": [{"do": "sendEvent", "name": "flip"}], "transitions": [{"event": "flip", "to": "B"}]},
    {"name": "B", "onEnter": [{"do": "sendEvent", "name": "flip"}], "transitions": [{"event": "flip", "to": "A"}]}
  ])";
  ASSERT_NE(Load(states), nullptr) << error_;
  Frames(1);
  // Entering A on the first frame is enough to start the loop, as each state's enter action sends
  // the event that leads to the other.
  EXPECT_EQ(Lines(engine::LogLevel::Error).size(), 1u);
  Frames(1);  // the machine keeps running
  // Both states have a transition on "flip", so this starts a second runaway chain whichever state
  // the first was stopped in. It earns an error line of its own, making two in all.
  Machine()->SendEvent("flip");
  EXPECT_EQ(Lines(engine::LogLevel::Error).size(), 2u);
}

// The graph lists Ready first, so starting in Lost shows that "initialState" overrides the order
// of the list.
TEST_F(VisualStateMachineTest, RestartLeavesTheStateAndEntersTheInitialOne) {
  ASSERT_NE(Load(kGame, R"(, "initialState": "Lost")"), nullptr) << error_;
  Frames(1);
  EXPECT_EQ(Machine()->currentState(), "Lost");
  Machine()->SendEvent("SUCCESS");
  EXPECT_TRUE(Obj("Lamp")->activeSelf());
  Machine()->Restart();
  EXPECT_EQ(Machine()->currentState(), "Lost");
  EXPECT_FALSE(Obj("Lamp")->activeSelf());  // Won's exit ran
}

// Each case pairs a faulty graph with a fragment of the expected message, so the rest of the
// wording may change. The "either" case gives one transition both an event and a time.
TEST_F(VisualStateMachineTest, BadGraphsFailTheSceneWithALineNamingTheFault) {
  struct Case {
    const char* states;
    const char* fault;
  } cases[] = {
      {R"([{"name": "A", "transitions": [{"event": "x", "to": "Nowhere"}]}])", "unknown state 'Nowhere'"},
      {R"([{"name": "A"}, {"name": "A"}])", "two states are named 'A'"},
      {R"([{"name": "A", "onEnter": [{"do": "explode"}]}])", "unknown action 'explode'"},
      {R"([{"name": "A", "onEnter": [{"do": "trigger"}]}])", "needs a name"},
      {R"([{"name": "A", "transitions": [{"event": "x", "after": 1, "to": "A"}]}])", "either"},
      {R"([{"name": "A", "transitions": [{"after": -1, "to": "A"}]}])", "negative"},
      {R"([{"name": "A", "onEnter": [{"do": "setActive", "target": {"object": "ghost"}}]}])", "ghost"},
      {R"([{"name": "A", "onEntre": []}])", "unknown key 'onEntre'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Load(c.states), nullptr) << c.states;
    EXPECT_NE(error_.find(c.fault), std::string::npos) << error_;
    EXPECT_NE(error_.find("Machine"), std::string::npos) << error_;
  }
}

TEST_F(VisualStateMachineTest, ActionsOnObjectsWithoutTheComponentWarnAndTheRestRun) {
  const char* states = R"([
    {"name": "A", "transitions": [{"event": "go", "to": "B"}]},
    {"name": "B", "onEnter": [{"do": "playSound", "target": {"object": "lamp"}},
                              {"do": "call", "target": {"object": "pinger"}, "name": "Ping"}]}
  ])";
  ASSERT_NE(Load(states), nullptr) << error_;
  Frames(1);
  Machine()->SendEvent("go");
  // The lamp has no sound component, so its action is skipped with a warning. The list must match
  // whole, so no second warning may appear, and the ping below shows that the next action still
  // ran.
  EXPECT_EQ(Lines(engine::LogLevel::Warning),
            std::vector<std::string>{"VisualStateMachine 'MainFSM': 'Lamp' has no AudioSource for action 'playSound'"});
  EXPECT_EQ(Obj("Pinger")->GetComponent<Counter>()->pings, 1);
}

}  // namespace
