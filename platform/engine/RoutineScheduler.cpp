#include "engine/RoutineScheduler.h"

#include "engine/Component.h"
#include "engine/Time.h"

#include <algorithm>

namespace engine {

RoutineScheduler& RoutineScheduler::Instance() {
  static RoutineScheduler scheduler;
  return scheduler;
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
  if (!routine.Valid() || routine.Done()) return {};
  auto entry = std::make_unique<Entry>();
  entry->id = nextId_++;
  entry->owner = owner ? owner->Handle() : ObjectHandle{};
  entry->root = routine.Release();
  Entry& e = *entry;
  entries_.push_back(std::move(entry));
  Resume(e, e.root);
  if (e.root && e.root.done()) {
    e.stopped = true;
  }
  if (e.stopped) {
    if (e.root) DestroyRoutineChain(e.root);
    e.root = {};
    return {};
  }
  return RoutineHandle{e.id};
}

void RoutineScheduler::Resume(Entry& entry, Routine::Handle h) {
  entry.running = true;
  ++depth_;
  h.promise().wait = WaitKind::None;
  h.resume();
  --depth_;
  entry.running = false;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  for (auto& e : entries_) {
    if (e->id == handle.id && !e->stopped) {
      e->stopped = true;
      if (!e->running && e->root) {
        DestroyRoutineChain(e->root);
        e->root = {};
      }
    }
  }
}

void RoutineScheduler::StopAll(const Component* owner) {
  if (!owner) return;
  const ObjectHandle h = owner->Handle();
  for (auto& e : entries_) {
    if (e->owner == h && !e->stopped) {
      e->stopped = true;
      if (!e->running && e->root) {
        DestroyRoutineChain(e->root);
        e->root = {};
      }
    }
  }
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const auto& e) { return e->id == handle.id && !e->stopped && e->root; });
}

size_t RoutineScheduler::Count() const {
  return static_cast<size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->stopped && e->root; }));
}

void RoutineScheduler::StepEntry(Entry& entry, bool endOfFrame) {
  if (entry.stopped || !entry.root) return;
  Routine::Handle h = entry.root;
  while (h.promise().wait == WaitKind::Child && h.promise().child) h = h.promise().child;
  auto& p = h.promise();
  bool ready = false;
  switch (p.wait) {
    case WaitKind::None:
    case WaitKind::Child:
      ready = !endOfFrame;
      break;
    case WaitKind::NextFrame:
      ready = !endOfFrame && Time::frameCount() > p.frame;
      break;
    case WaitKind::Seconds:
      ready = !endOfFrame && pass_ > p.pass && Time::timeAsDouble() >= p.until;
      break;
    case WaitKind::Until:
      ready = !endOfFrame && pass_ > p.pass && (!p.predicate || p.predicate());
      break;
    case WaitKind::EndOfFrame:
      ready = endOfFrame && Time::frameCount() >= p.frame;
      break;
  }
  if (!ready) return;
  p.predicate = nullptr;
  Resume(entry, h);
  if (!entry.stopped && entry.root.done()) entry.stopped = true;
  if (entry.stopped && entry.root) {
    DestroyRoutineChain(entry.root);
    entry.root = {};
  }
}

void RoutineScheduler::RunRoutinePhase() {
  ++pass_;
  // Index loop: routines started during this pass are appended and wait for the next one.
  const size_t count = entries_.size();
  for (size_t i = 0; i < count && i < entries_.size(); ++i) {
    Entry& e = *entries_[i];
    if (e.owner.slot != 0 && !Object::Lookup(e.owner)) e.stopped = true;
    StepEntry(e, false);
  }
  Compact();
}

void RoutineScheduler::RunEndOfFramePhase() {
  inEndOfFrame_ = true;
  const size_t count = entries_.size();
  for (size_t i = 0; i < count && i < entries_.size(); ++i) {
    StepEntry(*entries_[i], true);
  }
  inEndOfFrame_ = false;
  Compact();
}

void RoutineScheduler::Compact() {
  if (depth_ > 0) return;
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const auto& e) {
                                  if (e->stopped && e->root) DestroyRoutineChain(e->root);
                                  return e->stopped || !e->root;
                                }),
                 entries_.end());
}

void RoutineScheduler::Clear() {
  for (auto& e : entries_) {
    if (e->root) DestroyRoutineChain(e->root);
  }
  entries_.clear();
}

}  // namespace engine
