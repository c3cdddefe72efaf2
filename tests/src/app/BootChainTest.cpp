/*
 * Drives the real app from its boot scene to the main scene and checks what it does on the way:
 * the order of its messages, the dialogs it shows, its log lines and the events of its UI flow. A
 * test starts the app with Boot(), which adds the recorders after the controllers have started,
 * then moves the clock by frames and presses dialog buttons, usually beginning with
 * PassSafetyDialog(). Permission service, UI flow, message bus and controller instance are reached
 * through statics, so a test that boots several times stops the run in between. The recorded
 * messages belong to the fixture and outlive a run; they must be cleared wherever a later run is
 * judged by them.
 */
#include "AppTestHost.h"

#include "DesktopWindow.h"

#include "app/AppController.h"
#include "app/DialogView.h"
#include "app/UIController.h"
#include "engine/Application.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "ui/UIWidgets.h"
#include "localization/LocalizationManager.h"
#include "native/LocaleService.h"

using localization::LocalizationManager;

// Gives an empty string when there is no dialog view or no text child, so a missing dialog shows
// up as a failed comparison. A text child without a Text component is not expected.
std::string AppTestHost::DialogText() const {
  auto* text = Find("DialogView") ? Find("DialogView")->FindChild("Text") : nullptr;
  return text ? text->GetComponent<engine::Text>()->text : std::string();
}

namespace {

// The common start of the chain, in posting order. What follows depends on the platform and its
// permissions, so a test appends its own ending.
const std::vector<std::string> kChainToSafetyAccepted = {"AppContextInitialized", "StartBoot", "ShowSafetyUsageDialog",
                                                 "SafetyDialogAccepted"};

class BootChainTest : public AppTestHost {
 protected:
  // From the first frame to the shown safety dialog, and through it.
  void PassSafetyDialog() {
    // A failed ASSERT here ends just this helper, not the test that called it, so later failures
    // in the same test may be mere consequences of this one.
    ASSERT_TRUE(RunUntilMessage("ShowSafetyUsageDialog"));
    // The message asks for the dialog; the view gets one frame to appear before it is looked at.
    Frames(1);
    ASSERT_TRUE(Shown("DialogView"));
    EXPECT_EQ(DialogText(), LocalizationManager::GetTranslation("HINT_SAFETY"));
    AcceptDialog();
    ASSERT_TRUE(Posted("SafetyDialogAccepted"));
  }
  // Needs the dialog view to exist, since nothing on the way is checked for null; call it after a
  // check that the dialog is there. The same holds for DialogCaption().
  engine::Button* DialogButton() const { return Find("DialogView")->FindChild("DialogButton")->GetComponent<engine::Button>(); }
  std::string DialogCaption() const {
    return Find("DialogView")->FindChild("DialogButtonText")->GetComponent<engine::Text>()->text;
  }
  // Position of the first log entry equal to the whole line, or the number of entries when there
  // is none. A missing line therefore sorts behind all present ones, which callers have to rule
  // out.
  size_t LogIndex(const std::string& line) const {
    auto texts = log_.Texts();
    return static_cast<size_t>(std::find(texts.begin(), texts.end(), line) - texts.begin());
  }
};

TEST_F(BootChainTest, AndroidWithPermissionsGrantedRunsTheWholeChainToTheMainScene) {
  Boot("android", "granted");
  PassSafetyDialog();
  ASSERT_TRUE(RunUntilMessage("SceneLoadingComplete"));
  std::vector<std::string> expected = kChainToSafetyAccepted;
  // Granted at once: acceptance and the start of loading are delivered inside the delivery of the
  // request, so a listener added after the controllers sees them first.
  expected.insert(expected.end(), {"PermissionsAccepted", "StartLoading", "RequestPermissions", "SceneLoadingComplete"});
  // Dialog requests are left out of the compared order and counted on their own below.
  std::vector<std::string> chain;
  for (const auto& m : messages_) {
    if (m != "ShowDialog") chain.push_back(m);
  }
  EXPECT_EQ(chain, expected);
  EXPECT_EQ(Count("ShowDialog"), 0u) << "the safety dialog is shown by the UI controller itself";
  EXPECT_LT(LogIndex("Boot..."), LogIndex("Start Loading"));
  EXPECT_LT(LogIndex("Start Loading"), LogIndex("Main Scene Loaded!"));
  // Completes the two comparisons above: an absent line would have the index size(), so only this
  // upper bound proves that the last line was logged, and through it the two before.
  EXPECT_LT(LogIndex("Main Scene Loaded!"), log_.Texts().size());
  EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "AR");
  EXPECT_TRUE(AppController::Instance);
  EXPECT_TRUE(AppController::Instance->mainSceneLoaded);
  EXPECT_NE(Find("HUD"), nullptr) << "the heads-up display survives the scene change";
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::NeverSleep);
  // These are events of the UI flow, not bus messages. ShowDialog appears here although its bus
  // count is zero, because the safety dialog takes the direct way.
  const auto& ui = uiflow::UIFlow::History();
  const std::vector<std::string> uiExpected = {"AppContextInitialized", "StartApp", "ShowDialog", "HideDialogFinished",
                                               "PermissionGranted", "StartLoading", "MainSceneLoaded"};
  EXPECT_EQ(ui, uiExpected);
  EXPECT_TRUE(Shown("LoadingPage"));
}

