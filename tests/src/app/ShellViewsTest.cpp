#include "AppTestHost.h"

#include "app/Constants.h"
#include "app/ContentLoaderView.h"
#include "app/ErrorDialogView.h"
#include "app/HintBarView.h"
#include "app/LoadingView.h"
#include "app/MenuButtonView.h"
#include "app/TutorialLocationView.h"
#include "app/UIController.h"
#include "engine/Application.h"
#include "engine/Input.h"
#include "ui/EventSystem.h"
#include "ui/UIWidgets.h"
#include "localization/LocalizationManager.h"
#include "render/Font.h"
#include "uiflow/LocalizedText.h"

#include <functional>
#include <limits>

using localization::LocalizationManager;

namespace {

class ShellViewsTest : public AppTestHost {
 protected:
  void SetUp() override {
    AppTestHost::SetUp();
    Boot("desktop");
    Frames(1);
  }
  std::string Label(const std::string& object) const { return Find(object)->GetComponent<engine::Text>()->text; }
  // Where a screen-canvas element is drawn (its rectangle's centre, screen pixels from the bottom left).
  glm::vec2 Centre(engine::SceneObject* object) const {
    engine::EventSystem::FitScreenCanvases();  // as drawing and hit testing do
    const auto corners = object->rectTransform()->GetWorldCorners();
    return glm::vec2(corners[0] + corners[2]) * 0.5f;
  }
  // A finger's tap there, as the window's mouse gives it: press in one frame, release in the next.
  void TapOn(engine::SceneObject* object) {
    const glm::vec2 at = Centre(object);
    engine::Input::QueuePointer(engine::PointerPhase::Down, at);
    Frames(1);
    engine::Input::QueuePointer(engine::PointerPhase::Up, at);
    Frames(1);
  }
};

TEST_F(ShellViewsTest, LoadingPercentRoundsHalvesToEvenAndStaysWithinZeroToHundred) {
  // Progress is images done over images in total, so exact halves come as such fractions too.
  const std::pair<float, const char*> cases[] = {{0.0f, "0%"},
                                                 {0.125f, "12%"},
                                                 {0.375f, "38%"},
                                                 {0.5f, "50%"},
                                                 {1.0f, "100%"},
                                                 {23.0f / 40.0f, "58%"},
                                                 {3.0f / 200.0f, "2%"},
                                                 {1.0f / 200.0f, "0%"},
                                                 {57.0f / 200.0f, "28%"},
                                                 {2.0f / 3.0f, "67%"},
                                                 {std::numeric_limits<float>::quiet_NaN(), "0%"},
                                                 // Out of range: clamped, never a wrapped integer.
                                                 {1.5f, "100%"},
                                                 {-0.25f, "0%"},
                                                 {1e20f, "100%"},
                                                 {-1e20f, "0%"},
                                                 {std::numeric_limits<float>::infinity(), "100%"},
                                                 {-std::numeric_limits<float>::infinity(), "0%"}};
  for (const auto& [progress, text] : cases) EXPECT_EQ(LoadingView::FormatProgress(progress), text) << progress;
  msgbus::MessageBus::Post(StartLoadingMessage{});
  EXPECT_TRUE(log_.Contains("Start Loading"));
  EXPECT_TRUE(Shown("LoadingPage"));
  EXPECT_EQ(Label("ProgressLabel"), "");
  msgbus::MessageBus::Post(DataSetLoadingProgressMessage(0.375f));
  EXPECT_EQ(Label("ProgressLabel"), "38%");
  // The spinner turns while the page shows.
  const auto before = Find("LoadingIndicator")->transform().localEulerAngles().z;
  Frames(3);
  EXPECT_NE(Find("LoadingIndicator")->transform().localEulerAngles().z, before);
  msgbus::MessageBus::Post(LoadingCompleteMessage{});
  EXPECT_FALSE(Shown("LoadingPage"));
  msgbus::MessageBus::Post(DataSetLoadingProgressMessage(1.0f));  // after completion: only the hidden label changes
  EXPECT_FALSE(Shown("LoadingPage"));
}

TEST_F(ShellViewsTest, ErrorDialogShowsBesideTheLoadingPageAndOnePressClosesIt) {
  msgbus::MessageBus::Post(StartLoadingMessage{});
  msgbus::MessageBus::Post(ShowErrorDialogMessage("T1", "first"));
  msgbus::MessageBus::Post(ShowErrorDialogMessage("T2", "second"));
  EXPECT_TRUE(Shown("LoadingPage"));
  ASSERT_TRUE(Shown("ErrorDialog"));
  EXPECT_EQ(Label("ErrorTitle"), "T2");
  EXPECT_EQ(Label("ErrorText"), "second");
  EXPECT_EQ(Label("ErrorButtonText"), "OK");
  auto* button = Find("ErrorButton")->GetComponent<engine::Button>();
  EXPECT_EQ(button->onClick.ListenerCount(), 1u) << "showing twice binds the button once";
  ASSERT_TRUE(button->Press());
  auto* dialog = Find("HUD")->FindChild("ErrorDialog");
  EXPECT_FALSE(dialog->activeSelf());
  EXPECT_EQ(dialog->GetComponent<ErrorDialogView>()->ButtonClicked.ListenerCount(), 0u);
  EXPECT_TRUE(Shown("LoadingPage"));
}

TEST_F(ShellViewsTest, LoadingPanelIsPlacedAndScaledByItsParent) {
  auto* parent = engine::SceneObject::Create("Page", nullptr, nullptr, true);
  parent->rectTransform()->sizeDelta = {160.0f, 100.0f};
  auto* panel = engine::SceneObject::Create("Panel", parent, nullptr, true);
  auto* view = panel->AddComponent<ContentLoaderView>();
  view->relPosition = {0.25f, -0.5f};
  auto* bar = engine::SceneObject::Create("Bar", panel);
  view->ProgressBar = engine::Ref<engine::SceneObject>(bar);
  Frames(1);
  EXPECT_FLOAT_EQ(panel->rectTransform()->anchoredPosition.x, 40.0f);
  EXPECT_FLOAT_EQ(panel->rectTransform()->anchoredPosition.y, -50.0f);
  const float scale = Constants::DINA4_SCALE_FACTOR / 10.0f;
  EXPECT_FLOAT_EQ(panel->transform().localScale.x, scale);
  EXPECT_FLOAT_EQ(panel->transform().localScale.z, scale);
  view->SetLoadingProgress(0.3f);
  EXPECT_FLOAT_EQ(bar->transform().localScale.x, 0.3f);
  EXPECT_FLOAT_EQ(bar->transform().localScale.y, 1.0f);
}

// The opacity a view is drawn with: the product of the canvas groups on it and above it.
float DrawnAlpha(const engine::SceneObject* object) {
  float alpha = 1.0f;
  for (; object; object = object->parent()) {
    for (auto* group : object->GetComponents<engine::CanvasGroup>()) alpha *= group->alpha;
  }
  return alpha;
}

TEST_F(ShellViewsTest, AVideoFadesTheOverlayButNeitherThePlayerNorTheDialog) {
  engine::CanvasGroup* overlay = Find("Root")->GetComponent<UIController>()->MasterCanvasGroup.Get();
  ASSERT_NE(overlay, nullptr);
  msgbus::MessageBus::Post(ShowVideoPlayerMessage("https://video.example/clip.mp4"));
  ASSERT_FLOAT_EQ(overlay->alpha, 0.0f);
  // A failure while the video plays (or a dialog left open) must stay readable.
  msgbus::MessageBus::Post(ShowDialogMessage("Title", "", "Text", DialogType::Error, nullptr));
  for (const char* shown : {"VideoPlayerView", "CloseVideoButton", "DialogView", "DialogButton"}) {
    SCOPED_TRACE(shown);
    EXPECT_TRUE(Shown(shown));
    EXPECT_FLOAT_EQ(DrawnAlpha(Find(shown)), 1.0f);
  }
  for (const char* faded : {"ScanHint", "HintBar", "MenuButton", "MenuView", "ProgressIndicator", "SplashView"}) {
    SCOPED_TRACE(faded);
    EXPECT_FLOAT_EQ(DrawnAlpha(Find("UI")->FindChild(faded)), 0.0f);
  }
}

TEST_F(ShellViewsTest, VideoMessagesDriveTheOverlayAndTheBackKey) {
  engine::CanvasGroup* overlay = Find("Root")->GetComponent<UIController>()->MasterCanvasGroup.Get();
  ASSERT_NE(overlay, nullptr);
  engine::Input::PressKey(engine::KeyCode::Escape);
  msgbus::MessageBus::Post(ShowVideoPlayerMessage("https://video.example/clip.mp4"));
  EXPECT_FLOAT_EQ(overlay->alpha, 0.0f);
  EXPECT_TRUE(Shown("VideoPlayerView"));
  Frames(1);
  EXPECT_EQ(Count("HideVideoPlayer"), 1u) << "the back key closes the open video";
  EXPECT_FALSE(engine::Application::quitRequested());
  // Closed by the back key, the player's page goes too: it would cover the AR view and take its taps.
  EXPECT_FLOAT_EQ(overlay->alpha, 1.0f);
  EXPECT_FALSE(Shown("VideoPlayerView"));
  msgbus::MessageBus::Post(ShowVideoPlayerMessage("https://video.example/clip.mp4"));
  ASSERT_TRUE(uiflow::UIFlow::PressWidget("CloseVideoButton"));
  EXPECT_EQ(Count("HideVideoPlayer"), 2u);
  EXPECT_FLOAT_EQ(overlay->alpha, 1.0f);
  engine::Input::PressKey(engine::KeyCode::Escape);
  Frames(1);
  EXPECT_TRUE(engine::Application::quitRequested()) << "no video open: the back key quits";
  EXPECT_EQ(Count("HideVideoPlayer"), 2u);
}

TEST_F(ShellViewsTest, MenuOpensAndClosesWithOneMessageEachAndSwapsItsIcon) {
  msgbus::MessageBus::Post(SceneLoadingCompleteMessage{});  // the flow shows the menu button once the scene is up
  ASSERT_TRUE(Shown("MenuButton"));
  auto* view = Find("MenuButton")->GetComponent<MenuButtonView>();
  ASSERT_TRUE(uiflow::UIFlow::PressWidget("MenuButton"));
  EXPECT_TRUE(Shown("MenuView"));
  EXPECT_EQ(Count("MenuOpened"), 1u);
  EXPECT_EQ(view->ButtonImage->sprite, view->MainMenuSprite);
  ASSERT_TRUE(uiflow::UIFlow::PressWidget("CloseMenuButton"));
  EXPECT_EQ(Count("MenuOpened"), 2u);
  EXPECT_EQ(view->ButtonImage->sprite, view->NormalSprite);
  view->SetCheckSprite();
  EXPECT_EQ(view->ButtonImage->sprite, view->CheckSprite);
}

TEST_F(ShellViewsTest, LanguagePageSetsTogglesSilentlyAndAChoiceSwitchesLanguageWithASound) {
  // A toggle that names no language, in the same group.
  auto* page = Find("UI")->FindChild("LanguagePage");
  auto* odd = engine::SceneObject::Create("Klingon", page, nullptr, true);
  odd->AddComponent<engine::Toggle>()->group = engine::Ref<engine::ToggleGroup>(page->GetComponent<engine::ToggleGroup>());
  const std::string before = LocalizationManager::CurrentLanguage();
  ASSERT_EQ(before, "English");
  msgbus::MessageBus::Post(SceneLoadingCompleteMessage{});
  ASSERT_TRUE(uiflow::UIFlow::PressWidget("MenuButton"));
  ASSERT_TRUE(Shown("LanguagePage"));
  EXPECT_FALSE(Posted("PlayMenuSound"));
  EXPECT_EQ(LocalizationManager::CurrentLanguage(), "English");
  EXPECT_TRUE(page->FindChild("English")->GetComponent<engine::Toggle>()->isOn());
  EXPECT_FALSE(page->FindChild("German")->GetComponent<engine::Toggle>()->isOn());

  ASSERT_TRUE(uiflow::UIFlow::PressWidget("German"));
  EXPECT_EQ(LocalizationManager::CurrentLanguage(), "German");
  EXPECT_EQ(Count("PlayMenuSound"), 1u);
  auto* source = Find("Sound")->GetComponent<engine::AudioSource>();
  ASSERT_EQ(source->plays().size(), 1u);
  EXPECT_EQ(source->plays()[0].clip, "MenuClick");

  ASSERT_TRUE(uiflow::UIFlow::PressWidget("Klingon"));
  EXPECT_EQ(LocalizationManager::CurrentLanguage(), "German");
  EXPECT_EQ(Count("PlayMenuSound"), 2u);
  EXPECT_EQ(source->plays().size(), 2u) << "a new sound does not cut off the last";

  // Closing the page drops the listeners: later changes post nothing.
  ASSERT_TRUE(uiflow::UIFlow::PressWidget("CloseMenuButton"));
  page->FindChild("French")->GetComponent<engine::Toggle>()->SetIsOn(true);
  EXPECT_EQ(Count("PlayMenuSound"), 2u);
}

// The menu used by touch alone: a tap on a language's box switches the texts, a tap on a tutorial
// button moves the page marker to that page's place in the row of dots.
TEST_F(ShellViewsTest, TapsOnTheMenuSwitchTheLanguageAndMoveTheTutorialMarker) {
  msgbus::MessageBus::Post(SceneLoadingCompleteMessage{});
  Seconds(1);  // the menu button fades in
  TapOn(Find("MenuButton"));
  ASSERT_TRUE(Shown("MenuView"));
  auto* page = Find("UI")->FindChild("LanguagePage");
  ASSERT_EQ(LocalizationManager::CurrentLanguage(), "English");
  const std::string englishTitle = Label("LanguageTitle");

  TapOn(page->FindChild("French"));
  EXPECT_EQ(LocalizationManager::CurrentLanguage(), "French");
  EXPECT_TRUE(page->FindChild("French")->GetComponent<engine::Toggle>()->isOn());
  EXPECT_FALSE(page->FindChild("English")->GetComponent<engine::Toggle>()->isOn());
  EXPECT_NE(Label("LanguageTitle"), englishTitle) << "the menu's texts follow the language";
  EXPECT_EQ(Count("PlayMenuSound"), 1u);
  TapOn(page->FindChild("English"));
  EXPECT_EQ(LocalizationManager::CurrentLanguage(), "English");
  EXPECT_EQ(Label("LanguageTitle"), englishTitle);
  EXPECT_EQ(Count("PlayMenuSound"), 2u);

  auto* dot = Find("ActiveDot");
  for (int page = 3; page >= 0; --page) {
    SCOPED_TRACE(page);
    TapOn(Find("TutorialPage" + std::to_string(page + 1)));
    ASSERT_EQ(dot->transform().GetSiblingIndex(), static_cast<size_t>(page));
    // The marker sits between its neighbours in the row, as the row is drawn.
    const auto& row = dot->transform().parent()->gameObject().children();
    for (size_t i = 1; i < row.size(); ++i)
      EXPECT_LT(Centre(row[i - 1].get()).x, Centre(row[i].get()).x) << row[i]->name();
  }
}

// The hint bar speaks of a page's buttons: it waits behind the splash and the safety dialog (drawn over
// their black it showed only its text) and comes with the camera view.
TEST_F(ShellViewsTest, TheHintBarComesWithTheMainSceneNotBefore) {
  msgbus::MessageBus::Post(ShowSafetyUsageDialogMessage{});
  Frames(1);
  ASSERT_TRUE(Shown("DialogView"));
  EXPECT_FALSE(Shown("HintBar"));
  msgbus::MessageBus::Post(SceneLoadingCompleteMessage{});
  EXPECT_TRUE(Shown("HintBar"));
  EXPECT_TRUE(Shown("MenuButton"));
}

TEST_F(ShellViewsTest, PageViewsFollowTheirRules) {
  msgbus::MessageBus::Post(SceneLoadingCompleteMessage{});
  auto* privacy = Find("UI")->FindChild("PrivacyPage");
  auto* scroll = privacy->GetComponent<engine::ScrollRect>();
  ASSERT_TRUE(uiflow::UIFlow::PressWidget("MenuButton"));
  scroll->verticalNormalizedPosition = 0.2f;
  privacy->SetActive(false);
  privacy->SetActive(true);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition, 1.0f);

