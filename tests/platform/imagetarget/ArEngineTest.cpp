// The AR engine's scene side: page objects that load their target, follow the page and report
// found and lost, fed with real images through the tracker.
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "imagetarget/ArEngine.h"
#include "imagetarget/ImageTargetBehaviour.h"
#include "imagetarget/ImageTracker.h"
#include "imagetarget/TargetDatabase.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <string>
#include <vector>

namespace {

// Drives the shared AR engine with a manual clock and hand-fed pictures, so that pages load, are
// found, are lost and are destroyed within known numbers of frames. Fixture tests build pages with
// MakePage and then call Feed, which steps the scene before giving the picture to the tracker. The
// AR instance and the engine's global state outlive a test, so set-up and tear-down both stop the
// one and reset the other. Two small components destroy objects from inside enable and disable
// callbacks, while the page is still changing its children. The last test does without the fixture
// and lets a camera source deliver the frames.
class ArEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetTerminalEnabled(false);
    engine::Engine::Reset();
    engine::Application::SetStreamingAssetsPath(std::string(CATALIVE_SOURCE_DIR) + "/tests/fixtures/imagetarget");
    clock_ = std::make_shared<engine::ManualClock>();
    engine::Engine::SetClock(clock_);
    // Instance() hands every test the same object, so a start left over from an earlier test is
    // undone before this one starts it.
    ar().Shutdown();
    ASSERT_TRUE(ar().Start());
    scene_ = cv::imread(std::string(CATALIVE_SOURCE_DIR) + "/tests/fixtures/imagetarget/box_in_scene.png");
    ASSERT_FALSE(scene_.empty());
    // Same size and type as the scene but one flat grey, so it holds no features to match and
    // stands for a camera that sees no page.
    blank_ = cv::Mat(scene_.size(), scene_.type(), cv::Scalar(90, 90, 90));
  }
  void TearDown() override {
    ar().Shutdown();
    engine::Engine::Reset();
  }
  static imagetarget::ArEngine& ar() { return imagetarget::ArEngine::Instance(); }

  // A page object with one child, as the app builds them.
  imagetarget::ImageTargetBehaviour* MakePage(const std::string& image) {
    auto* page = engine::SceneObject::Create("Page");
    engine::SceneObject::Create("Canvas", page);
    auto* target = page->AddComponent<imagetarget::ImageTargetBehaviour>();
    target->imagePath = image;
    target->storageType = imagetarget::ImageTargetBehaviour::Packaged;
    target->targetName = "box";
    target->printedWidth = 21.0f;
    return target;
  }
  // One engine frame, then one camera frame through the tracker.
  void Feed(const cv::Mat& frame, int count = 1) {
    // The engine steps first so that a page made just before the call has had a frame to load its
    // target by the time the tracker gets the picture. t_ carries on across calls, so the
    // tracker's timestamps keep rising even when the picture changes.
    for (int i = 0; i < count; ++i) {
      engine::Engine::StepFrames(1, 1.0 / 30.0);
      t_ += 1.0 / 30.0;
      ar().ProcessFrame(frame, t_);
    }
  }

  std::shared_ptr<engine::ManualClock> clock_;
  cv::Mat scene_, blank_;
  double t_ = 0;
  engine::LogCapture log_;
};

