#pragma once
// Small helpers the kit's components share: naming a component in log lines and broadcasting a name
// without argument with a line of the caller's own when the name is used in the other form.

#include "engine/Component.h"

#include <string>
#include <string_view>

namespace Raziroradu::Modules::Core {

// "<Type> on '<object>'".
std::string Who(const engine::Component& component);
// Logs "<Who>: field '<field>': <what>" as a warning.
void WarnField(const engine::Component& component, std::string_view field, std::string_view what);
// Broadcasts name without argument; a name whose listeners take a text gets one error line naming
// the component and field instead.
void BroadcastPlain(const engine::Component& component, std::string_view field, const std::string& name);
bool IsFinite(float x, float y, float z);

}  // namespace Raziroradu::Modules::Core
