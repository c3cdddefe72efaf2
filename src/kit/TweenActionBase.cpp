/*
 * Applies a vector to a target, at once or through a tween, and can put the recorded value back.
 * SetUp must run first, since it records the start value and fills the tween table.
 */
#include "kit/TweenActionBase.h"

#include "engine/Log.h"
#include "kit/KitSupport.h"

namespace Raziroradu::Modules::Core {

void TweenActionBase::SetUp() {
  if (!targetObject) targetObject = engine::Ref<engine::SceneObject>(&gameObject());
  recorded_ = Read(*targetObject);
  const glm::vec3 v = value();
  if (!IsFinite(v.x, v.y, v.z)) {
    WarnField(*this, valueField(), "not a finite vector; the action does nothing");
    // Execute checks this flag itself, so setting IsActive again does not revive the action.
    valid_ = false;
    IsActive = false;
    return;
  }
  if (!isAnimated) return;
  args_.Set("x", v.x).Set("y", v.y).Set("z", v.z);
  args_.Set("time", animationTime);
  args_.Set("easetype", animationEaseType);
  args_.Set("oncomplete", "OnCompleteTween");
  args_.Set("oncompletetarget", &gameObject());
  args_.Set("oncompleteparams", onCompleteEventString);
}

void TweenActionBase::Execute() {
  engine::SceneObject* target = targetObject.Get();
  if (!target || !valid_) return;
  if (isAnimated) {
    tweening::Tweener::Start(kind(), *target, args_);
  } else {
    Write(*target, value());
  }
}

void TweenActionBase::Reset() {
  engine::SceneObject* target = targetObject.Get();
  if (!target) return;
  // The tween is stopped first so that it cannot overwrite the restored value.
  if (isAnimated) tweening::Tweener::Stop(*target, kind());
  Write(*target, recorded_);
}

void TweenActionBase::OnCompleteTween(const std::string& text) {
  // Completion reaches every component of this object, so the text tells whose tween ended;
  // actions sharing a text all respond.
  if (text != onCompleteEventString) return;
  BroadcastPlain(*this, "onCompleteEventString", text);
  engine::Log::Info("Complete string: " + text);
}

}  // namespace Raziroradu::Modules::Core
