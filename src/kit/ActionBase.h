#pragma once
// Base of every action: does one thing to the scene when an event runs it (ValidateAndExecute, guarded
// by its own precondition) or by itself once per frame (everyFrame, while IsActive). Its first-frame
// set-up (SetUp: defaults, recorded state, checks that may clear IsActive) runs once, at its first frame
// or when an event runs it before that. Stopping being active calls Reset() when resetOnDeactivation.

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/TypeRegistry.h"
#include "kit/ConditionBase.h"

#include <string_view>

namespace Raziroradu::Modules::Core {

class ActionBase : public engine::Component {
 public:
  bool everyFrame = false;
  bool resetOnDeactivation = true;
  engine::Ref<ConditionBase> precondition;
  bool IsActive = true;

  virtual void Execute() {}
  virtual void Reset() {}

  void ValidateAndExecute();
  // Runs the first-frame set-up now if it has not run yet.
  void EnsureSetUp();
  bool isSetUp() const { return setUp_; }
  static void Reflect(engine::TypeBuilder<ActionBase>& t);

 protected:
  virtual void SetUp() {}
  // Logs the line (a warning unless told) and clears IsActive.
  void Deactivate(std::string_view line, bool error = false);
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  bool setUp_ = false;
};

}  // namespace Raziroradu::Modules::Core
