// The content actions inside the real app: the boot chain binds the dispatcher, the real content
// server serves the sample tree and the video host its descriptions, and taps arrive as the bus
// messages the tracking controller posts. The page's button group is a recording stand-in.

#include "AppTestHost.h"

#include "app/ContentButtonGroup.h"
#include "catalive-server/ContentServer.h"
#include "animation/Animation.h"
#include "ar/ContentContainerView.h"
#include "bundles/AssetBundle.h"
#include "data/ImageTargetActionData.h"
#include "engine/FileUtil.h"
#include "kit/MoveToAction.h"
#include "kit/ScaleToAction.h"
#include "localization/LocalizationManager.h"
#include "net/WebClient.h"

#include <gmock/gmock.h>

#include <chrono>

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

class RecordingGroup : public engine::Component, public ContentButtonGroup {
 public:
  std::vector<std::string> calls;
  void SetLoadingState(bool loading, bool) override { calls.push_back(loading ? "loading on" : "loading off"); }
  void SetContentLoadingProgressState(float) override {}
  void SetLoadLocalAnimation() override { calls.push_back("local"); }
  void SetLoadingFailedAnimation() override { calls.push_back("failed"); }
};

class ContentActionsAppTest : public AppTestHost {
 protected:
  void TearDown() override {
    engine::WebClient::Shutdown();
    content_.reset();
    video_.reset();
    AppTestHost::TearDown();
  }

  void StartServers() {
    contentserver::ContentServerOptions c;
    c.root = fs::path(CATALIVE_SOURCE_DIR) / "samples/server";
    content_ = std::make_unique<contentserver::ContentServer>(c);
    contentserver::ContentServerOptions v;
    v.root = fs::path(CATALIVE_SOURCE_DIR) / "samples/videohost";
    video_ = std::make_unique<contentserver::ContentServer>(v);
    std::string error;
    ASSERT_TRUE(content_->Start(error)) << error;
    ASSERT_TRUE(video_->Start(error)) << error;
  }

  // Boots as an Android phone up to the main scene.
  void BootApp(const std::string& contentUrl) {
    DesktopOptions o;
    o.platform = "android";
    o.dataDir = dataDir_.string();
    o.assetsDir = std::string(CATALIVE_SOURCE_DIR) + "/assets";
    o.terminalKeys = false;
    o.autoAcceptDialogs = true;
    o.contentUrl = contentUrl;
    o.videoUrl = video_ ? video_->BaseUrl() : std::string();
    clock_ = std::make_shared<engine::ManualClock>();
    messages_.clear();
    ASSERT_TRUE(DesktopRun::Start(o, clock_));
    Record<SceneLoadingCompleteMessage>("SceneLoadingComplete");
    Record<ActionIsValidMessage>("ActionIsValid");
    msgbus::MessageBus::AddListener<ShowVideoPlayerMessage>(this, [this](const ShowVideoPlayerMessage& m) { video_url_ = m.VideoURL; });
    msgbus::MessageBus::AddListener<ShowDialogMessage>(this, [this](const ShowDialogMessage& m) { dialogs_.push_back(m.Title); });
    ASSERT_TRUE(RunUntilMessage("SceneLoadingComplete"));
    page_ = engine::SceneObject::Create("TestPage");
    group_ = page_->AddComponent<RecordingGroup>();
    container_ = engine::SceneObject::Create("ScenarioContainer", page_);
    container_->AddComponent<ContentContainerView>();
  }

  engine::Ref<ButtonGroupView> Group() const { return engine::Ref<ButtonGroupView>::FromHandle(group_->Handle()); }

  template <class A>
  std::shared_ptr<const ImageTargetBaseActionData> Action(const std::string& id) {
    auto a = std::make_shared<A>();
    a->Id = id;
    return a;
  }

  // Frames of 1/30 s until done, each after the loopback transfers and bundle openings the last one
  // started have ended (as the desktop run's manual clock does), for at most two minutes of app time.
  bool RunUntil(const std::function<bool()>& done) {
    for (int frame = 0; !done(); ++frame) {
      if (frame > 120 * 30) return false;
      EXPECT_TRUE(engine::WebClient::WaitUntilSettled(std::chrono::seconds(60)));
      engine::AssetBundle::WaitForOpenings();
      Frames(1);
    }
    return true;
  }

