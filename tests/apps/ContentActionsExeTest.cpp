// Content actions in the real app against the real content server: a pause while a scenario is still
// loading, and bad input from the servers (version files, video descriptions), one run per case.
#include "ExeTestSupport.h"

#include <algorithm>

namespace {

namespace fs = std::filesystem;

const std::string kCamera = " --camera synthetic:" CATALIVE_SOURCE_DIR "/samples/camera/";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Count(const exetest::Run& run, const std::string& line) {
  return size_t(std::count(run.lines.begin(), run.lines.end(), line));
}

std::string Lines(const exetest::Run& run) {
  std::string all;
  for (const auto& l : run.lines) all += l + "\n";
  return all;
}

class ContentActionsExeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string tag = name;
    std::replace(tag.begin(), tag.end(), '/', '-');
    data_ = exetest::TempDir("content-data-" + tag);
    tree_ = exetest::TempDir("content-tree-" + tag);
    fs::remove_all(data_);
    fs::remove_all(tree_);
    fs::create_directories(data_);
  }
  void TearDown() override {
    fs::remove_all(data_);
    fs::remove_all(tree_);
  }

  // A copy of a sample server tree that a case may change.
  std::string CopyTree(const std::string& sample) {
    fs::copy(fs::path(CATALIVE_SOURCE_DIR) / "samples" / sample, tree_, fs::copy_options::recursive);
    return tree_.string();
  }

  // On the manual clock at 5 frames a second unless the run needs the server's real delay: the app's
  // waits cost few frames, each download has come before the next frame, and --seconds counts the app's
  // time. No run looks at a picture, so the screen is small.
  exetest::Run RunWithScript(const std::string& args, const std::string& script, bool realTime = false) {
    const auto scriptFile = data_ / "script.json";
    std::ofstream(scriptFile) << script;
    return exetest::RunCatalive("--platform android --permissions granted --locale de_DE --auto-accept-dialogs"
                                " --screen 360x640 --trace-messages " +
                                    std::string(realTime ? "--seconds 240 " : "--manual-clock 5 --seconds 60 ") + args +
                                    " --script " + scriptFile.string(),
                                data_);
  }

  fs::path data_, tree_;
};

// The server answers slowly, so the farm is still loading when the app is paused (in real time: on the
// manual clock each frame would wait for the answer): the load is cancelled, the pages go without a
// lost report, nothing is stored; after the resume the pages are built anew and a new tap loads the
// farm from scratch.
TEST_F(ContentActionsExeTest, APauseDuringAScenarioLoadClearsEverything) {
  // Only the farm's version file is slow: the pause comes 0.1 s after its request went out.
  exetest::ContentServer server(CATALIVE_SOURCE_DIR "/samples/server", "--delay-path '*/farm.version=2000'");
  ASSERT_FALSE(server.url().empty());
  const exetest::Run run = RunWithScript(kCamera + "building-still.json --content-url " + server.url() + "/", R"([
    {"after": "OnTargetFoundHandler", "wait": 1.5, "tapAction": "Farm"},
    {"after": "Downloading bundle from server.", "wait": 0.1, "pause": true},
    {"after": "[bus] ApplicationPauseMessage", "wait": 0.5, "resume": true},
    {"after": "OnTargetFoundHandler", "wait": 1.5, "tapAction": "Farm"},
    {"after": "Loading scene complete", "wait": 1, "quit": true}])", /*realTime=*/true);
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_TRUE(run.InOrder({"Start Loading Id: Farm", "Downloading bundle from server.", "Script: pause", "Pause",
                           "[bus] ApplicationPauseMessage", "Canceled Loading of Farm", "Script: resume", "Pause End",
                           "[bus] SceneLoadingCompleteMessage", "Completed Building Scene!",
                           "[warning] OnTargetFoundHandler", "Start Loading Id: Farm", "Downloading bundle from server.",
                           "Loading bundle from URL: " + server.url() + "/0.1.0/Android/farm",
                           "Bundle download complete.", "Loaded Scene Farm", "[bus] PerformActionMessage"}));
  // Between the pause and the resume: no lost report for the destroyed pages, and the cancelled load
  // neither fetched nor stored the bundle.
  const size_t pause = run.IndexOf("Pause"), resume = run.IndexOf("Pause End");
  for (size_t i = pause; i < resume; ++i) {
    EXPECT_NE(run.lines[i], "[bus] TargetLostMessage") << Lines(run);
    EXPECT_EQ(run.lines[i].find("Loading bundle from URL"), std::string::npos) << Lines(run);
    EXPECT_EQ(run.lines[i].find("Save bundle version to"), std::string::npos) << Lines(run);
  }
  // Only the second load ran to its end, once.
  EXPECT_EQ(Count(run, "Bundle download complete."), 1u);
  EXPECT_EQ(Count(run, "Loaded Scene Farm"), 1u);
  EXPECT_EQ(Count(run, "[bus] PerformActionMessage"), 1u);
  EXPECT_EQ(run.IndexOfFragment(" Failed Loading Scenario"), run.lines.size());
  EXPECT_EQ(ReadFile(data_ / "AssetBundles" / "farm.version"), ReadFile(CATALIVE_SOURCE_DIR "/samples/server/0.1.0/Android/farm.version"));
}

