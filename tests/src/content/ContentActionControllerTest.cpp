/*
 * Drives the content dispatcher from outside: taps and performs are posted as bus messages, and
 * the outcome is read from recorded events, opened links, button group calls, the model and the
 * log. A test sets up terms or published bundles, creates the dispatcher and a page, and posts a
 * tap, which validates the action and prepares a link, a video or a scenario. Videos and scenarios
 * need frames to be stepped before their result exists; a perform message then uses what the tap
 * left in the model. No tracking controller runs here, so the tests clear ModelActive by hand
 * where it would, because taps are ignored while that flag is set.
 */
#include "ContentTestHost.h"

#include <algorithm>

namespace {

using ::testing::ElementsAre;

// Adds nothing to the host; it gives the store and video tests a suite name apart from the
// scenario tests.
class DispatcherTest : public ContentTestHost {};

// ---- store links ----

TEST_F(DispatcherTest, AStoreLinkIsPreparedThenOpenedAndLogged) {
  // Both platform rows exist, so the link that comes out shows which suffix was used. SetUp
  // selects Android, so the first tap on SHOP_X has to resolve SHOP_X_ANDROID.
  WriteTerms({{"SHOP_X_ANDROID", "https://store.example/android/x"}, {"SHOP_X_IOS", "https://store.example/ios/x"}});
  CreateDispatcher();
  Page page = CreatePage("Page");
  auto action = MakeAction<ImageTargetAppActionData>("SHOP_X");
  Tap(action, page);
  EXPECT_THAT(events_, ElementsAre("ActionIsValid"));
  EXPECT_EQ(model_->StoredAppUrl, "https://store.example/android/x");
  EXPECT_TRUE(opened_.empty()) << "nothing opens before the click animation ends";
  Perform(action, page);
  EXPECT_THAT(opened_, ElementsAre("https://store.example/android/x"));
  EXPECT_TRUE(log_.Contains("Open app store link: https://store.example/android/x"));
  // Performing consumes the prepared link, so the second half of the test starts from an empty
  // model again.
  EXPECT_EQ(model_->StoredAppUrl, "");

  // The platform changes after the dispatcher was created, which shows that the suffix is chosen
  // at the tap: the same identifier now gives the SHOP_X_IOS link.
  engine::Application::SetPlatform(engine::RuntimePlatform::IPhonePlayer);
  Tap(action, page);
  // The performed action deliberately has another identifier, one without any terms. The iOS link
  // still opens, so the perform step reads StoredAppUrl and does not look the link up again.
  Perform(MakeAction<ImageTargetAppActionData>("OTHER"), page);
  EXPECT_EQ(opened_.back(), "https://store.example/ios/x") << "the link prepared at validation is opened";
}

TEST_F(DispatcherTest, AStoreActionWithoutLinkShowsItsErrorDialogOnlyWhenBothTextsExist) {
  // Three degrees of completeness: SHOP_A has title and text, SHOP_B has a title but no text, and
  // SHOP_C has no row at all. After three taps a single dialog, that of SHOP_A, may have been
  // recorded.
  WriteTerms({{"SHOP_A_ERROR_TITLE", "Shop closed"}, {"SHOP_A_ERROR", "Try later"}, {"SHOP_B_ERROR_TITLE", "Only a title"}});
  CreateDispatcher();
  Page page = CreatePage("Page");
  Tap(MakeAction<ImageTargetAppActionData>("SHOP_A"), page);
  Tap(MakeAction<ImageTargetAppActionData>("SHOP_B"), page);
  Tap(MakeAction<ImageTargetAppActionData>("SHOP_C"), page);
  EXPECT_THAT(events_, ElementsAre("Error dialog: Shop closed / Try later"));
  EXPECT_EQ(model_->StoredAppUrl, "");
}

TEST_F(DispatcherTest, OtherActionKindsAreLoggedAndIgnored) {
  CreateDispatcher();
  Page page = CreatePage("Page");
  // An action of the base class is neither a store, a video nor a model action, so it falls
  // through the type checks both at the tap and at the perform. That is why the log line is
  // expected twice.
  auto plain = MakeAction<ImageTargetBaseActionData>("PLAIN");
  Tap(plain, page);
  Perform(plain, page);
  EXPECT_EQ(log_.Count("Root (ContentActionController): No matching type found for PLAIN"), 2u);
  EXPECT_TRUE(events_.empty());
}

TEST_F(DispatcherTest, TapsAreIgnoredWhileAScenarioIsActive) {
  WriteTerms({{"SHOP_X_ANDROID", "https://store.example/x"}});
  CreateDispatcher();
  // Set after CreateDispatcher, which binds a fresh model. SHOP_X has a usable link, so it is this
  // flag that keeps the tap silent, and TappedActionData staying null shows that the tap was not
  // even remembered.
  model_->ModelActive = true;
  Tap(MakeAction<ImageTargetAppActionData>("SHOP_X"), CreatePage("Page"));
  EXPECT_TRUE(events_.empty());
  EXPECT_FALSE(model_->TappedActionData);
}

// ---- videos ----

std::string Description() {
  // JSON wrapped in a videoMeta(...) call, as the parser has to cope with. The order of the
  // entries is part of the test: the webm entry labelled High comes first, so choosing by profile
  // alone would pick the wrong format for High, and the mpeg4 entries start with Low, so choosing
  // by format alone would fail for Medium and High.
  return R"(videoMeta({"id": "v1", "media": [
    {"src": "http://videos.example/v1-high.webm", "profileLabel": "High", "format": "webm"},
    {"src": "http://videos.example/v1-low.mp4", "profileLabel": "Low", "format": "mpeg4"},
    {"src": "http://videos.example/v1-medium.mp4", "profileLabel": "Medium", "format": "mpeg4"},
    {"src": "http://videos.example/v1-high.mp4", "profileLabel": "High", "format": "mpeg4"}]});
)";
}

