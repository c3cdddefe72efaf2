// The desktop script's circling step: what it reads, and the touch it makes round an object, frame by
// frame on the manual clock; and its "after" steps with log lines from other threads (web, bundle and
// AR workers log while the frame runs on the main thread, and their lines count like the main thread's).
#include "DesktopScript.h"

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Time.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(DesktopScriptTest, ACircleStepReadsItsFieldsAndRefusesBadOnes) {
  std::string error;
  auto steps = DesktopScript::Parse(
      R"([{"circleObject": "Crank"},
          {"after": "x", "wait": 0.5, "circleObject": "Crank", "index": 2, "radius": 45, "turns": -1.5, "duration": 3}])",
      &error);
  ASSERT_TRUE(steps) << error;
  ASSERT_EQ(steps->size(), 2u);
  const auto& plain = (*steps)[0];
  EXPECT_EQ(plain.kind, "circleObject");
  EXPECT_EQ(plain.text, "Crank");
  EXPECT_FLOAT_EQ(plain.radius, 30.0f);
  EXPECT_FLOAT_EQ(plain.turns, 1.0f);
  EXPECT_DOUBLE_EQ(plain.duration, 1.0);
  const auto& full = (*steps)[1];
  EXPECT_EQ(full.index, 2);
  EXPECT_FLOAT_EQ(full.radius, 45.0f);
  EXPECT_FLOAT_EQ(full.turns, -1.5f);
  EXPECT_DOUBLE_EQ(full.duration, 3.0);

  struct Case {
    const char* label;
    const char* json;
    const char* error;
  } cases[] = {
      {"no name", R"([{"circleObject": ""}])", "step 1: bad value for \"circleObject\""},
      {"radius zero", R"([{"circleObject": "C", "radius": 0}])", "step 1: \"radius\" must be pixels from 1 to 10000"},
      {"radius text", R"([{"circleObject": "C", "radius": "big"}])", "step 1: \"radius\" must be pixels from 1 to 10000"},
      {"no turn", R"([{"circleObject": "C", "turns": 0}])",
       "step 1: \"turns\" must be a number of turns other than 0, at most 1000 either way"},
      {"endless", R"([{"circleObject": "C", "turns": 1e9}])",
       "step 1: \"turns\" must be a number of turns other than 0, at most 1000 either way"},
      {"no time", R"([{"circleObject": "C", "duration": 0}])",
       "step 1: a circleObject may have \"duration\" in seconds above 0, and no \"to\""},
      {"a target point", R"([{"circleObject": "C", "to": [1, 2]}])",
       "step 1: a circleObject may have \"duration\" in seconds above 0, and no \"to\""},
      {"radius on a tap", R"([{"tapObject": "C", "radius": 20}])",
       "step 1: \"radius\" and \"turns\" belong to a circleObject"},
      {"turns on a drag", R"([{"drag": [1, 1], "to": [2, 2], "turns": 2}])",
       "step 1: \"radius\" and \"turns\" belong to a circleObject"},
  };
  for (const auto& c : cases) {
    error.clear();
    EXPECT_FALSE(DesktopScript::Parse(c.json, &error)) << c.label;
    EXPECT_EQ(error, c.error) << c.label;
  }
}

class DesktopScriptRunTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.1;
  void SetUp() override {
    engine::Log::SetTerminalEnabled(false);
    engine::Engine::Reset();
    engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
    engine::Screen::SetSize(480, 360);
  }
  void TearDown() override {
    DesktopScript::Stop();
    engine::Engine::Reset();
  }
  // Runs the script with the object "Crank" drawn at `centre` (engine screen space, y up) and returns
  // every pointer event the frames delivered.
  std::vector<engine::PointerEvent> Play(const std::string& json, int frames) {
    std::string error;
    auto steps = DesktopScript::Parse(json, &error);
    EXPECT_TRUE(steps) << error;
    if (!steps) return {};
    DesktopScript::Run(
        std::move(*steps), nullptr, nullptr,
        [this](const std::string& name, int index) -> std::optional<glm::vec2> {
          if (name == "Crank" && index == 0) return centre_;
          return std::nullopt;
        });
    std::vector<engine::PointerEvent> events;
    for (int i = 0; i < frames; ++i) {
      engine::Engine::StepFrames(1, kFrame);
      for (const auto& e : engine::Input::PointerEvents()) events.push_back(e);
    }
    return events;
  }
  // The signed angle in degrees from a to b round the centre; positive is counter-clockwise (y up).
  float Turned(glm::vec2 a, glm::vec2 b) const {
    const glm::vec2 p = a - centre_, q = b - centre_;
    return glm::degrees(std::atan2(p.x * q.y - p.y * q.x, glm::dot(p, q)));
  }
  glm::vec2 centre_{200.0f, 150.0f};
};

