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
#include "ui/detail/GraphicRegistry.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <cmath>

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

std::vector<bool>& PressesOnUi() {
  static std::vector<bool> presses;
  return presses;
}

bool IsScreenCanvas(const Canvas& canvas) { return canvas.renderMode != RenderMode::WorldSpace; }

// Sibling indices from the scene root down.
std::vector<size_t> HierarchyPath(const SceneObject* o) {
  std::vector<size_t> indices;
  for (; o; o = o->parent()) indices.push_back(o->SiblingIndex());
  return std::vector<size_t>(indices.rbegin(), indices.rend());
}

const Canvas* FirstEnabledCanvas(const SceneObject& object) {
  for (const auto& component : object.components()) {
    auto* canvas = dynamic_cast<const Canvas*>(component.get());
    if (canvas && canvas->enabled()) return canvas;
  }
  return nullptr;
}

// The outermost canvases (those inside another belong to it): screen canvases in hierarchy order
// (it breaks ties of sorting order), then world canvases. Taken from the enabled canvases rather
// than a walk of every object.
std::vector<Canvas*> RootCanvases() {
  // An object's canvas is its first enabled one; every enabled canvas of an active object is listed.
  const auto& listed = detail::GraphicRegistry::Canvases();
  std::unordered_map<const SceneObject*, Canvas*> byObject;
  byObject.reserve(listed.size());
  for (Component* c : listed) {
    auto* canvas = static_cast<Canvas*>(c);
    const auto [it, added] = byObject.emplace(&canvas->gameObject(), canvas);
    if (!added) it->second = const_cast<Canvas*>(FirstEnabledCanvas(canvas->gameObject()));
  }
  std::vector<Canvas*> screen, world;
  for (const auto& [object, canvas] : byObject) {
    bool nested = false;
    for (const SceneObject* o = object->parent(); o && !nested; o = o->parent()) nested = byObject.count(o) > 0;
    if (!nested) (IsScreenCanvas(*canvas) ? screen : world).push_back(canvas);
  }
  if (screen.size() > 1) {
    const auto& scenes = SceneManager::LoadedScenes();
    auto key = [&](const Canvas* c) {
      const Scene* scene = c->gameObject().scene();
      const size_t sceneIndex = size_t(std::find(scenes.begin(), scenes.end(), scene) - scenes.begin());
      std::vector<size_t> path = HierarchyPath(&c->gameObject());
      path.insert(path.begin(), sceneIndex);
      return path;
    };
    std::vector<std::pair<std::vector<size_t>, Canvas*>> keyed;
    for (Canvas* c : screen) keyed.emplace_back(key(c), c);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i) screen[i] = keyed[i].second;
  }
  screen.insert(screen.end(), world.begin(), world.end());
  return screen;
}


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

// Ray against the element's rectangle in 3-D, worked in the space of the element's parent (the ray is
// brought there once for all the parent's elements, so no element needs a matrix of its own). Affine maps
// keep the ray's parameter, so the result is the distance along the world ray, or a negative number.
float HitRect(const RectTransform& rect, const Ray& parentRay) {
  const Rect r = rect.rect();
  const glm::vec3 scale = rect.localScale;
  const glm::vec3 corner = rect.localTranslation() + rect.localRotation * (scale * glm::vec3(r.min, 0.0f));
  const glm::vec3 right = rect.localRotation * (scale * glm::vec3(r.size.x, 0.0f, 0.0f));
  const glm::vec3 up = rect.localRotation * (scale * glm::vec3(0.0f, r.size.y, 0.0f));
  const glm::vec3 normal = glm::cross(right, up);
  const float facing = glm::dot(parentRay.direction, normal);
  if (std::abs(facing) < 1e-12f) return -1.0f;  // edge-on, or a rectangle scaled to nothing
  const float t = glm::dot(corner - parentRay.origin, normal) / facing;
  if (!(t >= 0.0f)) return -1.0f;
  const glm::vec3 offset = parentRay.origin + parentRay.direction * t - corner;
  const float u = glm::dot(offset, right) / glm::dot(right, right);
  const float v = glm::dot(offset, up) / glm::dot(up, up);
  if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f)) return -1.0f;
  return t;
}

// The world ray in a transform's own space; false when the transform squashes space flat.
bool RayInto(const Transform* space, const Ray& world, Ray& out) {
  if (!space) {
    out = world;
    return true;
  }
  const glm::mat4 toWorld = space->localToWorldMatrix();
  if (glm::determinant(toWorld) == 0.0f) return false;
  const glm::mat4 toLocal = glm::inverse(toWorld);
  out.origin = glm::vec3(toLocal * glm::vec4(world.origin, 1.0f));
  out.direction = glm::vec3(toLocal * glm::vec4(world.direction, 0.0f));
  return true;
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
  PressesOnUi().push_back(!hits.empty());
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
    const float scale = canvas->ScaleFor(screen);
    rect->sizeDelta = screen / scale;
    rect->localScale = glm::vec3(scale);
    rect->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    rect->SetPosition(glm::vec3(screen * rect->pivot, 0.0f));
  }
}

}  // namespace

void EventSystem::FitScreenCanvases() { FitToScreen(RootCanvases()); }