class VideoProfileTest : public ContentTestHost, public ::testing::WithParamInterface<const char*> {};

TEST_P(VideoProfileTest, TheRenditionOfTheScreensProfileIsPlayed) {
  // Replaces the "High" that SetUp puts into the application model, so that each parameter selects
  // another media entry.
  AppController::Model->ProfileResolution = GetParam();
  WriteFile(serverDir() / "meta" / "v1.js", Description());
  StartServer();
  // The term holds the production host; the override points it at the test server.
  WriteTerms({{"VIDEO_1", "http://videohost.example/meta/v1.js"}});
  // Needs the running server, because BaseUrl supplies the target address. The host clears the
  // override in both SetUp and TearDown, so it does not reach other tests.
  VideoHost::SetOverride(server_->BaseUrl());
  CreateDispatcher();
  Page page = CreatePage("Page");
  auto action = MakeAction<ImageTargetVideoActionData>("VIDEO_1");
  Tap(action, page);
  // The tap only starts fetching the description. ActionIsValid and the stored video address come
  // once it has been read, so the frames must run before Perform; ASSERT stops the test here
  // because the later checks would mean nothing without that result.
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(log_.Contains("PerformTapAction: Video"));
  EXPECT_TRUE(log_.Contains("videoURL= " + server_->BaseUrl() + "/meta/v1.js is the value!"));
  EXPECT_THAT(events_, ElementsAre("ActionIsValid"));
  Perform(action, page);
  const std::string profile = GetParam();
  // Labels are capitalised but the file names in the description are not: "High" has to lead to
  // v1-high.mp4.
  std::string lower = profile;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  // The rendition lives on the video host as well, so the override points it there too.
  EXPECT_THAT(events_, ElementsAre("ActionIsValid", "ShowVideoPlayer " + server_->BaseUrl() + "/v1-" + lower + ".mp4"));
  EXPECT_EQ(model_->StoredVideoUrl, "");
  // The selection names the rendition as described; the next line where it is played from.
  const std::string selected = "Selected (format:mpeg4, profile=" + profile + ") video=http://videos.example/v1-" + lower + ".mp4";
  ASSERT_TRUE(log_.Contains(selected));
  EXPECT_TRUE(log_.Contains("Video host override: playing " + server_->BaseUrl() + "/v1-" + lower + ".mp4"));
}

