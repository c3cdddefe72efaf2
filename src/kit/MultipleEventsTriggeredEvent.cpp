/*
 * Collects broadcast texts until every expected name is among them, then dispatches and starts
 * over. Awake subscribes OnMessage to each usable name, and listening_ remembers that those
 * subscriptions may exist, so they are removed by OnDestroy or, failing that, by the destructor.
 */
#include "kit/MultipleEventsTriggeredEvent.h"

#include "broadcast/Broadcaster.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"

#include <algorithm>

namespace Raziroradu::Modules::Core {

void MultipleEventsTriggeredEvent::Reflect(engine::TypeBuilder<MultipleEventsTriggeredEvent>& t) {
  t.Base<EventBase>().Field("receivingEventMessages", &MultipleEventsTriggeredEvent::receivingEventMessages);
}

MultipleEventsTriggeredEvent::~MultipleEventsTriggeredEvent() {
  if (listening_) broadcast::Broadcaster::RemoveListeners(this);
}

void MultipleEventsTriggeredEvent::Awake() {
  listening_ = true;
  for (size_t i = 0; i < receivingEventMessages.size(); ++i) {
    const std::string& name = receivingEventMessages[i];
    if (!broadcast::Broadcaster::Accepts<std::string>(name)) {
      engine::Log::Error("MultipleEventsTriggeredEvent on '" + gameObject().name() + "': field 'receivingEventMessages[" +
                         std::to_string(i) + "]': \"" + name +
                         "\" is already broadcast without argument; it is heard only with one");
      // The skipped name stays in the expected list, so it still has to arrive as the text of
      // another message.
      continue;
    }
    broadcast::Broadcaster::AddListener<const std::string&>(name, this,
                                                           [this](const std::string& m) { OnMessage(m); });
  }
}

void MultipleEventsTriggeredEvent::OnDestroy() {
  broadcast::Broadcaster::RemoveListeners(this);
  listening_ = false;
}

void MultipleEventsTriggeredEvent::OnMessage(const std::string& message) {
  // Repeats are recorded once: for A and B, the sequence A, A, B fires at B.
  if (std::find(receivedEventMessages.begin(), receivedEventMessages.end(), message) == receivedEventMessages.end()) {
    receivedEventMessages.push_back(message);
  }
  for (const auto& name : receivingEventMessages) {
    if (std::find(receivedEventMessages.begin(), receivedEventMessages.end(), name) == receivedEventMessages.end()) return;
  }
  // Emptied before dispatching, so a message broadcast by a listener during Dispatch counts
  // towards the next round.
  receivedEventMessages.clear();
  Dispatch();
}

}  // namespace Raziroradu::Modules::Core
