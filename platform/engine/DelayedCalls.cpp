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
  for (auto* list : {&calls_, &firing_}) {
    for (auto& c : *list) {
      if (c.owner == owner.Handle() && c.operation == operation) c.cancelled = true;
    }
  }
}

void DelayedCalls::CancelAll(const Component& owner) {
  for (auto* list : {&calls_, &firing_}) {
    for (auto& c : *list) {
      if (c.owner == owner.Handle()) c.cancelled = true;
    }
  }
}

bool DelayedCalls::IsPending(const Component& owner, const std::string& operation) const {
  auto pending = [&](const Call& c) { return !c.cancelled && c.owner == owner.Handle() && c.operation == operation; };
  return std::any_of(calls_.begin(), calls_.end(), pending) || std::any_of(firing_.begin(), firing_.end(), pending);
}

void DelayedCalls::RunDue() {
  if (!firing_.empty()) return;  // a call that steps the frame loop itself; the outer run goes on
  const double now = Time::timeAsDouble();
  // Calls scheduled by a running call wait for a later frame, so collect first.
  for (auto& c : calls_) {
    if (!c.cancelled && c.due <= now) {
      firing_.push_back(c);
      c.cancelled = true;
    }
  }
  if (firing_.empty()) return;
  calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const Call& c) { return c.cancelled; }), calls_.end());
  // Calls are mostly scheduled in the order they fall due; sort only when they are not.
  auto earlier = [](const Call& a, const Call& b) { return a.due < b.due; };
  if (!std::is_sorted(firing_.begin(), firing_.end(), earlier)) std::stable_sort(firing_.begin(), firing_.end(), earlier);
  // Index loop, checked each time: a call may cancel calls that fell due with it.
  for (size_t i = 0; i < firing_.size(); ++i) {
    if (firing_[i].cancelled) continue;
    firing_[i].cancelled = true;  // running now: no longer pending
    const Call call = firing_[i];
    auto* owner = static_cast<Component*>(Object::Lookup(call.owner));
    // A call to a component whose object is inactive is dropped, as its routines are.
    if (!owner || !owner->isActiveAndEnabled()) continue;
    if (!owner->CallOperation(call.operation)) {
      Log::Error("Component::Invoke(): no operation '" + call.operation + "' on " + owner->name());
    }
  }
  firing_.clear();
}

}  // namespace engine