TEST_F(BootChainTest, AppContextInitializedReachesTheUIHalfASecondLater) {
  Boot("android");
  Frames(1);
  ASSERT_TRUE(Posted("AppContextInitialized"));
  // Taken right after the frame that posted the message, as the start of the measured delay.
  const double posted = engine::Time::timeAsDouble();
  ASSERT_TRUE(engine::Engine::StepUntil([] { return !uiflow::UIFlow::History().empty(); }, 100, 1.0 / 30.0));
  EXPECT_EQ(uiflow::UIFlow::History().front(), "AppContextInitialized");
  // Half a second is 15 frames of 1/30 s. The clock moves in whole frames, so the event may be
  // seen one frame off; the tiny extra absorbs rounding.
  EXPECT_NEAR(engine::Time::timeAsDouble() - posted, 0.5, 1.0 / 30.0 + 1e-6);
}

// Each refusal leads from the usage hint to the storage hint and, on a press, back to the usage
// hint. The way out is a press made after the permissions have changed.
TEST_F(BootChainTest, AndroidRefusalLoopsUntilPermissionsAreGrantedInTheSettings) {
  Boot("android", "denied");
  PassSafetyDialog();
  Frames(2);
  ASSERT_TRUE(Posted("RequestPermissions"));
  EXPECT_EQ(DialogText(), LocalizationManager::GetTranslation("HINT_USAGE_ANDROID"));
  AcceptDialog();
  EXPECT_TRUE(log_.Contains("OnPermissionHintAcceptedCallback"));
  Frames(1);
  EXPECT_EQ(DialogText(), LocalizationManager::GetTranslation("ANDROID_EXTERNAL_WRITE_HINT_DESC"));
  EXPECT_EQ(DialogCaption(), LocalizationManager::GetTranslation("BUTTON_SHOW_PERMISSION_DIALOG"));
  // Pressing again without a change only loops through the hint.
  AcceptDialog();
  EXPECT_EQ(DialogText(), LocalizationManager::GetTranslation("HINT_USAGE_ANDROID"));
  AcceptDialog();
  Frames(1);
  EXPECT_EQ(DialogText(), LocalizationManager::GetTranslation("ANDROID_EXTERNAL_WRITE_HINT_DESC"));
  EXPECT_FALSE(Posted("PermissionsAccepted"));
  // The user grants both in the system settings while the dialog shows.
  native::PermissionService::Instance().GrantInSettings(native::Permissions::AndroidWriteExternalStorage);
  native::PermissionService::Instance().GrantInSettings(native::Permissions::AndroidCamera);
  // Taken before the press, so that the later comparison shows whether this press asked for
  // another dialog.
  const size_t dialogs = Count("ShowDialog");
  AcceptDialog();
  EXPECT_EQ(Count("PermissionsAccepted"), 1u);
  EXPECT_EQ(Count("ShowDialog"), dialogs) << "no further hint dialog";
  ASSERT_TRUE(RunUntilMessage("SceneLoadingComplete"));
  EXPECT_TRUE(log_.Contains("Main Scene Loaded!"));
}