TEST_F(DispatcherTest, WithoutAHostOverrideOnlyTheSelectionNamesTheRendition) {
  AppController::Model->ProfileResolution = "High";
  WriteFile(serverDir() / "meta" / "v1.js", Description());
  StartServer();
  // With no override in place the term must name the test server itself. The rendition keeps its
  // own host, videos.example, which is never contacted because ShowVideoPlayer is merely recorded.
  WriteTerms({{"VIDEO_1", server_->BaseUrl() + "/meta/v1.js"}});
  CreateDispatcher();
  Page page = CreatePage("Page");
  auto action = MakeAction<ImageTargetVideoActionData>("VIDEO_1");
  Tap(action, page);
  ASSERT_TRUE(RunUntilIdle());
  Perform(action, page);
  EXPECT_THAT(events_, ElementsAre("ActionIsValid", "ShowVideoPlayer http://videos.example/v1-high.mp4"));
  EXPECT_TRUE(log_.Contains("Selected (format:mpeg4, profile=High) video=http://videos.example/v1-high.mp4"));
  // The selection line is written in both setups, so the absence of the override line is what
  // tells them apart.
  EXPECT_FALSE(log_.ContainsFragment("Video host override"));
}

// Each value matches the profileLabel of one mpeg4 entry in Description. The parameterised test
// runs for the values listed here, so a new profile needs both a value here and an entry there.
INSTANTIATE_TEST_SUITE_P(Profiles, VideoProfileTest, ::testing::Values("Low", "Medium", "High"));

TEST_F(DispatcherTest, AVideoWithoutDescriptionWarnsWithItsOwnTextOrComingSoon) {
  // The key is the identifier as written plus _ERROR. VIDEO_b must therefore find "unused"; an
  // upper-cased lookup would show "wrong case" instead. VIDEO_C has no row and falls back to the
  // common coming-soon text.
  WriteTerms({{"VIDEO_A_ERROR", "Video A comes in spring"}, {"VIDEO_b_ERROR", "unused"}, {"VIDEO_B_ERROR", "wrong case"}});
  CreateDispatcher();
  Page page = CreatePage("Page");
  Tap(MakeAction<ImageTargetVideoActionData>("VIDEO_A"), page);
  // Each tap is run to its end before the next one, so the dialogs are recorded in the order of
  // the taps.
  ASSERT_TRUE(RunUntilIdle());
  Tap(MakeAction<ImageTargetVideoActionData>("VIDEO_b"), page);
  ASSERT_TRUE(RunUntilIdle());
  Tap(MakeAction<ImageTargetVideoActionData>("VIDEO_C"), page);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_THAT(events_, ElementsAre("Warning dialog: Video not available / Video A comes in spring",
                                   "Warning dialog: Video not available / unused",
                                   "Warning dialog: Video not available / Coming soon"));
}

TEST_F(DispatcherTest, AnUnreachableDescriptionShowsTheConnectionDialog) {
  StartServer();
  // The server is running, but no file is written at this path, so the failure comes from the
  // missing description and not from a missing term. A missing term would give the warning dialog
  // of the previous test.
  WriteTerms({{"VIDEO_1", server_->BaseUrl() + "/meta/missing.js"}});
  CreateDispatcher();
  Tap(MakeAction<ImageTargetVideoActionData>("VIDEO_1"), CreatePage("Page"));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_THAT(events_, ElementsAre("Error dialog: No connection / The video cannot be loaded"));
}

