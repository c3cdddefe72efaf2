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

  // A real sample (12 s at 25 frames a second, 240 lines), played from its file.
  static std::string Sample() { return std::string(CATALIVE_SOURCE_DIR) + "/samples/videohost/media/video_box-240.mp4"; }

  void Show(const std::string& url = Sample()) {
    msgbus::MessageBus::Post(ShowVideoPlayerMessage(url));
    Frames(1);
  }

  // The centre of an element on the screen (pixels, y up).
  glm::vec2 Centre(const std::string& name) const {
    engine::EventSystem::FitScreenCanvases();  // as the renderer does before each frame
    const auto c = Find(name)->rectTransform()->GetWorldCorners();
    return (glm::vec2(c[0]) + glm::vec2(c[2])) * 0.5f;
  }
  // Screen point of the handle's travel at a fraction.
  glm::vec2 TimelineAt(float fraction) const {
    engine::EventSystem::FitScreenCanvases();
    const auto c = Find("HandleArea")->rectTransform()->GetWorldCorners();
    return {c[0].x + (c[2].x - c[0].x) * fraction, (c[0].y + c[2].y) * 0.5f};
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

  Show();
  EXPECT_TRUE(Shown("VideoPlayerView"));
  EXPECT_FALSE(arCamera_->gameObject().activeSelf());
  EXPECT_TRUE(videoCamera->gameObject().activeInHierarchy());
  EXPECT_TRUE(player_->enabled());
  EXPECT_EQ(player_->url, Sample());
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

TEST_F(VideoPlayerControllerTest, ShowAndHideCyclesLeaveNothingBehind) {
  const size_t routines = engine::RoutineScheduler::Instance().Count();  // the app's own may end meanwhile
  const size_t frameListeners = player_->frameReady.ListenerCount();
  const size_t tapListeners = view_->PlayButtonTapped.ListenerCount();
  for (int i = 0; i < 10; ++i) {
    Show();
    Seconds(i % 2 ? 0.2 : 0.7);  // hidden before and after the delayed start
    msgbus::MessageBus::Post(HideVideoPlayerMessage{});
    Frames(1);
  }
  EXPECT_LE(engine::RoutineScheduler::Instance().Count(), routines) << "no start routine left running";
  EXPECT_FALSE(controller_->IsInvoking("StartVideoPlayer"));
  EXPECT_EQ(player_->frameReady.ListenerCount(), frameListeners);
  EXPECT_EQ(view_->PlayButtonTapped.ListenerCount(), tapListeners);
  EXPECT_FALSE(player_->isPlaying());
  EXPECT_TRUE(arCamera_->gameObject().activeSelf());
}

TEST_F(VideoPlayerControllerTest, TheExitButtonClosesThePlayerAndBringsTheOverlayBack) {
  Show();
  Seconds(0.6);
  engine::CanvasGroup* overlay = Find("Overlay")->GetComponent<engine::CanvasGroup>();
  ASSERT_FLOAT_EQ(overlay->alpha, 0.0f);
  Tap(Centre("CloseVideoButton"));
  EXPECT_EQ(Count("HideVideoPlayer"), 1u);
  EXPECT_FALSE(Shown("VideoPlayerView"));
  EXPECT_FALSE(player_->isPlaying());
  EXPECT_TRUE(arCamera_->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(overlay->alpha, 1.0f);
}

TEST_F(VideoPlayerControllerTest, AHideBeforeTheDelayedStartLeavesThePlayerStopped) {
  Show();
  Seconds(0.2);
  msgbus::MessageBus::Post(HideVideoPlayerMessage{});
  Seconds(1.0);
  EXPECT_FALSE(controller_->playerStarted());
  EXPECT_FALSE(player_->isPlaying());
  EXPECT_FALSE(player_->enabled());

  // Nor does the restart 0.15 s after a seek's frame.
  Show();
  Seconds(0.6);
  Tap(TimelineAt(0.5f));
  ASSERT_TRUE(controller_->IsInvoking("StartVideoPlayer"));
  msgbus::MessageBus::Post(HideVideoPlayerMessage{});
  Seconds(1.0);
  EXPECT_FALSE(controller_->playerStarted());
  EXPECT_FALSE(player_->isPlaying());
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

  // Closed with the panel hidden, the next video starts with the panel shown.
  msgbus::MessageBus::Post(HideVideoPlayerMessage{});
  Seconds(0.5);
  Show();
  EXPECT_TRUE(AnimatorShows());
  Seconds(0.5);
  EXPECT_TRUE(Shown("BottomPanel"));
  EXPECT_TRUE(Shown("CloseVideoButton"));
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

TEST_F(VideoPlayerControllerTest, ATapOnTheTimelineSeeksOnlyWithinFivePixelsAndPlaysOnFromThere) {
  Show();
  Seconds(0.6);
  ASSERT_TRUE(player_->isPlaying());
  const glm::vec2 at = TimelineAt(0.5f);
  struct Case {
    float offset;
    bool seeks;
  };
  for (const Case c : {Case{5.0f, false}, Case{4.9f, true}, Case{0.0f, true}}) {
    SCOPED_TRACE(c.offset);
    ASSERT_TRUE(engine::Engine::StepUntil([&] { return player_->isPlaying(); }, 30, 1.0 / 30));
    log_.Clear();
    Press(at);
    Release(at + glm::vec2(c.offset, 0.0f));
    EXPECT_EQ(log_.ContainsFragment("VideoplayerController: SetValue: "), c.seeks);
    EXPECT_EQ(player_->isPlaying(), !c.seeks);
  }
  // The sought frame is shown, then playing resumes 0.15 s after it.
  EXPECT_EQ(player_->frame(), 150);
  EXPECT_TRUE(log_.Contains("OnFrameReady!"));
  EXPECT_FALSE(player_->sendFrameReadyEvents);
  EXPECT_TRUE(controller_->IsInvoking("StartVideoPlayer"));
  Frames(6);
  EXPECT_TRUE(player_->isPlaying());
  EXPECT_TRUE(controller_->playerStarted());
  EXPECT_EQ(view_->ActualTime->text, "0:06");

  // The tapped fraction is the point's place along the handle's travel.
  log_.Clear();
  Tap(TimelineAt(0.25f));
  EXPECT_TRUE(log_.Contains("VideoplayerController: SetValue: 0.25"));
  EXPECT_EQ(player_->frame(), 75);

  // A release after a drag is never a tap.
  log_.Clear();
  Press(at);
  Move(at + glm::vec2(40.0f, 0.0f));
  Release(at);
  EXPECT_FALSE(log_.ContainsFragment("VideoplayerController: SetValue: "));
}

// Elapsed and remaining are each cut to whole seconds, so between whole seconds they add up to a second
// less than the running time: frame 151 of the 12 s sample (6.04 s) reads 0:06 and -0:05.
TEST_F(VideoPlayerControllerTest, TheTimesOfASoughtFrameAreEachCutToWholeSeconds) {
  Show();
  Seconds(0.6);
  Press(TimelineAt(0.1f));
  Move(TimelineAt(0.2f));
  ASSERT_TRUE(controller_->currentlyDragging());
  const struct {
    int frame;
    const char* elapsed;
    const char* remaining;
  } cases[] = {{149, "0:05", "-0:06"}, {150, "0:06", "-0:06"}, {151, "0:06", "-0:05"}, {174, "0:06", "-0:05"},
               {175, "0:07", "-0:05"}, {0, "0:00", "-0:12"},   {299, "0:11", "-0:00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    view_->TimelineSlider->SetValue(static_cast<float>(c.frame) / 300.0f);
    EXPECT_EQ(player_->frame(), c.frame);
    EXPECT_EQ(view_->ActualTime->text, c.elapsed) << "while the frame is sought";
    EXPECT_EQ(view_->RemainingTime->text, c.remaining);
    Frames(2);
    ASSERT_EQ(player_->frame(), c.frame);
    EXPECT_EQ(view_->ActualTime->text, c.elapsed) << "once it is shown";
    EXPECT_EQ(view_->RemainingTime->text, c.remaining);
  }
  Release(TimelineAt(0.2f));
}

TEST_F(VideoPlayerControllerTest, ADragSeeksAsItGoesKeepsThePanelAndPlaysOn0_15sAfterItEnds) {
  Show();
  Seconds(0.6);
  ASSERT_TRUE(player_->isPlaying());
  const glm::vec2 from = TimelineAt(0.1f);
  Press(from);
  Move(TimelineAt(0.3f));
  EXPECT_TRUE(controller_->currentlyDragging());
  EXPECT_FALSE(player_->isPlaying());
  EXPECT_FALSE(controller_->playerStarted());
  EXPECT_EQ(player_->frame(), 90) << "the frame under the handle is shown during the drag";
  Move(TimelineAt(0.7f));
  EXPECT_EQ(player_->frame(), 210);
  EXPECT_EQ(view_->ActualTime->text, "0:08");
  EXPECT_EQ(view_->RemainingTime->text, "-0:03");
  Seconds(5.0);
  EXPECT_TRUE(controller_->panelVisible()) << "never hidden during a drag";
  EXPECT_FALSE(player_->isPlaying());

  // Frames came during the drag: the restart is scheduled as it ends.
  Release(TimelineAt(0.7f));
  EXPECT_FALSE(controller_->currentlyDragging());
  EXPECT_TRUE(controller_->IsInvoking("StartVideoPlayer"));
  EXPECT_FALSE(player_->sendFrameReadyEvents);
  Frames(3);  // 0.1 s
  EXPECT_FALSE(player_->isPlaying());
  Frames(3);
  EXPECT_TRUE(player_->isPlaying());
  // The panel hides 3 s after the drag's end.
  Seconds(2.8);
  EXPECT_TRUE(controller_->panelVisible());
  Seconds(0.4);
  EXPECT_FALSE(controller_->panelVisible());
}

TEST_F(VideoPlayerControllerTest, ADragEndingBeforeAnyFrameCameRestartsAfterTheFirstFrame) {
  // A real player shows the sought frame within the frame of the seek under the manual clock, so here
  // the source cannot be opened (no frame ever comes) and the late frame's report is raised by hand.
  Show(std::string(CATALIVE_SOURCE_DIR) + "/samples/videohost/media/no-such-video.mp4");
  const glm::vec2 at = TimelineAt(0.0f);
  Press(at);
  Move(TimelineAt(0.4f));
  ASSERT_TRUE(controller_->currentlyDragging());
  Release(TimelineAt(0.4f));
  EXPECT_TRUE(player_->sendFrameReadyEvents) << "reports stay on until a frame comes";
  EXPECT_FALSE(controller_->IsInvoking("StartVideoPlayer"));
  Seconds(1.0);
  EXPECT_FALSE(controller_->playerStarted()) << "not at the end of the drag";
  player_->frameReady.Invoke(*player_, 120);
  EXPECT_TRUE(log_.Contains("OnFrameReady!"));
  EXPECT_FALSE(player_->sendFrameReadyEvents);
  EXPECT_TRUE(controller_->IsInvoking("StartVideoPlayer"));
  Frames(3);  // 0.1 s
  EXPECT_FALSE(controller_->playerStarted());
  Frames(3);
  EXPECT_TRUE(controller_->playerStarted()) << "0.15 s after the first frame";
}

TEST_F(VideoPlayerControllerTest, ASecondDragWithinTheRestartDelayCancelsTheRestart) {
  Show();
  Seconds(0.6);
  Press(TimelineAt(0.2f));
  Move(TimelineAt(0.4f));
  Release(TimelineAt(0.4f));
  ASSERT_TRUE(controller_->IsInvoking("StartVideoPlayer"));
  Frames(2);
  Press(TimelineAt(0.4f));
  Move(TimelineAt(0.6f));
  EXPECT_FALSE(controller_->IsInvoking("StartVideoPlayer"));
  Seconds(1.0);
  EXPECT_FALSE(controller_->playerStarted());
  EXPECT_FALSE(player_->isPlaying());
  Release(TimelineAt(0.6f));
  Seconds(0.2);
  EXPECT_TRUE(player_->isPlaying());
}

TEST_F(VideoPlayerControllerTest, ADragCutShortByTheBackKeyLeavesTheNextVideoWorking) {
  Show();
  Seconds(0.6);
  const glm::vec2 middle = TimelineAt(0.5f);
  Press(TimelineAt(0.2f));
  Move(middle);
  ASSERT_TRUE(controller_->currentlyDragging());
  engine::Input::PressKey(engine::KeyCode::Escape);
  Frames(1);
  ASSERT_FALSE(Shown("VideoPlayerView"));
  Release(middle);  // the finger leaves a page that is gone

  Show();
  EXPECT_FALSE(controller_->currentlyDragging());
  EXPECT_FALSE(view_->videoPlayerSlider->drag);
  Seconds(0.6);
  EXPECT_TRUE(player_->isPlaying());
  Seconds(3.0);
  EXPECT_FALSE(controller_->panelVisible()) << "the idle rule works again";
  Tap({540.0f, 1600.0f});  // the video area shows the panel
  Seconds(0.5);
  log_.Clear();
  Tap(middle);
  EXPECT_TRUE(log_.ContainsFragment("VideoplayerController: SetValue: ")) << "a tap on the timeline seeks again";
}

TEST_F(VideoPlayerControllerTest, ADragBegunDuringTheStartDelayKeepsThePlayerPausedUntilItEnds) {
  Show();
  Press(TimelineAt(0.0f));
  Move(TimelineAt(0.5f));
  Seconds(1.0);
  EXPECT_FALSE(player_->isPlaying()) << "the delayed start was cancelled by the drag";
  Release(TimelineAt(0.5f));
  Seconds(0.2);
  EXPECT_TRUE(player_->isPlaying());
}

TEST_F(VideoPlayerControllerTest, AStreamThatCannotBePlayedIsLoggedAndThePlayerStaysUntilClosed) {
  Show(std::string(CATALIVE_SOURCE_DIR) + "/samples/videohost/media/no-such-video.mp4");
  ASSERT_TRUE(engine::Engine::StepUntil([&] { return log_.ContainsFragment("VideoPlayerError: "); }, 60, 1.0 / 30));
  Seconds(1.0);
  EXPECT_TRUE(Shown("VideoPlayerView"));
  EXPECT_TRUE(Shown("CloseVideoButton"));
  engine::Input::PressKey(engine::KeyCode::Escape);
  Frames(1);
  EXPECT_FALSE(Shown("VideoPlayerView"));
  EXPECT_TRUE(arCamera_->gameObject().activeSelf());
}

TEST_F(VideoPlayerControllerTest, TheEndShowsThePanelWithoutChangingWhatTheControllerBelieves) {
  Show();
  Seconds(3.5);
  ASSERT_FALSE(controller_->panelVisible());
  ASSERT_FALSE(AnimatorShows());
  player_->SetFrame(290);
  ASSERT_TRUE(engine::Engine::StepUntil([&] { return AnimatorShows(); }, 60, 1.0 / 30)) << "the loop point shows the panel";
  EXPECT_FALSE(controller_->panelVisible()) << "the belief is left as it was";
  Seconds(4.0);
  EXPECT_TRUE(AnimatorShows()) << "the idle rule only hides a panel believed visible";
  EXPECT_TRUE(Shown("BottomPanel"));
  // Believed hidden: a tap on the timeline is ignored.
  log_.Clear();
  Tap(TimelineAt(0.5f));
  EXPECT_FALSE(log_.ContainsFragment("VideoplayerController: SetValue: "));
  // The play button starts again from the end.
  Tap(Centre("PlayButton"));
  EXPECT_TRUE(controller_->playerStarted());
}

}  // namespace
