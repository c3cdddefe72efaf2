// Runs the catalive executable headless and reads its log from stderr. Each run ends at a log line
// (--until-log) or by its script. Runs are on the manual clock at 5 frames a second: the app's waits
// (seconds of its time) cost few frames, every download has come before the next frame, and --seconds
// counts the app's time, so it is only a safety limit and a busy machine is never mistaken for a fault.
// Runs that look at no picture draw a small screen.
#include "ExeTestSupport.h"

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
constexpr const char* kSafetyLimit = " --manual-clock 5 --seconds 120";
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
  exetest::ContentServer server(std::string(CATALIVE_SOURCE_DIR) + "/samples/server");
  const std::string url = server.url();
  ASSERT_FALSE(url.empty());

  const auto data = TempDir("stored");
  std::filesystem::remove_all(data);
  const std::string args = std::string("--platform android --permissions granted --locale de_DE --auto-accept-dialogs --screen 360x640") +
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

  server.Stop();
  const RunResult offline = RunCatalive(args, data);
  EXPECT_EQ(offline.exitCode, 0);
  EXPECT_FALSE(Has(offline, "No Internet available"));
  EXPECT_TRUE(std::filesystem::exists(data / "DE" / "DE.json"));

  const RunResult empty = RunCatalive(args);
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_TRUE(Has(empty, "No Internet available")) << ::testing::PrintToString(empty.lines);
  std::filesystem::remove_all(data);
}

// The scenario button of the building page, tapped by a script: the farm is downloaded, stored and
// placed; a second launch with the server stopped loads the stored copy and shows the "local" signal.
TEST(DesktopRunExeTest, TheScenarioButtonLoadsTheFarmAndASecondLaunchOfflineUsesTheStoredCopy) {
  exetest::ContentServer server(std::string(CATALIVE_SOURCE_DIR) + "/samples/server");
  const std::string url = server.url();
  ASSERT_FALSE(url.empty());

  const auto script = TempDir("farm-script.json");
  {
    FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(R"([{"after": "OnTargetFoundHandler", "wait": 1.5, "tapAction": "Farm"},
                   {"after": "Loading scene complete", "wait": 2, "quit": true}])", f);
    std::fclose(f);
  }
  const auto data = TempDir("scenario-data");
  std::filesystem::remove_all(data);
  const std::string args = "--platform android --permissions granted --locale de_DE --auto-accept-dialogs --manual-clock 5 --seconds 60 "
                           "--screen 360x640 --trace-messages --camera synthetic:" + std::string(CATALIVE_SOURCE_DIR) +
                           "/samples/camera/building-still.json --script " + script.string() + " --content-url " + url + "/";
  const RunResult first = RunCatalive(args, data);
  EXPECT_EQ(first.exitCode, 0);
  const std::vector<std::string> expected = {
      "[bus] ValidateAndPrepareActionMessage",
      "Start Loading Id: Farm",
      "No bundle found on local storage.",
      "Downloading bundle from server.",
      "Loading bundle from URL: " + url + "/0.1.0/Android/farm",
      "Bundle download complete.",
      "Save bundle version to: " + (data / "AssetBundles" / "farm.pak3d").string(),
      "Save bundle version to: " + (data / "AssetBundles" / "farm.version").string(),
      "Loading scene from bundle...",
      "Loaded Scene Farm",
      "Loading scene complete. Unloading asset bundle...",
      "[bus] PerformActionMessage"};
  size_t at = 0;
  for (const auto& line : expected) {
    const size_t found = IndexOf(first, line);
    EXPECT_LT(found, first.lines.size()) << "missing: " << line << "\n" << ::testing::PrintToString(first.lines);
    EXPECT_GE(found, at) << "out of order: " << line;
    at = found;
  }
  EXPECT_TRUE(std::filesystem::exists(data / "AssetBundles" / "farm.pak3d"));
  EXPECT_TRUE(std::filesystem::exists(data / "AssetBundles" / "farm.version"));

  server.Stop();
  const RunResult offline = RunCatalive(args, data);
  EXPECT_EQ(offline.exitCode, 0);
  EXPECT_LT(IndexOf(offline, "Bundle found on local storage."), offline.lines.size()) << ::testing::PrintToString(offline.lines);
  EXPECT_LT(IndexOf(offline, "Downloading bundle from local storage."), offline.lines.size());
  EXPECT_LT(IndexOf(offline, "Loaded Scene Farm"), offline.lines.size());
  EXPECT_EQ(IndexOf(offline, " Failed Loading Scenario Farm"), offline.lines.size());
  std::filesystem::remove_all(data);
  std::filesystem::remove(script);
}

std::filesystem::path WriteScript(const std::string& name, const std::string& text) {
  const auto path = TempDir(name);
  FILE* f = std::fopen(path.c_str(), "w");
  if (f) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  return path;
}