  std::unique_ptr<contentserver::ContentServer> content_;
  std::unique_ptr<contentserver::ContentServer> video_;
  engine::SceneObject* page_ = nullptr;
  RecordingGroup* group_ = nullptr;
  engine::SceneObject* container_ = nullptr;
  std::string video_url_;
  std::vector<std::string> dialogs_;
};

TEST_F(ContentActionsAppTest, StoreVideoAndScenarioActionsOfTheSampleContent) {
  StartServers();
  BootApp(content_->BaseUrl() + "/");

  // Store link: prepared from the terms, logged, recorded instead of opened.
  auto shop = Action<ImageTargetAppActionData>("SHOP_BOX");
  msgbus::MessageBus::Post(ValidateAndPrepareActionMessage(shop, Group()));
  msgbus::MessageBus::Post(PerformActionMessage(shop, Group()));
  const std::string link = localization::LocalizationManager::GetTranslation("SHOP_BOX_ANDROID");
  ASSERT_FALSE(link.empty());
  EXPECT_TRUE(log_.Contains("Open app store link: " + link));
  EXPECT_TRUE(log_.Contains("DesktopRun: link not opened (no --open-urls): " + link));

  // Video: the description comes from the video host; the screen (1920 high) plays the High rendition,
  // from the same host.
  auto video = Action<ImageTargetVideoActionData>("VIDEO_BOX");
  msgbus::MessageBus::Post(ValidateAndPrepareActionMessage(video, Group()));
  ASSERT_TRUE(RunUntil([&] { return Count("ActionIsValid") == 2; }));
  msgbus::MessageBus::Post(PerformActionMessage(video, Group()));
  EXPECT_EQ(video_url_, video_->BaseUrl() + "/media/video_box-720.mp4");

  // The actions kept without terms show their dialogs.
  msgbus::MessageBus::Post(ValidateAndPrepareActionMessage(Action<ImageTargetVideoActionData>("VIDEO_BOARD"), Group()));
  ASSERT_TRUE(RunUntil([&] { return dialogs_.size() == 1; }));
  msgbus::MessageBus::Post(ValidateAndPrepareActionMessage(Action<ImageTargetAppActionData>("SHOP_APPLE"), Group()));
  EXPECT_EQ(dialogs_, (std::vector<std::string>{localization::LocalizationManager::GetTranslation("WARNING_VIDEO_NOT_AVAILABLE_TITLE"),
                                                localization::LocalizationManager::GetTranslation("SHOP_APPLE_ERROR_TITLE")}));

  // Scenario: the sample farm is downloaded, stored with its version and placed on the page.
  auto farm = Action<ImageTargetModelActionData>("Farm");
  msgbus::MessageBus::Post(ValidateAndPrepareActionMessage(farm, Group()));
  ASSERT_TRUE(RunUntil([&] { return group_->calls.size() == 2; }));
  EXPECT_THAT(group_->calls, ElementsAre("loading on", "loading off"));
  ASSERT_EQ(container_->children().size(), 1u);
  engine::SceneObject* content = container_->children().front().get();
  EXPECT_EQ(content->name(), "Content_Farm");
  EXPECT_NE(content->FindChild("Cow"), nullptr);
  EXPECT_TRUE(fs::exists(dataDir_ / "AssetBundles" / "farm.pak3d"));
  std::string version;
  engine::ReadTextFile((dataDir_ / "AssetBundles" / "farm.version").string(), version);
  std::string served;  // the version the build packed beside the bundle
  engine::ReadTextFile(std::string(CATALIVE_SOURCE_DIR) + "/samples/bundles/farm.version", served);
  EXPECT_EQ(version, served);
  msgbus::MessageBus::Post(PerformActionMessage(farm, Group()));
  EXPECT_TRUE(content->activeSelf());
}

