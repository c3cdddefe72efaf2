/*
 * Stands between the widgets and the controller. Awake forwards the events of the button, slider,
 * gesture component and bottom panel as the view's own events, so a listener needs to know only
 * the view. In the other direction the setters write times, slider value, button image and panel
 * state to the widgets, skipping those that are not set.
 */
#include "video/VideoPlayerView.h"

#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"

#include <algorithm>

namespace {

const char* const kListenerKey = "VideoPlayerView";

// Negative seconds count as 0, and minutes are not folded into hours: 125 gives "2:05" and 3725
// gives "62:05". The sign is put in front even at zero, so FormatRemaining(0) reads "-0:00".
std::string Format(int seconds, const char* sign) {
  seconds = std::max(seconds, 0);
  const int minutes = seconds / 60, rest = seconds % 60;
  return sign + std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

}  // namespace

void VideoPlayerView::Awake() {
  if (auto* button = PlayButton.Get()) button->onClick.AddListener(this, kListenerKey, [this] { PlayButtonTapped.Invoke(); });
  if (auto* slider = TimelineSlider.Get()) {
    slider->onValueChanged.AddListener(this, kListenerKey, [this](float v) { SliderValueChanged.Invoke(v); });
  }
  if (auto* sliderView = videoPlayerSlider.Get()) {
    sliderView->OnDragCallback.AddListener(this, kListenerKey, [this](bool begins) { SliderDragged.Invoke(begins); });
    sliderView->OnSliderClickUp.AddListener(this, kListenerKey, [this](glm::vec2 at) { SliderPointerUp.Invoke(at); });
  }
  // This reference is not among the reflected fields, so unless code has set it, it is found among
  // the children here. It must be resolved before the subscription below.
  if (!bottomPanelView) bottomPanelView = engine::Ref<VideoPlayerBottomPanelView>(gameObject().GetComponentInChildren<VideoPlayerBottomPanelView>(true));
  if (auto* panel = bottomPanelView.Get()) {
    panel->PointerBottomPanelDown.AddListener(this, kListenerKey, [this] { BottomPanelPointerDown.Invoke(); });
  }
  if (!animator) animator = engine::Ref<engine::Animator>(gameObject().GetComponent<engine::Animator>());
  // Runs after the slider subscription, so any change event it causes is already forwarded.
  ResetView();
}

// Each removal uses the same owner and key as its AddListener in Awake; a listener added there
// needs its counterpart here.
void VideoPlayerView::OnDestroy() {
  if (auto* button = PlayButton.Get()) button->onClick.RemoveListener(this, kListenerKey);
  if (auto* slider = TimelineSlider.Get()) slider->onValueChanged.RemoveListener(this, kListenerKey);
  if (auto* sliderView = videoPlayerSlider.Get()) {
    sliderView->OnDragCallback.RemoveListener(this, kListenerKey);
    sliderView->OnSliderClickUp.RemoveListener(this, kListenerKey);
  }
  if (auto* panel = bottomPanelView.Get()) panel->PointerBottomPanelDown.RemoveListener(this, kListenerKey);
}

void VideoPlayerView::ShowPanel(bool show) {
  // An inactive view ignores the request, and it isn't replayed when the view becomes active.
  if (!gameObject().activeInHierarchy()) return;
  if (auto* a = animator.Get()) a->SetBool("Show", show);
}

void VideoPlayerView::ResetView() {
  if (auto* slider = TimelineSlider.Get()) slider->SetValue(0.0f);
  if (auto* text = ActualTime.Get()) text->text = "0:00";
  if (auto* text = RemainingTime.Get()) text->text = "0:00";
}

void VideoPlayerView::SetDurationTime(int runnedSeconds, int remainingSeconds) {
  if (auto* text = ActualTime.Get()) text->text = FormatElapsed(runnedSeconds);
  if (auto* text = RemainingTime.Get()) text->text = FormatRemaining(remainingSeconds);
}

void VideoPlayerView::SetSliderValue(float value) {
  if (auto* slider = TimelineSlider.Get()) slider->SetValue(value);
}

void VideoPlayerView::SetPlayButtonSprite(bool play) {
  // The image shows what a press will do, not the current state: while playing (true) it is the
  // pause sprite.
  if (auto* image = PlayButtonImage.Get()) image->sprite = play ? PauseSprite : PlaySprite;
}

std::string VideoPlayerView::FormatElapsed(int seconds) { return Format(seconds, ""); }
std::string VideoPlayerView::FormatRemaining(int seconds) { return Format(seconds, "-"); }

void VideoPlayerView::Reflect(engine::TypeBuilder<VideoPlayerView>& t) {
  t.Field("PlayButton", &VideoPlayerView::PlayButton)
      .Field("PlayButtonImage", &VideoPlayerView::PlayButtonImage)
      .Field("PauseSprite", &VideoPlayerView::PauseSprite)
      .Field("PlaySprite", &VideoPlayerView::PlaySprite)
      .Field("TimelineSlider", &VideoPlayerView::TimelineSlider)
      .Field("ActualTime", &VideoPlayerView::ActualTime)
      .Field("RemainingTime", &VideoPlayerView::RemainingTime)
      .Field("videoPlayerSlider", &VideoPlayerView::videoPlayerSlider)
      .Field("animator", &VideoPlayerView::animator)
      .Operation("ShowView", &VideoPlayerView::ShowView)
      .Operation("HideView", &VideoPlayerView::HideView)
      .Operation("ResetView", &VideoPlayerView::ResetView);
}
