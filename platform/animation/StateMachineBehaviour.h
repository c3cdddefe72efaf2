#pragma once
// Code attached to a state of an animation state machine. The controller file lists behaviours per
// state by type name; each Animator creates its own instances (StateMachineBehaviourRegistry), so a
// behaviour may keep per-animator fields. The animator reports:
//   OnStateEnter  when a transition into the state is taken (or the layer starts in it);
//   OnStateUpdate on every later frame the state plays, also while it fades out;
//   OnStateExit   once the state has stopped playing: when the cross-fade away from it has ended, at
//                 once for a switch without cross-fade, or when Play() jumps elsewhere.
// Disabling the animator abandons its states silently (no OnStateExit).

namespace engine {

class Animator;
struct AnimatorStateInfo;

class StateMachineBehaviour {
 public:
  virtual ~StateMachineBehaviour() = default;

  virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*stateInfo*/, int /*layerIndex*/) {}
  virtual void OnStateUpdate(Animator& /*animator*/, const AnimatorStateInfo& /*stateInfo*/, int /*layerIndex*/) {}
  virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*stateInfo*/, int /*layerIndex*/) {}
};

}  // namespace engine
