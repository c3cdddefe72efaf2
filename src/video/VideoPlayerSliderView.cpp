/*
 * Turns raw pointer events into two signals, tap and drag. The press position is kept for the
 * release to compare with, and the drag flag silences a release that comes before OnEndDrag.
 */
#include "video/VideoPlayerSliderView.h"

void VideoPlayerSliderView::OnPointerDown(const engine::PointerEventData& event) { tappedPos = event.position; }

void VideoPlayerSliderView::OnPointerUp(const engine::PointerEventData& event) {
  if (drag) return;
  if (glm::distance(event.position, tappedPos) < kTapDistance) OnSliderClickUp.Invoke(event.position);
}

void VideoPlayerSliderView::OnBeginDrag(const engine::PointerEventData&) {
  drag = true;
  OnDragCallback.Invoke(true);
}

void VideoPlayerSliderView::OnEndDrag(const engine::PointerEventData&) {
  drag = false;
  OnDragCallback.Invoke(false);
}

void VideoPlayerSliderView::Reflect(engine::TypeBuilder<VideoPlayerSliderView>&) {}