// The box page with the sample video host's descriptions, for the video and store buttons.
std::string BoxPageArgs(const std::string& contentUrl, const std::string& videoUrl) {
  return "--platform android --permissions granted --locale de_DE --auto-accept-dialogs --manual-clock 5 --seconds 60 "
         "--trace-messages --camera synthetic:" + std::string(CATALIVE_SOURCE_DIR) +
         "/samples/camera/box-still.json --content-url " + contentUrl + "/ --video-url " + videoUrl;
}

struct Profile {
  const char* screen;
  const char* name;
  const char* height;
};

void PrintTo(const Profile& p, std::ostream* os) { *os << p.name; }

class VideoRenditionExeTest : public ::testing::TestWithParam<Profile> {};

// The box page's video button, once per resolution profile (one run each, so they run side by side).
TEST_P(VideoRenditionExeTest, TheVideoButtonPicksTheRenditionOfTheScreen) {
  const Profile& p = GetParam();
  exetest::ContentServer content(std::string(CATALIVE_SOURCE_DIR) + "/samples/server");
  exetest::ContentServer video(std::string(CATALIVE_SOURCE_DIR) + "/samples/videohost");
  const std::string contentUrl = content.url(), videoUrl = video.url();
  ASSERT_FALSE(contentUrl.empty());
  ASSERT_FALSE(videoUrl.empty());
  const auto videoScript = WriteScript(std::string("video-script-") + p.name + ".json",
                                       R"([{"after": "OnTargetFoundHandler", "wait": 1.5, "tapAction": "VIDEO_BOX"},
      {"after": "ShowVideoPlayerMessage", "wait": 0.2, "quit": true}])");
  const RunResult run = RunCatalive(BoxPageArgs(contentUrl, videoUrl) + " --screen " + p.screen + " --script " + videoScript.string());
  if (run.exitCode != 0) {
    // The end of the run's output says why the app failed.
    std::string tail;
    for (size_t i = run.lines.size() > 40 ? run.lines.size() - 40 : 0; i < run.lines.size(); ++i) tail += run.lines[i] + "\n";
    ADD_FAILURE() << p.name << ": exit code " << run.exitCode << "; the run ended with\n" << tail;
  }
  const std::string rendition = std::string("http://videos.catalive.example/media/video_box-") + p.height + ".mp4";
  const size_t selected = IndexOf(run, std::string("Selected (format:mpeg4, profile=") + p.name + ") video=" + rendition);
  EXPECT_LT(selected, run.lines.size()) << p.name << "\n" << ::testing::PrintToString(run.lines);
  EXPECT_LT(IndexOf(run, "videoURL= " + videoUrl + "/meta/VIDEO_BOX.js is the value!"), selected) << p.name;
  EXPECT_LT(selected, IndexOf(run, "[bus] ShowVideoPlayerMessage")) << p.name;
  std::filesystem::remove(videoScript);
}

INSTANTIATE_TEST_SUITE_P(Profiles, VideoRenditionExeTest,
                         ::testing::Values(Profile{"640x320", "Low", "240"}, Profile{"720x480", "Medium", "480"},
                                           Profile{"1080x1920", "High", "720"}),
                         [](const ::testing::TestParamInfo<Profile>& info) { return std::string(info.param.name); });

// The box page's store button: its link is logged and not opened without --open-urls.
TEST(DesktopRunExeTest, TheStoreButtonLogsItsLink) {
  exetest::ContentServer content(std::string(CATALIVE_SOURCE_DIR) + "/samples/server");
  exetest::ContentServer video(std::string(CATALIVE_SOURCE_DIR) + "/samples/videohost");
  ASSERT_FALSE(content.url().empty());
  ASSERT_FALSE(video.url().empty());
  const auto storeScript = WriteScript("store-script.json", R"([{"after": "OnTargetFoundHandler", "wait": 1.5, "tapAction": "SHOP_BOX"},
      {"after": "Open app store link", "wait": 0.2, "quit": true}])");
  const RunResult store = RunCatalive(BoxPageArgs(content.url(), video.url()) + " --screen 360x640 --script " + storeScript.string());
  EXPECT_EQ(store.exitCode, 0);
  bool logged = false;
  bool kept = false;
  for (const auto& line : store.lines) {
    logged = logged || line.rfind("Open app store link: https://play.catalive.example/store/apps/details/", 0) == 0;
    kept = kept || line.rfind("DesktopRun: link not opened (no --open-urls): https://play.catalive.example/", 0) == 0;
  }
  EXPECT_TRUE(logged) << ::testing::PrintToString(store.lines);
  EXPECT_TRUE(kept);
  std::filesystem::remove(storeScript);
}

