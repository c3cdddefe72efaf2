#pragma once
// Steps every running routine at its point of the frame: routine-phase waits after Update,
// end-of-frame waits after rendering. Routines run on the main thread only.

#include "engine/Object.h"
#include "engine/Routine.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;

struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

class RoutineScheduler {
 public:
  static RoutineScheduler& Instance();

  // Runs the routine up to its first wait; returns a handle (empty if it ended at once).
  RoutineHandle Start(Component* owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAll(const Component* owner);
  bool IsRunning(RoutineHandle handle) const;
  size_t Count() const;

  void RunRoutinePhase();
  void RunEndOfFramePhase();
  bool InEndOfFramePhase() const { return inEndOfFrame_; }
  uint64_t Pass() const { return pass_; }
  void Clear();

 private:
  struct Entry {
    uint64_t id;
    ObjectHandle owner;
    Routine::Handle root;
    bool stopped = false;
    bool running = false;
  };
  // Resumes the innermost waiting routine of an entry if its wait is over.
  void StepEntry(Entry& entry, bool endOfFrame);
  void Resume(Entry& entry, Routine::Handle h);
  static void LogError(const Entry& entry, std::exception_ptr error);
  void StopEntry(Entry& entry);
  void Compact();

  std::vector<std::unique_ptr<Entry>> entries_;
  // The entries of each owner by its slot, in start order, so stopping a component's routines (done for
  // every component that is deactivated or destroyed) costs nothing for the many that have none.
  std::unordered_map<uint32_t, std::vector<Entry*>> byOwnerSlot_;
  uint64_t nextId_ = 1;
  uint64_t pass_ = 1;
  bool inEndOfFrame_ = false;
  int depth_ = 0;  // nested phases never happen, but a Start from a routine must not compact
};

}  // namespace engine
