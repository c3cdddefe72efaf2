#include "gestures/GestureInput.h"

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "gestures/PanGesture.h"
#include "gestures/TapGesture.h"
#include "physics/Collider.h"
#include "physics/Physics.h"
#include "ui/EventSystem.h"

#include <algorithm>
#include <vector>

namespace gestures {

// What only the input may do to a recogniser.
struct GestureFeed {
  static void Begin(GestureRecognizer& r, glm::vec2 p, const physics::RaycastHit& hit) { r.Begin(p, hit.point, hit.Get()); }
  static void Down(GestureRecognizer& r) { r.TouchBegan(); }
  static void FailTap(TapGesture& tap) { tap.Fail(); }
  static void Move(GestureRecognizer& r, glm::vec2 p) {
    r.position_ = p;
    r.TouchMoved();
  }
  static void Up(GestureRecognizer& r, glm::vec2 p) {
    const engine::Ref<engine::Component> alive(&r);
    r.position_ = p;
    r.TouchEnded();
    if (alive) r.tracking_ = false;  // the lift may have destroyed it
  }
  static void Held(GestureRecognizer& r, float seconds) { r.TouchHeld(seconds); }
};

namespace {

struct Touch {
  bool active = false;
  bool ui = false;  // the UI took it
  float startTime = 0.0f;
  std::vector<engine::Ref<engine::Component>> recognizers;
};

Touch& CurrentTouch() {
  static Touch touch;
  return touch;
}

bool lastTouchUi = false;

GestureRecognizer* Live(const engine::Ref<engine::Component>& ref) {
  auto* r = static_cast<GestureRecognizer*>(ref.Get());
  return r && r->isActiveAndEnabled() && r->tracking() ? r : nullptr;
}

std::vector<GestureRecognizer*> RecognizersOf(engine::SceneObject& object) {
  std::vector<GestureRecognizer*> out;
  for (GestureRecognizer* r : object.GetComponents<GestureRecognizer>()) {
    if (r->isActiveAndEnabled()) out.push_back(r);
  }
  return out;
}

engine::SceneObject* OwnerWithRecognizers(engine::SceneObject* from) {
  for (engine::SceneObject* o = from; o; o = o->parent()) {
    if (!RecognizersOf(*o).empty()) return o;
  }
  return nullptr;
}

float Now() { return engine::Time::realtimeSinceStartup(); }

// Callbacks may destroy or disable anything; every call goes through a handle checked just before it.
template <class Call>
void ForEachLive(const Touch& touch, Call call) {
  const auto snapshot = touch.recognizers;
  for (const auto& ref : snapshot) {
    if (GestureRecognizer* r = Live(ref)) call(*r);
  }
}

// A pan that has begun fails every tap of the same touch still waiting.
void Arbitrate(const Touch& touch) {
  bool panning = false;
  for (const auto& ref : touch.recognizers) {
    auto* pan = dynamic_cast<PanGesture*>(static_cast<GestureRecognizer*>(ref.Get()));
    panning |= pan && pan->isActiveAndEnabled() &&
               (pan->state() == GestureState::Began || pan->state() == GestureState::Changed);
  }
  if (!panning) return;
  ForEachLive(touch, [](GestureRecognizer& r) {
    if (auto* tap = dynamic_cast<TapGesture*>(&r)) GestureFeed::FailTap(*tap);
  });
}


void HandleUp(glm::vec2 position) {
  Touch& touch = CurrentTouch();
  if (!touch.active) return;
  if (!touch.ui) {
    // A lift away from the last position moves there first.
    ForEachLive(touch, [&](GestureRecognizer& r) {
      if (r.screenPosition() != position) GestureFeed::Move(r, position);
    });
    Arbitrate(touch);
    ForEachLive(touch, [&](GestureRecognizer& r) { GestureFeed::Up(r, position); });
  }
  touch = Touch{};
}

void HandleDown(glm::vec2 position, bool onUi) {
  Touch& touch = CurrentTouch();
  if (touch.active) HandleUp(position);  // a press without its lift: the old touch ends here
  touch = Touch{};
  touch.active = true;
  touch.ui = onUi;
  touch.startTime = Now();
  lastTouchUi = onUi;
  if (onUi) return;
  physics::RaycastHit hit;
  engine::SceneObject* owner = GestureInput::HitTest(position, &hit);
  if (!owner) return;
  for (GestureRecognizer* r : RecognizersOf(*owner)) touch.recognizers.emplace_back(r);
  // Each one starts following before any reports, so a press reported first cannot keep a tap from starting.
  const auto snapshot = touch.recognizers;
  for (const auto& ref : snapshot) {
    auto* r = static_cast<GestureRecognizer*>(ref.Get());
    if (r && r->isActiveAndEnabled()) GestureFeed::Begin(*r, position, hit);
  }
  ForEachLive(touch, [](GestureRecognizer& r) { GestureFeed::Down(r); });
}

void HandleMove(glm::vec2 position) {
  Touch& touch = CurrentTouch();
  if (!touch.active || touch.ui) return;
  ForEachLive(touch, [&](GestureRecognizer& r) { GestureFeed::Move(r, position); });
  Arbitrate(touch);
}

}  // namespace

float GestureInput::TouchSlop() {
  const float shorter = static_cast<float>(std::min(engine::Screen::width(), engine::Screen::height()));
  return std::max(minimumSlopPixels, slopScreenFraction * shorter);
}

engine::SceneObject* GestureInput::HitTest(glm::vec2 screen, physics::RaycastHit* out) {
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return nullptr;
  const engine::Ray ray = camera->ScreenPointToRay(screen);
  const int mask = camera->cullingMask & physics::kDefaultRaycastLayers;
  for (const physics::RaycastHit& hit : physics::Physics::RaycastAll(ray, camera->farClipPlane, mask, true)) {
    physics::Collider* collider = hit.Get();
    if (!collider) continue;
    engine::SceneObject* owner = OwnerWithRecognizers(&collider->gameObject());
    if (collider->isTrigger && !owner) continue;  // a trigger volume nobody touches is looked through
    if (out) *out = hit;
    return owner;  // the nearest solid collider takes the touch, even without recognisers
  }
  return nullptr;
}

bool GestureInput::touchTakenByUi() { return lastTouchUi; }

void GestureInput::ProcessFrame() {
  const std::vector<bool>& onUi = engine::EventSystem::FramePressesOnUi();
  size_t presses = 0;
  for (const engine::PointerEvent& e : engine::Input::PointerEvents()) {
    switch (e.phase) {
      case engine::PointerPhase::Down: {
        const bool ui = presses < onUi.size() && onUi[presses];
        ++presses;
        HandleDown(e.position, ui);
        break;
      }
      case engine::PointerPhase::Move: HandleMove(e.position); break;
      case engine::PointerPhase::Up: HandleUp(e.position); break;
    }
  }
  Touch& touch = CurrentTouch();
  if (touch.active && !touch.ui) {
    const float held = Now() - touch.startTime;
    ForEachLive(touch, [held](GestureRecognizer& r) { GestureFeed::Held(r, held); });
  }
}

void GestureInput::Install() {
  static const bool installed = [] {
    // The UI sees every press first, so it can take the ones that land on it.
    engine::EventSystem::Install();
    engine::Engine::AddFacilityStep(engine::FramePhase::Input, [] { ProcessFrame(); });
    return true;
  }();
  (void)installed;
}

void GestureInput::Reset() {
  CurrentTouch() = Touch{};
  lastTouchUi = false;
}

}  // namespace gestures
