// The video player's controller and views in the real boot scene, driven by the message bus and by
// pointer events through the event system, on the manual clock.

#include "AppTestHost.h"

#include "animation/Animator.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "ui/EventSystem.h"
#include "ui/UIWidgets.h"
#include "video/VideoPlayer.h"
#include "video/VideoPlayerController.h"
#include "video/VideoPlayerView.h"

#include <cmath>

namespace {

class VideoPlayerControllerTest : public AppTestHost {
 protected:
  void SetUp() override {
    AppTestHost::SetUp();
    Boot("desktop", "granted", 1920);
    Frames(1);
    // The AR scene's camera stands in as the main camera.
    auto* ar = engine::SceneObject::Create("ARCamera");
    ar->tag = "MainCamera";
    arCamera_ = ar->AddComponent<engine::Camera>();
    controller_ = Find("VideoPlayer")->GetComponent<VideoPlayerController>();
    ASSERT_NE(controller_, nullptr);
    view_ = controller_->VideoPlayerView.Get();
    player_ = controller_->VideoPlayer.Get();
    ASSERT_NE(view_, nullptr);
    ASSERT_NE(player_, nullptr);
  }

  void Show(const std::string& url = "samples/none.mp4") {
    msgbus::MessageBus::Post(ShowVideoPlayerMessage(url));
    Frames(1);
  }

  // The centre of an element on the screen (pixels, y up).
  glm::vec2 Centre(const std::string& name) const {
    engine::EventSystem::FitScreenCanvases();  // as the renderer does before each frame
    const auto c = Find(name)->rectTransform()->GetWorldCorners();
    return (glm::vec2(c[0]) + glm::vec2(c[2])) * 0.5f;
  }
  void Press(glm::vec2 at) {
    engine::Input::QueuePointer(engine::PointerPhase::Down, at);
    Frames(1);
  }
  void Release(glm::vec2 at) {
    engine::Input::QueuePointer(engine::PointerPhase::Up, at);
    Frames(1);
  }
  void Tap(glm::vec2 at) {
    Press(at);
    Release(at);
  }
  void Move(glm::vec2 at) {
    engine::Input::QueuePointer(engine::PointerPhase::Move, at);
    Frames(1);
  }
  bool AnimatorShows() const { return view_->animator->GetBool("Show"); }
  float SliderValue() const { return view_->TimelineSlider->value(); }

