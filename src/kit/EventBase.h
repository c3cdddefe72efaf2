#pragma once
// Base of every event: when a concrete event's trigger occurs it calls Dispatch(), which (unless the
// precondition says no) runs the actions in list order and then broadcasts eventMessage with the name
// itself as its one text argument. Events keep no state between firings.

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/TypeRegistry.h"
#include "kit/ActionBase.h"
#include "kit/ConditionBase.h"

#include <string>
#include <vector>

namespace Raziroradu::Modules::Core {

class EventBase : public engine::Component {
 public:
  std::vector<engine::Ref<ActionBase>> actions;
  std::string eventMessage;
  engine::Ref<ConditionBase> precondition;

  void Dispatch();
  static void Reflect(engine::TypeBuilder<EventBase>& t);
};

}  // namespace Raziroradu::Modules::Core
