#include "engine/Log.h"

#include <gtest/gtest.h>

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
