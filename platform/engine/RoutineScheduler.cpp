/*
 * Owns the started routines and resumes each one when its recorded wait is over. Start runs a
 * routine to its first wait; after that the two phase methods step the entries, and StepEntry
 * finds the innermost waiting routine and tests its wait. Stopping only marks an entry and frees
 * its frames; Compact, at the end of a phase, removes the entry itself. Entries are held by
 * pointer, so references to them stay valid while the list grows. Destroying a frame can run code
 * that starts or stops routines, which is why the loops use indices and the counter depth_ holds
 * back Compact.
 */
#include "engine/RoutineScheduler.h"

#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/TypeRegistry.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

namespace engine {

RoutineScheduler& RoutineScheduler::Instance() {
  static RoutineScheduler scheduler;
  return scheduler;
}

// The entry is listed before the first resume, so the routine can already be stopped through its
// owner while it runs. Owner slot 0 means no owner, and such an entry is not indexed.
RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
  if (!routine.Valid() || routine.Done()) return {};
  auto entry = std::make_unique<Entry>();
  entry->id = nextId_++;
  entry->owner = owner ? owner->Handle() : ObjectHandle{};
  entry->root = routine.Release();
  Entry& e = *entry;
  if (entry->owner.slot != 0) byOwnerSlot_[entry->owner.slot].push_back(entry.get());
  entries_.push_back(std::move(entry));
  Resume(e, e.root);
  if (e.root && e.root.done()) {
    e.stopped = true;
  }
  // Reached when the routine ended at once or was stopped during its first run. The entry stays
  // listed without a root until the next Compact.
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
  // An error ends the whole chain: it has passed up to the outermost routine, which is done now.
  if (entry.root && entry.root.done() && entry.root.promise().error) {
    LogError(entry, std::exchange(entry.root.promise().error, nullptr));
    entry.stopped = true;
  }
}

void RoutineScheduler::LogError(const Entry& entry, std::exception_ptr error) {
  std::string what = "unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  std::string where = "a routine";
  // If the owner is already gone, the text stays at "a routine". Otherwise it reads, for example,
  // "UnhandledException: bad index (in a routine of Door on 'Gate')".
  if (const auto* owner = static_cast<const Component*>(Object::Lookup(entry.owner))) {
    const TypeInfo* type = owner->Type();
    where += std::string(" of ") + (type ? type->name : std::string("a component")) + " on '" + owner->name() + "'";
  }
  Log::Error("UnhandledException: " + what + " (in " + where + ")");
}

void RoutineScheduler::StopEntry(Entry& e) {
  e.stopped = true;
  // A running routine is freed once it suspends; its frame is on the stack now.
  if (e.running || !e.root) return;
  // Index loops around here: destroying a frame runs its locals' destructors, which may start or
  // stop routines and so grow the list.
  DestroyRoutineChain(std::exchange(e.root, {}));
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  if (!handle) return;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = *entries_[i];
    if (e.id == handle.id && !e.stopped) {
      StopEntry(e);
      return;
    }
  }
}

void RoutineScheduler::StopAll(const Component* owner) {
  if (!owner) return;
  const ObjectHandle h = owner->Handle();
  const auto it = byOwnerSlot_.find(h.slot);
  if (it == byOwnerSlot_.end()) return;
  // A copy: stopping a routine runs its frames' destructors, which may start others.
  const std::vector<Entry*> owned = it->second;
  for (Entry* e : owned) {
    // The index is keyed by slot alone, so the full handle is compared to leave entries of another
    // owner in that slot untouched.
    if (e->owner == h && !e->stopped) StopEntry(*e);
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
  // Only the innermost routine has a wait to test; the ones above it are waiting for their
  // children.
  Routine::Handle h = entry.root;
  while (h.promise().wait == WaitKind::Child && h.promise().child) h = h.promise().child;
  auto& p = h.promise();
  bool ready = false;
  switch (p.wait) {
    case WaitKind::None:
    // A suspension that recorded no wait of its own is resumed in a routine phase.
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
      // A condition is not asked in the pass in which its routine suspended.
      if (endOfFrame || pass_ <= p.pass) break;
      try {
        ready = !p.predicate || p.predicate();
      } catch (...) {
        // The condition belongs to the routine: its error ends the routine like one thrown inside it.
        LogError(entry, std::current_exception());
        StopEntry(entry);
        return;
      }
      break;
    case WaitKind::EndOfFrame:
      ready = endOfFrame && Time::frameCount() >= p.frame;
      break;
  }
  if (!ready) return;
  // Cleared before the resume: the routine may store a new predicate while it runs, or its frame
  // may be destroyed by the parent that awaited it, after which p no longer exists.
  p.predicate = nullptr;
  Resume(entry, h);
  if (!entry.stopped && entry.root.done()) entry.stopped = true;
  if (entry.stopped && entry.root) DestroyRoutineChain(std::exchange(entry.root, {}));
}

void RoutineScheduler::RunRoutinePhase() {
  // Raised before any step, so waits recorded since the last phase carry a smaller pass and can
  // end in this one.
  ++pass_;
  // Index loop: routines started during this pass are appended and wait for the next one.
  const size_t count = entries_.size();
  for (size_t i = 0; i < count && i < entries_.size(); ++i) {
    Entry& e = *entries_[i];
    // The mark makes StepEntry skip the entry, and Compact then frees its frames.
    if (e.owner.slot != 0 && !Object::Lookup(e.owner)) e.stopped = true;
    StepEntry(e, false);
  }
  Compact();
}

void RoutineScheduler::RunEndOfFramePhase() {
  // While this is set, a new WaitForEndOfFrame aims at the next frame: set in frame 10, it is
  // ready in frame 11.
  inEndOfFrame_ = true;
  const size_t count = entries_.size();
  for (size_t i = 0; i < count && i < entries_.size(); ++i) {
    StepEntry(*entries_[i], true);
  }
  inEndOfFrame_ = false;
  Compact();
}

void RoutineScheduler::Compact() {
  // A routine still on the stack refers to its entry, so nothing may be erased until the outermost
  // run is over.
  if (depth_ > 0) return;
  // Frames first, by index (their destructors may start routines), then the list.
  ++depth_;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = *entries_[i];
    if (e.stopped && e.root) DestroyRoutineChain(std::exchange(e.root, {}));
  }
  --depth_;
  // The index holds raw pointers, so entries leave it before the list below frees them.
  for (const auto& e : entries_) {
    if (!(e->stopped || !e->root) || e->owner.slot == 0) continue;
    auto it = byOwnerSlot_.find(e->owner.slot);
    if (it == byOwnerSlot_.end()) continue;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), e.get()), list.end());
    if (list.empty()) byOwnerSlot_.erase(it);
  }
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->stopped || !e->root; }),
                 entries_.end());
}

// Entries started by destructors along the way are appended and destroyed by the same loop. The id
// counter is not reset, so a handle from before matches no later routine.
void RoutineScheduler::Clear() {
  ++depth_;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = *entries_[i];
    e.stopped = true;
    if (e.root) DestroyRoutineChain(std::exchange(e.root, {}));
  }
  --depth_;
  entries_.clear();
  byOwnerSlot_.clear();
}

}  // namespace engine
