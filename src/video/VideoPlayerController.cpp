/*
 * Runs a video session from three sources of events: show and hide messages, the view's gestures
 * and the player's notifications. Awake connects them and OnDestroy disconnects them.
 * OnPrepareCompleted supplies the frame count and length from which slider, times and seeks are
 * worked out. A seek pauses, sets a frame and asks for frame reports; then OnFrameReady, or the
 * end of the drag, schedules the resume. playerStarted_ and currentlyDragging_ keep Update from
 * moving the slider during a seek, and frameReady_ tells the end of a drag that a frame has
 * already arrived.
 */
#include "video/VideoPlayerController.h"

#include "app/Messages.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "msgbus/MessageBus.h"

#include <charconv>
#include <cmath>

using msgbus::MessageBus;

namespace {

const char* const kListenerKey = "VideoPlayerController";

// The shortest text that reads back as the same float ("0.5", "0.4321").
std::string FloatText(float value) {
  // The shortest form of a float fits easily in 32 characters. to_chars writes no terminator, so
  // the string's end is taken from result.ptr.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Rounds to the nearest integer, halves to the even neighbour.
int64_t RoundHalfEven(double value) { return static_cast<int64_t>(std::nearbyint(value)); }

}  // namespace

void VideoPlayerController::Awake() {
  MessageBus::AddListener(this, &VideoPlayerController::OnShowVideoPlayer);
  MessageBus::AddListener(this, &VideoPlayerController::OnHideVideoPlayer);
  if (auto* view = VideoPlayerView.Get()) {
    view->PlayButtonTapped.AddListener(this, kListenerKey, [this] { OnPlayButtonTapped(); });
    view->PointerDown.AddListener(this, kListenerKey, [this] { OnPointerDown(); });
    view->BottomPanelPointerDown.AddListener(this, kListenerKey, [this] { OnBottomPanelPointerDown(); });
    view->SliderDragged.AddListener(this, kListenerKey, [this](bool begins) { OnSliderDraggedHandler(begins); });
    view->SliderValueChanged.AddListener(this, kListenerKey, [this](float v) { OnSliderValueChanged(v); });
    view->SliderPointerUp.AddListener(this, kListenerKey, [this](glm::vec2 at) { OnSliderPointerUp(at); });
  }
  if (auto* player = VideoPlayer.Get()) {
    // VideoPlayer is a public field and may be pointed elsewhere later, so OnDestroy unsubscribes
    // from the player remembered here.
    subscribed_ = VideoPlayer;
    player->prepareCompleted.AddListener(this, kListenerKey, [this](video::VideoPlayer& p) { OnPrepareCompleted(p); });
    player->loopPointReached.AddListener(this, kListenerKey, [this](video::VideoPlayer& p) { OnLoopPointReached(p); });
    player->errorReceived.AddListener(this, kListenerKey,
                                      [this](video::VideoPlayer& p, const std::string& m) { OnErrorReceived(p, m); });
    player->frameReady.AddListener(this, kListenerKey, [this](video::VideoPlayer& p, int64_t f) { OnFrameReady(p, f); });
  }
}

void VideoPlayerController::OnDestroy() {
  MessageBus::RemoveListener(this, &VideoPlayerController::OnShowVideoPlayer);
  MessageBus::RemoveListener(this, &VideoPlayerController::OnHideVideoPlayer);
  if (auto* view = VideoPlayerView.Get()) {
    view->PlayButtonTapped.RemoveListener(this, kListenerKey);
    view->PointerDown.RemoveListener(this, kListenerKey);
    view->BottomPanelPointerDown.RemoveListener(this, kListenerKey);
    view->SliderDragged.RemoveListener(this, kListenerKey);
    view->SliderValueChanged.RemoveListener(this, kListenerKey);
    view->SliderPointerUp.RemoveListener(this, kListenerKey);
  }
  if (auto* player = subscribed_.Get()) {
    player->prepareCompleted.RemoveListener(this, kListenerKey);
    player->loopPointReached.RemoveListener(this, kListenerKey);
    player->errorReceived.RemoveListener(this, kListenerKey);
    player->frameReady.RemoveListener(this, kListenerKey);
  }
}

// Keeps the player's target camera, whose object the show and the hide switch on and off.
void VideoPlayerController::Start() {
  if (auto* player = VideoPlayer.Get()) videoPlayerCamera_ = player->targetCamera;
  if (auto* view = VideoPlayerView.Get()) {
    if (engine::Transform* parent = view->transform().parent()) canvasScale_ = parent->localScale.x;
  }
  engine::Log::Info("VideoPlayerController: canvasScale: " + FloatText(canvasScale_));
}

void VideoPlayerController::OnShowVideoPlayer(const ShowVideoPlayerMessage& message) {
  // Looked up before the video camera is switched on, and kept so that the hide can reactivate the
  // same camera.
  if (!arCamera) arCamera = engine::Ref<engine::Camera>(engine::Camera::main());
  if (auto* camera = arCamera.Get()) camera->gameObject().SetActive(false);
  if (auto* camera = videoPlayerCamera_.Get()) camera->gameObject().SetActive(true);
  if (auto* player = VideoPlayer.Get()) {
    player->SetEnabled(true);
    // The address must be in place before Prepare is called below.
    player->url = message.VideoURL;
  }
  if (auto* view = VideoPlayerView.Get()) view->ShowPanel(true);
  panelVisible_ = true;
  activityTime_ = engine::Time::time();
  if (auto* player = VideoPlayer.Get()) player->Prepare();
  // A second show within the delay replaces the first one's start, so the two don't both fire.
  CancelPendingStart();
  startRoutine_ = StartRoutine(StartAfterDelay());
}

engine::Routine VideoPlayerController::StartAfterDelay() {
  co_await engine::WaitForSeconds{TimeTillVideoStarts};
  // The handle is dropped once the wait is over, so a later CancelPendingStart doesn't try to stop
  // a routine that has done its waiting.
  startRoutine_ = {};
  StartVideoPlayer();
}

// Covers both ways a start can be pending: the delay routine after a show and the timed call after
// a seek. The name has to match the string in the two Invoke calls. Calling it with nothing
// pending is fine for the handle, which is tested first.
void VideoPlayerController::CancelPendingStart() {
  if (startRoutine_) StopRoutine(startRoutine_);
  startRoutine_ = {};
  CancelInvoke("StartVideoPlayer");
}

void VideoPlayerController::OnHideVideoPlayer(const HideVideoPlayerMessage&) {
  // A start still pending would play a stopped player: the hide ends it.
  CancelPendingStart();
  if (auto* player = VideoPlayer.Get()) {
    player->Stop();
    player->SetEnabled(false);
  }
  playerStarted_ = false;
  // A drag cut short by the hide never reports its end.
  currentlyDragging_ = false;
  // A frame noted during this session must not make the next session's drag resume early.
  frameReady_ = false;
  if (auto* view = VideoPlayerView.Get()) view->ResetView();
  if (auto* camera = videoPlayerCamera_.Get()) camera->gameObject().SetActive(false);
  if (auto* camera = arCamera.Get()) camera->gameObject().SetActive(true);
}

void VideoPlayerController::OnExitButtonTappedHandler() { MessageBus::Post(HideVideoPlayerMessage{}); }

void VideoPlayerController::SetActvityTime() { activityTime_ = engine::Time::time(); }

void VideoPlayerController::StartVideoPlayer() {
  if (auto* player = VideoPlayer.Get()) player->Play();
  if (auto* view = VideoPlayerView.Get()) view->SetPlayButtonSprite(true);
  playerStarted_ = true;
}

void VideoPlayerController::PauseVideoPlayer() {
  if (auto* player = VideoPlayer.Get()) player->Pause();
  if (auto* view = VideoPlayerView.Get()) view->SetPlayButtonSprite(false);
  playerStarted_ = false;
}

// Turns frames into seconds: 750 frames at 25 per second make 30 s. A rate of 0 gives a length of
// 0 instead of a division by zero.
void VideoPlayerController::OnPrepareCompleted(video::VideoPlayer& player) {
  frameCount_ = static_cast<int64_t>(player.frameCount());
  const float rate = player.frameRate();
  videoCompleteTime_ = rate > 0.0f ? static_cast<float>(frameCount_) / rate : 0.0f;
}

void VideoPlayerController::Update() {
  video::VideoPlayer* player = VideoPlayer.Get();
  // The slider follows playback only when nothing else is moving it. playerStarted_ goes false in
  // PauseVideoPlayer, so a seek holds the slider even if the player still reports that it is
  // playing.
  if (player && player->isPlaying() && !currentlyDragging_ && playerStarted_) {
    UpdateSliderFromFrame(player->frame());
    SetDurationTime();
  }
  // With the default of 3 s, activity at 10 s hides the panel on the first frame after 13 s. A
  // drag holds it open however long it lasts.
  if (engine::Time::time() > activityTime_ + TimeToHideUIPanel && panelVisible_ && !currentlyDragging_) {
    panelVisible_ = false;
    if (auto* view = VideoPlayerView.Get()) view->ShowPanel(false);
  }
}

void VideoPlayerController::UpdateSliderFromFrame(int64_t frame) {
  // Until a frame count is known there is nothing to divide by, so the slider stays put.
  if (frameCount_ <= 0) return;
  if (auto* view = VideoPlayerView.Get()) view->SetSliderValue(static_cast<float>(frame) / static_cast<float>(frameCount_));
}

void VideoPlayerController::SetDurationTime() {
  auto* player = VideoPlayer.Get();
  auto* view = VideoPlayerView.Get();
  if (!player || !view) return;
  const double time = player->time();
  const int elapsed = static_cast<int>(std::trunc(time));
  // Both figures are cut to whole seconds separately: 12.7 s into a 90 s video shows 12 elapsed
  // and 77 remaining, which add up to 89.
  const int remaining = static_cast<int>(std::trunc(videoCompleteTime_ - static_cast<float>(time)));
  view->SetDurationTime(elapsed, remaining);
}

// Frame reports are on only around a seek; OnFrameReady or the end of a drag switches them off
// again.
void VideoPlayerController::SetFrameReports(bool on) {
  if (auto* player = VideoPlayer.Get()) player->sendFrameReadyEvents = on;
}

void VideoPlayerController::OnPlayButtonTapped() {
  auto* player = VideoPlayer.Get();
  // Asks the player itself, not playerStarted_, so the tap acts on what is really playing.
  if (player && player->isPlaying()) {
    PauseVideoPlayer();
  } else {
    StartVideoPlayer();
  }
  activityTime_ = engine::Time::time();
}

void VideoPlayerController::OnPointerDown() {
  panelVisible_ = !panelVisible_;
  if (auto* view = VideoPlayerView.Get()) view->ShowPanel(panelVisible_);
  activityTime_ = engine::Time::time();
}

void VideoPlayerController::OnBottomPanelPointerDown() { activityTime_ = engine::Time::time(); }

// The start of a drag pauses playback and the end arranges the resume, depending on whether a
// sought frame has already arrived.
void VideoPlayerController::OnSliderDraggedHandler(bool begins) {
  if (begins) {
    currentlyDragging_ = true;
    SetFrameReports(true);
    PauseVideoPlayer();
    // Otherwise a start left over from a show or an earlier seek would play the video under the
    // finger.
    CancelPendingStart();
  } else {
    currentlyDragging_ = false;
    SetFrameReports(true);
    // The frame arrived during the drag, so the resume is scheduled here. If it hasn't, reports
    // stay on and OnFrameReady schedules it.
    if (frameReady_) {
      SetFrameReports(false);
      Invoke("StartVideoPlayer", 0.15f);
      frameReady_ = false;
    }
  }
  activityTime_ = engine::Time::time();
}

void VideoPlayerController::OnSliderValueChanged(float value) {
  // Only a drag seeks from here, so a value written by UpdateSliderFromFrame during playback can't
  // turn into a seek.
  if (!currentlyDragging_) return;
  // With 750 frames a value of 0.25 gives 187.5, which rounds to frame 188, while 0.75 gives 562.5
  // and frame 562.
  if (auto* player = VideoPlayer.Get()) player->SetFrame(RoundHalfEven(static_cast<double>(frameCount_) * value));
  SetDurationTime();
}

// Handles a tap on the timeline: pause, seek, then wait for OnFrameReady to resume. It does
// nothing while the panel is hidden.
void VideoPlayerController::OnSliderPointerUp(glm::vec2 position) {
  if (!panelVisible_) return;
  auto* view = VideoPlayerView.Get();
  engine::Slider* slider = view ? view->TimelineSlider.Get() : nullptr;
  PauseVideoPlayer();
  // The fraction of the timeline under the tapped point, read from the slider's own rectangle
  // wherever the layout puts it; not clamped.
  float fraction = 0.0f;
  if (!slider || !slider->NormalizedAt(position, fraction)) return;
  engine::Log::Info("VideoplayerController: SetValue: " + FloatText(fraction));
  const int64_t frame = RoundHalfEven(static_cast<double>(fraction) * static_cast<double>(frameCount_));
  if (auto* player = VideoPlayer.Get()) player->SetFrame(frame);
  // The sought frame, not the one still on screen: the slider stays where it was tapped.
  UpdateSliderFromFrame(frame);
  SetDurationTime();
  // Requested after the seek; the report that follows leads OnFrameReady to schedule the start.
  SetFrameReports(true);
  activityTime_ = engine::Time::time();
}

void VideoPlayerController::OnFrameReady(video::VideoPlayer&, int64_t) {
  engine::Log::Info("OnFrameReady!");
  SetDurationTime();
  // While the finger is down the arrival is only noted, as resuming now would play in the middle
  // of the drag.
  if (currentlyDragging_) {
    frameReady_ = true;
    return;
  }
  // Switched off before the resume, so the frames of normal playback don't each schedule another
  // start.
  SetFrameReports(false);
  frameReady_ = false;
  Invoke("StartVideoPlayer", 0.15f);
}

void VideoPlayerController::OnLoopPointReached(video::VideoPlayer&) {
  if (auto* view = VideoPlayerView.Get()) view->ShowPanel(true);
  activityTime_ = engine::Time::time();
}

void VideoPlayerController::OnErrorReceived(video::VideoPlayer&, const std::string& message) {
  engine::Log::Error("VideoPlayerError: " + message);
}

void VideoPlayerController::Reflect(engine::TypeBuilder<VideoPlayerController>& t) {
  t.Field("VideoPlayerView", &VideoPlayerController::VideoPlayerView)
      .Field("VideoPlayer", &VideoPlayerController::VideoPlayer)
      .Field("TimeToHideUIPanel", &VideoPlayerController::TimeToHideUIPanel)
      .Field("TimeTillVideoStarts", &VideoPlayerController::TimeTillVideoStarts)
      .Field("ARCamera", &VideoPlayerController::arCamera)
      .Operation("OnExitButtonTappedHandler", &VideoPlayerController::OnExitButtonTappedHandler)
      .Operation("SetActvityTime", &VideoPlayerController::SetActvityTime)
      .Operation("StartVideoPlayer", &VideoPlayerController::StartVideoPlayer)
      .Operation("PauseVideoPlayer", &VideoPlayerController::PauseVideoPlayer);
}
