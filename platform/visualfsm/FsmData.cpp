/*
 * Turns the JSON of a state machine into checked records. Reading goes from the state list down to
 * the states, then to their actions and transitions. The codecs for those three refuse a value
 * that is not an object or has unknown keys, then fill the record and report the first problem
 * through the load context. Transition targets are resolved last, once all the states have been
 * read.
 */
#include "visualfsm/FsmData.h"

#include <array>
#include <set>
#include <utility>

namespace visualfsm {

namespace {

// Searched both ways: the action codec finds the kind by name, ActionKindName the name by kind. A
// new kind needs a row here and a larger array size.
constexpr std::array<std::pair<const char*, FsmActionKind>, 11> kKinds{{
    {"trigger", FsmActionKind::Trigger},
    {"bool", FsmActionKind::Bool},
    {"playState", FsmActionKind::PlayState},
    {"playSound", FsmActionKind::PlaySound},
    {"stopSound", FsmActionKind::StopSound},
    {"playParticles", FsmActionKind::PlayParticles},
    {"stopParticles", FsmActionKind::StopParticles},
    {"setActive", FsmActionKind::SetActive},
    {"broadcast", FsmActionKind::Broadcast},
    {"sendEvent", FsmActionKind::SendEvent},
    {"call", FsmActionKind::Call},
}};

bool NeedsName(FsmActionKind kind) {
  switch (kind) {
    case FsmActionKind::Trigger:
    case FsmActionKind::Bool:
    case FsmActionKind::PlayState:
    case FsmActionKind::Broadcast:
    case FsmActionKind::SendEvent:
    case FsmActionKind::Call:
      return true;
    // These kinds may still carry a name in the data; it is read but not used when they run.
    default:
      return false;
  }
}

// Fails on keys the record does not know, so a misspelt key is found when the scene is read.
bool OnlyKeys(const nlohmann::json& v, std::initializer_list<const char*> keys, const char* what,
              engine::LoadContext& ctx) {
  // key() throws on an iterator over anything but an object, so callers test is_object() first.
  for (auto it = v.begin(); it != v.end(); ++it) {
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    if (!known) return ctx.Fail(std::string("unknown key '") + it.key() + "' in " + what);
  }
  return true;
}

}  // namespace

const char* ActionKindName(FsmActionKind kind) {
  for (const auto& [name, k] : kKinds) {
    if (k == kind) return name;
  }
  return "?";
}

// Compares exactly, case included. The index is a position in the list and is stored in
// transitions, so reordering the states after reading would misdirect them.
int FsmStates::Find(const std::string& name) const {
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace visualfsm

namespace engine {

using namespace visualfsm;

bool FieldCodec<FsmAction>::Read(const nlohmann::json& v, FsmAction& out, LoadContext& ctx) {
  if (!v.is_object()) return ctx.Fail("expected an action object");
  if (!OnlyKeys(v, {"do", "target", "name", "value"}, "an action", ctx)) return false;
  if (!v.contains("do") || !v["do"].is_string()) return ctx.Fail("an action needs \"do\"");
  const std::string kind = v["do"].get<std::string>();
  bool found = false;
  for (const auto& [name, k] : kKinds) {
    if (kind == name) {
      out.kind = k;
      found = true;
    }
  }
  if (!found) return ctx.Fail("unknown action '" + kind + "'");
  if (v.contains("name") && !FieldCodec<std::string>::Read(v["name"], out.name, ctx)) return false;
  // The test is on the record, so a missing name and an empty one fail alike.
  if (NeedsName(out.kind) && out.name.empty()) return ctx.Fail("action '" + kind + "' needs a name");
  if (v.contains("value") && !FieldCodec<bool>::Read(v["value"], out.value, ctx)) return false;
  if (v.contains("target") && !v["target"].is_null()) {
    // Kept apart from the reference, so that a target destroyed later is not mistaken for no
    // target, which means the machine's own object.
    out.hasTarget = true;
    if (!FieldCodec<Ref<SceneObject>>::Read(v["target"], out.target, ctx)) return false;
  }
  return true;
}

bool FieldCodec<FsmTransition>::Read(const nlohmann::json& v, FsmTransition& out, LoadContext& ctx) {
  if (!v.is_object()) return ctx.Fail("expected a transition object");
  if (!OnlyKeys(v, {"event", "after", "to"}, "a transition", ctx)) return false;
  if (!v.contains("to") || !FieldCodec<std::string>::Read(v["to"], out.to, ctx)) return ctx.Fail("a transition needs \"to\"");
  const bool hasEvent = v.contains("event");
  const bool hasAfter = v.contains("after");
  // Equal flags mean that both keys are present or neither is.
  if (hasEvent == hasAfter) return ctx.Fail("a transition has either \"event\" or \"after\"");
  if (hasEvent) {
    if (!FieldCodec<std::string>::Read(v["event"], out.event, ctx)) return false;
    // An empty event marks a timed transition at run time; with "after" left at -1 it would be
    // taken at once, since 0 >= -1.
    if (out.event.empty()) return ctx.Fail("a transition's event name is empty");
  } else {
    if (!FieldCodec<float>::Read(v["after"], out.after, ctx)) return false;
    // The negated comparison makes NaN fail as well; 0 passes and is due in the next Update.
    if (!(out.after >= 0.0f)) return ctx.Fail("\"after\" must not be negative");
  }
  return true;
}

bool FieldCodec<FsmState>::Read(const nlohmann::json& v, FsmState& out, LoadContext& ctx) {
  if (!v.is_object()) return ctx.Fail("expected a state object");
  if (!OnlyKeys(v, {"name", "onEnter", "onExit", "transitions"}, "a state", ctx)) return false;
  if (!v.contains("name") || !FieldCodec<std::string>::Read(v["name"], out.name, ctx) || out.name.empty())
    return ctx.Fail("a state needs a name");
  if (v.contains("onEnter") && !FieldCodec<std::vector<FsmAction>>::Read(v["onEnter"], out.onEnter, ctx)) return false;
  if (v.contains("onExit") && !FieldCodec<std::vector<FsmAction>>::Read(v["onExit"], out.onExit, ctx)) return false;
  if (v.contains("transitions") &&
      !FieldCodec<std::vector<FsmTransition>>::Read(v["transitions"], out.transitions, ctx))
    return false;
  return true;
}

bool FieldCodec<FsmStates>::Read(const nlohmann::json& v, FsmStates& out, LoadContext& ctx) {
  if (!FieldCodec<std::vector<FsmState>>::Read(v, out.states, ctx)) return false;
  std::set<std::string> names;
  for (const auto& state : out.states) {
    // Names must be unique because Find returns the first match, so no transition could reach a
    // second state of that name.
    if (!names.insert(state.name).second) return ctx.Fail("two states are named '" + state.name + "'");
  }
  for (auto& state : out.states) {
    for (auto& t : state.transitions) {
      // In a list of idle, open and shut, a transition to "shut" gets index 2.
      t.toIndex = out.Find(t.to);
      if (t.toIndex < 0) return ctx.Fail("state '" + state.name + "' goes to unknown state '" + t.to + "'");
    }
  }
  return true;
}

}  // namespace engine
