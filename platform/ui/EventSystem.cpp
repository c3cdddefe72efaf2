#include "ui/EventSystem.h"

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "ui/Canvas.h"
#include "ui/CanvasGroup.h"
#include "ui/Image.h"
#include "ui/Text.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace engine {
namespace {

struct Press {
  Ref<SceneObject> hit;        // what the press landed on
  Ref<SceneObject> downTarget;  // the object whose handler took the press
  Ref<SceneObject> clickTarget;
  Ref<SceneObject> dragTarget;
  glm::vec2 pressPosition{0.0f};
  glm::vec2 lastPosition{0.0f};
  bool dragging = false;
  bool active = false;
};

Press& CurrentPress() {
  static Press press;
  return press;
}

// Walks the components directly: this runs for every UI object on every press.
bool IsRaycastTarget(const SceneObject& object) {
  for (const auto& c : object.components()) {
    if (!c->enabled()) continue;
    // Exact types: the toolkit's graphics are final in practice, and a cast per component is costly here.
    const Component& component = *c;
    const std::type_info& type = typeid(component);
    if (type == typeid(Image) && static_cast<const Image&>(component).raycastTarget) return true;
    if (type == typeid(Text) && static_cast<const Text&>(component).raycastTarget) return true;
  }
  return false;
}

bool BlocksRaycasts(const SceneObject& object) {
  for (const auto& c : object.components()) {
    const Component& component = *c;
    if (typeid(component) != typeid(CanvasGroup)) continue;
    const auto& group = static_cast<const CanvasGroup&>(component);
    if (group.enabled() && !group.blocksRaycasts) return false;
  }
  return true;
}

// Depth first in drawing order, so later entries lie on top of earlier ones.
void CollectTargets(SceneObject& object, std::vector<SceneObject*>& out) {
  if (!object.activeSelf() || !BlocksRaycasts(object)) return;
  if (object.rectTransform() && IsRaycastTarget(object)) out.push_back(&object);
  for (const auto& child : object.children()) CollectTargets(*child, out);
}

void CollectRootCanvases(SceneObject& object, std::vector<Canvas*>& out) {
  if (!object.activeSelf()) return;
  for (Canvas* canvas : object.GetComponents<Canvas>()) {
    if (canvas->enabled()) {
      out.push_back(canvas);
      return;  // canvases nested in this one belong to it
    }
  }
  for (const auto& child : object.children()) CollectRootCanvases(*child, out);
}

std::vector<Canvas*> RootCanvases() {
  std::vector<Canvas*> canvases;
  for (Scene* scene : SceneManager::LoadedScenes()) {
    for (SceneObject* root : scene->GetRootGameObjects()) CollectRootCanvases(*root, canvases);
  }
  return canvases;
}

bool IsScreenCanvas(const Canvas& canvas) { return canvas.renderMode != RenderMode::WorldSpace; }

// Point in the quad given by its corners in order (either way round), in 2-D.
bool InsideQuad(const std::array<glm::vec3, 4>& c, glm::vec2 p) {
  bool anyPositive = false, anyNegative = false;
  for (int i = 0; i < 4; ++i) {
    const glm::vec2 a(c[i]), b(c[(i + 1) % 4]);
    const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    anyPositive |= cross > 0.0f;
    anyNegative |= cross < 0.0f;
  }
  return !(anyPositive && anyNegative);
}

// Ray against the element's rectangle in 3-D; the distance along the ray, or a negative number.
float HitWorldRect(const RectTransform& rect, const Ray& ray, glm::vec3* point) {
  const std::array<glm::vec3, 4> c = rect.GetWorldCorners();
  const glm::vec3 up = c[1] - c[0], right = c[3] - c[0];
  const glm::vec3 normal = glm::cross(right, up);
  const float facing = glm::dot(ray.direction, normal);
  if (std::abs(facing) < 1e-12f) return -1.0f;  // edge-on, or a rectangle scaled to nothing
  const float t = glm::dot(c[0] - ray.origin, normal) / facing;
  if (!(t >= 0.0f)) return -1.0f;
  const glm::vec3 hit = ray.origin + ray.direction * t;
  const glm::vec3 offset = hit - c[0];
  const float u = glm::dot(offset, right) / glm::dot(right, right);
  const float v = glm::dot(offset, up) / glm::dot(up, up);
  if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f)) return -1.0f;
  *point = hit;
  return t;
}

template <class Handler>
SceneObject* FindHandlerObject(SceneObject* from) {
  for (SceneObject* o = from; o; o = o->parent()) {
    for (const auto& c : o->components()) {
      if (c->enabled() && dynamic_cast<Handler*>(c.get())) return o;
    }
  }
  return nullptr;
}

template <class Handler, class Call>
void Execute(SceneObject* target, Call call) {
  if (!target || !target->activeInHierarchy()) return;
  // Handlers may destroy or deactivate things; hold handles, not pointers.
  std::vector<Ref<Component>> handlers;
  for (const auto& c : target->components()) {
    if (c->enabled() && dynamic_cast<Handler*>(c.get())) handlers.emplace_back(c.get());
  }
  for (const Ref<Component>& ref : handlers) {
    Component* c = ref.Get();
    if (c && c->isActiveAndEnabled()) call(*dynamic_cast<Handler*>(c));
  }
}

PointerEventData MakeEvent(const Press& press, glm::vec2 position, const glm::vec3& world) {
  PointerEventData e;
  e.position = position;
  e.pressPosition = press.pressPosition;
  e.delta = position - press.lastPosition;
  e.worldPosition = world;
  e.dragging = press.dragging;
  return e;
}

