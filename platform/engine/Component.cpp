/*
 * Ties a component to the engine's shared services. Routines and delayed calls go to their
 * schedulers with this component as the owner, enabling goes to the lifecycle, and named
 * operations are found through the registered type. The destructor withdraws what is still
 * scheduled.
 */
#include "engine/Component.h"

#include "engine/DelayedCalls.h"
#include "engine/Lifecycle.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <typeinfo>

namespace engine {

Component::~Component() {
  RoutineScheduler::Instance().StopAll(this);
  DelayedCalls::Instance().CancelAll(*this);
}

Transform& Component::transform() const { return owner_->transform(); }

const std::string& Component::name() const { return owner_->name(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Set before the lifecycle call, so code run from there already reads the new state.
  enabled_ = enabled;
  if (enabled) {
    Lifecycle::Activate(*this);
  } else {
    Lifecycle::Deactivate(*this);
  }
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!owner_ || !owner_->activeInHierarchy()) {
    Log::Error("Component::StartRoutine(): '" + name() + "' is inactive; the routine is not started");
    return {};
  }
  return RoutineScheduler::Instance().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) { RoutineScheduler::Instance().Stop(handle); }

void Component::StopAllRoutines() { RoutineScheduler::Instance().StopAll(this); }

// The name is not checked here. An unknown operation is logged when the call falls due, and a call
// due while the component is inactive is dropped.
void Component::Invoke(const std::string& operation, float seconds) {
  DelayedCalls::Instance().Schedule(*this, operation, seconds);
}

void Component::CancelInvoke(const std::string& operation) { DelayedCalls::Instance().Cancel(*this, operation); }

void Component::CancelInvoke() { DelayedCalls::Instance().CancelAll(*this); }

bool Component::IsInvoking(const std::string& operation) const {
  return DelayedCalls::Instance().IsPending(*this, operation);
}

bool Component::CallOperation(const std::string& operation) {
  const TypeInfo* type = Type();
  if (!type) return false;
  const auto* op = type->FindOperation(operation);
  if (!op) return false;
  (*op)(*this);
  return true;
}

// Each overload uses its own lookup, chosen by argument type.
bool Component::CallOperation(const std::string& operation, int argument) {
  const TypeInfo* type = Type();
  if (!type) return false;
  const auto* op = type->FindIntOperation(operation);
  if (!op) return false;
  (*op)(*this, argument);
  return true;
}

bool Component::CallOperation(const std::string& operation, const std::string& argument) {
  const TypeInfo* type = Type();
  if (!type) return false;
  const auto* op = type->FindTextOperation(operation);
  if (!op) return false;
  (*op)(*this, argument);
  return true;
}

const TypeInfo* Component::Type() const {
  // typeid on the object gives its most derived class. A failed lookup is not remembered, so a
  // type registered later is still found.
  if (!type_) type_ = TypeRegistry::Find(std::type_index(typeid(*this)));
  return type_;
}

}  // namespace engine
