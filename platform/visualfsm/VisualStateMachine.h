#pragma once
// A small state machine described in scene data that receives named events (SendEvent, or broadcast
// names listed in `listen`). Each state has actions run on entering and on leaving it, and
// transitions on event names or after a time in the state. It enters `initialState` (default: the
// first state) when it is first enabled; Restart() goes back there.
//
// An event that no state of the machine names is logged once per name and ignored; an event the
// current state has no transition for is ignored silently. Events sent while a transition runs its
// actions are queued and handled after it, in order. The format is in docs/visual-state-machines.md.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "visualfsm/FsmData.h"

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace visualfsm {

class VisualStateMachine : public engine::Component {
 public:
  // Changes of state handled in one call before the machine stops a loop of events with an error line.
  static constexpr int kMaxStepsPerEvent = 64;

  std::string machineName;  // names the machine in logs; default: its object's name
  std::string initialState;
  FsmStates states;
  std::vector<std::string> listen;  // broadcast names (without argument) received as events
  bool logTransitions = false;      // one info line per change of state

  ~VisualStateMachine() override;
  static void Reflect(engine::TypeBuilder<VisualStateMachine>& t);

  void SendEvent(std::string_view eventName);
  // Leaves the current state (its exit actions run) and enters the initial state again.
  void Restart();

  // Empty before the machine has first been enabled.
  const std::string& currentState() const;
  float timeInState() const { return timeInState_; }
  // True when some state of the machine has a transition on the event.
  bool KnowsEvent(std::string_view eventName) const;
  const std::string& displayName() const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void EnterInitial();
  void Take(const FsmTransition& transition, std::string_view cause);
  void Run(const std::vector<FsmAction>& actions);
  void Run(const FsmAction& action);
  void Drain();

  int current_ = -1;
  int initial_ = 0;
  float timeInState_ = 0.0f;
  bool busy_ = false;
  std::deque<std::string> queue_;
  std::set<std::string, std::less<>> reportedUnknown_;
  std::set<std::string, std::less<>> vocabulary_;
  std::vector<uint64_t> listeners_;
};

}  // namespace visualfsm