// The version files of the farm, on the server and in the stored copy.
struct VersionCase {
  const char* label;
  const char* server;            // the server's farm.version
  const char* stored;            // the stored farm.version beside a stored bundle; null: nothing stored
  std::vector<std::string> lines;  // in this order
  bool loads;
};

const VersionCase kVersionCases[] = {
    {"ServerEmpty", "", nullptr,
     {"No bundle found on local storage.", "[error] AssetBundleManager: the server's version of farm is not a number: \"\"",
      " Failed Loading Scenario Farm"}, false},
    {"ServerLetters", "abc", nullptr,
     {"[error] AssetBundleManager: the server's version of farm is not a number: \"abc\"", " Failed Loading Scenario Farm"}, false},
    {"ServerComma", "1,5", nullptr,
     {"[error] AssetBundleManager: the server's version of farm is not a number: \"1,5\"", " Failed Loading Scenario Farm"}, false},
    {"ServerSpacedNumber", "  2\n", nullptr,
     {"No bundle found on local storage.", "Bundle download complete.", "Loaded Scene Farm"}, true},
    {"StoredEmpty", "2", "",
     {"(local) download.text= ", "(web) download.text= 2",
      "[warning] AssetBundleManager: the stored version of farm is not a number: \"\"; the bundle is fetched again",
      "Updating bundle from server.", "Bundle download complete.", "Loaded Scene Farm"}, true},
    {"StoredLetters", "2", "abc",
     {"[warning] AssetBundleManager: the stored version of farm is not a number: \"abc\"; the bundle is fetched again",
      "Updating bundle from server.", "Loaded Scene Farm"}, true},
    {"StoredComma", "2", "1,5",
     {"[warning] AssetBundleManager: the stored version of farm is not a number: \"1,5\"; the bundle is fetched again",
      "Updating bundle from server.", "Loaded Scene Farm"}, true},
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.label; }