std::vector<RaycastResult> EventSystem::RaycastAll(glm::vec2 screen) {
  std::vector<Canvas*> canvases = RootCanvases();
  FitToScreen(canvases);
  std::unordered_map<const SceneObject*, Canvas*> rootCanvasOf;
  for (Canvas* c : canvases) rootCanvasOf.emplace(&c->gameObject(), c);
  std::unordered_set<const SceneObject*> passThrough;
  for (Component* c : detail::GraphicRegistry::CanvasGroups()) {
    const auto& group = static_cast<const CanvasGroup&>(*c);
    if (!group.blocksRaycasts) passThrough.insert(&group.gameObject());
  }

  struct Candidate {
    SceneObject* object;
    Canvas* canvas;
  };
  std::vector<Candidate> screenTargets, worldTargets;
  // Up to the root canvas (the outermost one); a canvas group that lets presses through hides the
  // element. Siblings share what lies above them, so that part of the walk is made once per parent.
  struct Above {
    const SceneObject* parent;
    Canvas* canvas;
    bool blocked;
  };
  std::vector<Above> above;
  auto walk = [&](const SceneObject* from, Canvas*& canvas, bool& blocked) {
    for (const SceneObject* o = from; o && !blocked; o = o->parent()) {
      blocked = !passThrough.empty() && passThrough.count(o) > 0;
      if (auto it = rootCanvasOf.find(o); it != rootCanvasOf.end()) canvas = it->second;
    }
  };
  above.reserve(64);
  for (Component* c : detail::GraphicRegistry::RaycastTargets()) {
    SceneObject& object = c->gameObject();
    if (!object.rectTransform()) continue;
    const SceneObject* parent = object.parent();
    // Siblings mostly follow one another in the list, so the search starts at the last parent seen.
    auto shared = std::find_if(above.rbegin(), above.rend(), [parent](const Above& a) { return a.parent == parent; });
    if (shared == above.rend()) {
      Above a{parent, nullptr, false};
      walk(parent, a.canvas, a.blocked);
      above.push_back(a);
      shared = above.rbegin();
    }
    if (shared->blocked || (!passThrough.empty() && passThrough.count(&object) > 0)) continue;
    Canvas* canvas = shared->canvas;  // an outer canvas wins over one on the element itself
    if (!canvas) {
      if (auto it = rootCanvasOf.find(&object); it != rootCanvasOf.end()) canvas = it->second;
    }
    if (!canvas) continue;
    (IsScreenCanvas(*canvas) ? screenTargets : worldTargets).push_back({&object, canvas});
  }

  std::vector<RaycastResult> results;
  // Screen canvases: higher sorting order first; within a canvas, later in the hierarchy is on top.
  std::vector<Candidate> screenHits;
  for (const Candidate& t : screenTargets) {
    if (InsideQuad(t.object->rectTransform()->GetWorldCorners(), screen)) screenHits.push_back(t);
  }
  std::unordered_map<const Canvas*, size_t> canvasOrder;
  for (size_t i = 0; i < canvases.size(); ++i) canvasOrder.emplace(canvases[i], i);
  std::sort(screenHits.begin(), screenHits.end(), [&](const Candidate& a, const Candidate& b) {
    if (a.canvas != b.canvas) {
      if (a.canvas->sortingOrder != b.canvas->sortingOrder) return a.canvas->sortingOrder > b.canvas->sortingOrder;
      return canvasOrder[a.canvas] > canvasOrder[b.canvas];
    }
    return HierarchyPath(a.object) > HierarchyPath(b.object);
  });
  for (const Candidate& t : screenHits) results.push_back({t.object, t.canvas, 0.0f, glm::vec3(screen, 0.0f)});

  std::vector<RaycastResult> worldHits;
  // One ray per camera; usually every page canvas is seen through the same AR camera.
  Camera* mainCamera = worldTargets.empty() ? nullptr : Camera::main();
  std::vector<std::pair<const Camera*, Ray>> rays;
  // The ray brought into each parent's space once: the buttons of a page share their canvas. A few
  // dozen parents at most, so a flat list.
  struct ParentRay {
    const Transform* parent;
    const Camera* camera;
    bool valid;
    Ray ray;
  };
  std::vector<ParentRay> parentRays;
  for (const Candidate& t : worldTargets) {
    const Camera* camera = t.canvas->worldCamera ? t.canvas->worldCamera.Get() : mainCamera;
    if (!camera) continue;
    auto it = std::find_if(rays.begin(), rays.end(), [camera](const auto& r) { return r.first == camera; });
    if (it == rays.end()) it = rays.insert(rays.end(), {camera, camera->ScreenPointToRay(screen)});
    const Ray& ray = it->second;
    const Transform* parent = t.object->transform().parent();
    auto cached = std::find_if(parentRays.rbegin(), parentRays.rend(),
                               [&](const ParentRay& p) { return p.parent == parent && p.camera == camera; });
    if (cached == parentRays.rend()) {
      ParentRay local{parent, camera, false, {}};
      local.valid = RayInto(parent, ray, local.ray);
      parentRays.push_back(local);
      cached = parentRays.rbegin();
    }
    if (!cached->valid) continue;
    const float distance = HitRect(*t.object->rectTransform(), cached->ray);
    if (distance >= 0.0f) worldHits.push_back({t.object, t.canvas, distance, ray.origin + ray.direction * distance});
  }
  std::stable_sort(worldHits.begin(), worldHits.end(),
                   [](const RaycastResult& a, const RaycastResult& b) { return a.distance < b.distance; });
  results.insert(results.end(), worldHits.begin(), worldHits.end());
  return results;
}

const std::vector<bool>& EventSystem::FramePressesOnUi() { return PressesOnUi(); }

void EventSystem::ProcessFrame() {
  PressesOnUi().clear();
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

void EventSystem::Reset() {
  CurrentPress() = Press{};
  PressesOnUi().clear();
}

}  // namespace engine