// Storage is looked at before the camera: with both missing, or storage alone, the storage text
// shows, and the camera text needs storage to be granted already.
TEST_F(BootChainTest, TheMissingPermissionDecidesTheAndroidDialog) {
  struct Case {
    bool storage, camera;
    const char* textKey;  // empty: accepted
  };
  const Case cases[] = {{false, false, "ANDROID_EXTERNAL_WRITE_HINT_DESC"},
                        {false, true, "ANDROID_EXTERNAL_WRITE_HINT_DESC"},
                        {true, false, "ANDROID_CAMERA_HINT_DESC"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("storage ") + (c.storage ? "granted" : "refused") + ", camera " + (c.camera ? "granted" : "refused"));
    DesktopRun::Stop();
    // Without this, the safety dialog message of the previous case would count as posted, and the
    // wait for it would end before the new run had shown its dialog.
    messages_.clear();
    Boot("android", "denied");
    native::PermissionService::Instance().SetGranted(native::Permissions::AndroidWriteExternalStorage, c.storage);
    native::PermissionService::Instance().SetGranted(native::Permissions::AndroidCamera, c.camera);
    // A pre-set answer counts for the first check too, so refuse at first and answer at the prompt.
    native::PermissionService::Instance().ClearSetting(native::Permissions::AndroidWriteExternalStorage);
    native::PermissionService::Instance().ClearSetting(native::Permissions::AndroidCamera);
    PassSafetyDialog();
    Frames(2);
    // The first check has been refused by now and the usage hint is up, so these answers are the
    // ones that pressing the hint meets.
    native::PermissionService::Instance().SetGranted(native::Permissions::AndroidWriteExternalStorage, c.storage);
    native::PermissionService::Instance().SetGranted(native::Permissions::AndroidCamera, c.camera);
    AcceptDialog();
    Frames(1);
    EXPECT_EQ(DialogText(), LocalizationManager::GetTranslation(c.textKey));
    EXPECT_FALSE(Posted("PermissionsAccepted"));
  }
}

TEST_F(BootChainTest, AndroidWithEverythingGrantedAcceptsInsideTheRequest) {
  Boot("android", "granted");
  size_t acceptedDuringRequest = 0;
  msgbus::MessageBus::AddListener<RequestPermissionsMessage>(this, [&](const RequestPermissionsMessage&) {
    // The permission controller listens before this test listener, so a synchronous answer is already in.
    acceptedDuringRequest = Count("PermissionsAccepted");
  });
  PassSafetyDialog();
  Frames(2);
  // One means the acceptance was recorded before this listener got the request. An answer sent a
  // frame later would leave zero, even though the chain would still complete.
  EXPECT_EQ(acceptedDuringRequest, 1u);
}

TEST_F(BootChainTest, IOSGrantedLoadsAndIOSRefusedEndsInAButtonlessDialog) {
  Boot("ios", "granted");
  PassSafetyDialog();
  ASSERT_TRUE(RunUntilMessage("SceneLoadingComplete"));
  EXPECT_EQ(Count("ShowDialog"), 0u);

  // The second half needs a fresh run and an empty record, or the granted run's acceptance and
  // loading messages would fail the checks at the end.
  DesktopRun::Stop();
  messages_.clear();
  Boot("ios", "denied");
  uiflow::UIFlow::SetAutoAcceptDialogs(true, 0.2f);
  PassSafetyDialog();
  Seconds(1.0);  // the hint dialog is pressed by the auto-accept mode
  Seconds(2.0);
  EXPECT_EQ(DialogText(), LocalizationManager::GetTranslation("IOS_CAMERA_HINT_DESC"));
  // The button object itself is switched off, so there is nothing left to press.
  EXPECT_FALSE(DialogButton()->gameObject().activeSelf());
  // Another 90 frames with auto-accept still on, to show that it cannot get past this dialog
  // either.
  Seconds(3.0);
  EXPECT_TRUE(Shown("DialogView")) << "the dialog cannot be closed";
  EXPECT_FALSE(Posted("PermissionsAccepted"));
  EXPECT_FALSE(Posted("StartLoading"));
}

