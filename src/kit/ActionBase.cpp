/*
 * Sets an action up once, through whichever comes first of Start, an event's ValidateAndExecute or
 * a reflected operation. With everyFrame on, Update then calls Execute directly while IsActive
 * holds, so the precondition does not guard those runs.
 */
#include "kit/ActionBase.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"

namespace Raziroradu::Modules::Core {

void ActionBase::Reflect(engine::TypeBuilder<ActionBase>& t) {
  t.Field("everyFrame", &ActionBase::everyFrame)
      .Field("resetOnDeactivation", &ActionBase::resetOnDeactivation)
      .Field("precondition", &ActionBase::precondition);
  t.Operation("Execute", [](ActionBase& a) { a.EnsureSetUp(), a.Execute(); });
  t.Operation("Reset", [](ActionBase& a) { a.EnsureSetUp(), a.Reset(); });
}

void ActionBase::EnsureSetUp() {
  if (setUp_) return;
  // Set before the call, so a SetUp that comes back here returns at once instead of recursing.
  setUp_ = true;
  SetUp();
}

void ActionBase::ValidateAndExecute() {
  EnsureSetUp();
  if (ConditionBase* c = precondition.Get(); c && !c->Validate()) return;
  Execute();
}

void ActionBase::Deactivate(std::string_view line, bool error) {
  if (error) engine::Log::Error(line);
  else engine::Log::Warning(line);
  IsActive = false;
}

void ActionBase::Start() { EnsureSetUp(); }

void ActionBase::Update() {
  if (everyFrame && IsActive) Execute();
}

void ActionBase::OnDisable() {
  // Nothing has started before the first frame, so there is nothing to undo.
  if (resetOnDeactivation && setUp_) Reset();
}

}  // namespace Raziroradu::Modules::Core