// Each description is answered in turn: one error line, nothing posted, nothing kept.
TEST_F(DispatcherTest, ADescriptionWithoutMatchingRenditionPostsNothing) {
  // The cases fail at different stages: an empty media list, an entry of the wrong format, text
  // that cannot be parsed, and an oversized answer. The last one holds 2u << 20 = 2097152 blanks,
  // twice the 1048576 named in the expected line, so it has to be refused for its size.
  const struct {
    std::string text;
    const char* line;
  } cases[] = {
      {"videoMeta({\"id\": \"v\", \"media\": []});", "no \"mpeg4\" rendition for profile \"High\" in video v"},
      {"videoMeta({\"id\": \"v\", \"media\": [{\"src\": \"http://videos.example/v.webm\", \"profileLabel\": \"High\", "
       "\"format\": \"webm\"}]});",
       "no \"mpeg4\" rendition for profile \"High\" in video v"},
      {"not json at all", "the description is not valid JSON"},
      {"videoMeta(" + std::string(2u << 20, ' ') + ");", "more than the 1048576 allowed"},
  };
  StartServer();
  WriteTerms({{"VIDEO_1", server_->BaseUrl() + "/meta/bad.js"}});
  CreateDispatcher();
  Page page = CreatePage("Page");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The same path is rewritten for each case while dispatcher and term stay as they are, so the
    // test also relies on the description being fetched anew at each tap.
    WriteFile(serverDir() / "meta" / "bad.js", c.text);
    // The first two cases expect the same line. Without clearing, the second would pass on the
    // line left by the first. events_ is not cleared, so the emptiness check below covers the
    // earlier cases too.
    log_.Clear();
    Tap(MakeAction<ImageTargetVideoActionData>("VIDEO_1"), page);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(model_->StoredVideoUrl, "");
    EXPECT_TRUE(log_.ContainsFragment(c.line)) << ::testing::PrintToString(log_.Texts());
  }
}

// ---- scenarios ----

class ScenarioTest : public ContentTestHost {
 protected:
  // The farm and the harbour on the server, the dispatcher, and two pages to place them on.
  std::pair<Page, Page> TwoPagesAndScenarios() {
    // Different cube names keep the two scenes distinguishable. Both bundles are in place before
    // the server starts and before the dispatcher is created.
    Publish("Farm", "1", "FarmCube");
    Publish("Harbour", "1", "HarbourCube");
    StartServer();
    CreateDispatcher();
    return {CreatePage("PageA"), CreatePage("PageB")};
  }
  // Finds placed content by its name, "Content_" plus the identifier, among the container's
  // children. It looks at the first child alone, so null means either an empty container or
  // another scenario standing there. The pointer is borrowed from the hierarchy and must not be
  // used once that content has been destroyed.
  engine::SceneObject* Content(const Page& page, const std::string& id) const {
    if (page.container->children().empty()) return nullptr;
    engine::SceneObject* first = page.container->children().front().get();
    return first->name() == "Content_" + id ? first : nullptr;
  }
};

