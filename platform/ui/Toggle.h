#pragma once
// An on/off toggle that raises onValueChanged, optionally in a group.

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "ui/PointerHandlers.h"
#include "ui/ToggleGroup.h"
#include "engine/TypeRegistry.h"

namespace engine {

class Toggle : public Component, public IPointerClickHandler {
 public:
  // A tap on the toggle (or a child without a handler of its own) turns it over, as Press does.
  void OnPointerClick(const PointerEventData&) override { Press(); }
  Ref<ToggleGroup> group;
  bool interactable = true;
  Event<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  // Raises onValueChanged when the state changes; a group turns the others off.
  void SetIsOn(bool on);
  // A user's press: turns the toggle over (a grouped toggle that is on stays on unless the group allows none).
  bool Press();
  static void Reflect(TypeBuilder<Toggle>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class ToggleGroup;
  void SetSilently(bool on) { isOn_ = on; }
  bool isOn_ = false;
};

}  // namespace engine
