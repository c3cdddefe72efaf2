#pragma once
// The video player's screen: the video area (presses on it raise PointerDown), the control panel that
// its animator moves in and out through the bool "Show", the play/pause button, the timeline, and the
// elapsed and remaining time. It passes its widgets' events on to the controller.

#include "animation/Animator.h"
#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/TypeRegistry.h"
#include "ui/PointerHandlers.h"
#include "ui/UIWidgets.h"
#include "video/VideoPlayerBottomPanelView.h"
#include "video/VideoPlayerSliderView.h"

#include <glm/glm.hpp>

#include <memory>
#include <string>

class VideoPlayerView : public engine::Component, public engine::IPointerDownHandler {
 public:
  engine::Ref<engine::Button> PlayButton;
  engine::Ref<engine::Image> PlayButtonImage;
  std::shared_ptr<engine::Sprite> PauseSprite;  // shown while playing
  std::shared_ptr<engine::Sprite> PlaySprite;   // shown while paused
  engine::Ref<engine::Slider> TimelineSlider;
  engine::Ref<engine::Text> ActualTime;
  engine::Ref<engine::Text> RemainingTime;
  engine::Ref<VideoPlayerSliderView> videoPlayerSlider;
  engine::Ref<VideoPlayerBottomPanelView> bottomPanelView;  // found among the children at creation
  engine::Ref<engine::Animator> animator;

  engine::Event<> PlayButtonTapped;
  engine::Event<> PointerDown;
  engine::Event<> BottomPanelPointerDown;
  engine::Event<bool> SliderDragged;
  engine::Event<float> SliderValueChanged;
  engine::Event<glm::vec2> SliderPointerUp;

  // Moves the panel in or out; only while the view's object is active.
  void ShowPanel(bool show);
  void ShowView() { ShowPanel(true); }
  void HideView() { ResetView(); }
  // Slider to 0, both labels "0:00".
  void ResetView();
  void SetDurationTime(int runnedSeconds, int remainingSeconds);
  void SetSliderValue(float value);
  // true: the pause symbol (playing); false: the play symbol (paused).
  void SetPlayButtonSprite(bool play);

  // "1:05", "0:59", "75:00"; a negative time reads as no time at all.
  static std::string FormatElapsed(int seconds);
  // "-2:30", "-0:09".
  static std::string FormatRemaining(int seconds);

  void OnPointerDown(const engine::PointerEventData&) override { PointerDown.Invoke(); }
  static void Reflect(engine::TypeBuilder<VideoPlayerView>& t);

 protected:
  void Awake() override;
  void OnDestroy() override;
};