TEST_F(ScenarioTest, AFirstLoadDownloadsStoresPlacesAndShowsTheScenario) {
  Publish("Farm", "3");
  StartServer();
  CreateDispatcher();
  Page page = CreatePage("Page");
  auto action = MakeAction<ImageTargetModelActionData>("Farm");
  Tap(action, page);
  // No frame has been stepped yet: the loading record and the button's loading state are set
  // within the tap itself.
  EXPECT_TRUE(model_->SceneLoading);
  EXPECT_THAT(page.group->calls, ElementsAre("SetLoadingState(true, false)"));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(events_.empty()) << "a load posts no ActionIsValidMessage";
  EXPECT_THAT(page.group->calls, ElementsAre("SetLoadingState(true, false)", "SetLoadingState(false, false)"));
  // The range check below would pass on an empty list, so at least one progress report is required
  // first.
  ASSERT_FALSE(page.group->progress.empty());
  for (const float p : page.group->progress) EXPECT_TRUE(p >= 0.0f && p <= 1.0f) << p;

  const auto lines = FlowLines();
  const std::vector<std::string> expected = {
      "Start Loading Id: Farm",
      "No bundle found on local storage.",
      "Downloading bundle from server.",
      "Loading bundle from URL: " + server_->BaseUrl() + BundleUrlPath("Farm"),
      "Bundle download complete.",
      "Save bundle version to: " + storedBundle("farm").string(),
      "Save bundle version to: " + storedVersion("farm").string(),
      "Loading scene from bundle...",
      "Loaded Scene Farm",
      "Loading scene complete. Unloading asset bundle..."};
  // Checks for an ordered subsequence: each search resumes at the previous hit, so other lines may
  // stand between the expected ones but none may come earlier. The hit itself is not skipped,
  // which does no harm because the expected lines all differ; the two "Save bundle version" lines
  // end in different paths.
  auto at = lines.begin();
  for (const auto& line : expected) {
    at = std::find(at, lines.end(), line);
    ASSERT_NE(at, lines.end()) << "missing or out of order: " << line;
  }
  EXPECT_EQ(ReadFile(storedVersion("farm")), "3");
  // The stored copy is compared byte for byte with the published one. Both file names use the
  // identifier in lower case, "farm" for Farm.
  EXPECT_EQ(ReadFile(storedBundle("farm")), ReadFile(serverBundleDir() / "farm"));
  EXPECT_FALSE(fs::exists(storedBundle("farm").string() + ".download"));

  engine::SceneObject* content = Content(page, "Farm");
  ASSERT_NE(content, nullptr) << "the content stands under the page's container";
  // Loading places the content but leaves it hidden; the perform below is what shows it.
  EXPECT_FALSE(content->activeSelf());
  // The scene puts its container at (1, 2, 3) with scale 2. After placement the offset is gone, so
  // the content sits at the page container's origin, while the scale of 2 survives in world terms.
  EXPECT_EQ(content->transform().localPosition, glm::vec3(0.0f));
  EXPECT_NEAR(content->transform().lossyScale().x, 2.0f, 1e-4f) << "the content keeps its size in the world";
  EXPECT_EQ(engine::SceneObject::Find("ContentCamera"), nullptr) << "the authoring camera is removed";
  EXPECT_TRUE(model_->ModelActive);
  EXPECT_EQ(model_->LoadedScenes, std::vector<std::string>{"Farm"});
  EXPECT_FALSE(Alive(model_->LoadingButtonGroupView));

  model_->ModelActive = false;  // the tracking controller clears it when the loading animation ends
  Perform(action, page);
  EXPECT_TRUE(content->activeSelf());
  EXPECT_TRUE(model_->ModelActive);
  // Showing the scenario also makes its own scene the active one, in place of the "AR" scene
  // created by SetUp.
  EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Farm");
}

TEST_F(ScenarioTest, ATapOnAPlacedScenarioShowsItAgainWithoutADownload) {
  Publish("Farm", "3");
  StartServer();
  CreateDispatcher();
  Page page = CreatePage("Page");
  auto action = MakeAction<ImageTargetModelActionData>("Farm");
  Tap(action, page);
  ASSERT_TRUE(RunUntilIdle());
  // Loading left the flag set, and the second tap would be ignored if it stayed so.
  model_->ModelActive = false;
  Content(page, "Farm")->SetActive(false);  // the page was lost
  // The baseline is taken after the first load, so the comparison below counts nothing but
  // requests caused by the second tap.
  const size_t gets = ServerGets(BundleUrlPath("Farm"));
  Tap(action, page);
  EXPECT_TRUE(log_.Contains("Activated Content: Farm"));
  // The first tap posted no event because it started a load. This single entry comes from the
  // second tap, which finds the content already placed and takes the ordinary route of tap,
  // animation and perform.
  EXPECT_THAT(events_, ElementsAre("ActionIsValid"));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_EQ(ServerGets(BundleUrlPath("Farm")), gets);
  Perform(action, page);
  EXPECT_TRUE(Content(page, "Farm")->activeSelf());
}

