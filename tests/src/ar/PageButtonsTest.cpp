// The page objects, their buttons and the tracking controller, built from real data-set text, templates and
// the real button animator, driven by the manual clock.

#include "animation/AnimationTypes.h"
#include "animation/Animator.h"
#include "app/Messages.h"
#include "app/Models.h"
#include "ar/ArTypes.h"
#include "ar/ButtonGroupView.h"
#include "ar/ContentContainerView.h"
#include "ar/CustomImageTargetController.h"
#include "ar/TargetSetBuilder.h"
#include "ar/WorldButtonView.h"
#include "data/DataSetParser.h"
#include "engine/Application.h"
#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "imagetarget/ArEngine.h"
#include "imagetarget/ImageTrackerBehaviour.h"
#include "msgbus/MessageBus.h"
#include "msgbus/Models.h"
#include "ui/EventSystem.h"
#include "ui/UiTypes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Raziroradu::AR::CustomImageTargetController;

// Records the bus messages of the tap chain and of tracking, in order.
struct BusLog {
  std::vector<std::string> names;
  std::vector<std::shared_ptr<const ImageTargetBaseActionData>> performed;
  std::vector<engine::Ref<imagetarget::ImageTargetBehaviour>> pages;
  void Listen() {
    msgbus::MessageBus::AddListener<TargetFoundMessage>(this, [this](const auto&) { names.push_back("found"); });
    msgbus::MessageBus::AddListener<TargetLostMessage>(this, [this](const auto&) { names.push_back("lost"); });
    msgbus::MessageBus::AddListener<TargetFoundOnMenuCloseMessage>(this, [this](const auto&) { names.push_back("menu-close"); });
    msgbus::MessageBus::AddListener<ValidateAndPrepareActionMessage>(this, [this](const ValidateAndPrepareActionMessage& m) {
      names.push_back("validate " + m.ActionData->Id);
    });
    msgbus::MessageBus::AddListener<PerformActionMessage>(this, [this](const PerformActionMessage& m) {
      names.push_back("perform " + m.ActionData->Id);
      performed.push_back(m.ActionData);
    });
    msgbus::MessageBus::AddListener<ImageTargetsConstructionCompleteMessage>(
        this, [this](const ImageTargetsConstructionCompleteMessage& m) {
          names.push_back("built " + std::to_string(m.TargetBehavioursList.size()));
          pages = m.TargetBehavioursList;
        });
  }
  size_t Count(const std::string& name) const { return static_cast<size_t>(std::count(names.begin(), names.end(), name)); }
};

constexpr const char* kDataSet = R"({
  "VersionTimestamp": "2024-01-15T08:00:00Z",
  "Images": [
    {"Image": "p12.jpg", "Name": "Catalogue", "Size": [21, 29.7], "Action": [
      {"$type": "ImageTargetVideoActionData, Catalive.Data", "Id": "VIDEO", "RelPosition": [0.2, 0.8]},
      {"$type": "ImageTargetAppActionData, Catalive.Data", "Id": "SHOP", "RelPosition": [1.5, -0.5]},
      {"$type": "ImageTargetModelActionData, Catalive.Data", "Id": "FARM", "RelPosition": [0.5, 0.5]},
      {"$type": "ImageTargetModelActionData, Catalive.Data", "Id": "SPACE", "RelPosition": [0.8, 0.2]},
      {"Id": "INFO", "RelPosition": [0.5, 0.1]}
    ]},
    {"Image": "empty.jpg", "Name": "Empty", "Size": [21, 29.7], "Action": []},
    {"Image": "cover.jpg", "Name": "Cover", "Size": [21, 29.7]}
  ]})";

class PageButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetTerminalEnabled(false);
    engine::Engine::Reset();
    msgbus::MessageBus::Reset();
    engine::Application::ResetForTests();
    engine::Application::SetStreamingAssetsPath(std::filesystem::absolute("assets").string());
    engine::Application::SetPersistentDataPath("/data");
    engine::Screen::SetSize(1080, 1920);
    engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
    engine::Random::InitState(7);
    engine::RegisterEngineTypes();
    engine::RegisterUiTypes();
    engine::RegisterAnimationTypes();
    RegisterArTypes();
    imagetarget::RegisterImageTargetTypes();
    imagetarget::ArEngine::Instance().Shutdown();

    std::string error;
    ASSERT_TRUE(engine::SceneManager::LoadSceneNow("AR", engine::LoadSceneMode::Single, &error)) << error;
    auto* root = engine::SceneObject::Create("Root");
    controller_ = root->AddComponent<CustomImageTargetController>();
    model_ = std::make_shared<ImageTargetModel>();
    contentModel_ = std::make_shared<ContentActionModel>();
    controller_->Bind(model_);
    msgbus::MessageBus::Post(AppContextInitializedMessage{});
    bus_.Listen();
    Frames(1);
  }
  void TearDown() override {
    msgbus::MessageBus::RemoveListeners(&bus_);
    imagetarget::ArEngine::Instance().Shutdown();
    engine::Engine::Reset();
    msgbus::MessageBus::Reset();
  }

  void Frames(int n, double dt = 1.0 / 60.0) { engine::Engine::StepFrames(n, dt); }

  void Build(const std::string& text = kDataSet, StorageType storage = StorageType::Packaged) {
    auto parsed = DataSetParser::Parse(text);
    ASSERT_FALSE(parsed.Failed()) << parsed.error;
    targets_ = parsed.value;
    msgbus::MessageBus::Post(StartImageTargetsConstructionMessage(targets_, storage, "FR"));
    Frames(1);
  }

  // Pages are inactive while they are not tracked, so look among the scene's roots.
  engine::SceneObject* Page(const std::string& name) {
    for (engine::Scene* scene : engine::SceneManager::LoadedScenes()) {
      for (engine::SceneObject* root : scene->GetRootGameObjects()) {
        if (root->name() == name) return root;
      }
    }
    return nullptr;
  }
  ButtonGroupView* Group(const std::string& name) { return Page(name)->GetComponent<ButtonGroupView>(); }
  imagetarget::ImageTargetBehaviour* Target(const std::string& name) {
    return Page(name)->GetComponent<imagetarget::ImageTargetBehaviour>();
  }
  WorldButtonView* Button(const std::string& page, size_t index) { return Group(page)->TrackerActions.at(index).Get(); }
  std::string State(WorldButtonView* button) {
    auto* animator = button->gameObject().GetComponentInChildren<engine::Animator>(true);
    return animator ? animator->GetCurrentAnimatorStateInfo(0).name : "none";
  }
  int LitSteps(WorldButtonView* button) {
    int lit = 0;
    for (const auto& step : button->loaderSteps) lit += step && step->activeSelf() ? 1 : 0;
    return lit;
  }
  // The AR engine's found: activates the page and its children, then tells the subscribers.
  void Find(const std::string& name) { Target(name)->NotifyFound(); }
  void Lose(const std::string& name) { Target(name)->NotifyLost(); }

  CustomImageTargetController* controller_ = nullptr;
  std::shared_ptr<ImageTargetModel> model_;
  std::shared_ptr<ContentActionModel> contentModel_;
  std::shared_ptr<const ARImageTargets> targets_;
  BusLog bus_;
  engine::LogCapture log_;
};

