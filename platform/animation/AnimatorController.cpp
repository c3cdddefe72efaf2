/*
 * Turns the JSON text of an animation state machine into an AnimatorController, checking each
 * entry on the way. Parameters are read first, then layers, and within a layer the states before
 * the transitions, because names are resolved to indices into lists that must already be filled.
 * One FileReader passes through all the readers and keeps the first error; a reader returns false
 * on failure and its caller stops. FromText then empties both lists, so a faulty file leaves a
 * controller with only its path and error.
 */
#include "animation/AnimatorController.h"

#include "animation/detail/FileReader.h"
#include "engine/Log.h"

#include <cmath>

namespace engine {
namespace {

using detail::FileReader;

// Spells a type as the file does, for use in error messages.
const char* TypeName(AnimatorParameterType type) {
  switch (type) {
    case AnimatorParameterType::Trigger: return "trigger";
    case AnimatorParameterType::Bool: return "bool";
    case AnimatorParameterType::Int: return "int";
    case AnimatorParameterType::Float: return "float";
  }
  return "?";
}

bool ReadParameter(FileReader& reader, const nlohmann::json& data, AnimatorParameter& p, const std::string& entry) {
  if (!reader.Object(data, entry, {"name", "type", "default"})) return false;
  if (!reader.String(data, "name", p.name, entry, true)) return false;
  if (p.name.empty()) return reader.Fail(entry, "'name' must not be empty");
  std::string type;
  if (!reader.String(data, "type", type, entry, true)) return false;
  // Errors up to here give the entry's position; from here on the name is known and not empty, so
  // they quote it instead.
  const std::string named = "parameter '" + p.name + "'";
  if (type == "trigger") p.type = AnimatorParameterType::Trigger;
  else if (type == "bool") p.type = AnimatorParameterType::Bool;
  else if (type == "int") p.type = AnimatorParameterType::Int;
  else if (type == "float") p.type = AnimatorParameterType::Float;
  else return reader.Fail(named, "'type': expected trigger, bool, int or float, not '" + type + "'");
  // Without a default, the member initialisers of AnimatorParameter stand: false, 0 and 0.0.
  if (!data.contains("default")) return true;
  // Only the field that matches the type is set. For an int, a default of 3 is stored in
  // defaultInt, while 3.0 fails because Integer accepts only JSON integers.
  switch (p.type) {
    case AnimatorParameterType::Trigger: return reader.Fail(named, "a trigger has no default");
    case AnimatorParameterType::Bool: return reader.Bool(data, "default", p.defaultBool, named);
    case AnimatorParameterType::Int: return reader.Integer(data, "default", p.defaultInt, named);
    case AnimatorParameterType::Float: return reader.Number(data, "default", p.defaultFloat, named);
  }
  return true;
}

// Resolves the parameter's name to an index, then checks mode and threshold against that
// parameter's type. The controller's parameters must all be read before this runs.
bool ReadCondition(FileReader& reader, const AnimatorController& controller, const nlohmann::json& data,
                   AnimatorCondition& c, const std::string& entry) {
  if (!reader.Object(data, entry, {"parameter", "mode", "threshold"})) return false;
  std::string parameter, mode;
  if (!reader.String(data, "parameter", parameter, entry, true) || !reader.String(data, "mode", mode, entry, true))
    return false;
  // An unknown name gives -1, so the check has to come before the index is cast to size_t and
  // used.
  c.parameter = controller.FindParameter(parameter);
  if (c.parameter < 0) return reader.Fail(entry, "unknown parameter '" + parameter + "'");
  const AnimatorParameterType type = controller.parameters()[static_cast<size_t>(c.parameter)].type;
  // Triggers and bools are tested without a threshold; ints and floats are compared with one.
  const bool flag = type == AnimatorParameterType::Trigger || type == AnimatorParameterType::Bool;
  bool fits = false;
  // Each branch sets the mode and whether it suits the type. Equals on a float is a known mode but
  // leaves fits false, so it gets the message about the type rather than the one listing the
  // modes.
  if (mode == "If") c.mode = ConditionMode::If, fits = flag;
  else if (mode == "IfNot") c.mode = ConditionMode::IfNot, fits = flag;
  else if (mode == "Greater") c.mode = ConditionMode::Greater, fits = !flag;
  else if (mode == "Less") c.mode = ConditionMode::Less, fits = !flag;
  else if (mode == "Equals") c.mode = ConditionMode::Equals, fits = type == AnimatorParameterType::Int;
  else if (mode == "NotEqual") c.mode = ConditionMode::NotEqual, fits = type == AnimatorParameterType::Int;
  else return reader.Fail(entry, "'mode': expected If, IfNot, Greater, Less, Equals or NotEqual, not '" + mode + "'");
  if (!fits) return reader.Fail(entry, "mode " + mode + " does not apply to the " + TypeName(type) + " '" + parameter + "'");
  if (flag) {
    if (data.contains("threshold")) return reader.Fail(entry, "mode " + mode + " takes no 'threshold'");
    return true;
  }
  if (!reader.Number(data, "threshold", c.threshold, entry, true)) return false;
  // A threshold of 2.5 has floor 2 and is refused for Equals, as no int could match it. Greater
  // with 2.5 is allowed, since it still separates 2 from 3.
  if (type == AnimatorParameterType::Int && (c.mode == ConditionMode::Equals || c.mode == ConditionMode::NotEqual) &&
      std::floor(c.threshold) != c.threshold)
    return reader.Fail(entry, "'threshold' of an int equality must be a whole number");
  // Both bounds are powers of two that a float holds exactly. The largest int, 2147483647, would
  // round up to 2147483648 as a float, so the upper test is strict against that value. A threshold
  // that passes can be converted to a 32-bit int without overflow.
  if (type == AnimatorParameterType::Int && !(c.threshold >= -2147483648.0f && c.threshold < 2147483648.0f))
    return reader.Fail(entry, "'threshold' lies beyond the range of an int");
  return true;
}

// Reads one transition of a state or of the layer's any-state. The destination is looked up by
// name in layer, whose states must therefore be complete.
bool ReadTransition(FileReader& reader, const AnimatorController& controller, const AnimatorLayer& layer,
                    const nlohmann::json& data, bool anyState, AnimatorTransition& t, const std::string& entry) {
  // Only an any-state entry may hold canTransitionToSelf. In a state's own transition it is
  // refused as an unknown key, so the Bool call further down finds nothing there and the default
  // of true stays.
  const bool ok = anyState ? reader.Object(data, entry, {"to", "conditions", "exitTime", "duration", "offset",
                                                         "interruption", "canTransitionToSelf"})
                           : reader.Object(data, entry, {"to", "conditions", "exitTime", "duration", "offset",
                                                         "interruption"});
  if (!ok) return false;
  std::string to;
  if (!reader.String(data, "to", to, entry, true)) return false;
  t.destination = layer.FindState(to);
  if (t.destination < 0) return reader.Fail(entry, "unknown state '" + to + "'");
  // A missing exitTime and a written 0 both leave t.exitTime at 0, so presence is recorded
  // separately.
  t.hasExitTime = data.contains("exitTime");
  if (!reader.Number(data, "exitTime", t.exitTime, entry) || !reader.Number(data, "duration", t.duration, entry) ||
      !reader.Number(data, "offset", t.offset, entry) ||
      !reader.Bool(data, "canTransitionToSelf", t.canTransitionToSelf, entry))
    return false;
  // There is no upper limit on exitTime: 2.5 passes, as normalized time grows past 1 when a clip
  // repeats. Only offset is held within 0 to 1.
  if (t.exitTime < 0.0f) return reader.Fail(entry, "'exitTime' must not be negative");
  if (t.duration < 0.0f) return reader.Fail(entry, "'duration' must not be negative");
  if (t.offset < 0.0f || t.offset > 1.0f) return reader.Fail(entry, "'offset' must lie between 0 and 1");
  // A missing key leaves this text in place, and it then takes the same path as a written value.
  std::string interruption = "none";
  if (!reader.String(data, "interruption", interruption, entry)) return false;
  if (interruption == "none") t.interruption = TransitionInterruption::None;
  else if (interruption == "source") t.interruption = TransitionInterruption::Source;
  else if (interruption == "destination") t.interruption = TransitionInterruption::Destination;
  else return reader.Fail(entry, "'interruption': expected none, source or destination, not '" + interruption + "'");
  // A missing key yields an empty array, so the transition simply has no conditions; null means
  // the value is not an array.
  const nlohmann::json* conditions = reader.Array(data, "conditions", entry);
  if (!conditions) return false;
  for (size_t i = 0; i < conditions->size(); ++i) {
    AnimatorCondition c;
    if (!ReadCondition(reader, controller, (*conditions)[i], c, entry + ": condition " + std::to_string(i + 1)))
      return false;
    t.conditions.push_back(c);
  }
  return true;
}

// Appends the transitions to out in file order. out is itself a member of layer or of one of its
// states, but only state names are looked up through layer, so growing out does not disturb the
// lookups.
bool ReadTransitions(FileReader& reader, const AnimatorController& controller, AnimatorLayer& layer,
                     const nlohmann::json& list, bool anyState, std::vector<AnimatorTransition>& out,
                     const std::string& entry) {
  for (size_t i = 0; i < list.size(); ++i) {
    AnimatorTransition t;
    if (!ReadTransition(reader, controller, layer, list[i], anyState, t, entry + "transition " + std::to_string(i + 1)))
      return false;
    out.push_back(std::move(t));
  }
  return true;
}

// Reads everything in a state except its transitions, which are only checked to be an array. The
// clip is loaded here as well, so one that fails to load makes the whole controller invalid.
bool ReadState(FileReader& reader, const nlohmann::json& data, AnimatorState& s, const std::string& layerEntry,
               const std::string& root) {
  const std::string entry = layerEntry + ": state";
  if (!reader.Object(data, entry, {"name", "clip", "speed", "transitions", "behaviours"})) return false;
  if (!reader.String(data, "name", s.name, entry, true)) return false;
  if (s.name.empty()) return reader.Fail(entry, "'name' must not be empty");
  const std::string named = layerEntry + ": state '" + s.name + "'";
  if (!reader.String(data, "clip", s.clipPath, named) || !reader.Number(data, "speed", s.speed, named)) return false;
  if (s.speed < 0.0f) return reader.Fail(named, "'speed' must not be negative");
  // A missing or empty path is no error and leaves s.clip null.
  if (!s.clipPath.empty()) {
    std::string error;
    s.clip = AnimationClip::IsEmbeddedPath(s.clipPath) ? AnimationClip::LoadEmbedded(s.clipPath, root, error)
                                                        : AssetDatabase::Load<AnimationClip>(s.clipPath, error, root);
    if (!s.clip) return reader.Fail(named, "clip '" + s.clipPath + "': " + error);
  }
  const nlohmann::json* behaviours = reader.Array(data, "behaviours", named);
  if (!behaviours) return false;
  for (size_t i = 0; i < behaviours->size(); ++i) {
    const std::string entryOfBehaviour = named + ": behaviour " + std::to_string(i + 1);
    const nlohmann::json& b = (*behaviours)[i];
    // The keys beside 'type' differ from one behaviour type to another, so they are not held to a
    // fixed list here. StateMachineBehaviourRegistry::Create checks the type name and the fields.
    if (!b.is_object()) return reader.Fail(entryOfBehaviour, "expected an object");
    StateBehaviourSpec spec;
    if (!reader.String(b, "type", spec.type, entryOfBehaviour, true)) return false;
    // The entry is copied because the parsed document is const. Create takes each remaining key as
    // a field name, so 'type' has to go: {"type": "Fade", "delay": 2} becomes {"delay": 2}.
    spec.fields = b;
    spec.fields.erase("type");
    s.behaviours.push_back(std::move(spec));
  }
  // ReadLayer reads this key again and dereferences the result without a null test, which relies
  // on a value of the wrong kind having failed here.
  return reader.Array(data, "transitions", named) != nullptr;
}

// Builds the layer in a local and appends it to layers as the last step, so a layer that fails is
// not added.
bool ReadLayer(FileReader& reader, AnimatorController& controller, std::vector<AnimatorLayer>& layers,
               const nlohmann::json& data, size_t index, const std::string& root) {
  std::string entry = "layer " + std::to_string(index + 1);
  if (!reader.Object(data, entry, {"name", "weight", "defaultState", "states", "anyState"})) return false;
  AnimatorLayer layer;
  if (!reader.String(data, "name", layer.name, entry, true)) return false;
  if (layer.name.empty()) return reader.Fail(entry, "'name' must not be empty");
  // Only earlier layers are in the list, so the later of two equal names is reported, by its
  // position.
  for (const auto& other : layers) {
    if (other.name == layer.name) return reader.Fail(entry, "a second layer named '" + layer.name + "'");
  }
  entry = "layer '" + layer.name + "'";
  if (!reader.Number(data, "weight", layer.weight, entry)) return false;
  if (layer.weight < 0.0f || layer.weight > 1.0f) return reader.Fail(entry, "'weight' must lie between 0 and 1");
  const nlohmann::json* states = reader.Array(data, "states", entry, true);
  if (!states) return false;
  if (states->empty()) return reader.Fail(entry, "'states': a layer needs at least one state");
  for (const auto& stateData : *states) {
    AnimatorState s;
    if (!ReadState(reader, stateData, s, entry, root)) return false;
    // This must run before s is appended, or the lookup would find s itself.
    if (layer.FindState(s.name) >= 0) return reader.Fail(entry, "a second state named '" + s.name + "'");
    s.fullPath = layer.name + "." + s.name;
    layer.states.push_back(std::move(s));
  }
  // Transitions name states, so they are read once every state of the layer is known.
  for (size_t i = 0; i < states->size(); ++i) {
    // Each JSON entry has added exactly one state, so index i means the same state in both lists.
    // layer.states no longer grows, which keeps the reference s valid.
    AnimatorState& s = layer.states[i];
    const nlohmann::json* transitions = reader.Array((*states)[i], "transitions", entry);
    if (!ReadTransitions(reader, controller, layer, *transitions, false, s.transitions,
                         entry + ": state '" + s.name + "': "))
      return false;
  }
  const nlohmann::json* anyState = reader.Array(data, "anyState", entry);
  if (!anyState || !ReadTransitions(reader, controller, layer, *anyState, true, layer.anyState, entry + ": anyState: "))
    return false;
  // The first state is the default when the key is missing. A written empty text fails below,
  // because state names are never empty.
  std::string defaultState = layer.states.front().name;
  if (!reader.String(data, "defaultState", defaultState, entry)) return false;
  layer.defaultState = layer.FindState(defaultState);
  if (layer.defaultState < 0) return reader.Fail(entry, "'defaultState': unknown state '" + defaultState + "'");
  layers.push_back(std::move(layer));
  return true;
}

}  // namespace

// Compares names exactly and returns the index of the first match, or -1. Transitions store these
// indices, so the order of states must not change after they are read.
int AnimatorLayer::FindState(std::string_view stateName) const {
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == stateName) return static_cast<int>(i);
  }
  return -1;
}