TEST_F(ScenarioTest, AScenarioOnAnotherPageReplacesThePreviousOne) {
  auto [a, b] = TwoPagesAndScenarios();
  Tap(MakeAction<ImageTargetModelActionData>("Farm"), a);
  ASSERT_TRUE(RunUntilIdle());
  model_->ModelActive = false;
  Tap(MakeAction<ImageTargetModelActionData>("Harbour"), b);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(a.container->children().empty()) << "the previous content is destroyed";
  EXPECT_NE(Content(b, "Harbour"), nullptr);
  EXPECT_TRUE(log_.Contains("Unload Scene Farm"));
  // The content was placed under the page and its scene stayed loaded beside it, so both have to
  // be checked: the empty container above and the missing scene here.
  EXPECT_EQ(engine::SceneManager::GetSceneByName("Farm"), nullptr);
  EXPECT_NE(engine::SceneManager::GetSceneByName("Harbour"), nullptr);
  EXPECT_EQ(model_->LoadedContainers.size(), 1u);
  EXPECT_EQ(model_->LoadedScenes, std::vector<std::string>{"Harbour"});
}

TEST_F(ScenarioTest, ASecondModelTapCancelsTheFirstLoadAndItsEndShowsNothing) {
  auto [a, b] = TwoPagesAndScenarios();
  auto farm = MakeAction<ImageTargetModelActionData>("Farm");
  Tap(farm, a);
  // Half a second on the manual clock: the first load is under way, but as the request count at
  // the end shows, it has not yet asked for its bundle.
  engine::Engine::StepFrames(30, 1.0 / 60.0);
  // Remembered because the tap on the other page has to start a load under a new id.
  const std::uint64_t firstLoad = controller_->currentLoadId();
  Tap(MakeAction<ImageTargetModelActionData>("Harbour"), b);
  EXPECT_NE(controller_->currentLoadId(), firstLoad);
  EXPECT_TRUE(log_.Contains("Canceled Loading of Farm"));
  // Cancelling ends the loading state of page A without the failure animation, since nothing has
  // failed.
  EXPECT_THAT(a.group->calls, ElementsAre("SetLoadingState(true, false)", "SetLoadingState(false, false)"));
  // A's loading animation ends and the tracking controller asks to perform A's action.
  Perform(farm, a);
  EXPECT_FALSE(model_->ModelActive);
  EXPECT_FALSE(model_->PerformAccepted) << "the tracking controller then leaves the other buttons alone";
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(a.container->children().empty());
  EXPECT_NE(Content(b, "Harbour"), nullptr);
  // Now Harbour is placed but still hidden, and the late message names Farm and page A. It must
  // neither show Harbour nor count as accepted.
  Perform(farm, a);
  EXPECT_FALSE(Content(b, "Harbour")->activeSelf()) << "a stale perform from page A never shows B's scenario";
  EXPECT_FALSE(model_->PerformAccepted);
  // The finished Harbour load set the flag; it is cleared as at the end of the loading animation,
  // and then the matching perform goes through.
  model_->ModelActive = false;
  Perform(MakeAction<ImageTargetModelActionData>("Harbour"), b);
  EXPECT_TRUE(Content(b, "Harbour")->activeSelf());
  EXPECT_TRUE(model_->PerformAccepted);
  EXPECT_EQ(ServerGets(BundleUrlPath("Farm")), 0u) << "the cancelled load never fetched its bundle";
  EXPECT_EQ(engine::SceneManager::GetSceneByName("Farm"), nullptr);
}

