/*
 * Keeps a value within its range and mirrors it in the anchors of the fill and handle objects.
 * Pointer presses and drags go through SetFromPointer, which has NormalizedAt turn the screen
 * point into a fraction, and then take the same path as SetValue: clamp, store, update the
 * visuals, notify. Awake brings a value from scene data into the range without raising
 * onValueChanged.
 */
#include "ui/Slider.h"

#include "engine/Camera.h"
#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"
#include "ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Climbs to the topmost parent and keeps the last enabled canvas met, so a nested canvas gives way
// to the one above it. Null when no enabled canvas is found.
const Canvas* RootCanvas(const SceneObject& object) {
  const Canvas* root = nullptr;
  for (const SceneObject* o = &object; o; o = o->parent()) {
    if (const Canvas* c = o->GetComponent<Canvas>(); c && c->enabled()) root = c;
  }
  return root;
}

}  // namespace

void Slider::Awake() {
  // A value from scene data lies within the range too.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  value_ = std::isnan(value_) ? lo : std::clamp(value_, lo, hi);
  UpdateVisuals();
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::Set(float v, bool notify) {
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // NaN would pass through std::clamp and never equal value_, so it becomes the lower bound.
  if (std::isnan(v)) v = lo;
  v = std::clamp(v, lo, hi);
  if (v == value_) return;
  // The value and visuals are updated before the event, so handlers see the finished state, and a
  // handler that sets the same value again stops at the comparison above.
  value_ = v;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero. A reversed range works: from 10 to 0, the value 2.5 gives
  // (2.5 - 10) / (0 - 10) = 0.75.
  if (maxValue == minValue) return 0.0f;
  return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::UpdateVisuals() {
  const float t = normalizedValue();
  if (SceneObject* fill = fillRect.Get()) {
    if (RectTransform* r = fill->rectTransform()) {
      r->anchorMin = glm::vec2(0.0f, r->anchorMin.y);
      r->anchorMax = glm::vec2(t, r->anchorMax.y);
    }
  }
  if (SceneObject* handle = handleRect.Get()) {
    if (RectTransform* r = handle->rectTransform()) {
      r->anchorMin = glm::vec2(t, r->anchorMin.y);
      r->anchorMax = glm::vec2(t, r->anchorMax.y);
    }
  }
}

bool Slider::NormalizedAt(glm::vec2 screen, float& t) const {
  // The handle travels across its parent's rectangle (often inset by half a handle), so that one is
  // measured: the value under the finger is where the handle's centre goes.
  const SceneObject* area = &gameObject();
  if (const SceneObject* handle = handleRect.Get(); handle && handle->parent() && handle->parent()->rectTransform()) {
    area = handle->parent();
  }
  const RectTransform* rect = area->rectTransform();
  if (!rect) return false;
  const glm::mat4 toLocal = glm::inverse(rect->localToWorldMatrix());
  glm::vec3 local;
  const Canvas* canvas = RootCanvas(*area);
  if (!canvas || canvas->renderMode != RenderMode::WorldSpace) {
    local = glm::vec3(toLocal * glm::vec4(screen, 0.0f, 1.0f));  // screen canvases are laid out in pixels
  } else {
    const Camera* camera = canvas->worldCamera ? canvas->worldCamera.Get() : Camera::main();
    if (!camera) return false;
    const Ray ray = camera->ScreenPointToRay(screen);
    // The ray in the slider's plane (local z = 0).
    const glm::vec3 o = glm::vec3(toLocal * glm::vec4(ray.origin, 1.0f));
    // A w of 0 keeps the matrix's translation out of the direction. The ray meets the plane at
    // -o.z / d.z: with o.z = 5 and d.z = -2 that is 2.5 directions along. A ray nearly parallel to
    // the plane is refused first.
    const glm::vec3 d = glm::vec3(toLocal * glm::vec4(ray.direction, 0.0f));
    if (std::abs(d.z) < 1e-9f) return false;
    local = o + d * (-o.z / d.z);
  }
  const Rect r = rect->rect();
  if (!(r.size.x > 0.0f)) return false;
  // Not clamped here. A rectangle starting at -100 and 200 wide gives 0.75 for a local x of 50,
  // and 1.25 for 150; SetFromPointer does the clamping.
  t = (local.x - r.min.x) / r.size.x;
  return true;
}

void Slider::SetFromPointer(glm::vec2 screen) {
  if (!interactable || !isActiveAndEnabled()) return;
  float t = 0.0f;
  if (NormalizedAt(screen, t)) SetNormalizedValue(std::clamp(t, 0.0f, 1.0f));
}

void Slider::OnPointerDown(const PointerEventData& event) { SetFromPointer(event.position); }
void Slider::OnDrag(const PointerEventData& event) { SetFromPointer(event.position); }

void Slider::Reflect(TypeBuilder<Slider>& t) {
  t.Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("value", &Slider::value_)
      .Field("interactable", &Slider::interactable)
      .Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect);
}

}  // namespace engine
