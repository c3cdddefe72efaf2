/*
 * Turns the frame's pointer events into handler calls on UI objects. ProcessFrame takes the events
 * in order: a Down casts the point against the UI and fixes in one shared Press record which
 * objects get the later calls, a Move may turn the press into a drag, and an Up ends it with a
 * drag end or a possible click. RaycastAll does the hit testing: it refits the screen canvases,
 * then lists screen hits front to back, followed by world hits from near to far. Only one press is
 * followed at a time.
 */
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
#include "ui/detail/GraphicRegistry.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <cmath>
#include <typeinfo>

namespace engine {
namespace {

// Targets are settled at the Down and held as handles, so an object destroyed during the press is
// noticed when the handle is resolved.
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

// Checking each object's own flag is enough, since the walk starts at the scene roots and does not
// go below an inactive object. A disabled canvas does not end the search, so enabled ones beneath
// it are found as roots.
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
  // A point inside lies on the same side of all four edges, so mixed signs mean outside. For the
  // square from (0, 0) to (2, 2), taken up its left edge first, the point (3, 1) gives -6 on the
  // left edge and 2 on the right. A product of 0 sets neither flag, so a point on an edge of the
  // square is inside.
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
float HitWorldRect(const RectTransform& rect, const glm::mat4& toWorld, const Ray& ray, glm::vec3* point) {
  const Rect r = rect.rect();
  const glm::vec2 lo = r.min, hi = r.min + r.size;
  const std::array<glm::vec3, 4> c = {glm::vec3(toWorld * glm::vec4(lo.x, lo.y, 0, 1)),
                                      glm::vec3(toWorld * glm::vec4(lo.x, hi.y, 0, 1)),
                                      glm::vec3(toWorld * glm::vec4(hi.x, hi.y, 0, 1)),
                                      glm::vec3(toWorld * glm::vec4(hi.x, lo.y, 0, 1))};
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

// Climbs from the given object to the nearest one, itself included, with an enabled handler of the
// asked type. As each type is looked up separately, a click can go to a button while the drag goes
// to a list around it.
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
  // Each handler is checked again just before its call, because the one before may have destroyed,
  // disabled or deactivated it.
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
  // Every Down adds one entry, hit or miss, so the list matches the frame's Down events by
  // position.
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
  // Small movements stay a click until the distance from the press point reaches the threshold.
  // The move that crosses it sends both the begin and the first drag, whose delta covers that last
  // move only, not the whole way from the press.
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
  // Taken as a last move first, so a release far from the press point becomes a drag and not a
  // click when there is a drag target. It also brings the last position up to date, which makes
  // the delta of the events below zero.
  HandleMove(position);
  const PointerEventData e = MakeEvent(press, position, glm::vec3(0.0f));
  SceneObject* upTarget = FindHandlerObject<IPointerUpHandler>(press.hit.Get());
  Execute<IPointerUpHandler>(upTarget, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
  if (press.dragging) {
    Execute<IEndDragHandler>(press.dragTarget.Get(), [&](IEndDragHandler& h) { h.OnEndDrag(e); });
  } else if (press.clickTarget) {
    // The click needs the release to resolve to the same handler object as the press; the hits
    // themselves may differ, such as a button's label and its image. The cast is repeated because
    // the up handler may have changed the UI.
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
    // Size times scale gives the screen again: at 1000 x 2000 with a scale of 2 the canvas is laid
    // out as 500 x 1000. The position below then puts its lowest corner at the origin whatever the
    // pivot, so that screen points can be compared with its corners directly.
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
  // Canvases must be fitted before corners are read below, or a changed screen size would be
  // tested against old rectangles.
  FitToScreen(canvases);
  std::unordered_map<const SceneObject*, Canvas*> rootCanvasOf;
  for (Canvas* c : canvases) rootCanvasOf.emplace(&c->gameObject(), c);
  std::unordered_set<const SceneObject*> passThrough;
  for (Component* c : detail::GraphicRegistry::Groups()) {
    const auto& group = static_cast<const CanvasGroup&>(*c);
    if (!group.blocksRaycasts) passThrough.insert(&group.gameObject());
  }

  struct Candidate {
    SceneObject* object;
    Canvas* canvas;
  };
  std::vector<Candidate> screenTargets, worldTargets;
  for (Component* c : detail::GraphicRegistry::Graphics()) {
    // The exact type decides the cast, so this relies on the registry listing nothing but Image
    // and Text objects as graphics.
    const bool raycast = typeid(*c) == typeid(Image) ? static_cast<const Image&>(*c).raycastTarget
                                                     : static_cast<const Text&>(*c).raycastTarget;
    SceneObject& object = c->gameObject();
    if (!raycast || !object.rectTransform()) continue;
    // Up to the root canvas; a canvas group that lets presses through hides the element.
    Canvas* canvas = nullptr;
    bool blocked = false;
    // The walk runs on to the scene root, so a group above the canvas counts as well. An element
    // that meets no collected root canvas on the way is dropped.
    for (SceneObject* o = &object; o && !blocked; o = o->parent()) {
      blocked = passThrough.count(o) > 0;
      if (auto it = rootCanvasOf.find(o); it != rootCanvasOf.end()) canvas = it->second;
    }
    if (!canvas || blocked) continue;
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
  // Sibling indices from the root down, compared entry by entry: {0, 2} comes before {0, 1, 5},
  // and a child's path beats its parent's because it is longer, so the topmost element is first.
  auto path = [](const SceneObject* o) {
    std::vector<size_t> indices;
    for (; o; o = o->parent()) indices.push_back(o->SiblingIndex());
    return std::vector<size_t>(indices.rbegin(), indices.rend());
  };
  std::sort(screenHits.begin(), screenHits.end(), [&](const Candidate& a, const Candidate& b) {
    if (a.canvas != b.canvas) {
      if (a.canvas->sortingOrder != b.canvas->sortingOrder) return a.canvas->sortingOrder > b.canvas->sortingOrder;
      return canvasOrder[a.canvas] > canvasOrder[b.canvas];
    }
    return path(a.object) > path(b.object);
  });
  for (const Candidate& t : screenHits) results.push_back({t.object, t.canvas, 0.0f, glm::vec3(screen, 0.0f)});

  std::vector<RaycastResult> worldHits;
  // One ray per camera; usually every page canvas is seen through the same AR camera.
  Camera* mainCamera = worldTargets.empty() ? nullptr : Camera::main();
  std::vector<std::pair<const Camera*, Ray>> rays;
  std::unordered_map<const Transform*, glm::mat4> parentMatrices;
  for (const Candidate& t : worldTargets) {
    const Camera* camera = t.canvas->worldCamera ? t.canvas->worldCamera.Get() : mainCamera;
    if (!camera) continue;
    auto it = std::find_if(rays.begin(), rays.end(), [camera](const auto& r) { return r.first == camera; });
    if (it == rays.end()) it = rays.insert(rays.end(), {camera, camera->ScreenPointToRay(screen)});
    // The buttons of a page share their canvas: its matrix is made once.
    const Transform* parent = t.object->transform().parent();
    glm::mat4 parentToWorld(1.0f);
    if (parent) {
      auto cached = parentMatrices.find(parent);
      if (cached == parentMatrices.end()) cached = parentMatrices.emplace(parent, parent->localToWorldMatrix()).first;
      parentToWorld = cached->second;
    }
    const RectTransform& rect = *t.object->rectTransform();
    glm::vec3 point;
    const float distance = HitWorldRect(rect, parentToWorld * rect.localMatrix(), it->second, &point);
    if (distance >= 0.0f) worldHits.push_back({t.object, t.canvas, distance, point});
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
  // The static initialiser runs once, so repeated calls add a single step.
  static const bool installed = [] {
    Engine::AddFacilityStep(FramePhase::Input, [] { ProcessFrame(); });
    return true;
  }();
  (void)installed;
}

// Forgets a press in progress without telling its handlers; the Move and Up events that follow are
// ignored until the next Down.
void EventSystem::Reset() {
  CurrentPress() = Press{};
  PressesOnUi().clear();
}

}  // namespace engine
