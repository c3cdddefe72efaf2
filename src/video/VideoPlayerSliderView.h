#pragma once
// The timeline's gesture component: tells a drag from a tap. It sits on the slider's own object, so it
// sees the same presses and drags as the slider. A release counts as a tap only when no drag is in
// progress and it lies less than kTapDistance pixels from its press.

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/TypeRegistry.h"
#include "ui/PointerHandlers.h"

#include <glm/glm.hpp>

class VideoPlayerSliderView : public engine::Component,
                              public engine::IPointerDownHandler,
                              public engine::IPointerUpHandler,
                              public engine::IBeginDragHandler,
                              public engine::IEndDragHandler {
 public:
  static constexpr float kTapDistance = 5.0f;

  engine::Event<bool> OnDragCallback;            // a drag began (true) or ended (false)
  engine::Event<glm::vec2> OnSliderClickUp;      // a tap, at the release's screen position
  bool drag = false;
  glm::vec2 tappedPos{0.0f};

  void OnPointerDown(const engine::PointerEventData& event) override;
  void OnPointerUp(const engine::PointerEventData& event) override;
  void OnBeginDrag(const engine::PointerEventData& event) override;
  void OnEndDrag(const engine::PointerEventData& event) override;
  static void Reflect(engine::TypeBuilder<VideoPlayerSliderView>& t);

 protected:
  // A drag cut short by hiding the timeline never ends through the event system.
  void OnDisable() override { drag = false; }
};
