#pragma once
// Delayed calls of named operations (Component::Invoke). Each Invoke schedules its own call;
// calls fall due in the routine phase of the frame, in scaled time.

#include "engine/Object.h"

#include <string>
#include <vector>

namespace engine {

class Component;

class DelayedCalls {
 public:
  static DelayedCalls& Instance();

  void Schedule(Component& owner, const std::string& operation, float seconds);
  void Cancel(const Component& owner, const std::string& operation);
  void CancelAll(const Component& owner);
  bool IsPending(const Component& owner, const std::string& operation) const;
  void RunDue();
  void Clear() {
    calls_.clear();
    firing_.clear();
  }

 private:
  struct Call {
    ObjectHandle owner;
    std::string operation;
    double due;
    bool cancelled = false;
  };
  std::vector<Call> calls_;
  // The calls that fell due this frame while they run; a call may still cancel the later ones.
  std::vector<Call> firing_;
};

}  // namespace engine