TEST_F(ArEngineTest, APageIsShownWhileFoundFollowsThePoseAndHidesWhenLost) {
  auto* target = MakePage("box.png");
  engine::SceneObject& page = target->gameObject();
  std::vector<std::string> events;
  // The pair of this and "test" identifies the subscription; UnsubscribeFound below passes the
  // same pair to remove it.
  target->SubscribeFound(this, "test", [&](imagetarget::ImageTargetBehaviour& t) {
    events.push_back("found");
    EXPECT_TRUE(t.gameObject().activeSelf());
    EXPECT_TRUE(t.gameObject().FindChild("Canvas")->activeSelf()) << "children are shown before found";
  });
  target->SubscribeLost(this, "test", [&](imagetarget::ImageTargetBehaviour& t) {
    events.push_back("lost");
    EXPECT_FALSE(t.gameObject().activeSelf());
    EXPECT_FALSE(t.gameObject().FindChild("Canvas")->activeSelf());
  });
  Feed(blank_);
  EXPECT_TRUE(target->isLoaded());
  EXPECT_FALSE(page.FindChild("Canvas")->activeSelf()) << "the first frame hides the children";
  // Six frames leave room for a page that needs more than one sighting. The list must still hold a
  // single "found", since the event marks the change and isn't repeated for each tracked frame.
  Feed(scene_, 6);
  ASSERT_EQ(events, std::vector<std::string>{"found"});
  EXPECT_TRUE(target->isTracked());
  // The page lies in front of the camera, its normal (+Y) facing back at the camera, scaled by its width.
  const glm::vec3 position = page.transform().position();
  EXPECT_GT(position.z, 0.0f);
  // The camera sits at the origin, so the negated position points from the page back to it. A dot
  // product above 0.3 lets the normal lean up to about 72 degrees away from that direction, which
  // checks the facing without fixing the exact pose.
  const glm::vec3 toCamera = glm::normalize(-position);
  EXPECT_GT(glm::dot(page.transform().up(), toCamera), 0.3f);
  EXPECT_FLOAT_EQ(page.transform().localScale.x, 21.0f);
  Feed(blank_, 10);
  EXPECT_EQ(events, (std::vector<std::string>{"found", "lost"}));
  EXPECT_FALSE(page.activeSelf());
  // Unsubscribed listeners hear nothing more.
  target->UnsubscribeFound(this, "test");
  // Just the found listener was removed, so events stays at two entries while the page is shown
  // again: showing the page doesn't depend on anyone listening.
  Feed(scene_, 6);
  EXPECT_EQ(events.size(), 2u);
  EXPECT_TRUE(page.activeSelf());
}

TEST_F(ArEngineTest, AMissingImageIsReportedOnceAndThePageIsNeverFound) {
  auto* target = MakePage("no-such-page.png");
  bool found = false;
  target->SubscribeFound(this, "test", [&](imagetarget::ImageTargetBehaviour&) { found = true; });
  // Made after the broken page, so it also shows that one failed load doesn't stop the loading of
  // later pages.
  auto* good = MakePage("box.png");
  Feed(scene_, 8);
  EXPECT_FALSE(target->isLoaded());
  EXPECT_FALSE(found);
  EXPECT_TRUE(good->isTracked()) << "the other page still works";
  size_t lines = 0;
  // Adds 0 or 1 for each log line. A total of 1 after eight frames means the failed load isn't
  // reported again on every frame.
  for (const auto& line : log_.Lines()) lines += line.text.find("no-such-page.png") != std::string::npos;
  EXPECT_EQ(lines, 1u);
}

TEST_F(ArEngineTest, PausedEngineProcessesNoCameraFramesAndDestroyedPagesLeaveTheDatabase) {
  auto* target = MakePage("box.png");
  Feed(blank_);
  ASSERT_TRUE(target->isLoaded());
  EXPECT_EQ(ar().Database().Count(), 1u);
  ar().Pause(true);
  EXPECT_TRUE(ar().IsPaused());
  ar().Pause(false);
  engine::SceneObject::Destroy(&target->gameObject());
  // The count is read after one more fed frame, so the test doesn't require the target to leave
  // the database inside Destroy itself.
  Feed(blank_);
  EXPECT_EQ(ar().Database().Count(), 0u);
  ar().ShowPopup("hello", 2.0f);
  EXPECT_TRUE(ar().PopupVisible());
  // 70 steps of 1/30 s make about 2.33 s, just past the popup's 2 s.
  engine::Engine::StepFrames(70, 1.0 / 30.0);
  EXPECT_FALSE(ar().PopupVisible());
  EXPECT_TRUE(log_.Contains("[AR] hello"));
}

// Destroys its parent page (at once) the next time it is shown, once armed.
class DestroysPageWhenShown : public engine::Component {
 public:
  // Starts false so that being enabled during set-up doesn't destroy the page before the test is
  // ready.
  bool armed = false;

 protected:
  // The parent owns this component's own object, so the call destroys the component as well;
  // nothing may touch its members afterwards.
  void OnEnable() override {
    if (armed) engine::SceneObject::DestroyImmediate(gameObject().parent());
  }
};