TEST_F(ScenarioTest, ComingSoonWarnsUnlessADevelopmentBuildIgnoresIt) {
  Publish("Farm", "1");
  StartServer();
  // Scenario keys use the identifier in upper case: Farm must find FARM_ERROR and not Farm_ERROR.
  // This differs from the videos, whose identifiers are used as written.
  WriteTerms({{"FARM_ERROR", "The farm opens soon"}, {"Farm_ERROR", "not this one"}});
  CreateDispatcher();
  Page page = CreatePage("Page");
  Tap(MakeAction<ImageTargetModelActionData>("Farm"), page);
  EXPECT_THAT(events_, ElementsAre("Warning dialog: Scenario not available / The farm opens soon"));
  EXPECT_FALSE(model_->SceneLoading);

  engine::Application::SetDevelopmentBuild(true);
  // This is global state that the host does not restore, so the test puts it back straight after
  // the tap, before any ASSERT can leave the function early. That also shows that the constant is
  // read during the tap.
  Constants::MODEL_IGNORE_COMING_SOON = true;
  Tap(MakeAction<ImageTargetModelActionData>("Farm"), page);
  Constants::MODEL_IGNORE_COMING_SOON = false;
  EXPECT_TRUE(model_->SceneLoading);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_NE(Content(page, "Farm"), nullptr);
}

TEST_F(ScenarioTest, AnUnavailableBundleShowsTheDialogAndTheFailureSignal) {
  StartServer();  // nothing published
  CreateDispatcher();
  Page page = CreatePage("Page");
  Tap(MakeAction<ImageTargetModelActionData>("Farm"), page);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_THAT(events_, ElementsAre("Error dialog: Scenario failed / The scenario cannot be loaded"));
  // The failure animation is requested before the loading state ends, and the closing call still
  // passes false as its second argument.
  EXPECT_THAT(page.group->calls,
              ElementsAre("SetLoadingState(true, false)", "SetLoadingFailedAnimation", "SetLoadingState(false, false)"));
  EXPECT_TRUE(log_.Contains(" Failed Loading Scenario Farm"));
  EXPECT_TRUE(model_->SceneLoading) << "a failure leaves the loading record; the next tap cancels it";
  EXPECT_FALSE(fs::exists(storedBundle("farm")));
}

TEST_F(ScenarioTest, ASceneWithoutContentContainerEndsTheLoadingStateWithAnError) {
  // The bundle itself is valid and downloads normally; the final false replaces the
  // ContentContainer object with one named "Something". The cube name is given merely to reach
  // that parameter and does not appear in the scene.
  Publish("Farm", "1", "Cube", false);
  StartServer();
  CreateDispatcher();
  Page page = CreatePage("Page");
  Tap(MakeAction<ImageTargetModelActionData>("Farm"), page);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(log_.Contains("ContentActionController: scene Farm holds no active object named \"ContentContainer\""));
  EXPECT_THAT(page.group->calls,
              ElementsAre("SetLoadingState(true, false)", "SetLoadingFailedAnimation", "SetLoadingState(false, false)"));
  // Unlike a failed download, this failure comes after the scene was loaded, and here the loading
  // record is cleared and the scene is unloaded.
  EXPECT_FALSE(model_->SceneLoading);
  EXPECT_FALSE(model_->ModelActive);
  EXPECT_TRUE(model_->LoadedScenes.empty());
  EXPECT_EQ(engine::SceneManager::GetSceneByName("Farm"), nullptr);
}

TEST_F(ScenarioTest, ACompletionAfterThePageIsGoneUnloadsTheScene) {
  Publish("Farm", "1");
  StartServer();
  CreateDispatcher();
  Page page = CreatePage("Page");
  Tap(MakeAction<ImageTargetModelActionData>("Farm"), page);
  // Destroyed before any frame runs, so the load has to finish without its button group and
  // container. The pointers in page must not be used from here on; the remaining checks use the
  // log, the model and the scene list.
  engine::SceneObject::Destroy(page.object);
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(log_.Contains("Loaded Scene without ContentContainer"));
  EXPECT_TRUE(log_.Contains("Unload Scene Farm"));
  EXPECT_FALSE(model_->ModelActive);
  EXPECT_EQ(engine::SceneManager::GetSceneByName("Farm"), nullptr);
}