  auto* dot = Find("ActiveDot");
  auto* tutorial = Find("TutorialPage")->GetComponent<TutorialLocationView>();
  tutorial->SetPage(2);
  EXPECT_EQ(dot->transform().GetSiblingIndex(), 2u);
  const int outside[] = {4, -1};
  for (int page : outside) {
    tutorial->SetPage(page);
    EXPECT_EQ(dot->transform().GetSiblingIndex(), 2u) << page;
  }
  ASSERT_TRUE(uiflow::UIFlow::PressWidget("TutorialPage4"));
  EXPECT_EQ(dot->transform().GetSiblingIndex(), 3u);

  Frames(1);  // the bar, shown with the main scene, has laid itself out
  auto* bar = Find("HintBar");
  auto* layout = bar->GetComponent<engine::HorizontalLayoutGroup>();
  const int passes = layout->layoutPasses();
  bar->SetActive(false);
  bar->SetActive(true);
  EXPECT_EQ(layout->layoutPasses(), passes) << "the relayout waits for the end of the frame";
  Frames(1);
  EXPECT_EQ(layout->layoutPasses(), passes + 1);
}

// Every text of the shell, in every language, fits its label as the renderer lays it out with the
// app's font: the scene's own labels with their terms, and the dialogs with every text they are given.
TEST_F(ShellViewsTest, EveryTextOfTheShellFitsItsLabelInEveryLanguage) {
  std::string error;
  const auto font = render::Font::Load(std::string(CATALIVE_SOURCE_DIR) + "/assets/fonts/DejaVuSans.ttf", error);
  ASSERT_TRUE(font) << error;
  engine::EventSystem::FitScreenCanvases();  // a 1080 x 1920 screen: canvas units are pixels
  auto check = [&](engine::SceneObject* label, const std::string& text, const std::string& what) {
    const auto* t = label->GetComponent<engine::Text>();
    ASSERT_NE(t, nullptr) << what;
    const auto c = label->rectTransform()->GetWorldCorners();
    render::TextStyle style;
    style.size = t->fontSize;
    style.align = static_cast<render::TextAlign>(t->alignment);
    style.wrap = t->wrap;
    style.bestFit = t->resizeTextForBestFit;
    style.minSize = static_cast<float>(t->resizeTextMinSize);
    style.maxSize = static_cast<float>(t->resizeTextMaxSize);
    const glm::vec2 size(c[2].x - c[0].x, c[2].y - c[0].y);
    const render::TextLayoutResult layout = font->Layout(text, size, style);
    EXPECT_TRUE(layout.fits) << what << ": \"" << text << "\" needs " << layout.extent.x << " x " << layout.extent.y
                             << " in " << size.x << " x " << size.y;
  };
  // The dialogs' labels and the terms shown in them.
  const std::vector<std::pair<std::string, std::vector<std::string>>> dialogs = {
      {"DialogView/Title",
       {"HINT_TITLE", "USAGE_TITLE", "ERROR_SCENARIO_INTERNET_CONNECTION_TITLE", "ERROR_VIDEO_INTERNET_CONNECTION_TITLE",
        "WARNING_VIDEO_NOT_AVAILABLE_TITLE", "WARNING_MODEL_NOT_AVAILABLE_TITLE", "SHOP_APPLE_ERROR_TITLE"}},
      {"DialogView/Text",
       {"HINT_SAFETY", "HINT_USAGE_ANDROID", "HINT_USAGE_IOS", "ANDROID_EXTERNAL_WRITE_HINT_DESC", "ANDROID_CAMERA_HINT_DESC",
        "IOS_CAMERA_HINT_DESC", "ERROR_SCENARIO_INTERNET_CONNECTION_DESC", "ERROR_VIDEO_INTERNET_CONNECTION_DESC",
        "WARNING_VIDEO_COMING_SOON", "SHOP_APPLE_ERROR"}},
      {"DialogView/DialogButtonText", {"OK", "BUTTON_SHOW_PERMISSION_DIALOG"}},
      {"ErrorDialog/ErrorTitle", {"ERROR_REGION_NOT_SUPPORTED_TITLE", "ERROR_COULD_NOT_LOAD_UPDATES_TITLE"}},
      {"ErrorDialog/ErrorText", {"ERROR_REGION_NOT_SUPPORTED_DESC", "ERROR_COULD_NOT_LOAD_UPDATES_DESCRIPTION"}},
  };
  std::vector<engine::SceneObject*> localized;
  std::function<void(engine::SceneObject*)> collect = [&](engine::SceneObject* o) {
    if (o->GetComponent<uiflow::LocalizedText>()) localized.push_back(o);
    for (const auto& child : o->children()) collect(child.get());
  };
  collect(Find("UI"));
  collect(Find("HUD"));
  ASSERT_GE(localized.size(), 5u);
  ASSERT_EQ(LocalizationManager::Languages().size(), 3u);
  for (const std::string& language : LocalizationManager::Languages()) {
    SCOPED_TRACE(language);
    for (engine::SceneObject* label : localized) {
      const std::string term = label->GetComponent<uiflow::LocalizedText>()->term;
      const std::string text = LocalizationManager::GetTranslation(term, language);
      EXPECT_FALSE(text.empty()) << term;
      check(label, text, label->name() + " (" + term + ")");
    }
    for (const auto& [path, terms] : dialogs) {
      const size_t slash = path.find('/');
      engine::SceneObject* view = Find("UI")->FindChild(path.substr(0, slash));
      if (!view) view = Find("HUD")->FindChild(path.substr(0, slash));
      ASSERT_NE(view, nullptr) << path;
      engine::SceneObject* label = view->FindChild(path.substr(slash + 1));
      ASSERT_NE(label, nullptr) << path;
      for (const std::string& term : terms) {
        const std::string text = LocalizationManager::GetTranslation(term, language);
        EXPECT_FALSE(text.empty()) << term;
        check(label, text, path + " (" + term + ")");
      }
    }
  }
}

