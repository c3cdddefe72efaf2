#pragma once
// Keeps one toggle of a group on.

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/TypeRegistry.h"

#include <vector>

namespace engine {

class Toggle;

class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;
  // Toggles of this group that are on, in the order they joined.
  std::vector<Toggle*> ActiveToggles() const;
  void NotifyToggleOn(Toggle& toggle);
  void Register(Toggle& toggle);
  void Unregister(Toggle& toggle);
  static void Reflect(TypeBuilder<ToggleGroup>& t);

 private:
  std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine
