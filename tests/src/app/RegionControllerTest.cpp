// Region determination on a manual clock: the platform entries, the regions file's groups, the
// fallback region with its dialog, a second resume within the first second, and bad regions files.

#include "app/Messages.h"
#include "app/Models.h"
#include "app/RegionController.h"
#include "data/LoadingManager.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "localization/LocalizationManager.h"
#include "msgbus/MessageBus.h"
#include "native/LocaleService.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::RuntimePlatform;

// The tests take the real asset from the source tree, so their expectations (AT in group DE, BE
// and LU in FR, IE in UK) depend on its contents: moving a country there can change results here.
std::string ShippedRegionsFile() {
  std::ifstream in(std::string(CATALIVE_SOURCE_DIR) + "/assets/ZarurudorArav-Regions.json");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Both messages go into the one list events_, so a comparison with it checks their order and
// number as well as their text. Every test starts with the shipped regions file in a directory of
// its own and may overwrite or remove it before calling Resume.
class RegionControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetTerminalEnabled(false);
    engine::Engine::Reset();
    msgbus::MessageBus::Reset();
    engine::Application::ResetForTests();
    engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
    // Answers of the locale service are handed out by Poll, so without this hook a pending
    // callback would not be delivered by stepping frames. Polling before the routines lets an
    // answer take effect within the same frame.
    engine::Engine::AddHook(engine::FramePhase::BeforeRoutines, [] { native::LocaleService::Instance().Poll(); });
    native::LocaleService::Instance().Reset();
    // The process id keeps test processes running side by side apart. The name of a parameterised
    // test contains a slash, as in "AndroidLocaleSelectsTheGroup/UpperCase", which makes this a
    // nested path and is why create_directories is used.
    assets_ = fs::temp_directory_path() / ("catalive-region-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(assets_);
    engine::Application::SetStreamingAssetsPath(assets_.string());
    localization::LocalizationManager::LoadTerms(std::string(CATALIVE_SOURCE_DIR) + "/assets/localization/terms.csv");
    WriteRegions(ShippedRegionsFile());

    auto* root = engine::SceneObject::Create("Root");
    root->AddComponent<Raziroradu::Modules::Utils::Loading::LoadingManager>();
    controller_ = root->AddComponent<RegionController>();
    // The model is shared with the controller, so tests read the outcome and the reading flag
    // straight from it.
    model_ = std::make_shared<RegionModel>();
    controller_->Bind(model_);
    // The listeners capture this fixture, which is still alive when TearDown resets the bus.
    msgbus::MessageBus::AddListener<RegionSetMessage>(this, [this](const RegionSetMessage& m) { events_.push_back("Region " + m.Region); });
    msgbus::MessageBus::AddListener<ShowErrorDialogMessage>(
        this, [this](const ShowErrorDialogMessage& m) { events_.push_back("ErrorDialog " + m.Title + " / " + m.Text); });
  }

  void TearDown() override {
    engine::Engine::Reset();
    msgbus::MessageBus::Reset();
    native::LocaleService::Instance().Reset();
    engine::Application::ResetForTests();
    engine::Application::SetStreamingAssetsPath("assets");
    fs::remove_all(assets_);
  }

  // An ASSERT in a helper ends only the helper, so after a failed write the calling test still
  // runs on, with the failure recorded.
  void WriteRegions(const std::string& text) {
    ASSERT_TRUE(engine::WriteFileAtomically((assets_ / "ZarurudorArav-Regions.json").string(), text));
  }
  // Adding 0.5 rounds to whole frames, so a product just below an integer does not lose one: 0.9 s
  // is 54 frames, 0.2 s is 12.
  void Seconds(double s) { engine::Engine::StepFrames(static_cast<int>(s * 60.0 + 0.5), 1.0 / 60.0); }
  // This only posts the message that starts a determination and runs no frame, so a test can look
  // at the state before the first frame.
  void Resume() { msgbus::MessageBus::Post(SceneLoadingCompleteMessage{}); }

  // Must be put together exactly as the dialog listener in SetUp does it, title and text joined by
  // " / ", since the two strings are compared whole.
  static std::string NotSupportedDialog() {
    return "ErrorDialog " + localization::LocalizationManager::GetTranslation("ERROR_REGION_NOT_SUPPORTED_TITLE") + " / " +
           localization::LocalizationManager::GetTranslation("ERROR_REGION_NOT_SUPPORTED_DESC");
  }
  // The comparison adds 1 for a line of level Error and 0 for others.
  size_t ErrorLines() const {
    size_t n = 0;
    for (const auto& line : log_.Lines()) n += line.level == engine::LogLevel::Error;
    return n;
  }

  fs::path assets_;
  RegionController* controller_ = nullptr;
  std::shared_ptr<RegionModel> model_;
  std::vector<std::string> events_;
  engine::LogCapture log_;
};

struct RegionCase {
  const char* name;
  const char* country;    // the Android locale's country code, as the device reports it
  const char* regions;    // the regions file; null: the shipped one
  bool unsupported;       // the dialog comes first
  const char* group;      // RegionSetMessage.Region
  const char* selected;   // CurrentSelectedRegion afterwards
};

