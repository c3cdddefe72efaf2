#pragma once
// The records a visual state machine is described by in scene data: states with actions on enter and
// exit and transitions on event names (or after a time). Read by the scene loader's field codecs;
// object references in actions are resolved like any other scene reference.

#include "engine/FieldCodec.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace visualfsm {

enum class FsmActionKind {
  Trigger,         // animator trigger `name`
  Bool,            // animator bool `name` = `value`
  PlayState,       // animator jumps to state `name`
  PlaySound,       // audio source plays
  StopSound,
  PlayParticles,   // particle system plays
  StopParticles,
  SetActive,       // the object is switched on (`value` true) or off
  Broadcast,       // name broadcast without argument
  SendEvent,       // event `name` to the visual state machine on the target (default: this one)
  Call,            // operation `name` on every component of the target
};

struct FsmAction {
  FsmActionKind kind = FsmActionKind::Trigger;
  engine::Ref<engine::SceneObject> target;  // none: the machine's own object
  bool hasTarget = false;
  std::string name;
  bool value = true;
};

struct FsmTransition {
  std::string event;    // empty: a timed transition
  float after = -1.0f;  // seconds in the state before a timed transition is taken
  std::string to;
  int toIndex = -1;     // resolved when the states are read
};

struct FsmState {
  std::string name;
  std::vector<FsmAction> onEnter;
  std::vector<FsmAction> onExit;
  std::vector<FsmTransition> transitions;
};

// The state list as one field, so transitions are checked against the names when the scene is read.
struct FsmStates {
  std::vector<FsmState> states;
  int Find(const std::string& name) const;
};

const char* ActionKindName(FsmActionKind kind);

}  // namespace visualfsm

namespace engine {

template <>
struct FieldCodec<visualfsm::FsmAction> {
  static bool Read(const nlohmann::json& v, visualfsm::FsmAction& out, LoadContext& ctx);
};
template <>
struct FieldCodec<visualfsm::FsmTransition> {
  static bool Read(const nlohmann::json& v, visualfsm::FsmTransition& out, LoadContext& ctx);
};
template <>
struct FieldCodec<visualfsm::FsmState> {
  static bool Read(const nlohmann::json& v, visualfsm::FsmState& out, LoadContext& ctx);
};
template <>
struct FieldCodec<visualfsm::FsmStates> {
  static bool Read(const nlohmann::json& v, visualfsm::FsmStates& out, LoadContext& ctx);
};

}  // namespace engine
