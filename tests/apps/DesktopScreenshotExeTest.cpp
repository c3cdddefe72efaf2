// The real catalive executable drawing offscreen: a script's screenshot step writes the frame.
#include "render/ImageData.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(DesktopScreenshotExeTest, AScriptedScreenshotShowsTheSafetyDialogWithItsText) {
  const fs::path dir = fs::temp_directory_path() / ("catalive-shot-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "script.json") << R"([{"after": "Boot...", "wait": 2.0, "screenshot": "dialog"}, {"wait": 0.1, "quit": true}])";
  const std::string command = std::string(CATALIVE_EXE) + " --platform android --permissions granted --headless --seconds 60" +
                              " --script " + (dir / "script.json").string() + " --screenshot-dir " + (dir / "shots").string() +
                              " --data-dir " + (dir / "data").string() + " --assets-dir " + CATALIVE_SOURCE_DIR +
                              "/assets 2>&1 </dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::array<char, 4096> buffer{};
  std::string output;
  while (std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  EXPECT_EQ(::pclose(pipe), 0) << output;

  render::ImageData shot;
  std::string error;
  ASSERT_TRUE(render::ImageData::Load((dir / "shots" / "dialog.png").string(), shot, error)) << error << "\n" << output;
  ASSERT_EQ(shot.width, 1080);
  ASSERT_EQ(shot.height, 1920);
  auto brightness = [&](int x, int yFromTop) {
    const uint8_t* p = shot.At(x, yFromTop);
    return std::max({p[0], p[1], p[2]});
  };
  // The dialog's panel (900 x 700 in the middle of the screen) is there, dark but not black; outside it
  // the screen is black (no camera in this run).
  EXPECT_GT(brightness(120, 960), 15);
  EXPECT_LT(brightness(120, 960), 60);
  EXPECT_LT(brightness(40, 960), 5);
  // The title's letters, white on the panel, in the band where the title sits.
  int bright = 0;
  for (int y = 670; y < 730; ++y) {
    for (int x = 300; x < 780; ++x) bright += brightness(x, y) > 200;
  }
  EXPECT_GT(bright, 200) << "the dialog's title should be drawn";
  // The OK button, blue.
  const uint8_t* ok = shot.At(400, 1225);
  EXPECT_GT(ok[2], 150);
  EXPECT_LT(ok[0], 90);
  fs::remove_all(dir);
}

}  // namespace