TEST_F(PageButtonsTest, EveryPageBecomesAnObjectWithItsCanvasButtonsAndContainers) {
  Build();
  EXPECT_EQ(bus_.names.back(), "built 3");
  ASSERT_EQ(bus_.pages.size(), 3u);
  EXPECT_TRUE(log_.Contains("Completed Building Scene!"));

  // The page: button group and target with the packaged path relative to the region folder.
  imagetarget::ImageTargetBehaviour* target = Target("Catalogue");
  EXPECT_EQ(target->imagePath, "FR/p12.jpg");
  EXPECT_TRUE(log_.Contains("FR/p12.jpg"));
  EXPECT_FLOAT_EQ(target->printedWidth, 21.0f);

  // Canvas sized to the page's height-to-width ratio, laid on the page; then the containers of the two
  // scenario actions, in action order.
  engine::SceneObject* page = Page("Catalogue");
  ASSERT_EQ(page->children().size(), 3u);
  engine::SceneObject* canvas = page->children()[0].get();
  EXPECT_NEAR(canvas->rectTransform()->rectSize().y, 29.7f / 21.0f, 1e-5f);
  EXPECT_FLOAT_EQ(canvas->rectTransform()->rectSize().x, 1.0f);
  const glm::quat laid = engine::EulerToQuat({90.0f, 0.0f, 180.0f});
  EXPECT_NEAR(std::abs(glm::dot(canvas->transform().localRotation, laid)), 1.0f, 1e-5f);
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(page->children()[i]->name(), "ScenarioContainer");
    EXPECT_TRUE(page->children()[i]->GetComponent<ContentContainerView>());
    EXPECT_NEAR(page->children()[i]->transform().localEulerAngles().y, 180.0f, 1e-3f);
  }

  // One button per action, clamped positions, the kind's symbol; the base record has none and no data.
  ButtonGroupView* group = Group("Catalogue");
  ASSERT_EQ(group->TrackerActions.size(), 5u);
  for (const char* id : {"VIDEO", "SHOP", "FARM", "SPACE", "INFO"}) {
    EXPECT_TRUE(log_.Contains(std::string("Create action: ") + id));
  }
  EXPECT_EQ(Button("Catalogue", 1)->RelPosition, glm::vec2(1.0f, 0.0f));
  EXPECT_TRUE(Button("Catalogue", 0)->Video->activeSelf());
  EXPECT_FALSE(Button("Catalogue", 0)->App->activeSelf());
  EXPECT_TRUE(Button("Catalogue", 1)->App->activeSelf());
  EXPECT_TRUE(Button("Catalogue", 2)->Model->activeSelf());
  EXPECT_EQ(Button("Catalogue", 4)->ImageTargetActionData, nullptr);
  EXPECT_TRUE(log_.Contains("No special type defined for INFO"));
  EXPECT_TRUE(log_.Contains("no type found"));
  // Only the first Model action's button is the model button.
  EXPECT_EQ(group->ButtonWithModel.Get(), &Button("Catalogue", 2)->gameObject());

  // A page with an empty list gets a canvas and no buttons; one without a list gets nothing beneath it.
  ASSERT_EQ(Page("Empty")->children().size(), 1u);
  EXPECT_FLOAT_EQ(Page("Empty")->children()[0]->rectTransform()->rectSize().y, 1.0f);
  EXPECT_TRUE(Page("Cover")->children().empty());

  // Laid out on the canvas from the relative position, at its first frame (once the page is seen).
  Frames(1);
  Find("Catalogue");
  Frames(1);
  const glm::vec2 canvasSize = canvas->rectTransform()->rectSize();
  EXPECT_NEAR(Button("Catalogue", 0)->gameObject().rectTransform()->anchoredPosition.x, 0.2f * canvasSize.x, 1e-5f);
  EXPECT_NEAR(Button("Catalogue", 0)->gameObject().rectTransform()->anchoredPosition.y, 0.8f * canvasSize.y, 1e-5f);
}

TEST_F(PageButtonsTest, StoragePathsAndBrokenPagesFollowTheMessage) {
  Build(R"({"Images": [{"Image": "p12.jpg", "Name": "P", "Size": [1, 1]}]})", StorageType::Absolute);
  EXPECT_EQ(Target("P")->imagePath, "/data/FR/p12.jpg");
  EXPECT_EQ(Target("P")->storageType, imagetarget::ImageTargetBehaviour::Absolute);

  struct Case {
    const char* name;
    const char* json;
  };
  const Case broken[] = {
      {"size with one number", R"({"Images": [{"Image": "a.jpg", "Name": "A", "Size": [1]}]})"},
      {"position with one number",
       R"({"Images": [{"Image": "a.jpg", "Name": "A", "Size": [1, 1], "Action": [{"Id": "X", "RelPosition": [0.5]}]}]})"},
  };
  for (const Case& c : broken) {
    SCOPED_TRACE(c.name);
    bus_.names.clear();
    auto parsed = DataSetParser::Parse(c.json);
    ASSERT_FALSE(parsed.Failed()) << parsed.error;
    const std::shared_ptr<const ARImageTargets> targets = parsed.value;
    // The failure reaches whoever posted, and nothing is reported as built.
    EXPECT_ANY_THROW(msgbus::MessageBus::Post(StartImageTargetsConstructionMessage(targets, StorageType::Packaged, "FR")));
    EXPECT_TRUE(bus_.names.empty());
  }
  bus_.names.clear();
  Build(R"({"Images": []})");
  EXPECT_EQ(bus_.names, (std::vector<std::string>{"built 0"}));
}