// The window's shape is the user's: the overlay laid out for a tall phone must stay whole and usable on a
// landscape window, a wider or a taller phone.
struct ScreenShape {
  int width, height;
};
void PrintTo(const ScreenShape& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class ScreenShapesTest : public AppTestHost, public ::testing::WithParamInterface<ScreenShape> {
 protected:
  void SetUp() override {
    AppTestHost::SetUp();
    Boot("desktop", "granted", GetParam().height, "", GetParam().width);
    Frames(1);
  }
  // Every corner of the element lies on the screen (a pixel of slack for rounding).
  void ExpectOnScreen(const std::string& name) {
    SCOPED_TRACE(name);
    auto* object = Find(name);
    ASSERT_TRUE(object && object->activeInHierarchy());
    engine::EventSystem::FitScreenCanvases();
    for (const glm::vec3& c : object->rectTransform()->GetWorldCorners()) {
      EXPECT_GE(c.x, -1.0f);
      EXPECT_LE(c.x, GetParam().width + 1.0f);
      EXPECT_GE(c.y, -1.0f);
      EXPECT_LE(c.y, GetParam().height + 1.0f);
    }
  }
  // Every corner of the element lies within its container (a pixel of slack).
  void ExpectInside(const std::string& name, const std::string& container) {
    SCOPED_TRACE(name + " in " + container);
    engine::EventSystem::FitScreenCanvases();
    const auto outer = Find(container)->rectTransform()->GetWorldCorners();
    for (const glm::vec3& c : Find(name)->rectTransform()->GetWorldCorners()) {
      EXPECT_GE(c.x, outer[0].x - 1.0f);
      EXPECT_LE(c.x, outer[2].x + 1.0f);
      EXPECT_GE(c.y, outer[0].y - 1.0f);
      EXPECT_LE(c.y, outer[2].y + 1.0f);
    }
  }
};

TEST_P(ScreenShapesTest, TheOverlayAndTheMenuStayOnScreenAndTheMenuButtonSitsInTheTopRightCorner) {
  msgbus::MessageBus::Post(SceneLoadingCompleteMessage{});
  Seconds(1);  // the menu button fades in
  for (const char* name : {"MenuButton", "HintBar"}) ExpectOnScreen(name);
  engine::EventSystem::FitScreenCanvases();
  const auto corners = Find("MenuButton")->rectTransform()->GetWorldCorners();
  const float size = corners[2].x - corners[0].x;
  EXPECT_GT(corners[2].x, GetParam().width - size) << "at the right edge";
  EXPECT_GT(corners[2].y, GetParam().height - size) << "at the top edge";
  EXPECT_LT(Find("HintBar")->rectTransform()->GetWorldCorners()[0].y, 0.15f * GetParam().height) << "at the bottom";
  ExpectInside("HintText", "HintBar");
  ExpectInside("HintIcon", "HintBar");

  // Scanning: the scan hint at the top stays clear of the menu button beside it.
  msgbus::MessageBus::Post(LoadingCompleteMessage{});
  ExpectOnScreen("ScanHint");
  const auto scan = Find("ScanHint")->rectTransform()->GetWorldCorners();
  EXPECT_LT(scan[2].y, corners[0].y) << "the scan hint lies below the menu button";

  // The hint bar only informs: a tap on it reaches what lies beneath (a scenario's objects).
  const auto bar = Find("HintBar")->rectTransform()->GetWorldCorners();
  for (const auto& hit : engine::EventSystem::RaycastAll((glm::vec2(bar[0]) + glm::vec2(bar[2])) * 0.5f)) {
    for (const engine::Transform* t = &hit.object->transform(); t; t = t->parent())
      EXPECT_NE(t->gameObject().name(), "HintBar") << hit.object->name();
  }

  const glm::vec2 at = (glm::vec2(corners[0]) + glm::vec2(corners[2])) * 0.5f;
  engine::Input::QueuePointer(engine::PointerPhase::Down, at);
  Frames(1);
  engine::Input::QueuePointer(engine::PointerPhase::Up, at);
  Frames(1);
  ASSERT_TRUE(Shown("MenuView")) << "a tap on the menu button opens the menu";
  for (const char* name : {"English", "German", "French", "PrivacyPage", "TutorialPage1", "TutorialPage4", "CloseMenuButton"})
    ExpectOnScreen(name);
  // The menu's close cross lies where the menu button was, so the same spot opens and closes the menu.
  const auto cross = Find("CloseMenuButton")->rectTransform()->GetWorldCorners();
  EXPECT_NEAR(cross[0].x, corners[0].x, 1.0f);
  EXPECT_NEAR(cross[2].y, corners[2].y, 1.0f);
}

// The video player's controls keep their shape: the play and close symbols are drawn square on a tall
// phone and in a landscape window alike, inside their strips.
TEST_P(ScreenShapesTest, TheVideoPlayersButtonsStaySquareAndOnScreen) {
  msgbus::MessageBus::Post(SceneLoadingCompleteMessage{});
  msgbus::MessageBus::Post(ShowVideoPlayerMessage(""));
  Frames(1);
  ASSERT_TRUE(Shown("VideoPlayerView"));
  for (const char* name : {"PlayButton", "CloseVideoButton", "TimelineSlider", "ActualTime", "RemainingTime"}) ExpectOnScreen(name);
  ExpectInside("PlayButton", "BottomPanel");
  ExpectInside("CloseVideoButton", "TopPanel");
  for (const char* name : {"PlayButton", "CloseVideoButton"}) {
    SCOPED_TRACE(name);
    const auto c = Find(name)->rectTransform()->GetWorldCorners();
    const float w = c[2].x - c[0].x, h = c[2].y - c[0].y;
    ASSERT_GT(h, 0.0f);
    EXPECT_NEAR(w / h, 1.0f, 0.05f);
  }
  // The controls lie side by side without overlapping.
  const char* row[] = {"PlayButton", "ActualTime", "TimelineSlider", "RemainingTime"};
  for (size_t i = 1; i < std::size(row); ++i)
    EXPECT_LE(Find(row[i - 1])->rectTransform()->GetWorldCorners()[2].x, Find(row[i])->rectTransform()->GetWorldCorners()[0].x + 1.0f)
        << row[i - 1] << " / " << row[i];
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenShapesTest,
                         ::testing::Values(ScreenShape{1080, 1920}, ScreenShape{540, 960}, ScreenShape{1280, 720},
                                           ScreenShape{1080, 2400}, ScreenShape{1440, 1920}));

}  // namespace