void HandleDown(glm::vec2 position) {
  Press& press = CurrentPress();
  press = Press{};
  press.active = true;
  press.pressPosition = press.lastPosition = position;
  const std::vector<RaycastResult> hits = EventSystem::RaycastAll(position);
  if (hits.empty()) return;
  SceneObject* hit = hits.front().object.Get();
  press.hit = hit;
  press.downTarget = FindHandlerObject<IPointerDownHandler>(hit);
  press.clickTarget = FindHandlerObject<IPointerClickHandler>(hit);
  press.dragTarget = FindHandlerObject<IDragHandler>(hit);
  const PointerEventData e = MakeEvent(press, position, hits.front().worldPosition);
  Execute<IPointerDownHandler>(press.downTarget.Get(), [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
}

void HandleMove(glm::vec2 position) {
  Press& press = CurrentPress();
  if (!press.active) return;
  if (!press.dragging && press.dragTarget &&
      glm::length(position - press.pressPosition) >= EventSystem::dragThreshold) {
    press.dragging = true;
    const PointerEventData e = MakeEvent(press, position, glm::vec3(0.0f));
    Execute<IBeginDragHandler>(press.dragTarget.Get(), [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
  }
  if (press.dragging) {
    const PointerEventData e = MakeEvent(press, position, glm::vec3(0.0f));
    Execute<IDragHandler>(press.dragTarget.Get(), [&](IDragHandler& h) { h.OnDrag(e); });
  }
  press.lastPosition = position;
}

void HandleUp(glm::vec2 position) {
  Press& press = CurrentPress();
  if (!press.active) return;
  HandleMove(position);
  const PointerEventData e = MakeEvent(press, position, glm::vec3(0.0f));
  SceneObject* upTarget = FindHandlerObject<IPointerUpHandler>(press.hit.Get());
  Execute<IPointerUpHandler>(upTarget, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
  if (press.dragging) {
    Execute<IEndDragHandler>(press.dragTarget.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(e); });
  } else if (press.clickTarget) {
    const std::vector<RaycastResult> hits = EventSystem::RaycastAll(position);
    SceneObject* releasedOn = hits.empty() ? nullptr : FindHandlerObject<IPointerClickHandler>(hits.front().object.Get());
    if (releasedOn == press.clickTarget.Get()) {
      Execute<IPointerClickHandler>(releasedOn, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
    }
  }
  press = Press{};
}

}  // namespace

namespace {

void FitToScreen(const std::vector<Canvas*>& canvases) {
  const glm::vec2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  for (Canvas* canvas : canvases) {
    if (!IsScreenCanvas(*canvas)) continue;
    RectTransform* rect = canvas->gameObject().rectTransform();
    // A canvas below a plain object (the boot scene's UI under its root object) is fitted as well.
    if (!rect || dynamic_cast<const RectTransform*>(rect->parent())) continue;
    rect->anchorMin = rect->anchorMax = glm::vec2(0.5f);
    rect->sizeDelta = screen;
    rect->localScale = glm::vec3(1.0f);
    rect->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    rect->SetPosition(glm::vec3(screen * rect->pivot, 0.0f));
  }
}

}  // namespace

void EventSystem::FitScreenCanvases() { FitToScreen(RootCanvases()); }

std::vector<RaycastResult> EventSystem::RaycastAll(glm::vec2 screen) {
  std::vector<Canvas*> canvases = RootCanvases();
  FitToScreen(canvases);
  // Screen canvases by sorting order (stable: later ones in the hierarchy win ties by coming later).
  std::vector<Canvas*> screenCanvases, worldCanvases;
  for (Canvas* c : canvases) (IsScreenCanvas(*c) ? screenCanvases : worldCanvases).push_back(c);
  std::stable_sort(screenCanvases.begin(), screenCanvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });

  std::vector<RaycastResult> results;
  for (auto it = screenCanvases.rbegin(); it != screenCanvases.rend(); ++it) {
    std::vector<SceneObject*> targets;
    CollectTargets((*it)->gameObject(), targets);
    for (auto t = targets.rbegin(); t != targets.rend(); ++t) {
      if (InsideQuad((*t)->rectTransform()->GetWorldCorners(), screen)) {
        results.push_back({*t, *it, 0.0f, glm::vec3(screen, 0.0f)});
      }
    }
  }
  std::vector<RaycastResult> worldHits;
  for (Canvas* canvas : worldCanvases) {
    Camera* camera = canvas->worldCamera ? canvas->worldCamera.Get() : Camera::main();
    if (!camera) continue;
    const Ray ray = camera->ScreenPointToRay(screen);
    std::vector<SceneObject*> targets;
    CollectTargets(canvas->gameObject(), targets);
    for (SceneObject* t : targets) {
      glm::vec3 point;
      const float distance = HitWorldRect(*t->rectTransform(), ray, &point);
      if (distance >= 0.0f) worldHits.push_back({t, canvas, distance, point});
    }
  }
  std::stable_sort(worldHits.begin(), worldHits.end(),
                   [](const RaycastResult& a, const RaycastResult& b) { return a.distance < b.distance; });
  results.insert(results.end(), worldHits.begin(), worldHits.end());
  return results;
}

void EventSystem::ProcessFrame() {
  for (const PointerEvent& e : Input::PointerEvents()) {
    switch (e.phase) {
      case PointerPhase::Down: HandleDown(e.position); break;
      case PointerPhase::Move: HandleMove(e.position); break;
      case PointerPhase::Up: HandleUp(e.position); break;
    }
  }
}

void EventSystem::Install() {
  static const bool installed = [] {
    Engine::AddFacilityStep(FramePhase::Input, [] { ProcessFrame(); });
    return true;
  }();
  (void)installed;
}

void EventSystem::Reset() { CurrentPress() = Press{}; }

}  // namespace engine
