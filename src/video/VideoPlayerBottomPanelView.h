#pragma once
// The player's control strip: reports every press that lands on the strip itself (its buttons and the
// timeline take their own presses).

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/TypeRegistry.h"
#include "ui/PointerHandlers.h"

class VideoPlayerBottomPanelView : public engine::Component, public engine::IPointerDownHandler {
 public:
  engine::Event<> PointerBottomPanelDown;
  void OnPointerDown(const engine::PointerEventData&) override { PointerBottomPanelDown.Invoke(); }
  static void Reflect(engine::TypeBuilder<VideoPlayerBottomPanelView>&) {}
};