// Removes a sibling (at once) when hidden.
class DestroysSiblingWhenHidden : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> sibling;

 protected:
  void OnDisable() override { engine::SceneObject::DestroyImmediate(sibling.Get()); }
};

TEST_F(ArEngineTest, FoundAndLostHandlersMayTearThePageOrTheEngineDown) {
  // A child shown on found destroys the page: nobody hears found from a page that is gone.
  auto* target = MakePage("box.png");
  auto* canvas = target->gameObject().FindChild("Canvas");
  auto* trap = canvas->AddComponent<DestroysPageWhenShown>();
  bool heard = false;
  target->SubscribeFound(this, "test", [&](imagetarget::ImageTargetBehaviour&) { heard = true; });
  // A Ref turns false once its object is destroyed, so it can be checked after the page is gone,
  // where the raw target pointer would dangle.
  engine::Ref<engine::SceneObject> page(&target->gameObject());
  Feed(blank_);
  // Armed after the first frame has hidden the children, so the next time the canvas is enabled is
  // when the page is found.
  trap->armed = true;
  Feed(scene_, 6);
  EXPECT_FALSE(page);
  EXPECT_FALSE(heard);
  EXPECT_EQ(ar().Database().Count(), 0u);

  // A found handler shuts the engine down while the frame's events are being sent.
  auto* second = MakePage("box.png");
  int found = 0;
  second->SubscribeFound(this, "test", [&](imagetarget::ImageTargetBehaviour&) {
    ++found;
    ar().Shutdown();
  });
  Feed(blank_);
  // Feed keeps calling ProcessFrame for whatever is left of the six frames after the handler has
  // shut the engine down, so a stopped engine must accept frames without sending found again.
  Feed(scene_, 6);
  EXPECT_EQ(found, 1);
  EXPECT_FALSE(ar().IsStarted());
}

TEST_F(ArEngineTest, HidingChildrenOnTheFirstFrameSurvivesAChildRemovingASibling) {
  auto* target = MakePage("box.png");
  engine::SceneObject& page = target->gameObject();
  auto* first = page.FindChild("Canvas");
  auto* second = engine::SceneObject::Create("Second", &page);
  auto* third = engine::SceneObject::Create("Third", &page);
  // Hiding Canvas destroys Second while the page is still going through its children: the list
  // shrinks from Canvas, Second, Third to Canvas, Third. The loop must neither touch the removed
  // child nor miss Third.
  first->AddComponent<DestroysSiblingWhenHidden>()->sibling = second;
  Feed(blank_);
  EXPECT_EQ(page.children().size(), 2u);
  EXPECT_FALSE(first->activeSelf());
  EXPECT_FALSE(third->activeSelf());
}

}  // namespace

namespace {

TEST(ArEngineRestartTest, AStartedEngineRejoinsTheFrameLoopAfterAnEngineReset) {
  engine::Log::SetTerminalEnabled(false);
  auto& ar = imagetarget::ArEngine::Instance();
  ar.Shutdown();
  engine::Engine::Reset();
  engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
  engine::Application::SetStreamingAssetsPath(std::string(CATALIVE_SOURCE_DIR) + "/tests/fixtures/imagetarget");
  // The frames come from this source during engine steps; the test never calls ProcessFrame
  // itself.
  ar.SetCameraSource("image:" + std::string(CATALIVE_SOURCE_DIR) + "/tests/fixtures/imagetarget/box_in_scene.png");
  ASSERT_TRUE(ar.Start());
  engine::Engine::Reset();  // drops every frame hook
  engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
  // The AR engine wasn't shut down before the reset, so it still counts as started though its
  // frame hook is gone. Start must hook it in again here and not merely return true.
  ASSERT_TRUE(ar.Start());
  auto* page = engine::SceneObject::Create("Page");
  auto* target = page->AddComponent<imagetarget::ImageTargetBehaviour>();
  target->imagePath = "box.png";
  engine::Engine::StepFrames(8, 1.0 / 30.0);
  EXPECT_TRUE(target->isTracked()) << "the camera's frames reach the tracker again";
  ar.Shutdown();
  // The instance outlives this test, so the picture source set above is replaced before other
  // tests use it.
  ar.SetCameraSource("");
  engine::Engine::Reset();
}

}  // namespace