// A copy of the sample server tree whose farm version a test sets, and a data folder of its own.
class ScenarioUpdateExeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::remove_all(tree_);
    fs::remove_all(data_);
    fs::create_directories(tree_ / "0.1.0");
    fs::copy(fs::path(CATALIVE_SOURCE_DIR) / "samples/server/0.1.0", tree_ / "0.1.0", fs::copy_options::recursive);
  }
  void TearDown() override {
    std::filesystem::remove_all(tree_);
    std::filesystem::remove_all(data_);
    std::filesystem::remove(script_);
  }
  void SetVersion(const char* text) {
    FILE* f = std::fopen((tree_ / "0.1.0/Android/farm.version").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  }
  static std::string ReadFile(const std::filesystem::path& path) {
    std::string text;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
  }
  // A tap on the farm, then quit a second after the line `end`.
  RunResult TapTheFarm(const std::string& url, const std::string& end) {
    script_ = WriteScript("update-script.json", R"([{"after": "OnTargetFoundHandler", "wait": 1.5, "tapAction": "Farm"},
      {"after": ")" + end + R"(", "wait": 1, "quit": true}])");
    return RunCatalive("--platform android --permissions granted --locale de_DE --auto-accept-dialogs --manual-clock 5 --seconds 60 "
                       "--screen 360x640 --camera synthetic:" + std::string(CATALIVE_SOURCE_DIR) +
                           "/samples/camera/building-still.json --script " + script_.string() + " --content-url " + url + "/",
                       data_);
  }

  const std::filesystem::path tree_ = TempDir("scenario-tree"), data_ = TempDir("update-data");
  std::filesystem::path script_;
};

// A newer farm on the server replaces the stored one.
TEST_F(ScenarioUpdateExeTest, ANewerScenarioIsDownloadedAndReplacesTheStoredOne) {
  SetVersion("1");
  exetest::ContentServer server(tree_.string());
  ASSERT_FALSE(server.url().empty());
  const RunResult first = TapTheFarm(server.url(), "Loading scene complete");
  EXPECT_LT(IndexOf(first, "Loaded Scene Farm"), first.lines.size()) << ::testing::PrintToString(first.lines);
  EXPECT_EQ(ReadFile(data_ / "AssetBundles/farm.version"), "1");

  SetVersion("2");
  const RunResult update = TapTheFarm(server.url(), "Loading scene complete");
  EXPECT_LT(IndexOf(update, "(local) download.text= 1"), IndexOf(update, "(web) download.text= 2"));
  EXPECT_LT(IndexOf(update, "Updating bundle from server."), update.lines.size()) << ::testing::PrintToString(update.lines);
  EXPECT_LT(IndexOf(update, "Loaded Scene Farm"), update.lines.size());
  EXPECT_EQ(ReadFile(data_ / "AssetBundles/farm.version"), "2");
  EXPECT_EQ(ReadFile(data_ / "AssetBundles/farm.pak3d"), ReadFile(tree_ / "0.1.0/Android/farm"));
}

// A newer farm cut mid-download fails with the failure path and leaves the stored copy and its
// version, from a first download, as they were.
TEST_F(ScenarioUpdateExeTest, ACutDownloadOfANewerScenarioLeavesTheStoredCopy) {
  SetVersion("2");
  {
    exetest::ContentServer server(tree_.string());
    ASSERT_FALSE(server.url().empty());
    const RunResult first = TapTheFarm(server.url(), "Loading scene complete");
    EXPECT_LT(IndexOf(first, "Loaded Scene Farm"), first.lines.size()) << ::testing::PrintToString(first.lines);
    EXPECT_EQ(ReadFile(data_ / "AssetBundles/farm.version"), "2");
  }
  const std::string stored = ReadFile(data_ / "AssetBundles/farm.pak3d");
  SetVersion("3");
  // The version files are shorter than the cut, so only the bundle itself is cut.
  exetest::ContentServer cutServer(tree_.string(), "--drop-after-bytes 1000");
  ASSERT_FALSE(cutServer.url().empty());
  const RunResult cut = TapTheFarm(cutServer.url(), "Failed Loading Scenario");
  EXPECT_LT(IndexOf(cut, "Updating bundle from server."), cut.lines.size()) << ::testing::PrintToString(cut.lines);
  EXPECT_LT(IndexOf(cut, "Bundle loading failed."), cut.lines.size()) << ::testing::PrintToString(cut.lines);
  EXPECT_LT(IndexOf(cut, " Failed Loading Scenario Farm"), cut.lines.size());
  EXPECT_EQ(ReadFile(data_ / "AssetBundles/farm.version"), "2");
  EXPECT_EQ(ReadFile(data_ / "AssetBundles/farm.pak3d"), stored);
}

}  // namespace