// On the desktop the usage hint stands in for the permission request: loading waits for its
// button, and RequestPermissions is not posted at all.
TEST_F(BootChainTest, DesktopRunShowsTheUsageHintInsteadOfAskingForPermissions) {
  Boot("desktop");
  PassSafetyDialog();
  Frames(2);
  EXPECT_EQ(Count("ShowDialog"), 1u);
  EXPECT_EQ(DialogText(), LocalizationManager::GetTranslation("HINT_USAGE_ANDROID"));
  EXPECT_FALSE(Posted("StartLoading"));
  AcceptDialog();
  ASSERT_TRUE(RunUntilMessage("SceneLoadingComplete"));
  EXPECT_FALSE(Posted("RequestPermissions"));
  EXPECT_TRUE(log_.Contains("Main Scene Loaded!"));
}

TEST_F(BootChainTest, ASecondDialogReplacesTheFirstAndOnlyItsCallbackRuns) {
  Boot("desktop");
  Frames(1);
  std::vector<std::string> ran;
  // Both requests go out before the next frame, so the second arrives while the first is still
  // current. The first callback must be dropped, not run on replacement or kept for later.
  msgbus::MessageBus::Post(ShowDialogMessage("First", "", "one", DialogType::Error, [&] { ran.push_back("first"); }));
  msgbus::MessageBus::Post(ShowDialogMessage("Second", "", "two", DialogType::Warning, [&] { ran.push_back("second"); }));
  Frames(1);
  EXPECT_EQ(DialogText(), "two");
  AcceptDialog();
  EXPECT_EQ(ran, std::vector<std::string>{"second"});
  // A close without a current dialog does nothing.
  uiflow::UIFlow::PostEvent("HideDialogFinished");
  EXPECT_EQ(ran.size(), 1u);
}

TEST_F(BootChainTest, ProfileFollowsTheScreenHeight) {
  // Pairs on both sides of each limit: 479 is still Low and 480 already Medium, 719 is still
  // Medium and 720 already High.
  const std::pair<int, const char*> cases[] = {{479, "Low"}, {480, "Medium"}, {719, "Medium"}, {720, "High"}};
  for (const auto& [height, profile] : cases) {
    SCOPED_TRACE(height);
    DesktopRun::Stop();
    Boot("desktop", "granted", height);
    Frames(1);
    ASSERT_TRUE(AppController::Model);
    EXPECT_EQ(AppController::Model->ProfileResolution, profile);
  }
}

TEST_F(BootChainTest, PauseAndResumePostOnlyOnceTheMainSceneHasLoaded) {
  Boot("android");
  Frames(1);
  // Before the main scene is there, a pause and its resume must leave neither a message nor a log
  // line.
  engine::Application::Pause();
  engine::Application::Resume();
  EXPECT_FALSE(Posted("ApplicationPause"));
  EXPECT_FALSE(log_.Contains("Pause"));
  PassSafetyDialog();
  ASSERT_TRUE(RunUntilMessage("SceneLoadingComplete"));
  // The load itself has already put this event into the history, so the two resumes are measured
  // against this count.
  const size_t loadedUi = std::count(uiflow::UIFlow::History().begin(), uiflow::UIFlow::History().end(), "MainSceneLoaded");
  for (int i = 0; i < 2; ++i) {
    engine::Application::Pause();
    engine::Application::Resume();
  }
  EXPECT_EQ(Count("ApplicationPause"), 2u);
  // One from the load and one from each of the two resumes, since a resume announces the scene as
  // loaded again.
  EXPECT_EQ(Count("SceneLoadingComplete"), 3u);
  // Holds only when whole lines are counted: a substring match would also take in the two "Pause
  // End" lines and give four.
  EXPECT_EQ(log_.Count("Pause"), 2u);
  EXPECT_EQ(log_.Count("Pause End"), 2u);
  EXPECT_EQ(std::count(uiflow::UIFlow::History().begin(), uiflow::UIFlow::History().end(), "MainSceneLoaded"),
            static_cast<long>(loadedUi + 2));
}

