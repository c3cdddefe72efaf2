#pragma once
// Fires when eventName is broadcast without argument, while the component is enabled.

#include "broadcast/Broadcaster.h"
#include "kit/EventBase.h"

#include <string>

namespace Raziroradu::Modules::Core {

class BroadcastNameEvent : public EventBase {
 public:
  std::string eventName;

  ~BroadcastNameEvent() override;
  static void Reflect(engine::TypeBuilder<BroadcastNameEvent>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnName() { Dispatch(); }
  broadcast::ListenerId listener_ = 0;
};

}  // namespace Raziroradu::Modules::Core
