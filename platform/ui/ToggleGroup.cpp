/*
 * Tracks the member toggles through handles and, when one turns on, switches the others off.
 */
#include "ui/ToggleGroup.h"
#include "engine/FieldCodec.h"
#include "ui/Toggle.h"

#include <algorithm>

namespace engine {

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (const auto& ref : toggles_) {
    if (Toggle* t = ref.Get(); t && t->isOn()) out.push_back(t);
  }
  return out;
}

// A toggle joins once however often it registers; joining order is what ActiveToggles reports.
void ToggleGroup::Register(Toggle& toggle) {
  if (std::find(toggles_.begin(), toggles_.end(), Ref<Toggle>(&toggle)) == toggles_.end()) toggles_.emplace_back(&toggle);
}

void ToggleGroup::Unregister(Toggle& toggle) {
  toggles_.erase(std::remove(toggles_.begin(), toggles_.end(), Ref<Toggle>(&toggle)), toggles_.end());
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle) {
  // Copy: turning others off raises their events, which may change the group.
  auto members = toggles_;
  for (auto& ref : members) {
    Toggle* other = ref.Get();
    // Switching off does not call back into the group, so this cannot recurse by itself. If A is
    // on and B turns on, A's event comes before B's.
    if (other && other != &toggle && other->isOn()) other->SetIsOn(false);
  }
}

void ToggleGroup::Reflect(TypeBuilder<ToggleGroup>& t) { t.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff); }

}  // namespace engine