TEST_F(ScenarioTest, APauseDuringALoadClearsEverything) {
  auto [a, b] = TwoPagesAndScenarios();
  Tap(MakeAction<ImageTargetModelActionData>("Farm"), a);
  // Farm is completely placed before Harbour starts loading, so the pause has to clean up a
  // finished scenario and a running load at once.
  ASSERT_TRUE(RunUntilIdle());
  model_->ModelActive = false;
  Tap(MakeAction<ImageTargetModelActionData>("Harbour"), b);
  // 200 frames are about 3.3 seconds on the manual clock, further into the load than the 30 frames
  // of the cancel test.
  engine::Engine::StepFrames(200, 1.0 / 60.0);
  msgbus::MessageBus::Post(ApplicationPauseMessage{});
  EXPECT_TRUE(log_.Contains("Canceled Loading of Harbour"));
  // The pause cancels at once, as the log shows, but unloading and destruction need further frames
  // before the scenes and containers can be checked.
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(a.container->children().empty());
  EXPECT_TRUE(b.container->children().empty());
  EXPECT_EQ(engine::SceneManager::GetSceneByName("Farm"), nullptr);
  EXPECT_EQ(engine::SceneManager::GetSceneByName("Harbour"), nullptr);
  EXPECT_TRUE(model_->LoadedContainers.empty());
  EXPECT_TRUE(model_->LoadedScenes.empty());
  EXPECT_FALSE(model_->SceneLoading || model_->ModelActive);
  EXPECT_FALSE(Alive(model_->LoadingButtonGroupView) || Alive(model_->TappedButtonGroupView) || model_->TappedContentContainer);
  EXPECT_FALSE(model_->LoadingModelActionData || model_->TappedActionData);
  EXPECT_FALSE(fs::exists(storedBundle("harbour"))) << "the cancelled download stored nothing";
  EXPECT_EQ(engine::AssetBundle::PendingCount(), 0u);
}

TEST_F(ScenarioTest, ALoadCancelledWhileItsSceneIsAddedHidesAndUnloadsItOnCompletion) {
  auto [a, b] = TwoPagesAndScenarios();
  Tap(MakeAction<ImageTargetModelActionData>("Farm"), a);
  auto* manager = AssetBundles::AssetBundleManager::Instance();
  // Waits for the state itself and not for a fixed number of frames, because the download before
  // it takes real time. From this point the cancelled scene still arrives, so it has to be dealt
  // with on completion.
  ASSERT_TRUE(RunUntil([&] { return manager->isLevelLoading; }));
  Tap(MakeAction<ImageTargetModelActionData>("Harbour"), b);
  EXPECT_TRUE(log_.Contains("Canceled Loading of Farm"));
  ASSERT_TRUE(RunUntilIdle());
  EXPECT_TRUE(log_.Contains("Loaded Scene Farm of a canceled load"));
  EXPECT_TRUE(log_.Contains("Unload Scene Farm"));
  EXPECT_EQ(engine::SceneManager::GetSceneByName("Farm"), nullptr);
  EXPECT_TRUE(a.container->children().empty()) << "the cancelled scenario is never placed";
  EXPECT_NE(Content(b, "Harbour"), nullptr) << "the load that replaced it is placed as usual";
  EXPECT_EQ(model_->LoadedScenes, std::vector<std::string>{"Harbour"});
  // The late arrival of Farm's scene adds no further call to page A's group after the cancellation
  // has ended its loading state.
  EXPECT_THAT(a.group->calls, ElementsAre("SetLoadingState(true, false)", "SetLoadingState(false, false)"));
}

}  // namespace