  engine::Camera* arCamera_ = nullptr;
  VideoPlayerController* controller_ = nullptr;
  VideoPlayerView* view_ = nullptr;
  video::VideoPlayer* player_ = nullptr;
};

TEST(VideoPlayerViewFormat, MinutesAndSecondsWithTheRemainingTimeSigned) {
  struct Case {
    int seconds;
    const char* elapsed;
    const char* remaining;
  };
  const Case cases[] = {{0, "0:00", "-0:00"},   {9, "0:09", "-0:09"},     {10, "0:10", "-0:10"},
                        {59, "0:59", "-0:59"},  {61, "1:01", "-1:01"},    {65, "1:05", "-1:05"},
                        {150, "2:30", "-2:30"}, {4500, "75:00", "-75:00"}, {-3, "0:00", "-0:00"}};
  for (const Case& c : cases) {
    EXPECT_EQ(VideoPlayerView::FormatElapsed(c.seconds), c.elapsed) << c.seconds;
    EXPECT_EQ(VideoPlayerView::FormatRemaining(c.seconds), c.remaining) << c.seconds;
  }
}

TEST_F(VideoPlayerControllerTest, ShowSwitchesToTheVideoCameraAndStartsHalfASecondLater) {
  EXPECT_TRUE(log_.Contains("VideoPlayerController: canvasScale: 1"));
  engine::Camera* videoCamera = controller_->videoPlayerCamera().Get();
  ASSERT_NE(videoCamera, nullptr);
  EXPECT_FALSE(videoCamera->gameObject().activeInHierarchy());

  Show("samples/none.mp4");
  EXPECT_TRUE(Shown("VideoPlayerView"));
  EXPECT_FALSE(arCamera_->gameObject().activeSelf());
  EXPECT_TRUE(videoCamera->gameObject().activeInHierarchy());
  EXPECT_TRUE(player_->enabled());
  EXPECT_EQ(player_->url, "samples/none.mp4");
  EXPECT_TRUE(controller_->panelVisible());
  EXPECT_TRUE(AnimatorShows());
  EXPECT_FALSE(controller_->playerStarted());

  Seconds(0.4);
  EXPECT_FALSE(controller_->playerStarted());
  Seconds(0.2);
  EXPECT_TRUE(controller_->playerStarted());
  EXPECT_EQ(view_->PlayButtonImage->sprite, view_->PauseSprite);

  msgbus::MessageBus::Post(HideVideoPlayerMessage{});
  EXPECT_FALSE(player_->isPlaying());
  EXPECT_FALSE(player_->enabled());
  EXPECT_FALSE(videoCamera->gameObject().activeSelf());
  EXPECT_TRUE(arCamera_->gameObject().activeSelf());
  EXPECT_EQ(view_->ActualTime->text, "0:00");
  EXPECT_EQ(view_->RemainingTime->text, "0:00");
  EXPECT_FALSE(Shown("VideoPlayerView")) << "the page goes with the player";
  EXPECT_FLOAT_EQ(SliderValue(), 0.0f);
}

TEST_F(VideoPlayerControllerTest, AHideBeforeTheDelayedStartLeavesThePlayerStopped) {
  Show();
  Seconds(0.2);
  msgbus::MessageBus::Post(HideVideoPlayerMessage{});
  Seconds(1.0);
  EXPECT_FALSE(controller_->playerStarted());
  EXPECT_FALSE(player_->isPlaying());
  EXPECT_FALSE(player_->enabled());
}

TEST_F(VideoPlayerControllerTest, ThePanelHidesAfterThreeIdleSecondsAndATapOnTheVideoTogglesIt) {
  Show();
  Seconds(2.8);
  EXPECT_TRUE(controller_->panelVisible());
  Seconds(0.4);
  EXPECT_FALSE(controller_->panelVisible());
  EXPECT_FALSE(AnimatorShows());
  Seconds(0.5);  // the hide animation has played: the strip takes no presses now
  EXPECT_FALSE(Shown("BottomPanel"));
  EXPECT_FALSE(Shown("CloseVideoButton"));

  // Above the dialog the start-up chain shows meanwhile, below the top strip.
  const glm::vec2 videoArea = {540.0f, 1600.0f};
  Tap(videoArea);
  EXPECT_TRUE(controller_->panelVisible());
  EXPECT_TRUE(AnimatorShows());
  Seconds(0.5);
  EXPECT_TRUE(Shown("BottomPanel"));
  EXPECT_TRUE(Shown("CloseVideoButton"));

  // A press on the strip itself (beside its widgets) keeps the panel up without toggling it.
  Seconds(2.0);
  const auto strip = Find("BottomPanel")->rectTransform()->GetWorldCorners();
  const glm::vec2 beside = {strip[0].x + 3.0f, (strip[0].y + strip[2].y) * 0.5f};
  Tap(beside);
  EXPECT_TRUE(controller_->panelVisible());
  Seconds(2.5);
  EXPECT_TRUE(controller_->panelVisible());
  Seconds(0.6);
  EXPECT_FALSE(controller_->panelVisible());

  // A tap on the video area while hidden shows it; another one hides it at once.
  Tap(videoArea);
  EXPECT_TRUE(controller_->panelVisible());
  Tap(videoArea);
  EXPECT_FALSE(controller_->panelVisible());
}

TEST_F(VideoPlayerControllerTest, ThePlayButtonPausesAndResumesAndSwapsItsSymbol) {
  Show();
  Seconds(0.6);
  ASSERT_TRUE(player_->isPlaying());
  Tap(Centre("PlayButton"));
  EXPECT_FALSE(player_->isPlaying());
  EXPECT_FALSE(controller_->playerStarted());
  EXPECT_EQ(view_->PlayButtonImage->sprite, view_->PlaySprite);
  EXPECT_TRUE(controller_->panelVisible()) << "the press stays with the button";
  Tap(Centre("PlayButton"));
  EXPECT_TRUE(player_->isPlaying());
  EXPECT_EQ(view_->PlayButtonImage->sprite, view_->PauseSprite);
  EXPECT_NEAR(controller_->activityTime(), engine::Time::time(), 0.1f);
}

TEST_F(VideoPlayerControllerTest, ATapOnTheTimelineSeeksOnlyWithinFivePixels) {
  Show();
  Seconds(0.6);
  const glm::vec2 at = Centre("TimelineSlider");
  struct Case {
    float offset;
    bool seeks;
  };
  for (const Case c : {Case{4.9f, true}, Case{5.0f, false}, Case{0.0f, true}}) {
    SCOPED_TRACE(c.offset);
    controller_->StartVideoPlayer();
    log_.Clear();
    Press(at);
    Release(at + glm::vec2(c.offset, 0.0f));
    EXPECT_EQ(log_.ContainsFragment("VideoplayerController: SetValue: "), c.seeks);
    EXPECT_EQ(player_->sendFrameReadyEvents, c.seeks);
    EXPECT_EQ(controller_->playerStarted(), !c.seeks);
    player_->sendFrameReadyEvents = false;
  }
  // The tapped fraction is the point's place along the handle's travel.
  log_.Clear();
  const auto corners = Find("HandleArea")->rectTransform()->GetWorldCorners();
  const glm::vec2 quarter = {corners[0].x + (corners[2].x - corners[0].x) * 0.25f, at.y};
  Tap(quarter);
  EXPECT_TRUE(log_.Contains("VideoplayerController: SetValue: 0.25"));

  // A release after a drag is never a tap.
  log_.Clear();
  Press(at);
  Move(at + glm::vec2(40.0f, 0.0f));
  Release(at);
  EXPECT_FALSE(log_.ContainsFragment("VideoplayerController: SetValue: "));
}

TEST_F(VideoPlayerControllerTest, DraggingPausesKeepsThePanelAndRestartsAfterTheFirstFrame) {
  Show();
  Seconds(0.6);
  ASSERT_TRUE(player_->isPlaying());
  const glm::vec2 at = Centre("TimelineSlider");
  Press(at);
  Move(at + glm::vec2(40.0f, 0.0f));
  EXPECT_TRUE(controller_->currentlyDragging());
  EXPECT_FALSE(player_->isPlaying());
  EXPECT_TRUE(player_->sendFrameReadyEvents);
  Seconds(5.0);
  EXPECT_TRUE(controller_->panelVisible()) << "never hidden during a drag";

  // The drag ends before any frame came: playing resumes 0.15 s after the first one.
  Release(at + glm::vec2(40.0f, 0.0f));
  EXPECT_FALSE(controller_->currentlyDragging());
  EXPECT_TRUE(player_->sendFrameReadyEvents);
  Seconds(1.0);
  EXPECT_FALSE(controller_->playerStarted());
  player_->frameReady.Invoke(*player_, 10);
  EXPECT_TRUE(log_.Contains("OnFrameReady!"));
  EXPECT_FALSE(player_->sendFrameReadyEvents);
  EXPECT_TRUE(controller_->IsInvoking("StartVideoPlayer"));
  Frames(3);  // 0.1 s
  EXPECT_FALSE(controller_->playerStarted());
  Frames(3);
  EXPECT_TRUE(controller_->playerStarted());
  EXPECT_TRUE(player_->isPlaying());
}

TEST_F(VideoPlayerControllerTest, ASecondDragWithinTheRestartDelayCancelsTheRestart) {
  Show();
  Seconds(0.6);
  const glm::vec2 at = Centre("TimelineSlider");
  Press(at);
  Move(at + glm::vec2(40.0f, 0.0f));
  player_->frameReady.Invoke(*player_, 10);  // a frame during the drag
  Release(at + glm::vec2(40.0f, 0.0f));
  EXPECT_TRUE(controller_->IsInvoking("StartVideoPlayer")) << "the frame had come: the restart is scheduled at once";
  EXPECT_FALSE(player_->sendFrameReadyEvents);
  Frames(2);
  Press(at);
  Move(at - glm::vec2(40.0f, 0.0f));
  EXPECT_FALSE(controller_->IsInvoking("StartVideoPlayer"));
  Seconds(1.0);
  EXPECT_FALSE(controller_->playerStarted());
  EXPECT_FALSE(player_->isPlaying());
  Release(at - glm::vec2(40.0f, 0.0f));
}

TEST_F(VideoPlayerControllerTest, ADragBegunDuringTheStartDelayKeepsThePlayerPaused) {
  Show();
  const glm::vec2 at = Centre("TimelineSlider");
  Press(at);
  Move(at + glm::vec2(40.0f, 0.0f));
  Seconds(1.0);
  EXPECT_FALSE(player_->isPlaying());
  Release(at + glm::vec2(40.0f, 0.0f));
}

TEST_F(VideoPlayerControllerTest, ErrorsAreLoggedAndTheEndShowsThePanel) {
  Show();
  Seconds(0.6);
  player_->errorReceived.Invoke(*player_, "broken stream");
  EXPECT_TRUE(log_.Contains("VideoPlayerError: broken stream"));
  EXPECT_TRUE(Shown("VideoPlayerView"));

  Seconds(3.5);
  ASSERT_FALSE(controller_->panelVisible());
  player_->loopPointReached.Invoke(*player_);
  EXPECT_TRUE(AnimatorShows());
  EXPECT_FALSE(controller_->panelVisible()) << "the belief is left as it was";
  Seconds(4.0);
  EXPECT_TRUE(AnimatorShows()) << "the idle rule only hides a panel believed visible";
  // Believed hidden: a tap on the timeline is ignored.
  log_.Clear();
  Seconds(0.5);
  Tap(Centre("TimelineSlider"));
  EXPECT_FALSE(log_.ContainsFragment("VideoplayerController: SetValue: "));
}

}  // namespace
