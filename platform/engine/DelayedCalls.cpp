#include "engine/DelayedCalls.h"

#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/Time.h"

#include <algorithm>

namespace engine {

DelayedCalls& DelayedCalls::Instance() {
  static DelayedCalls calls;
  return calls;
}

void DelayedCalls::Schedule(Component& owner, const std::string& operation, float seconds) {
  calls_.push_back(Call{owner.Handle(), operation, Time::timeAsDouble() + std::max(0.0f, seconds)});
}

void DelayedCalls::Cancel(const Component& owner, const std::string& operation) {
  for (auto& c : calls_) {
    if (c.owner == owner.Handle() && c.operation == operation) c.cancelled = true;
  }
}

void DelayedCalls::CancelAll(const Component& owner) {
  for (auto& c : calls_) {
    if (c.owner == owner.Handle()) c.cancelled = true;
  }
}

bool DelayedCalls::IsPending(const Component& owner, const std::string& operation) const {
  return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) {
    return !c.cancelled && c.owner == owner.Handle() && c.operation == operation;
  });
}

void DelayedCalls::RunDue() {
  const double now = Time::timeAsDouble();
  // Calls scheduled by a running call wait for a later frame, so collect first.
  std::vector<Call> due;
  for (auto& c : calls_) {
    if (!c.cancelled && c.due <= now) {
      due.push_back(c);
      c.cancelled = true;
    }
  }
  calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const Call& c) { return c.cancelled; }), calls_.end());
  std::stable_sort(due.begin(), due.end(), [](const Call& a, const Call& b) { return a.due < b.due; });
  for (const auto& c : due) {
    auto* owner = static_cast<Component*>(Object::Lookup(c.owner));
    // A call to a component whose object is inactive is dropped, as its routines are.
    if (!owner || !owner->isActiveAndEnabled()) continue;
    if (!owner->CallOperation(c.operation)) {
      Log::Error("Component::Invoke(): no operation '" + c.operation + "' on " + owner->name());
    }
  }
}

}  // namespace engine
