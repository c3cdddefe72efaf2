#include "engine/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(LogTest, CaptureKeepsExactLinesWithLevels) {
  engine::Log::SetTerminalEnabled(false);
  engine::LogCapture capture;
  engine::Log::Info("Boot...");
  engine::Log::Error("<color=red>Could not save DataSet to local storage!</color>");
  auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, engine::LogLevel::Info);
  EXPECT_EQ(lines[0].text, "Boot...");
  EXPECT_EQ(lines[1].level, engine::LogLevel::Error);
  EXPECT_TRUE(capture.Contains("<color=red>Could not save DataSet to local storage!</color>"));
  EXPECT_TRUE(capture.ContainsFragment("DataSet"));
}

// A capture may end while other threads log (a server's workers, a decoder): once its sink is removed,
// no call of it may still be running, or that call writes into a destroyed capture.
TEST(LogTest, ACaptureEndsSafelyWhileOtherThreadsLog) {
  engine::Log::SetTerminalEnabled(false);
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&] {
      while (!stop) engine::Log::Info("GET /media/x.mp4 200");
    });
  }
  size_t seen = 0;
  for (int i = 0; i < 3000; ++i) {
    engine::LogCapture capture;
    seen += capture.Lines().size();
  }
  stop = true;
  for (auto& w : writers) w.join();
  engine::Log::SetTerminalEnabled(true);
  SUCCEED() << seen << " lines seen";
}

TEST(LogTest, ASinkMayRemoveItselfAndOthersWhileItRuns) {
  engine::Log::SetTerminalEnabled(false);
  std::vector<std::string> calls;
  int self = 0, other = 0;
  self = engine::Log::AddSink([&](const engine::LogLine& line) {
    calls.push_back("self " + line.text);
    engine::Log::RemoveSink(self);
    engine::Log::RemoveSink(other);  // listed for this very line, not yet run: it is skipped
    engine::Log::Info("from inside");
  });
  other = engine::Log::AddSink([&](const engine::LogLine& line) { calls.push_back("other " + line.text); });
  engine::Log::Info("first");
  engine::Log::Info("second");
  engine::Log::SetTerminalEnabled(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"self first"}));
}