// The desktop window out of sight is the phone sent to the background: the app pauses and tears its
// pages down, and the window's return builds them again. A pause made elsewhere stays.
TEST_F(BootChainTest, MinimisingTheWindowPausesTheAppAndItsReturnResumesIt) {
  Boot("android");
  Frames(1);
  PassSafetyDialog();
  ASSERT_TRUE(RunUntilMessage("SceneLoadingComplete"));
  const render::WindowEvent minimised{render::WindowEventKind::Minimized}, restored{render::WindowEventKind::Restored};
  DesktopWindow::Handle(restored);  // the window's first showing
  EXPECT_FALSE(engine::Application::isPaused());
  // Minimising sends both minimised and hidden: one pause.
  DesktopWindow::Handle(minimised);
  DesktopWindow::Handle(minimised);
  EXPECT_TRUE(engine::Application::isPaused());
  EXPECT_EQ(Count("ApplicationPause"), 1u);
  EXPECT_EQ(log_.Count("Pause"), 1u);
  // A repeated return is harmless as well: the second finds no pause of the window's to end, so
  // "Pause End" is logged once.
  DesktopWindow::Handle(restored);
  DesktopWindow::Handle(restored);
  EXPECT_FALSE(engine::Application::isPaused());
  EXPECT_EQ(log_.Count("Pause End"), 1u);
  EXPECT_EQ(Count("SceneLoadingComplete"), 2u) << "the pages are built again";

  engine::Application::Pause();  // a script's pause step
  // The app is paused already, so minimising must not claim that pause as the window's own, or the
  // restore below would end it.
  DesktopWindow::Handle(minimised);
  DesktopWindow::Handle(restored);
  EXPECT_TRUE(engine::Application::isPaused()) << "the window does not undo a pause it did not make";
  engine::Application::Resume();
  // One pause from the window and one from the direct call; minimising the paused app added none.
  EXPECT_EQ(Count("ApplicationPause"), 2u);
  EXPECT_EQ(log_.Count("Pause End"), 2u);
}

TEST_F(BootChainTest, ASecondAppControllerRemovesItself) {
  Boot("desktop");
  Frames(1);
  AppController* first = AppController::Instance.Get();
  auto* copy = engine::SceneObject::Create("RootCopy");
  auto* second = copy->AddComponent<AppController>();
  // The reference turns false once its component is destroyed, which makes it the way to ask about
  // the second controller after the frame; the raw pointer may be dangling by then.
  engine::Ref<AppController> secondRef(second);
  Frames(1);
  EXPECT_FALSE(secondRef);
  EXPECT_EQ(AppController::Instance.Get(), first);
  EXPECT_EQ(Count("AppContextInitialized"), 1u);
}

TEST_F(BootChainTest, ADestroyedAppControllerLeavesNoListenerEvenAfterARepeatedStart) {
  Boot("android", "denied");
  Frames(1);
  // A flow that sends "StartApp" twice boots twice, and each pass adds its listeners again.
  uiflow::UIFlow::PostEvent("StartApp");
  uiflow::UIFlow::PostEvent("StartApp");
  msgbus::MessageBus::Post(SafetyDialogAcceptedMessage{});
  Frames(1);
  // One acceptance, two requests: the doubled start left two listeners, and that is the state in
  // which the destruction has to clean up.
  ASSERT_EQ(Count("RequestPermissions"), 2u);
  engine::SceneObject::Destroy(AppController::Instance.Get());
  // Lets the destruction take effect before the instance and the listeners are checked.
  Frames(1);
  ASSERT_FALSE(AppController::Instance);
  // Only the test's own recorders are left, and posting reaches no dead controller.
  EXPECT_EQ(msgbus::MessageBus::ListenerCount<StartBootMessage>(), 1u);
  EXPECT_EQ(msgbus::MessageBus::ListenerCount<SafetyDialogAcceptedMessage>(), 1u);
  EXPECT_EQ(msgbus::MessageBus::ListenerCount<PermissionsAcceptedMessage>(), 2u) << "the recorder and the UI controller";
  msgbus::MessageBus::Post(StartBootMessage{});
  msgbus::MessageBus::Post(SafetyDialogAcceptedMessage{});
  msgbus::MessageBus::Post(PermissionsAcceptedMessage{});
  Frames(2);
  // Both come from the two StartApp events; the StartBoot posted after the destruction has added
  // none.
  EXPECT_EQ(log_.Count("Boot..."), 2u);
  EXPECT_FALSE(Posted("StartLoading"));
}