class RegionCaseTest : public RegionControllerTest, public ::testing::WithParamInterface<RegionCase> {};

// The answer must fall between 54 and 66 frames after the resume: nothing at 0.9 s, everything at
// 1.1 s. For "AT" with the shipped file that is the single event "Region DE", while the selected
// region stays AT.
TEST_P(RegionCaseTest, AndroidLocaleSelectsTheGroup) {
  const RegionCase& c = GetParam();
  // The replacement has to be on disk before Resume starts the determination that reads it.
  if (c.regions) WriteRegions(c.regions);
  engine::Application::SetPlatform(RuntimePlatform::Android);
  native::LocaleService::Instance().SetLocale(native::Locale("xx", c.country));
  Resume();
  EXPECT_TRUE(model_->IsReadingRegion);
  Seconds(0.9);
  EXPECT_TRUE(events_.empty());
  Seconds(0.2);
  std::vector<std::string> expected;
  // The dialog is expected ahead of the region message, and the vector comparison fails if they
  // swap.
  if (c.unsupported) expected.push_back(NotSupportedDialog());
  expected.push_back(std::string("Region ") + c.group);
  EXPECT_EQ(events_, expected);
  EXPECT_EQ(model_->CurrentSelectedRegion, c.selected);
  EXPECT_FALSE(model_->IsReadingRegion);
  EXPECT_TRUE(log_.Contains("ReadLocale"));
  // The log shows the code as the device gave it, "de" for the lower-case case, although the
  // selected region is then "DE".
  EXPECT_TRUE(log_.Contains(std::string("currentLocale.CountryCode: ") + c.country));
  EXPECT_TRUE(log_.Contains("LoaderComplete"));
  EXPECT_TRUE(log_.Contains(std::string("Region was set to ") + c.selected + ", Region is in Group " + c.group));
}

// A case prints as its name (the test name too), never as the bytes of the struct.
[[maybe_unused]] void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.name; }
// The device's code is put in upper case but the file's codes are compared as written, so "at"
// becomes "AT", misses a listed "at" and ends in the fallback. CH is in both groups of its file
// and takes the earlier, Alps. JP is in none and gets the group FR itself, not West, though West
// lists FR.
INSTANTIATE_TEST_SUITE_P(
    Regions, RegionCaseTest,
    ::testing::Values(
        RegionCase{"UpperCase", "DE", nullptr, false, "DE", "DE"},
        RegionCase{"LowerCase", "de", nullptr, false, "DE", "DE"},
        RegionCase{"Austria", "AT", nullptr, false, "DE", "AT"},
        RegionCase{"Belgium", "be", nullptr, false, "FR", "BE"},
        RegionCase{"Ireland", "IE", nullptr, false, "UK", "IE"},
        RegionCase{"FirstGroupWins", "CH",
                   R"({"CatalogueGroups": [{"GroupName": "Alps", "Regions": ["CH", "AT"]}, {"GroupName": "DE", "Regions": ["DE", "CH"]}]})",
                   false, "Alps", "CH"},
        RegionCase{"NoGroupFallsBackEvenWhenAGroupListsFR", "JP",
                   R"({"CatalogueGroups": [{"GroupName": "West", "Regions": ["FR", "BE"]}]})", true, "FR", "FR"},
        RegionCase{"EmptyCode", "", nullptr, true, "FR", "FR"},
        RegionCase{"LowerCaseCodesInTheFileNeverMatch", "at", R"({"CatalogueGroups": [{"GroupName": "X", "Regions": ["at"]}]})", true,
                   "FR", "FR"}),
    [](const ::testing::TestParamInfo<RegionCase>& info) { return std::string(info.param.name); });

TEST_F(RegionControllerTest, TwoResumesWithinASecondStartOneDetermination) {
  engine::Application::SetPlatform(RuntimePlatform::Android);
  native::LocaleService::Instance().SetLocale(native::Locale("de", "DE"));
  Resume();
  Seconds(0.5);
  Resume();
  // Long enough to expose a second determination: one started by the resume at 0.5 s would have
  // reported by about 1.6 s, and this runs to 2.0 s.
  Seconds(1.5);
  EXPECT_EQ(events_, (std::vector<std::string>{"Region DE"}));
  EXPECT_EQ(log_.Count("ReadLocale"), 1u);
  // Once the code is taken, a resume starts a new determination.
  Resume();
  Seconds(1.1);
  EXPECT_EQ(events_, (std::vector<std::string>{"Region DE", "Region DE"}));
}