class BundleVersionExeTest : public ContentActionsExeTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(BundleVersionExeTest, TapOnTheFarm) {
  const VersionCase& c = GetParam();
  const std::string root = CopyTree("server");
  std::ofstream(tree_ / "0.1.0/Android/farm.version", std::ios::binary) << c.server;
  const std::string bundle = ReadFile(tree_ / "0.1.0/Android/farm");
  if (c.stored) {
    fs::create_directories(data_ / "AssetBundles");
    fs::copy_file(tree_ / "0.1.0/Android/farm", data_ / "AssetBundles/farm.pak3d");
    std::ofstream(data_ / "AssetBundles/farm.version", std::ios::binary) << c.stored;
  }
  exetest::ContentServer server(root);
  ASSERT_FALSE(server.url().empty());
  const exetest::Run run = RunWithScript(kCamera + "building-still.json --content-url " + server.url() + "/", R"([
    {"after": "OnTargetFoundHandler", "wait": 1.5, "tapAction": "Farm"},
    {"after": ")" + std::string(c.loads ? "Loading scene complete" : "Failed Loading Scenario") + R"(", "wait": 1, "quit": true}])");
  EXPECT_EQ(run.exitCode, 0);
  std::vector<std::string> expected = {"Start Loading Id: Farm"};
  expected.insert(expected.end(), c.lines.begin(), c.lines.end());
  EXPECT_TRUE(run.InOrder(expected));
  const fs::path storedBundle = data_ / "AssetBundles/farm.pak3d", storedVersion = data_ / "AssetBundles/farm.version";
  if (c.loads) {
    // The bundle and the server's version text, as received, are stored.
    EXPECT_EQ(ReadFile(storedBundle), bundle);
    EXPECT_EQ(ReadFile(storedVersion), c.server);
    EXPECT_EQ(run.IndexOfFragment(" Failed Loading Scenario"), run.lines.size());
  } else {
    EXPECT_FALSE(fs::exists(storedBundle));
    EXPECT_FALSE(fs::exists(storedVersion));
    EXPECT_EQ(run.IndexOf("Loading bundle from URL: " + server.url() + "/0.1.0/Android/farm"), run.lines.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, BundleVersionExeTest, ::testing::ValuesIn(kVersionCases),
                         [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.label); });

// Video descriptions the video host may answer with.
struct DescriptionCase {
  const char* label;
  const char* text;
  const char* line;  // the error line
};

const DescriptionCase kDescriptionCases[] = {
    {"NotJson", "videoMeta({\"id\": \"video_box\", \"media\": [);\n",
     "[error] VideoUtils.GetVideoUrlFromJson(): the description is not valid JSON: "},
    {"NoWrapper", "not a description", "[error] VideoUtils.GetVideoUrlFromJson(): the description is not valid JSON: "},
    {"NoMedia", "videoMeta({\"id\": \"video_box\", \"media\": []});\n",
     "[error] VideoUtils.GetVideoUrlFromJson(): no \"mpeg4\" rendition for profile \""},
};

void PrintTo(const DescriptionCase& c, std::ostream* os) { *os << c.label; }

class VideoDescriptionExeTest : public ContentActionsExeTest, public ::testing::WithParamInterface<DescriptionCase> {};

// The failure path: one error line, no player, and the app keeps running.
TEST_P(VideoDescriptionExeTest, TapOnTheVideo) {
  const DescriptionCase& c = GetParam();
  const std::string root = CopyTree("videohost");
  std::ofstream(tree_ / "meta/VIDEO_BOX.js", std::ios::binary) << c.text;
  exetest::ContentServer content(CATALIVE_SOURCE_DIR "/samples/server");
  exetest::ContentServer video(root);
  ASSERT_FALSE(content.url().empty());
  ASSERT_FALSE(video.url().empty());
  const exetest::Run run = RunWithScript(kCamera + "box-still.json --content-url " + content.url() + "/ --video-url " +
                                             video.url(), R"js([
    {"after": "OnTargetFoundHandler", "wait": 1.5, "tapAction": "VIDEO_BOX"},
    {"after": "VideoUtils.GetVideoUrlFromJson()", "wait": 1, "quit": true}])js");
  EXPECT_EQ(run.exitCode, 0);
  const size_t tap = run.IndexOf("Script: tap the button of action VIDEO_BOX");
  ASSERT_LT(tap, run.lines.size()) << Lines(run);
  const size_t error = run.IndexOfFragment(c.line, tap);
  EXPECT_LT(error, run.lines.size()) << Lines(run);
  EXPECT_EQ(run.IndexOfFragment("VideoUtils.GetVideoUrlFromJson()", error + 1), run.lines.size());
  EXPECT_EQ(run.IndexOf("[bus] ActionIsValidMessage", tap), run.lines.size());
  EXPECT_EQ(run.IndexOf("[bus] ShowVideoPlayerMessage", tap), run.lines.size());
  EXPECT_LT(run.IndexOf("Script: quit", tap), run.lines.size());
}

INSTANTIATE_TEST_SUITE_P(Descriptions, VideoDescriptionExeTest, ::testing::ValuesIn(kDescriptionCases),
                         [](const ::testing::TestParamInfo<DescriptionCase>& info) { return std::string(info.param.label); });

}  // namespace