TEST_F(DesktopScriptRunTest, ACircleStepTurnsTheTouchRoundTheObjectOverItsDuration) {
  struct Case {
    const char* label;
    float turns;
    double duration;
    float radius;
  } cases[] = {
      {"one and a half turns clockwise", 1.5f, 2.0, 40.0f},
      {"a quarter turn counter-clockwise", -0.25f, 0.5, 25.0f},
  };
  for (const auto& c : cases) {
    engine::LogCapture log;
    const std::string json = R"([{"circleObject": "Crank", "radius": )" + std::to_string(c.radius) +
                             R"(, "turns": )" + std::to_string(c.turns) + R"(, "duration": )" +
                             std::to_string(c.duration) + "}]";
    const int frames = static_cast<int>(c.duration / kFrame) + 4;
    const auto events = Play(json, frames);
    ASSERT_GE(events.size(), 3u) << c.label;
    EXPECT_TRUE(log.Contains("Script: circle the object Crank")) << c.label;
    // Down straight above the centre, moves on the circle, up where it ends; nothing after.
    EXPECT_EQ(events.front().phase, engine::PointerPhase::Down) << c.label;
    EXPECT_NEAR(events.front().position.x, centre_.x, 1e-3f) << c.label;
    EXPECT_NEAR(events.front().position.y, centre_.y + c.radius, 1e-3f) << c.label;
    EXPECT_EQ(events.back().phase, engine::PointerPhase::Up) << c.label;
    float total = 0.0f;
    for (size_t i = 1; i < events.size(); ++i) {
      EXPECT_NEAR(glm::distance(events[i].position, centre_), c.radius, 1e-2f) << c.label << " event " << i;
      if (i + 1 < events.size()) {
        EXPECT_EQ(events[i].phase, engine::PointerPhase::Move) << c.label;
      }
      const float step = Turned(events[i - 1].position, events[i].position);
      EXPECT_LE(std::abs(step), 10.0f + 1e-3f) << c.label << " event " << i;
      total += step;
    }
    // Clockwise on screen is the negative sense in the engine's y-up screen space.
    EXPECT_NEAR(total, -360.0f * c.turns, 0.05f) << c.label;
    EXPECT_TRUE(DesktopScript::Finished()) << c.label;
  }
}

TEST_F(DesktopScriptRunTest, ACircleRoundAnObjectNotOnScreenIsWarnedAboutAndTouchesNothing) {
  engine::LogCapture log;
  const auto events = Play(R"([{"circleObject": "Crank", "index": 1}])", 15);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(log.Contains("Script: no object Crank #1 is on screen"));
}

class DesktopScriptLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetTerminalEnabled(false);
    engine::Engine::Reset();
    engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
    engine::Application::ClearQuit();
  }
  void TearDown() override {
    DesktopScript::Stop();
    engine::Engine::Reset();
    engine::Application::ClearQuit();
    engine::Log::SetTerminalEnabled(true);
  }

  void Run(const std::string& json) {
    std::string error;
    auto steps = DesktopScript::Parse(json, &error);
    ASSERT_TRUE(steps) << error;
    DesktopScript::Run(std::move(*steps), nullptr, nullptr);
  }
  // Frames of 1/8 s: the times add up exactly.
  static void Frames(int n) { engine::Engine::StepFrames(n, 0.125); }
};

TEST_F(DesktopScriptLogTest, ALineFromAnotherThreadStartsTheStepsWait) {
  Run(R"([{"after": "download done", "wait": 0.25, "quit": true}])");
  Frames(3);
  std::thread([] { engine::Log::Info("worker: download done"); }).join();
  // Seen at the time of the frame it came after; the wait counts from there.
  Frames(1);
  EXPECT_FALSE(engine::Application::quitRequested());
  Frames(1);
  EXPECT_TRUE(engine::Application::quitRequested());
}

TEST_F(DesktopScriptLogTest, StepsFollowLinesThatWorkersWriteWhileFramesRun) {
  // Each step waits for a "tick" since the step before it; four threads write ticks and other lines
  // all the time, so the sink runs on them while the frame reads and moves on its state.
  std::string script = "[";
  for (int i = 0; i < 20; ++i) script += R"({"after": "tick", "screenshot": "s)" + std::to_string(i) + R"("},)";
  script += R"({"after": "tick", "quit": true}])";
  engine::LogCapture log;
  Run(script);
  std::atomic<bool> stop{false};
  std::atomic<long> ticks{0};  // written in full
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&stop, &ticks, w] {
      for (int i = 0; !stop.load(); ++i) {
        if (i % 3) {
          engine::Log::Info("worker " + std::to_string(w) + ": other");
        } else {
          engine::Log::Info("tick");
          ++ticks;
        }
      }
    });
  }
  // Each frame comes after a tick more (however slowly the workers get their turns), so each fires a step.
  for (int frame = 0; frame < 100 && !engine::Application::quitRequested(); ++frame) {
    const long before = ticks.load();
    while (ticks.load() == before) std::this_thread::yield();
    Frames(1);
  }
  stop = true;
  for (auto& t : workers) t.join();
  EXPECT_TRUE(engine::Application::quitRequested());
  EXPECT_TRUE(DesktopScript::Finished());
  // Every step fired once, in order (no screenshot taker in this run, so each one says so).
  std::vector<std::string> fired;
  for (const auto& text : log.Texts()) {
    if (text.rfind("Script: no screenshot taken of ", 0) == 0) fired.push_back(text.substr(31, text.find(':', 31) - 31));
  }
  ASSERT_EQ(fired.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(fired[static_cast<size_t>(i)], "s" + std::to_string(i));
}

}  // namespace