TEST_F(ContentActionsAppTest, APlacedScenarioFirstRunsWhereItStandsOnItsPage) {
  using Raziroradu::Modules::Core::MoveToAction;
  using Raziroradu::Modules::Core::ScaleToAction;
  StartServers();
  BootApp(content_->BaseUrl() + "/");
  // A page away from the origin, tilted and turned, as tracking leaves it; its container as pages have it.
  page_->transform().SetPosition({0.2f, -0.05f, 0.4f});
  page_->transform().SetLocalEulerAngles({-30.0f, 25.0f, 10.0f});
  container_->transform().SetLocalEulerAngles({0.0f, 180.0f, 0.0f});

  // The showcase bundle, packed from samples/bundles/kit, through the real download and placement.
  auto kit = Action<ImageTargetModelActionData>("Kit");
  msgbus::MessageBus::Post(ValidateAndPrepareActionMessage(kit, Group()));
  ASSERT_TRUE(RunUntil([&] { return group_->calls.size() == 2; }));
  ASSERT_EQ(container_->children().size(), 1u);
  engine::SceneObject* content = container_->children().front().get();
  ASSERT_EQ(content->name(), "Content_Kit");
  EXPECT_FALSE(content->activeSelf());
  engine::SceneObject* ball = content->FindChild("Ball");
  ASSERT_NE(ball, nullptr);
  auto* move = ball->GetComponent<MoveToAction>();
  auto* scale = ball->GetComponent<ScaleToAction>();
  auto* spin = content->FindChild("Spinner")->GetComponent<engine::Animation>();
  ASSERT_TRUE(move && scale && spin);
  EXPECT_TRUE(move->resetOnDeactivation) << "the showcase needs no work-around any more";

  // Placed and hidden before anything of it ran: no first frame, no activation event, not even while hidden.
  Frames(5);
  EXPECT_FALSE(move->isSetUp());
  EXPECT_FALSE(scale->isSetUp());
  EXPECT_FALSE(spin->IsPlaying("Spin"));

  // Shown: its first frame is on the page, so the move records the ball where it stands there.
  msgbus::MessageBus::Post(PerformActionMessage(kit, Group()));
  Frames(2);
  ASSERT_TRUE(move->isSetUp());
  EXPECT_TRUE(spin->IsPlaying("Spin")) << "the activation event fired when the content was shown";
  const glm::vec3 authored(0.0f, 0.6f, -1.5f);
  const glm::vec3 onPage = content->transform().TransformPoint(authored);
  EXPECT_LT(glm::distance(ball->transform().position(), onPage), 1e-5f);
  EXPECT_GT(glm::distance(onPage, glm::vec3(0.0f, 0.015f, -0.0375f)), 0.1f) << "the page is away from the scene's own place";

  // The move flies to its world point; hiding the content (its page lost) resets the ball to its place
  // on the page, and showing it again keeps it there.
  move->ValidateAndExecute();
  scale->ValidateAndExecute();
  Frames(10);
  EXPECT_GT(glm::distance(ball->transform().position(), onPage), 0.01f);
  content->SetActive(false);
  EXPECT_LT(glm::distance(ball->transform().localPosition, authored), 1e-4f);
  EXPECT_EQ(ball->transform().localScale, glm::vec3(0.6f));
  content->SetActive(true);
  Frames(2);
  EXPECT_LT(glm::distance(ball->transform().position(), onPage), 1e-5f);
}

TEST_F(ContentActionsAppTest, ASecondLaunchWithoutTheServerUsesTheStoredScenario) {
  StartServers();
  BootApp(content_->BaseUrl() + "/");
  auto farm = Action<ImageTargetModelActionData>("Farm");
  msgbus::MessageBus::Post(ValidateAndPrepareActionMessage(farm, Group()));
  ASSERT_TRUE(RunUntil([&] { return group_->calls.size() == 2; }));
  const int port = content_->Port();
  DesktopRun::Stop();
  engine::WebClient::Shutdown();
  content_.reset();

  group_ = nullptr;
  BootApp("http://127.0.0.1:" + std::to_string(port) + "/");
  msgbus::MessageBus::Post(ValidateAndPrepareActionMessage(farm, Group()));
  ASSERT_TRUE(RunUntil([&] { return group_->calls.size() == 3; }));
  EXPECT_THAT(group_->calls, ElementsAre("loading on", "local", "loading off"));
  EXPECT_TRUE(log_.Contains("Bundle found on local storage."));
  ASSERT_EQ(container_->children().size(), 1u);
  EXPECT_EQ(container_->children().front()->name(), "Content_Farm");
}

}  // namespace
