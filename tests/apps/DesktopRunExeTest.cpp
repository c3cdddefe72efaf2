// Runs the catalive executable headless and reads its log from stderr. Each run ends at a log line
// (--until-log); its --seconds is only a safety limit, so a busy machine is never mistaken for a fault.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct RunResult {
  int exitCode = -1;
  std::vector<std::string> lines;
};

std::filesystem::path TempDir(const std::string& what) {
  return std::filesystem::temp_directory_path() / ("catalive-exe-" + what + "-" + std::to_string(::getpid()));
}

// dataDir: kept between runs when given; a fresh one otherwise.
RunResult RunCatalive(const std::string& args, std::filesystem::path dataDir = {}) {
  const bool fresh = dataDir.empty();
  if (fresh) {
    dataDir = TempDir("data");
    std::filesystem::remove_all(dataDir);
  }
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
  if (fresh) std::filesystem::remove_all(dataDir);
  return result;
}

// Far above any healthy run; reaching it fails the run (exit code 3).
constexpr const char* kSafetyLimit = " --seconds 120";
// Written once a data set has been read and is about to be built, whichever way it came.
constexpr const char* kDataSetBuilt = " --until-log 'Building image targets: '";

size_t IndexOf(const RunResult& r, const std::string& line) {
  for (size_t i = 0; i < r.lines.size(); ++i) {
    if (r.lines[i] == line) return i;
  }
  return r.lines.size();
}

TEST(DesktopRunExeTest, AndroidWithPermissionsBootsToTheMainSceneAndExitsCleanly) {
  const RunResult r = RunCatalive(std::string("--platform android --permissions granted --auto-accept-dialogs --until-log 'Main Scene Loaded!'") +
                                    kSafetyLimit);
  EXPECT_EQ(r.exitCode, 0);
  const size_t boot = IndexOf(r, "Boot...");
  const size_t loaded = IndexOf(r, "Main Scene Loaded!");
  ASSERT_LT(boot, r.lines.size()) << ::testing::PrintToString(r.lines);
  ASSERT_LT(loaded, r.lines.size()) << ::testing::PrintToString(r.lines);
  EXPECT_LT(boot, loaded);
}

TEST(DesktopRunExeTest, DesktopReplacesThePermissionStepWithTheHintDialog) {
  const RunResult r = RunCatalive(std::string("--platform desktop --auto-accept-dialogs --until-log 'Main Scene Loaded!'") + kSafetyLimit);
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

bool Has(const RunResult& r, const std::string& line) { return IndexOf(r, line) < r.lines.size(); }

TEST(DesktopRunExeTest, AnAwaitedLogLineThatNeverComesFailsTheRun) {
  // Both limits count as failure; the run before them is the same as without the option.
  for (const char* limit : {" --frames 30", " --seconds 0.5"}) {
    const RunResult r = RunCatalive(std::string("--platform android --until-log 'no such line'") + limit);
    EXPECT_EQ(r.exitCode, 3) << limit;
    bool started = false;
    bool reported = false;
    for (const auto& l : r.lines) {
      started |= l.rfind("Catalive ", 0) == 0;
      reported |= l.find("no log line containing 'no such line' within") != std::string::npos;
    }
    EXPECT_TRUE(started) << limit;
    EXPECT_TRUE(reported) << ::testing::PrintToString(r.lines);
  }
}

TEST(DesktopRunExeTest, DataSetComesFromTheServerThenFromTheStoredCopyThenFromTheApp) {
  // The server picks a free port and prints its URL on its first line.
  const auto logFile = TempDir("server-log");
  const std::string command = std::string(CATALIVE_SERVER_EXE) + " --root " + CATALIVE_SOURCE_DIR +
                              "/samples/server --port 0 > " + logFile.string() + " 2>&1 & echo $!";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char pidText[32] = {0};
  ASSERT_NE(std::fgets(pidText, sizeof pidText, pipe), nullptr);
  ::pclose(pipe);
  const pid_t server = std::atoi(pidText);
  std::string url;
  for (int i = 0; i < 100 && url.empty(); ++i) {
    ::usleep(50000);
    FILE* log = std::fopen(logFile.c_str(), "r");
    char line[256] = {0};
    if (log && std::fgets(line, sizeof line, log)) url = line;
    if (log) std::fclose(log);
  }
  while (!url.empty() && (url.back() == '\n' || url.back() == '\r')) url.pop_back();
  ASSERT_FALSE(url.empty());

  const auto data = TempDir("stored");
  std::filesystem::remove_all(data);
  const std::string args = std::string("--platform android --permissions granted --locale de_DE --auto-accept-dialogs") +
                           kDataSetBuilt + kSafetyLimit + " --content-url " + url;
  const RunResult first = RunCatalive(args, data);
  EXPECT_EQ(first.exitCode, 0) << ::testing::PrintToString(first.lines);
  EXPECT_TRUE(Has(first, "No Config file on device found!")) << ::testing::PrintToString(first.lines);
  EXPECT_TRUE(std::filesystem::exists(data / "DE" / "DE.json"));
  size_t images = 0;
  for (const auto& e : std::filesystem::directory_iterator(data / "DE")) images += e.path().extension() != ".json";
  EXPECT_GE(images, 1u);

  const RunResult second = RunCatalive(args, data);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_TRUE(Has(second, "Json is up to date!"));

  ::kill(server, SIGTERM);
  for (int i = 0; i < 100 && ::kill(server, 0) == 0; ++i) ::usleep(50000);
  const RunResult offline = RunCatalive(args, data);
  EXPECT_EQ(offline.exitCode, 0);
  EXPECT_FALSE(Has(offline, "No Internet available"));
  EXPECT_TRUE(std::filesystem::exists(data / "DE" / "DE.json"));

  const RunResult empty = RunCatalive(args);
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_TRUE(Has(empty, "No Internet available")) << ::testing::PrintToString(empty.lines);
  std::filesystem::remove_all(data);
  std::filesystem::remove(logFile);
}

}  // namespace
