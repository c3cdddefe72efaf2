#pragma once
// The all-of event: fires once every name of receivingEventMessages has been broadcast (with one text
// argument; the argument is what is recorded) since it last fired or was enabled. It listens from
// creation to destruction, so it keeps counting, and fires, while disabled.

#include "kit/EventBase.h"

#include <string>
#include <vector>

namespace Raziroradu::Modules::Core {

class MultipleEventsTriggeredEvent : public EventBase {
 public:
  std::vector<std::string> receivingEventMessages;
  std::vector<std::string> receivedEventMessages;

  ~MultipleEventsTriggeredEvent() override;
  static void Reflect(engine::TypeBuilder<MultipleEventsTriggeredEvent>& t);

 protected:
  void Awake() override;
  void OnEnable() override { receivedEventMessages.clear(); }
  void OnDestroy() override;

 private:
  void OnMessage(const std::string& message);
  bool listening_ = false;
};

}  // namespace Raziroradu::Modules::Core
