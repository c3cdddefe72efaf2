#include "kit/KitSupport.h"

#include "broadcast/Broadcaster.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <cmath>

namespace Raziroradu::Modules::Core {

std::string Who(const engine::Component& component) {
  const engine::TypeInfo* type = component.Type();
  return std::string(type ? type->name : "Component") + " on '" + component.gameObject().name() + "'";
}

void WarnField(const engine::Component& component, std::string_view field, std::string_view what) {
  engine::Log::Warning(Who(component) + ": field '" + std::string(field) + "': " + std::string(what));
}

void BroadcastPlain(const engine::Component& component, std::string_view field, const std::string& name) {
  if (!broadcast::Broadcaster::Accepts<>(name)) {
    engine::Log::Error(Who(component) + ": field '" + std::string(field) + "': \"" + name +
                       "\" is listened to with a text argument, so it cannot be broadcast without one");
    return;
  }
  broadcast::Broadcaster::Broadcast(name);
}

bool IsFinite(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

}  // namespace Raziroradu::Modules::Core
