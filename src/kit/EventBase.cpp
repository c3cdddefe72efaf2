#include "kit/EventBase.h"

#include "broadcast/Broadcaster.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"

namespace Raziroradu::Modules::Core {

void EventBase::Reflect(engine::TypeBuilder<EventBase>& t) {
  t.Field("actions", &EventBase::actions)
      .Field("eventMessage", &EventBase::eventMessage)
      .Field("precondition", &EventBase::precondition);
  t.Operation("Dispatch", &EventBase::Dispatch);
}

void EventBase::Dispatch() {
  if (ConditionBase* c = precondition.Get(); c && !c->Validate()) return;
  engine::Ref<EventBase> self(this);
  // By index: an action may change the list (or, through a broadcast, anything else).
  for (size_t i = 0; i < actions.size(); ++i) {
    if (ActionBase* a = actions[i].Get()) a->ValidateAndExecute();
    if (!self.Get()) return;
  }
  if (eventMessage.empty()) return;
  const std::string message = eventMessage;
  if (!broadcast::Broadcaster::Accepts<std::string>(message)) {
    engine::Log::Error(std::string(Type() ? Type()->name : "EventBase") + " on '" + gameObject().name() +
                       "': field 'eventMessage': \"" + message +
                       "\" is listened to without argument, so it cannot be broadcast with its name");
    return;
  }
  broadcast::Broadcaster::Broadcast(message, message);
}

}  // namespace Raziroradu::Modules::Core