// While the file is being read this sees only the parameters added so far, which is how FromText
// detects a repeated name.
int AnimatorController::FindParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters_.size(); ++i) {
    if (parameters_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Returns a controller even when the text is faulty, so callers must look at valid() rather than
// test for null.
std::shared_ptr<AnimatorController> AnimatorController::FromText(const std::string& text, const std::string& file,
                                                                 const std::string& root) {
  auto controller = std::make_shared<AnimatorController>();
  controller->file_ = file;
  FileReader reader(file);
  // The last argument turns exceptions off: malformed text, including an empty one, gives a
  // discarded value instead.
  const auto data = nlohmann::json::parse(text, nullptr, false);
  if (data.is_discarded()) {
    reader.Fail("", "not valid JSON");
  } else if (reader.Object(data, "", {"parameters", "layers"})) {
    if (const nlohmann::json* parameters = reader.Array(data, "parameters", "")) {
      for (size_t i = 0; i < parameters->size(); ++i) {
        AnimatorParameter p;
        if (!ReadParameter(reader, (*parameters)[i], p, "parameter " + std::to_string(i + 1))) break;
        if (controller->FindParameter(p.name) >= 0) {
          reader.Fail("parameter " + std::to_string(i + 1), "a second parameter named '" + p.name + "'");
          break;
        }
        controller->parameters_.push_back(std::move(p));
      }
    }
    // After a faulty parameter the layers are skipped, since their conditions might name
    // parameters that were not reached.
    const nlohmann::json* layers = reader.failed() ? nullptr : reader.Array(data, "layers", "", true);
    if (layers && layers->empty()) reader.Fail("", "'layers': a controller needs at least one layer");
    for (size_t i = 0; layers && i < layers->size(); ++i) {
      if (!ReadLayer(reader, *controller, controller->layers_, (*layers)[i], i, root)) break;
    }
  }
  if (reader.failed()) {
    // Entries read before the fault are dropped too, so no half-read state machine can be seen
    // through parameters() or layers().
    controller->error_ = reader.error();
    controller->parameters_.clear();
    controller->layers_.clear();
    Log::Error(controller->error_);
  }
  return controller;
}

// The error argument stays untouched; faults are reported through the controller's own error().
std::shared_ptr<AnimatorController> AnimatorController::FromSource(const AssetSource& source, std::string& /*error*/) {
  return FromText(source.text, source.path, source.root);
}

}  // namespace engine