TEST_F(PageButtonsTest, ButtonsPopUpOneAfterAnotherEachTimeThePageIsFound) {
  Build();
  Frames(2);
  // The AR engine's object hides its children on its first frame; found shows them again.
  EXPECT_FALSE(Page("Catalogue")->children()[0]->activeSelf());
  Find("Catalogue");
  EXPECT_EQ(bus_.names.back(), "found");
  EXPECT_TRUE(log_.Contains("OnTargetFoundHandler"));
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(State(Button("Catalogue", i)), "Hidden");
  Frames(60);  // past the longest show delay (0.5 s) and the show animation
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(State(Button("Catalogue", i)), "Shown") << i;

  // Lost during the delay: no pop-up from that delay; found again, a new delay shows them.
  Lose("Catalogue");
  EXPECT_EQ(bus_.names.back(), "lost");
  Find("Catalogue");
  Frames(1);
  Lose("Catalogue");
  Frames(60);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(State(Button("Catalogue", i)), "Hidden") << "no pop-up while lost";
  Find("Catalogue");
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(State(Button("Catalogue", i)), "Hidden") << "a fresh start on every found";
  Frames(60);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(State(Button("Catalogue", i)), "Shown") << i;
}

TEST_F(PageButtonsTest, StepIndicatorRoundsHalvesToEvenAndNeverSwitchesStepsOff) {
  struct Case {
    float progress;
    int lit;
  };
  const Case cases[] = {{0.0f, 0}, {0.05f, 0}, {0.15f, 2}, {0.25f, 2}, {0.75f, 8}, {1.0f, 10}, {3.0f, 10}, {-1.0f, 0},
                        {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& c : cases) EXPECT_EQ(WorldButtonView::StepsLit(c.progress, 10), c.lit) << c.progress;

  Build();
  Find("Catalogue");
  Frames(60);
  ButtonGroupView* group = Group("Catalogue");
  WorldButtonView* model = Button("Catalogue", 2);
  group->SetLoadingState(true, false);
  EXPECT_TRUE(group->CurrentlyLoading);
  EXPECT_TRUE(model->isLoading);
  EXPECT_TRUE(model->Download->activeSelf());
  EXPECT_FALSE(model->Model->activeSelf());
  group->SetContentLoadingProgressState(0.75f);
  EXPECT_EQ(LitSteps(model), 8);
  group->SetContentLoadingProgressState(0.25f);
  EXPECT_EQ(LitSteps(model), 8) << "a smaller progress leaves steps on";
  // Only the model button shows loading, also for the second Model action's tap.
  EXPECT_FALSE(Button("Catalogue", 3)->isLoading);
  EXPECT_EQ(LitSteps(Button("Catalogue", 3)), 0);
  Frames(20);
  EXPECT_EQ(State(model), "Loading");

  // Lost and found while loading: the model button comes back in its loading state.
  Lose("Catalogue");
  Find("Catalogue");
  Frames(60);
  EXPECT_TRUE(model->isLoading);
  EXPECT_EQ(State(model), "Loading");

  // The failure signal resets the steps; a failed load never reports loading finished.
  group->SetLoadingFailedAnimation();
  EXPECT_EQ(LitSteps(model), 0);
  group->SetLoadingState(false, true);
  Frames(90);
  EXPECT_EQ(bus_.Count("perform FARM"), 0u);
}

TEST_F(PageButtonsTest, TapChainFromPressToPerformRequest) {
  Build();
  Find("Catalogue");
  Frames(60);
  // A press on the video button, hit along the AR camera's ray through where the button is drawn.
  engine::Camera* camera = engine::Camera::main();
  ASSERT_TRUE(camera);
  // Put the page in front of the camera, facing it.
  engine::SceneObject* page = Page("Catalogue");
  page->transform().SetPosition(camera->transform().position() + camera->transform().forward() * 60.0f);
  page->transform().SetRotation(camera->transform().rotation() * glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0)));
  page->transform().localScale = glm::vec3(21.0f);
  Frames(1);
  WorldButtonView* video = Button("Catalogue", 0);
  const auto corners = video->gameObject().rectTransform()->GetWorldCorners();
  const glm::vec2 at(camera->WorldToScreenPoint((corners[0] + corners[2]) * 0.5f));
  const auto hits = engine::EventSystem::RaycastAll(at);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front().object.Get(), &video->gameObject());

  engine::Input::QueuePointer(engine::PointerPhase::Down, at);
  Frames(1);
  EXPECT_EQ(bus_.names.back(), "validate VIDEO") << "the press counts, not the release";
  EXPECT_EQ(model_->TappeActionData->Id, "VIDEO");
  engine::Input::QueuePointer(engine::PointerPhase::Up, at);
  Frames(1);

  // The dispatcher's answer: the tapped button clicks, the others hide, and the click's end asks to perform.
  msgbus::MessageBus::Post(ActionIsValidMessage{});
  Frames(60);
  EXPECT_EQ(bus_.Count("perform VIDEO"), 1u);
  EXPECT_EQ(State(Button("Catalogue", 1)), "Hidden");

  // A loading button ignores presses.
  Find("Catalogue");
  Frames(60);
  Button("Catalogue", 0)->isLoading = true;
  bus_.names.clear();
  Button("Catalogue", 0)->OnPointerDown({});
  EXPECT_TRUE(bus_.names.empty());
}

