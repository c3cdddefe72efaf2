#pragma once
// Fires when its operation OnAnimatiorStateFinished is called, by a clip marker or a state hook set in
// the scene data.

#include "kit/EventBase.h"

namespace Raziroradu::Modules::Core {

class AnimatorStateFinishedEvent : public EventBase {
 public:
  void OnAnimatiorStateFinished() { Dispatch(); }
  static void Reflect(engine::TypeBuilder<AnimatorStateFinishedEvent>& t) {
    t.Base<EventBase>().Operation("OnAnimatiorStateFinished", &AnimatorStateFinishedEvent::OnAnimatiorStateFinished);
  }
};

}  // namespace Raziroradu::Modules::Core