TEST_F(BootChainTest, ALocaleAndItsQueuedAnswerDoNotOutliveTheRun) {
  DesktopOptions o;
  o.platform = "ios";
  o.locale = "fr_LU";
  o.dataDir = dataDir_.string();
  o.assetsDir = std::string(CATALIVE_SOURCE_DIR) + "/assets";
  o.terminalKeys = false;
  ASSERT_TRUE(DesktopRun::Start(o, std::make_shared<engine::ManualClock>()));
  // The country is the part after the underscore, so fr_LU gives LU.
  ASSERT_EQ(native::LocaleService::Instance().DefaultLocale().CountryCode(), "LU");
  int answered = 0;
  // The answer is queued rather than given at once, and stopping the run has to discard it
  // together with the locale.
  native::LocaleService::Instance().RequestCountryCode([&](const std::string&) { ++answered; });
  DesktopRun::Stop();

  Boot("desktop");
  Frames(2);
  EXPECT_EQ(answered, 0) << "an answer meant for the last run";
  // Boot() passes an empty locale here, which stands for the environment's. Comparing with
  // FromEnvironment() keeps the test independent of the machine's own language.
  EXPECT_EQ(native::LocaleService::Instance().DefaultLocale().Name(), native::LocaleService::FromEnvironment().Name());
}

// The texts start in the device's language when the terms have it, in the table's first otherwise.
TEST_F(BootChainTest, TheSafetyDialogSpeaksTheDevicesLanguage) {
  // The language part decides, so fr_LU gets French whatever its country. Italian is not among the
  // terms and falls back to English.
  struct Case {
    const char* locale;
    const char* language;
  } cases[] = {{"de_DE", "German"}, {"fr_LU", "French"}, {"en_GB", "English"}, {"it_IT", "English"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    messages_.clear();
    Boot("android", "granted", 1920, c.locale);
    ASSERT_TRUE(RunUntilMessage("ShowSafetyUsageDialog"));
    Frames(1);
    EXPECT_EQ(LocalizationManager::CurrentLanguage(), c.language);
    // Asked for by language name, not through the current language, so a wrongly chosen language
    // cannot make both sides agree.
    const std::string text = LocalizationManager::GetTranslation("HINT_SAFETY", c.language);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(DialogText(), text);
    auto* view = Find("DialogView")->GetComponent<DialogView>();
    ASSERT_TRUE(view && view->Title.Get());
    EXPECT_EQ(view->Title.Get()->text, LocalizationManager::GetTranslation("HINT_TITLE", c.language));
    // Guards the test itself: if the terms held the same text for both languages, the dialog
    // comparison would prove nothing.
    EXPECT_NE(LocalizationManager::GetTranslation("HINT_SAFETY", "German"), LocalizationManager::GetTranslation("HINT_SAFETY", "English"));
    DesktopRun::Stop();
  }
}

TEST_F(BootChainTest, ASceneWithAnUnknownComponentIsRefusedAndTheAppGoesOn) {
  Boot("android");
  engine::SceneManager::AddSourceProvider([](const std::string& name) -> std::optional<engine::SceneSource> {
    // An empty result means that this provider does not have the scene, which leaves the app's own
    // scenes to their usual source.
    if (name != "Broken") return std::nullopt;
    return engine::SceneSource{"scenes/Broken.scene.json",
                               R"({"objects": [{"name": "Stand", "components": [{"type": "NoSuchComponent"}]}]})"};
  });
  Frames(1);
  auto op = engine::SceneManager::LoadSceneAsync("Broken", engine::LoadSceneMode::Additive);
  PassSafetyDialog();
  // A refused scene still finishes its operation, so code waiting for it does not hang.
  ASSERT_TRUE(op->isDone);
  EXPECT_TRUE(log_.Contains("SceneLoader::Load(): scenes/Broken.scene.json: object 'Stand': unknown component type 'NoSuchComponent'"));
  ASSERT_TRUE(RunUntilMessage("SceneLoadingComplete"));
  EXPECT_EQ(engine::SceneManager::GetSceneByName("Broken"), nullptr);
}

}  // namespace
