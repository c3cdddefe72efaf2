#pragma once
// Plays the product video over the whole screen: on ShowVideoPlayerMessage it switches from the AR
// camera to the video camera, prepares the stream and starts it half a second later; it keeps the
// timeline and the times up to date, hides the control panel when idle, and seeks by dragging or
// tapping the timeline (paused, then playing again 0.15 s after the sought frame is on screen). On
// HideVideoPlayerMessage it stops, resets the view and gives the screen back to the AR camera.

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/RoutineScheduler.h"
#include "engine/TypeRegistry.h"
#include "video/VideoPlayer.h"
#include "video/VideoPlayerView.h"

#include <cstdint>
#include <string>

struct ShowVideoPlayerMessage;
struct HideVideoPlayerMessage;

class VideoPlayerController : public engine::Component {
 public:
  engine::Ref<::VideoPlayerView> VideoPlayerView;
  engine::Ref<video::VideoPlayer> VideoPlayer;
  float TimeToHideUIPanel = 3.0f;
  float TimeTillVideoStarts = 0.5f;
  engine::Ref<engine::Camera> arCamera;  // the engine's main camera at the first show, unless set

  void OnExitButtonTappedHandler();
  void SetActvityTime();
  void StartVideoPlayer();
  void PauseVideoPlayer();

  // State, for the views and tests.
  bool panelVisible() const { return panelVisible_; }
  bool currentlyDragging() const { return currentlyDragging_; }
  bool playerStarted() const { return playerStarted_; }
  int64_t frameCount() const { return frameCount_; }
  float videoCompleteTime() const { return videoCompleteTime_; }
  float activityTime() const { return activityTime_; }
  const engine::Ref<engine::Camera>& videoPlayerCamera() const { return videoPlayerCamera_; }

  static void Reflect(engine::TypeBuilder<VideoPlayerController>& t);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void OnShowVideoPlayer(const ShowVideoPlayerMessage& message);
  void OnHideVideoPlayer(const HideVideoPlayerMessage& message);
  engine::Routine StartAfterDelay();
  void CancelPendingStart();

  void OnPrepareCompleted(video::VideoPlayer& player);
  void OnLoopPointReached(video::VideoPlayer& player);
  void OnErrorReceived(video::VideoPlayer& player, const std::string& message);
  void OnFrameReady(video::VideoPlayer& player, int64_t frame);

  void OnPlayButtonTapped();
  void OnPointerDown();
  void OnBottomPanelPointerDown();
  void OnSliderDraggedHandler(bool begins);
  void OnSliderValueChanged(float value);
  void OnSliderPointerUp(glm::vec2 position);

  void UpdateSliderFromFrame(int64_t frame);
  void SetDurationTime();
  void SetFrameReports(bool on);
  void SeekTo(double fraction);

  engine::Ref<engine::Camera> videoPlayerCamera_;
  int64_t frameCount_ = 0;
  float videoCompleteTime_ = 0.0f;
  float activityTime_ = 0.0f;
  bool currentlyDragging_ = false;
  bool panelVisible_ = false;
  bool frameReady_ = false;
  float canvasScale_ = 1.0f;
  bool playerStarted_ = false;
  engine::RoutineHandle startRoutine_{};
  // The player whose notifications this controller listens to.
  engine::Ref<video::VideoPlayer> subscribed_;
};
