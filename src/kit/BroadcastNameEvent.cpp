#include "kit/BroadcastNameEvent.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"

namespace Raziroradu::Modules::Core {

void BroadcastNameEvent::Reflect(engine::TypeBuilder<BroadcastNameEvent>& t) {
  t.Base<EventBase>().Field("eventName", &BroadcastNameEvent::eventName);
}

BroadcastNameEvent::~BroadcastNameEvent() {
  if (listener_) broadcast::Broadcaster::RemoveListener(listener_);
}

void BroadcastNameEvent::OnEnable() {
  if (listener_) return;
  if (!broadcast::Broadcaster::Accepts<>(eventName)) {
    engine::Log::Error("BroadcastNameEvent on '" + gameObject().name() + "': field 'eventName': \"" + eventName +
                       "\" is already broadcast with a text argument; it is heard only without one");
    return;
  }
  listener_ = broadcast::Broadcaster::AddListener(eventName, this, &BroadcastNameEvent::OnName);
}

void BroadcastNameEvent::OnDisable() {
  if (listener_) broadcast::Broadcaster::RemoveListener(listener_);
  listener_ = 0;
}

}  // namespace Raziroradu::Modules::Core
