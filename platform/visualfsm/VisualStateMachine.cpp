/*
 * Runs a state machine over the records read from scene data. Awake prepares the event names and
 * the initial index, which OnEnable relies on when it first enters a state. Events pass from
 * SendEvent through a queue to Drain, which picks a transition, and Take runs the exit and enter
 * actions; Update calls Take for timed transitions. While busy_ is set, new events only join the
 * queue, so changes of state never nest through events. Actions can destroy the machine, hence the
 * self references tested after running them.
 */
#include "visualfsm/VisualStateMachine.h"

#include "animation/Animator.h"
#include "broadcast/Broadcaster.h"
#include "engine/AudioSource.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

#include <cstdio>

namespace visualfsm {

namespace {
// currentState() returns a reference, so its empty result needs a string that outlives the call.
const std::string kNoState;
}

// The broadcast callbacks capture this and must not outlive the machine; after OnDisable the list
// is already empty.
VisualStateMachine::~VisualStateMachine() {
  for (auto id : listeners_) broadcast::Broadcaster::RemoveListener(id);
}

void VisualStateMachine::Reflect(engine::TypeBuilder<VisualStateMachine>& t) {
  t.Field("machineName", &VisualStateMachine::machineName)
      .Field("initialState", &VisualStateMachine::initialState)
      .Field("states", &VisualStateMachine::states)
      .Field("listen", &VisualStateMachine::listen)
      .Field("logTransitions", &VisualStateMachine::logTransitions)
      .Operation("Restart", &VisualStateMachine::Restart);
}

const std::string& VisualStateMachine::displayName() const { return machineName.empty() ? name() : machineName; }

const std::string& VisualStateMachine::currentState() const {
  return current_ >= 0 ? states.states[static_cast<size_t>(current_)].name : kNoState;
}

bool VisualStateMachine::KnowsEvent(std::string_view eventName) const { return vocabulary_.contains(eventName); }

void VisualStateMachine::Awake() {
  for (const auto& state : states.states) {
    for (const auto& t : state.transitions) {
      // Timed transitions are left out, so an empty event name is refused by SendEvent and cannot
      // match their empty event in Drain.
      if (!t.event.empty()) vocabulary_.insert(t.event);
    }
  }
  initial_ = 0;
  if (!initialState.empty()) {
    initial_ = states.Find(initialState);
    if (initial_ < 0) {
      engine::Log::Error("VisualStateMachine '" + displayName() + "': unknown initial state '" + initialState +
                         "'; starting in the first state");
      initial_ = 0;
    }
  }
}

void VisualStateMachine::OnEnable() {
  for (const auto& name : listen) {
    // The name is captured by copy because the callback outlives this loop.
    listeners_.push_back(broadcast::Broadcaster::AddListener(name, this, [this, name] { SendEvent(name); }));
  }
  // current_ survives disabling, so a machine enabled again carries on in its state without
  // repeating the enter actions.
  if (current_ < 0) EnterInitial();
}

void VisualStateMachine::OnDisable() {
  for (auto id : listeners_) broadcast::Broadcaster::RemoveListener(id);
  listeners_.clear();
}

void VisualStateMachine::EnterInitial() {
  if (states.states.empty()) return;
  current_ = initial_;
  timeInState_ = 0.0f;
  if (logTransitions) engine::Log::Info("VisualStateMachine '" + displayName() + "': enter " + currentState());
  // Events sent by the enter actions wait until the whole list has run; Drain then handles them.
  busy_ = true;
  Run(states.states[static_cast<size_t>(current_)].onEnter);
  busy_ = false;
  Drain();
}

void VisualStateMachine::Restart() {
  if (states.states.empty()) return;
  // Only events pending before the restart are dropped. Those sent by the exit actions below are
  // queued afterwards and handled once the initial state has been entered.
  queue_.clear();
  if (current_ >= 0) {
    busy_ = true;
    Run(states.states[static_cast<size_t>(current_)].onExit);
    busy_ = false;
  }
  EnterInitial();
}

void VisualStateMachine::SendEvent(std::string_view eventName) {
  if (!isActiveAndEnabled() || current_ < 0) return;
  if (!vocabulary_.contains(eventName)) {
    // insert() reports true only for a name not seen before, which limits the warning to one per
    // name.
    if (reportedUnknown_.insert(std::string(eventName)).second) {
      engine::Log::Warning("VisualStateMachine '" + displayName() + "' on '" + name() + "' has no event '" +
                           std::string(eventName) + "'");
    }
    return;
  }
  queue_.emplace_back(eventName);
  // When busy, the caller that set the flag drains the queue after its actions.
  if (!busy_) Drain();
}

void VisualStateMachine::Drain() {
  int steps = 0;
  const engine::Ref<VisualStateMachine> self(this);
  while (self && !queue_.empty()) {
    // An action may have switched the machine off; the remaining events are then dropped, not kept
    // for the next enabling.
    if (!isActiveAndEnabled()) {
      queue_.clear();
      return;
    }
    const std::string event = std::move(queue_.front());
    queue_.pop_front();
    if (current_ < 0) continue;
    const FsmState& state = states.states[static_cast<size_t>(current_)];
    // The first transition listed for the event wins. The next event is looked up in the state
    // that this one led to.
    for (const auto& t : state.transitions) {
      if (t.event != event) continue;
      // Only changes of state count, not ignored events. If two states each send "go" on entry and
      // leave on "go", 64 changes are made and the 65th ends the loop.
      if (++steps > kMaxStepsPerEvent) {
        engine::Log::Error("VisualStateMachine '" + displayName() + "': more than " +
                           std::to_string(kMaxStepsPerEvent) + " changes of state in one call; dropping '" + event +
                           "' and the events after it");
        queue_.clear();
        return;
      }
      Take(t, event);
      break;
    }
  }
}

// Needs a valid current_ and a resolved toIndex. During the exit actions currentState() still
// gives the old state; during the enter actions it gives the new one.
void VisualStateMachine::Take(const FsmTransition& transition, std::string_view cause) {
  const engine::Ref<VisualStateMachine> self(this);
  const int from = current_;
  busy_ = true;
  Run(states.states[static_cast<size_t>(from)].onExit);
  if (!self) return;  // an exit action destroyed the machine
  current_ = transition.toIndex;
  timeInState_ = 0.0f;
  if (logTransitions) {
    engine::Log::Info("VisualStateMachine '" + displayName() + "': " + states.states[static_cast<size_t>(from)].name +
                      " -> " + currentState() + " on " + std::string(cause));
  }
  Run(states.states[static_cast<size_t>(current_)].onEnter);
  if (self) busy_ = false;
}

void VisualStateMachine::Run(const std::vector<FsmAction>& actions) {
  const engine::Ref<VisualStateMachine> self(this);
  for (const auto& action : actions) {
    Run(action);
    // The action list belongs to the machine, so even stepping to the next action would read freed
    // memory.
    if (!self) return;
  }
}

void VisualStateMachine::Run(const FsmAction& action) {
  engine::SceneObject* target = action.hasTarget ? action.target.Get() : &gameObject();
  if (target == nullptr) return;  // the referenced object has been destroyed
  auto needs = [&](const char* what) {
    engine::Log::Warning("VisualStateMachine '" + displayName() + "': '" + target->name() + "' has no " + what +
                         " for action '" + ActionKindName(action.kind) + "'");
  };
  switch (action.kind) {
    case FsmActionKind::Trigger:
    case FsmActionKind::Bool:
    case FsmActionKind::PlayState: {
      auto* animator = target->GetComponent<engine::Animator>();
      if (!animator) return needs("Animator");
      if (action.kind == FsmActionKind::Trigger) animator->SetTrigger(action.name);
      else if (action.kind == FsmActionKind::Bool) animator->SetBool(action.name, action.value);
      else animator->Play(action.name);
      return;
    }
    case FsmActionKind::PlaySound:
    case FsmActionKind::StopSound: {
      auto* source = target->GetComponent<engine::AudioSource>();
      if (!source) return needs("AudioSource");
      if (action.kind == FsmActionKind::PlaySound) source->Play();
      else source->Stop();
      return;
    }
    case FsmActionKind::PlayParticles:
    case FsmActionKind::StopParticles: {
      auto* particles = target->GetComponent<engine::ParticleSystem>();
      if (!particles) return needs("ParticleSystem");
      if (action.kind == FsmActionKind::PlayParticles) particles->Play();
      else particles->Stop();
      return;
    }
    case FsmActionKind::SetActive:
      target->SetActive(action.value);
      return;
    case FsmActionKind::Broadcast:
      broadcast::Broadcaster::Broadcast(action.name);
      return;
    case FsmActionKind::SendEvent: {
      // Without a target the event goes to this very machine, not to whichever one GetComponent
      // would find on the object.
      auto* machine = action.hasTarget ? target->GetComponent<VisualStateMachine>() : this;
      if (!machine) return needs("VisualStateMachine");
      machine->SendEvent(action.name);  // to itself: queued until this change of state is done
      return;
    }
    case FsmActionKind::Call:
      target->SendMessage(action.name);
      return;
  }
}

void VisualStateMachine::Update() {
  if (current_ < 0) return;
  timeInState_ += engine::Time::deltaTime();
  const FsmState& state = states.states[static_cast<size_t>(current_)];
  // List order decides, not the shortest time: with 3 s listed before 1 s, a frame that jumps from
  // 0.9 to 3.2 takes the 3 s transition. At most one timed transition is taken per Update.
  for (const auto& t : state.transitions) {
    if (t.event.empty() && timeInState_ >= t.after) {
      char cause[48];
      std::snprintf(cause, sizeof cause, "after %g s", static_cast<double>(t.after));
      const engine::Ref<VisualStateMachine> self(this);
      Take(t, cause);
      // Take leaves events sent by its actions in the queue, so they are handled here.
      if (self) Drain();
      return;
    }
  }
}

}  // namespace visualfsm