TEST_F(PageButtonsTest, LostPagesPostOnlyWhenTheLastGoesAndScenariosAndMenuKeepTheirRules) {
  Build(R"({"Images": [
    {"Image": "a.jpg", "Name": "A", "Size": [1, 1], "Action": [{"$type": "ImageTargetModelActionData, X", "Id": "M", "RelPosition": [0.5, 0.5]}]},
    {"Image": "b.jpg", "Name": "B", "Size": [1, 1], "Action": [{"$type": "ImageTargetVideoActionData, X", "Id": "V", "RelPosition": [0.5, 0.5]}]}]})");
  Frames(2);
  Find("A");
  Find("B");
  Lose("A");
  EXPECT_EQ(bus_.Count("lost"), 0u) << "B is still tracked";
  EXPECT_FALSE(model_->TargetFound);
  msgbus::MessageBus::Post(MenuOpenedMessage(false));
  EXPECT_EQ(bus_.Count("menu-close"), 0u);
  Lose("B");
  EXPECT_EQ(bus_.Count("lost"), 1u);

  // Found while the menu is open: buttons up, sound off; closing the menu turns it on and tells the flow.
  msgbus::MessageBus::Post(MenuOpenedMessage(true));
  Find("B");
  auto* sound = Button("B", 0)->gameObject().GetComponentInChildren<engine::AudioSource>(true);
  EXPECT_FALSE(sound->enabled());
  msgbus::MessageBus::Post(MenuOpenedMessage(false));
  EXPECT_TRUE(sound->enabled());
  EXPECT_EQ(bus_.Count("menu-close"), 1u);
  Lose("B");

  // A scenario shown on A: B found meanwhile keeps its buttons down; losing A hides the content.
  engine::SceneObject* container = Page("A")->children()[1].get();
  auto* content = engine::SceneObject::Create("Content_M", container);
  contentModel_->ModelActive = true;
  Find("B");
  EXPECT_EQ(bus_.Count("found"), 4u);
  EXPECT_FALSE(Button("B", 0)->gameObject().activeSelf());
  Find("A");
  Lose("A");
  EXPECT_FALSE(content->activeSelf());
  EXPECT_FALSE(contentModel_->ModelActive);
  EXPECT_TRUE(Button("A", 0)->gameObject().activeSelf());

  // A pause tears every page down without a lost message.
  const size_t lostBefore = bus_.Count("lost");
  msgbus::MessageBus::Post(ApplicationPauseMessage{});
  Frames(1);
  EXPECT_EQ(engine::SceneObject::Find("A"), nullptr);
  EXPECT_EQ(engine::SceneObject::Find("B"), nullptr);
  EXPECT_TRUE(model_->ImageTargetBehaviours.empty());
  EXPECT_TRUE(model_->ActiveButtonGroupViews.empty());
  EXPECT_EQ(bus_.Count("lost"), lostBefore);
}

TEST_F(PageButtonsTest, AButtonThatOutlivesItsGroupCallsNothing) {
  Build();
  Frames(2);
  Find("Catalogue");
  Frames(60);
  WorldButtonView* video = Button("Catalogue", 0);
  // Destroy the group component alone: its buttons remain and must not reach it.
  engine::SceneObject::Destroy(Group("Catalogue"));
  Frames(1);
  bus_.names.clear();
  video->OnPointerDown({});
  video->ClickAnimationFinishedCallback();
  video->LoadingAnimationFinishedCallback();
  EXPECT_TRUE(bus_.names.empty());
}

}  // namespace
