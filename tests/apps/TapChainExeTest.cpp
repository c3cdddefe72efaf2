// The tap chain in the real app: a synthetic camera shows a page of the data set served by the content
// server, a script taps the page's buttons where they are drawn, and the bus trace shows the chain.
// The run is on the manual clock at 10 frames a second, so it goes the same way frame for frame on a
// busy machine (and --seconds limits the app's time): the page is found in about frame 40, the perform
// request follows some 20 frames later, and the camera's page leaves 40 frames after that.
#include "ExeTestSupport.h"

namespace {

class TapChainExeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = exetest::TempDir("tap-data");
    std::filesystem::remove_all(data_);
    std::filesystem::create_directories(data_);
  }
  void TearDown() override { std::filesystem::remove_all(data_); }

  exetest::Run RunWithScript(const std::string& url, const std::string& script) {
    const auto scriptFile = data_ / "script.json";
    std::ofstream(scriptFile) << script;
    return exetest::RunCatalive("--platform android --permissions granted --locale de_DE --auto-accept-dialogs"
                                " --trace-messages --manual-clock 10 --seconds 60 --content-url " + url +
                                    " --camera synthetic:" CATALIVE_SOURCE_DIR "/samples/camera/box-tap.json"
                                    " --script " + scriptFile.string(),
                                data_);
  }
  std::filesystem::path data_;
};

TEST_F(TapChainExeTest, ATapOnAPageButtonRunsTheChainAndLosingThePageEndsIt) {
  exetest::ContentServer server(CATALIVE_SOURCE_DIR "/samples/server");
  ASSERT_FALSE(server.url().empty());
  // Tap the store button once the page's buttons have popped up; quit once the page has left the camera.
  const exetest::Run run = RunWithScript(server.url(), R"([
    {"after": "OnTargetFoundHandler", "wait": 1.5, "tapAction": "SHOP_BOX"},
    {"after": "OnTargetLostHandler", "wait": 0.5, "quit": true}])");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.InOrder({"Completed Building Scene!", "[warning] OnTargetFoundHandler", "[bus] TargetFoundMessage",
                           "Script: tap the button of action SHOP_BOX", "[bus] ValidateAndPrepareActionMessage",
                           "[bus] ActionIsValidMessage", "[bus] PerformActionMessage",
                           "[warning] OnTargetLostHandler", "[bus] TargetLostMessage", "Script: quit"}));
  // The buttons of the page were made, one per action, the base record without a kind.
  for (const char* id : {"VIDEO_BOX", "SHOP_BOX", "INFO_BOX"}) {
    EXPECT_LT(run.IndexOf(std::string("Create action: ") + id), run.lines.size()) << id;
  }
  EXPECT_LT(run.IndexOf("No special type defined for INFO_BOX"), run.lines.size());
  // The perform request follows the click animation, after validation: exactly one of each.
  size_t validations = 0, performs = 0;
  for (const auto& line : run.lines) {
    validations += line == "[bus] ValidateAndPrepareActionMessage";
    performs += line == "[bus] PerformActionMessage";
  }
  EXPECT_EQ(validations, 1u);
  EXPECT_EQ(performs, 1u);
}

}  // namespace
