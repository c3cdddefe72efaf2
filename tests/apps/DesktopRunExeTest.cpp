// Runs the catalive executable headless and reads its log from stderr.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct RunResult {
  int exitCode = -1;
  std::vector<std::string> lines;
};

RunResult RunCatalive(const std::string& args) {
  const auto dataDir = std::filesystem::temp_directory_path() / ("catalive-exe-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dataDir);
  // The arguments are fixed by the tests; the shell only joins the streams.
  const std::string command = std::string(CATALIVE_EXE) + " " + args + " --data-dir " + dataDir.string() +
                              " --assets-dir " + CATALIVE_SOURCE_DIR + "/assets 2>&1 </dev/null";
  RunResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer{};
  std::string output;
  while (std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  const int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) result.lines.push_back(line);
  std::filesystem::remove_all(dataDir);
  return result;
}

size_t IndexOf(const RunResult& r, const std::string& line) {
  for (size_t i = 0; i < r.lines.size(); ++i) {
    if (r.lines[i] == line) return i;
  }
  return r.lines.size();
}

TEST(DesktopRunExeTest, AndroidWithPermissionsBootsToTheMainSceneAndExitsCleanly) {
  const RunResult r = RunCatalive("--platform android --permissions granted --auto-accept-dialogs --seconds 3");
  EXPECT_EQ(r.exitCode, 0);
  const size_t boot = IndexOf(r, "Boot...");
  const size_t loaded = IndexOf(r, "Main Scene Loaded!");
  ASSERT_LT(boot, r.lines.size()) << ::testing::PrintToString(r.lines);
  ASSERT_LT(loaded, r.lines.size()) << ::testing::PrintToString(r.lines);
  EXPECT_LT(boot, loaded);
}

TEST(DesktopRunExeTest, DesktopReplacesThePermissionStepWithTheHintDialog) {
  const RunResult r = RunCatalive("--platform desktop --auto-accept-dialogs --seconds 5");
  EXPECT_EQ(r.exitCode, 0);
  const size_t boot = IndexOf(r, "Boot...");
  const size_t loaded = IndexOf(r, "Main Scene Loaded!");
  ASSERT_LT(loaded, r.lines.size()) << ::testing::PrintToString(r.lines);
  EXPECT_LT(boot, loaded);
  size_t accepted = 0;
  for (const auto& l : r.lines) accepted += l == "Auto-accepting dialog 'DialogView'";
  EXPECT_EQ(accepted, 2u) << "the safety dialog, then the usage hint";
  EXPECT_EQ(IndexOf(r, "OnPermissionHintAcceptedCallback"), r.lines.size());
}

TEST(DesktopRunExeTest, BadFlagsAreRefusedWithAnError) {
  const std::string bad[] = {"--platform windows98", "--screen 100", "--permissions maybe", "--frames -3"};
  for (const auto& args : bad) {
    const RunResult r = RunCatalive(args);
    EXPECT_NE(r.exitCode, 0) << args;
    EXPECT_FALSE(r.lines.empty()) << args;
  }
}

}  // namespace
