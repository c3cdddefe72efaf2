/*
 * Walks a list of actions and resets those that still exist, skipping empty references.
 */
#pragma once
// Resets each listed action, in order.

#include "engine/FieldCodec.h"
#include "kit/ActionBase.h"

#include <vector>

namespace Raziroradu::Modules::Core {

class ResetAction : public ActionBase {
 public:
  std::vector<engine::Ref<ActionBase>> actions;

  void Execute() override {
    for (size_t i = 0; i < actions.size(); ++i) {
      if (ActionBase* a = actions[i].Get()) {
        // Reset may rely on references that set-up fills in, and the action may not have run yet.
        a->EnsureSetUp();
        a->Reset();
      }
    }
  }
  static void Reflect(engine::TypeBuilder<ResetAction>& t) {
    t.Base<ActionBase>().Field("actions", &ResetAction::actions);
  }
};

}  // namespace Raziroradu::Modules::Core
