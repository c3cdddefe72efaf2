/*
 * Turns the reports of a pan gesture into clip time and writes the belt's pose from it, while
 * trigger contacts add sheaves. Start subscribes to the gesture; after that OnDrag computes an
 * offset, SampleWithOffset adds it to currentSamplePosition, and ShowPose applies the clip's
 * curves at that time. After release a tween feeds the same path with shrinking offsets. The
 * sheaves do not depend on the drag, but OnDisable ends both.
 */
#include "scenarios/ConveyorController.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "gestures/PanGesture.h"
#include "scenarios/WheatController.h"
#include "tweening/Tweener.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

ConveyorController::~ConveyorController() {
  if (auto* pan = pan_.Get()) pan->StateChanged.RemoveListener(panListener_);
}

void ConveyorController::Reflect(engine::TypeBuilder<ConveyorController>& t) {
  t.Field("conveyorAnimationComponent", &ConveyorController::conveyorAnimationComponent)
      .Field("conveyorClip", &ConveyorController::conveyorClip)
      .Field("wheatTemplate", &ConveyorController::wheatTemplate)
      .Field("maxWheatCount", &ConveyorController::maxWheatCount)
      .Field("rotationSmooth", &ConveyorController::rotationSmooth)
      .Field("dragEaseType", &ConveyorController::dragEaseType)
      .Field("easeOutDuration", &ConveyorController::easeOutDuration)
      .Field("dragCamera", &ConveyorController::dragCamera)
      .Field("dragCollider", &ConveyorController::dragCollider);
}

void ConveyorController::Start() {
  if (!dragCamera) dragCamera = engine::Camera::main();
  auto* collider = dragCollider.Get();
  if (!collider) {
    engine::Log::Warning("ConveyorController on '" + name() + "': no drag collider");
    return;
  }
  auto* pan = collider->gameObject().GetComponent<gestures::PanGesture>();
  if (!pan) {
    engine::Log::Warning("ConveyorController on '" + name() + "': the drag collider has no PanGesture");
    return;
  }
  pan_ = pan;
  // The listener captures a reference, not the raw pointer, so a report that comes after this
  // component is destroyed does nothing.
  const engine::Ref<ConveyorController> self(this);
  panListener_ = pan->StateChanged.AddListener([self](gestures::GestureRecognizer& g) {
    if (auto* c = self.Get()) c->OnDrag(g.state(), g.previousScreenPosition(), g.screenPosition());
  });
}

void ConveyorController::OnEnable() { made_ = 0; }

glm::vec2 ConveyorController::Pivot() const {
  auto* camera = dragCamera.Get();
  auto* collider = dragCollider.Get();
  if (!camera || !collider) return glm::vec2(0.0f);
  // The collider's centre is in its local space, so it goes to world space first and then to the
  // screen, where the touch is measured.
  const glm::vec3 centre = collider->transform().TransformPoint(collider->center);
  return glm::vec2(camera->WorldToScreenPoint(centre));
}

void ConveyorController::OnDrag(gestures::GestureState state, glm::vec2 previous, glm::vec2 current) {
  const glm::vec2 pivot = Pivot();
  const glm::vec2 prev = previous - pivot, cur = current - pivot;
  switch (state) {
    case gestures::GestureState::Began:
      IsDragging = true;
      break;
    case gestures::GestureState::Changed: {
      const float lp = glm::length(prev), lc = glm::length(cur);
      float degrees = 0.0f;
      // A touch exactly on the pivot has no direction, and its zero length cannot be divided by;
      // the angle stays 0 for that report.
      if (lp > 0.0f && lc > 0.0f) {
        // Rounding can push the cosine just past 1 for nearly parallel vectors, and acos would
        // then give NaN; hence the clamp.
        degrees = glm::degrees(std::acos(std::clamp(glm::dot(prev, cur) / (lp * lc), -1.0f, 1.0f)));
      }
      nextDelta = degrees * rotationSmooth;
      // acos gives no sign, so the cross product supplies it. From (0, 100) to (100, 0) it is
      // -10000, a clockwise quarter turn: 90 degrees times 0.01 stays +0.9 seconds. The reverse
      // turn gives -0.9, which SampleWithOffset ignores.
      if (prev.x * cur.y - prev.y * cur.x > 0.0f) nextDelta = -nextDelta;  // counter-clockwise on screen
      SampleWithOffset(nextDelta);
      break;
    }
    case gestures::GestureState::Ended: {
      IsDragging = false;
      const engine::Ref<ConveyorController> self(this);
      tweening::Tweener::Stop(gameObject(), tweening::TweenKind::ValueTo);
      // The tweened value is an offset added at each update, not a position, so the belt slows as
      // it nears 0. It starts from the last drag step; with the default easing a backward step
      // stays negative and leaves the belt still.
      tweening::Tweener::ValueTo(gameObject(), tweening::TweenArgs()
                                                   .Set("from", nextDelta)
                                                   .Set("to", 0.0f)
                                                   .Set("time", nextDelta == 0.0f ? 0.0f : easeOutDuration)
                                                   .Set("easetype", dragEaseType)
                                                   .Set("onupdate", std::function<void(float)>([self](float v) {
                                                          if (auto* c = self.Get()) c->SampleWithOffset(v);
                                                        })));
      break;
    }
    default:
      break;
  }
}

void ConveyorController::SampleWithOffset(float offset) {
  if (!(offset >= 0.0f)) return;  // the belt only runs forward
  currentSamplePosition += offset;
  const float length = conveyorClip ? conveyorClip->length() : 0.0f;
  // Passing the end restarts at 0 and drops the excess: with a 2-second clip, 1.95 + 0.1 gives 0,
  // not 0.05. Landing exactly on the length keeps the last pose.
  if (currentSamplePosition > length) currentSamplePosition = 0.0f;
  ShowPose(currentSamplePosition);
}

// The clip player has no way to show a clip's pose at a chosen time without playing it, so the belt's
// pose is evaluated here from the clip's curves (transform and active curves; the belt has no others).
void ConveyorController::ShowPose(float time) {
  auto* player = conveyorAnimationComponent.Get();
  if (!player || !conveyorClip) return;
  for (const auto& curve : conveyorClip->curves()) {
    // An empty path means the player's own object; other paths are looked up below it, and a curve
    // without a target is skipped.
    engine::SceneObject* target =
        curve.path.empty() ? &player->gameObject() : player->gameObject().FindChild(curve.path);
    if (!target) continue;
    auto value = [&](size_t i) { return i < curve.channels.size() ? curve.channels[i].Evaluate(time) : 0.0f; };
    switch (curve.property) {
      case engine::AnimatedProperty::Position:
        target->transform().localPosition = {value(0), value(1), value(2)};
        break;
      case engine::AnimatedProperty::Euler:
        target->transform().SetLocalEulerAngles({value(0), value(1), value(2)});
        break;
      case engine::AnimatedProperty::Scale:
        target->transform().localScale = {value(0), value(1), value(2)};
        break;
      case engine::AnimatedProperty::Active:
        target->SetActive(value(0) > 0.5f);
        break;
      default:
        break;
    }
  }
}

void ConveyorController::OnTriggerEnter(const physics::Collision& other) {
  engine::SceneObject* anchor = other.gameObject.Get();
  if (!anchor || anchor->tag != "ConveyorAnchor" || !wheatTemplate) return;
  if (made_ >= maxWheatCount) return;
  if (!wheats.empty()) {
    // The newest sheaf blocks the next one while its WheatController is enabled; a sheaf that is
    // gone or lacks that component does not.
    engine::SceneObject* last = wheats.back().Get();
    auto* riding = last ? last->GetComponent<WheatController>() : nullptr;
    if (riding && riding->isEnabled) return;
  }
  engine::SceneObject* sheaf = wheatTemplate->Instantiate(&gameObject());
  if (!sheaf) return;
  ++made_;
  wheats.emplace_back(sheaf);
  if (auto* wheat = sheaf->GetComponent<WheatController>()) wheat->SetParent(transform(), *anchor);
}

void ConveyorController::OnDisable() {
  for (auto& w : wheats) {
    if (auto* o = w.Get()) engine::SceneObject::Destroy(o);
  }
  wheats.clear();
  // A coast still running would go on moving the belt after the disable.
  tweening::Tweener::Stop(gameObject());
}