// Were the reading still marked as running after the deactivation, the later resume would be
// ignored like the second one in the test above, and no region would ever arrive.
TEST_F(RegionControllerTest, DeactivationDuringTheLocaleReadingDoesNotBlockTheNextDetermination) {
  engine::Application::SetPlatform(RuntimePlatform::Android);
  native::LocaleService::Instance().SetLocale(native::Locale("de", "DE"));
  Resume();
  Seconds(0.5);
  controller_->gameObject().SetActive(false);  // stops the locale reading
  // Together with the first half second this passes the time at which the reading would have
  // reported, so the empty list below shows that it was stopped, not merely late.
  Seconds(1.0);
  controller_->gameObject().SetActive(true);
  EXPECT_TRUE(events_.empty());
  Resume();
  Seconds(1.1);
  EXPECT_EQ(events_, (std::vector<std::string>{"Region DE"}));
}

TEST_F(RegionControllerTest, DesktopRunUsesTheEditorTestRegionAfterATenthOfASecond) {
  // JP would lead to the dialog and group FR, so getting DE shows that the locale plays no part
  // here.
  native::LocaleService::Instance().SetLocale(native::Locale("ja", "JP"));
  Resume();
  // Five frames are about 0.083 s, just short of the tenth; the six that follow bring it to about
  // 0.183 s.
  engine::Engine::StepFrames(5, 1.0 / 60.0);
  EXPECT_TRUE(events_.empty());
  Seconds(0.1);
  EXPECT_EQ(events_, (std::vector<std::string>{"Region DE"}));
  EXPECT_FALSE(log_.Contains("ReadLocale"));
}

TEST_F(RegionControllerTest, IOSAsksTheLocaleServiceForTheCountryCode) {
  engine::Application::SetPlatform(RuntimePlatform::IPhonePlayer);
  native::LocaleService::Instance().SetLocale(native::Locale("fr", "LU"));
  Resume();
  // The request is made during Resume itself, with no wait of a second as on Android. The next
  // frame's poll delivers the answer, and the region is posted within that same frame.
  EXPECT_EQ(native::LocaleService::Instance().PendingCallbacks(), 1u);
  engine::Engine::StepFrames(1, 1.0 / 60.0);
  EXPECT_EQ(events_, (std::vector<std::string>{"Region FR"}));
  EXPECT_TRUE(log_.Contains("SetregionIOS"));
  EXPECT_EQ(model_->CurrentSelectedRegion, "LU");
}

// A regions file that cannot be read would otherwise leave the loading page up for good: the user
// gets the fallback group with its dialog, and the log one error line naming the file.
TEST_F(RegionControllerTest, UnreadableRegionsFileFallsBackWithOneErrorLineAndTheDialog) {
  // The groups entry is well formed and the brackets balance, so only the depth of 100000 arrays
  // can make this text fail. It has to end as an ordinary read error and not exhaust the stack.
  const std::string tooDeep = R"({"CatalogueGroups": [], "_note": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
  const std::pair<const char*, std::string> table[] = {
      {"nested too deeply", tooDeep},
      {"not JSON", "Regions: DE, AT"},
      {"not an object", R"(["DE", "AT"])"},
      {"no CatalogueGroups", R"({"Groups": []})"},
      {"groups of the wrong type", R"({"CatalogueGroups": {"GroupName": "DE"}})"},
      {"empty file", ""},
  };
  for (const auto& [name, text] : table) {
    SCOPED_TRACE(name);
    WriteRegions(text);
    // All rows share one fixture, so without clearing, the error count and the events would add up
    // from row to row.
    log_.Clear();
    events_.clear();
    Resume();
    Seconds(0.2);
    EXPECT_EQ(events_, (std::vector<std::string>{NotSupportedDialog(), "Region FR"}));
    // The file does open, so the loading manager has nothing to report and the one line is the
    // controller's.
    EXPECT_EQ(ErrorLines(), 1u);
    EXPECT_TRUE(log_.ContainsFragment("RegionController::OnCatalogueLoaderCompleteHandler(): ZarurudorArav-Regions.json cannot be read: "));
    EXPECT_TRUE(log_.ContainsFragment("; using the fallback group FR"));
    EXPECT_TRUE(log_.Contains("Region was set to FR, Region is in Group FR"));
    EXPECT_FALSE(model_->IsReadingRegion);
  }
}

TEST_F(RegionControllerTest, MissingRegionsFileFallsBackAfterTheLoaderCompletes) {
  // SetUp has already written the shipped file, so it has to be taken away before the resume.
  fs::remove(assets_ / "ZarurudorArav-Regions.json");
  Resume();
  Seconds(0.2);
  EXPECT_EQ(events_, (std::vector<std::string>{NotSupportedDialog(), "Region FR"}));
  EXPECT_TRUE(log_.Contains("LoaderComplete"));
  const std::string ours = "RegionController::OnCatalogueLoaderErrorHandler(): ZarurudorArav-Regions.json cannot be loaded; using the fallback group FR";
  EXPECT_TRUE(log_.Contains(ours));
  // The loading manager names the path and the reason on its own line.
  EXPECT_TRUE(log_.ContainsFragment("LoadingManager: cannot open "));
  // One line from the controller and one from the loading manager, against a single one for a file
  // that opens but cannot be read.
  EXPECT_EQ(ErrorLines(), 2u);
  EXPECT_EQ(model_->CurrentSelectedRegion, "FR");
}

}  // namespace
