#pragma once
// A horizontal slider: a value between minValue and maxValue that a press or a drag along the slider
// sets, measured across the handle's parent rectangle (the slider's own when the handle sits directly in it). The fill object stretches from the left edge to the value, the handle object sits
// at it (both through their anchors, so they follow the slider's size). onValueChanged is raised for
// every change, by the user or by SetValue.

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/TypeRegistry.h"
#include "ui/PointerHandlers.h"

#include <glm/glm.hpp>

namespace engine {

class Slider : public Component, public IPointerDownHandler, public IDragHandler {
 public:
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool interactable = true;
  Ref<SceneObject> fillRect;
  Ref<SceneObject> handleRect;
  Event<float> onValueChanged;

  float value() const { return value_; }
  // Clamps to the range; raises onValueChanged only when the value changes.
  void SetValue(float v);
  // Sets the value without raising onValueChanged.
  void SetValueWithoutNotify(float v);
  // Where the value sits in the range, 0 to 1.
  float normalizedValue() const;
  void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }

  // The fraction of the handle's travel under a screen point (below 0 or above 1 beside it); false when the
  // point cannot be placed on the slider (no rectangle, no camera for a world canvas).
  bool NormalizedAt(glm::vec2 screen, float& t) const;

  void OnPointerDown(const PointerEventData& event) override;
  void OnDrag(const PointerEventData& event) override;
  static void Reflect(TypeBuilder<Slider>& t);

 protected:
  void Awake() override;

 private:
  void Set(float v, bool notify);
  void UpdateVisuals();
  void SetFromPointer(glm::vec2 screen);
  float value_ = 0.0f;
};

}  // namespace engine
