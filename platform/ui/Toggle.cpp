/*
 * Holds an on/off state, joins its group while enabled, and raises onValueChanged after the group
 * has switched the other toggles off.
 */
#include "ui/Toggle.h"
#include "engine/FieldCodec.h"
#include "ui/ToggleGroup.h"

namespace engine {

void Toggle::SetIsOn(bool on) {
  if (isOn_ == on) return;
  // Stored before any handler runs, so a nested call with the same state returns at once.
  isOn_ = on;
  // Turning the others off runs their handlers, which may destroy this toggle.
  const Ref<Toggle> self(this);
  if (on && group) group->NotifyToggleOn(*this);
  if (self) onValueChanged.Invoke(on);
}

bool Toggle::Press() {
  if (!interactable || !isActiveAndEnabled()) return false;
  // The press counts as handled although nothing changes.
  if (isOn_ && group && !group->allowSwitchOff) return true;
  SetIsOn(!isOn_);
  return true;
}

void Toggle::OnEnable() {
  if (group) group->Register(*this);
}

void Toggle::OnDisable() {
  if (group) group->Unregister(*this);
}

void Toggle::Reflect(TypeBuilder<Toggle>& t) {
  t.Field("group", &Toggle::group).Field("interactable", &Toggle::interactable).Field("isOn", &Toggle::isOn_);
}

}  // namespace engine
