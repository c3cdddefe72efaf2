// The desktop script's "after" steps with log lines from other threads: web, bundle and AR workers log
// while the frame runs on the main thread, and their lines count like the main thread's.
#include "DesktopScript.h"

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class DesktopScriptTest : public ::testing::Test {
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

TEST_F(DesktopScriptTest, ALineFromAnotherThreadStartsTheStepsWait) {
  Run(R"([{"after": "download done", "wait": 0.25, "quit": true}])");
  Frames(3);
  std::thread([] { engine::Log::Info("worker: download done"); }).join();
  // Seen at the time of the frame it came after; the wait counts from there.
  Frames(1);
  EXPECT_FALSE(engine::Application::quitRequested());
  Frames(1);
  EXPECT_TRUE(engine::Application::quitRequested());
}

TEST_F(DesktopScriptTest, StepsFollowLinesThatWorkersWriteWhileFramesRun) {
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
