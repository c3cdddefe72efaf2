#pragma once
// What the move and scale actions share: a target object, a value, and, when animated, a tween table
// built once at the first frame (later field changes do not reach it), whose completion calls
// OnCompleteTween on every component of the action's own object.

#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/FieldCodec.h"
#include "kit/ActionBase.h"
#include "tweening/EaseType.h"
#include "tweening/TweenArgs.h"
#include "tweening/Tweener.h"

#include <glm/glm.hpp>

#include <string>

namespace Raziroradu::Modules::Core {

class TweenActionBase : public ActionBase {
 public:
  engine::Ref<engine::SceneObject> targetObject;
  bool isAnimated = false;
  float animationTime = 1.0f;
  tweening::EaseType animationEaseType = tweening::EaseType::EaseInQuad;
  std::string onCompleteEventString;

  void Execute() override;
  void Reset() override;
  // Called by the tween's completion with the table's parameter.
  void OnCompleteTween(const std::string& text);
  const tweening::TweenArgs& tweenArgs() const { return args_; }

 protected:
  void SetUp() override;
  virtual tweening::TweenKind kind() const = 0;
  virtual const char* valueField() const = 0;
  virtual glm::vec3 value() const = 0;
  virtual glm::vec3 Read(engine::SceneObject& target) const = 0;
  virtual void Write(engine::SceneObject& target, const glm::vec3& v) const = 0;

  template <class T>
  static void ReflectCommon(engine::TypeBuilder<T>& t, const char* valueName, glm::vec3 T::*valueMember);

 private:
  glm::vec3 recorded_{0.0f};
  tweening::TweenArgs args_;
  bool valid_ = true;
};

template <class T>
void TweenActionBase::ReflectCommon(engine::TypeBuilder<T>& t, const char* valueName, glm::vec3 T::*valueMember) {
  t.template Base<ActionBase>()
      .Field("targetObject", &T::targetObject)
      .Field(valueName, valueMember)
      .Field("isAnimated", &T::isAnimated)
      .Field("animationTime", &T::animationTime)
      .Field("animationEaseType", &T::animationEaseType)
      .Field("onCompleteEventString", &T::onCompleteEventString)
      .Operation("OnCompleteTween", &T::OnCompleteTween);
}

}  // namespace Raziroradu::Modules::Core
