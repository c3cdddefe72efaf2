/*
 * Runs a controller's layered state machines and writes the blended pose to the objects their
 * clips name. Binding turns the controller into flat run-time tables: one StateRun per state and
 * one Binding per distinct object and property, shared by the layers. Step takes the layers in
 * order through StepLayer, which advances times, calls behaviours, finishes fades and takes
 * transitions; ApplyPose then mixes the layers by weight and writes the result. Callbacks may
 * rebind, replay, disable or destroy the animator, so code that calls out checks runId_ and a Ref
 * afterwards and unwinds when either has changed.
 */
#include "animation/Animator.h"

#include "animation/StateMachineBehaviourRegistry.h"
#include "engine/ColorAnimatable.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/Transform.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Never destroyed: animators in scenes that outlive static destruction still unregister safely.
std::vector<Animator*>& Registered() {
  static auto* animators = new std::vector<Animator*>();
  return *animators;
}

// Poses keep quaternions as x, y, z, w, while the glm::quat constructor takes w first; these two
// helpers are where the order changes.
glm::vec4 FromQuat(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::quat ToQuat(const glm::vec4& v) { return glm::quat(v.w, v.x, v.y, v.z); }

// Mixes two pose values. Euler values have already been turned into quaternions by Sample and
// Bind, so both rotation kinds use slerp; the active flag cannot be mixed and switches at half
// weight. The early returns give the exact end values.
glm::vec4 Blend(AnimatedProperty property, const glm::vec4& a, const glm::vec4& b, float w) {
  if (w <= 0.0f) return a;
  if (w >= 1.0f) return b;
  switch (property) {
    case AnimatedProperty::Euler:
    case AnimatedProperty::Rotation: return FromQuat(glm::slerp(ToQuat(a), ToQuat(b), w));
    case AnimatedProperty::Active: return w < 0.5f ? a : b;
    default: return a + (b - a) * w;
  }
}

}  // namespace

Animator::Animator() { Registered().push_back(this); }

Animator::~Animator() {
  auto& all = Registered();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void Animator::Reflect(TypeBuilder<Animator>& t) {
  t.Field("controller", &Animator::controller).Field("speed", &Animator::speed);
}

// Hashes byte by byte with exclusive-or before multiplication, as FNV-1a does; unsigned overflow
// wraps and is part of the result. Bind stores these hashes for state names, so a changed step or
// constant would break comparisons with hashes kept elsewhere.
uint32_t Animator::StringToHash(std::string_view text) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

void Animator::StepAll(float deltaTime) {
  // A snapshot of handles, so callbacks may add or destroy animators; the buffer is kept between
  // frames unless a callback steps the animators again from inside this walk.
  static std::vector<Ref<Animator>> buffer;
  static bool walking = false;
  std::vector<Ref<Animator>> nested;
  // A nested walk gets its own list, since clearing the shared buffer would pull it away from the
  // outer loop.
  std::vector<Ref<Animator>>& due = walking ? nested : buffer;
  const bool outer = !walking;
  walking = true;
  due.clear();
  for (Animator* a : Registered()) due.emplace_back(a);
  for (size_t i = 0; i < due.size(); ++i) {
    // Resolved just before use, because an earlier animator's callbacks may have destroyed or
    // disabled this one.
    Animator* a = due[i].Get();
    if (a && a->isActiveAndEnabled()) a->Step(deltaTime);
  }
  if (outer) walking = false;
}

// ---- binding ----------------------------------------------------------------------------------

bool Animator::EnsureBound() {
  // Binding is lazy and compares pointers, so a newly assigned controller takes effect at the next
  // call that needs it. After a failed bind bound_ equals controller, so the error is not logged
  // again until another controller is assigned.
  if (controller != bound_) Bind();
  return !inert_;
}

// Logs the reason and leaves the animator inert. It returns false for callers that pass the result
// on; Bind itself simply returns.
bool Animator::BindFail(const std::string& entry, const std::string& what) {
  Log::Error(bound_->file() + ": " + entry + ": " + what);
  inert_ = true;
  return false;
}

// Rebuilds the run-time tables from the controller. Objects are looked up here by path, and their
// present values become the rest pose, so the hierarchy below this object must exist before the
// first bind.
void Animator::Bind() {
  bound_ = controller;
  // Stays set until the tables are complete, so an early return leaves an inert animator, not a
  // half-bound one.
  inert_ = true;
  loopReported_ = false;
  // Ends any step or callback loop that was still running on the old tables.
  ++runId_;
  params_.clear();
  bindings_.clear();
  states_.clear();
  firstState_.clear();
  layers_.clear();
  if (!bound_ || !bound_->valid()) return;
  for (const auto& p : bound_->parameters()) params_.push_back(ParameterValue{p.defaultBool, p.defaultInt, p.defaultFloat});

  SceneObject& self = gameObject();
  for (const auto& layer : bound_->layers()) {
    // The states of the layers lie in one array, and this records where each layer begins. Layers
    // with 3 and 2 states give 0 and 3, so state 1 of the second layer is states_[4].
    firstState_.push_back(states_.size());
    for (const auto& state : layer.states) {
      StateRun run;
      run.shortNameHash = StringToHash(state.name);
      run.fullPathHash = StringToHash(state.fullPath);
      // Entry names are only spelled out for an error line.
      auto entry = [&] { return "layer '" + layer.name + "': state '" + state.name + "'"; };
      if (state.clip) {
        const auto& curves = state.clip->curves();
        for (size_t c = 0; c < curves.size(); ++c) {
          const ClipCurve& curve = curves[c];
          auto where = [&] { return entry() + ": clip '" + state.clipPath + "': curve " + std::to_string(c + 1); };
          SceneObject* target = FindCurveTarget(self, curve.path);
          if (!target) {
            BindFail(where(), "path '" + curve.path + "' names no object below '" + self.name() + "'");
            return;
          }
          // Curves for the same object and property share one slot, whichever state or layer they
          // come from. That is what lets a fade or a higher layer mix their values.
          auto same = std::find_if(bindings_.begin(), bindings_.end(), [&](const Binding& b) {
            return b.object.Get() == target && b.property == curve.property;
          });
          if (same != bindings_.end()) {
            run.curveBinding.push_back(static_cast<int>(same - bindings_.begin()));
            continue;
          }
          Binding b;
          b.object = Ref<SceneObject>(target);
          b.property = curve.property;
          const Transform& tr = target->transform();
          // Records the value the object has now. ApplyPose starts from it, so a property driven
          // by a layer of partial weight mixes with this value and not with the last frame's
          // result.
          switch (curve.property) {
            case AnimatedProperty::Position: b.rest = glm::vec4(tr.localPosition, 0.0f); break;
            case AnimatedProperty::Euler:
            case AnimatedProperty::Rotation: b.rest = FromQuat(tr.localRotation); break;
            case AnimatedProperty::Scale: b.rest = glm::vec4(tr.localScale, 0.0f); break;
            case AnimatedProperty::Active: b.rest = glm::vec4(target->activeSelf() ? 1.0f : 0.0f); break;
            case AnimatedProperty::Color:
            case AnimatedProperty::Opacity: {
              for (const auto& component : target->components()) {
                if (auto* color = dynamic_cast<ColorAnimatable*>(component.get())) {
                  b.color = color;
                  b.colorComponent = Ref<Component>(component.get());
                  break;
                }
              }
              if (!b.color) {
                BindFail(where(), std::string(ToString(curve.property)) + ": object '" + target->name() +
                                    "' has no component with a colour (an image or a canvas group)");
                return;
              }
              const glm::vec4 c4 = b.color->animatedColor();
              // Opacity uses x alone; the alpha is spread over the four components.
              b.rest = curve.property == AnimatedProperty::Color ? c4 : glm::vec4(c4.a);
              break;
            }
          }
          run.curveBinding.push_back(static_cast<int>(bindings_.size()));
          bindings_.push_back(b);
        }
      }
      for (size_t i = 0; i < state.behaviours.size(); ++i) {
        std::string error;
        auto behaviour = StateMachineBehaviourRegistry::Create(state.behaviours[i].type, state.behaviours[i].fields, error);
        if (!behaviour) {
          BindFail(entry() + ": behaviour " + std::to_string(i + 1), error);
          return;
        }
        run.behaviours.push_back(std::move(behaviour));
      }
      states_.push_back(std::move(run));
    }
    LayerRun lr;
    // Copied so that SetLayerWeight changes this animator and not the shared controller.
    lr.weight = layer.weight;
    layers_.push_back(std::move(lr));
  }
  const size_t n = bindings_.size();
  // The pose buffers get one slot per binding here. The sampling code indexes them without
  // resizing, so they must be sized again whenever the bindings change.
  pose_.assign(n, glm::vec4(0.0f));
  below_ = srcValues_ = dstValues_ = pose_;
  touched_.assign(n, 0);
  srcHas_ = dstHas_ = layerHas_ = touched_;
  for (auto& lr : layers_) {
    lr.snapshot = pose_;
    lr.snapshotHas = touched_;
  }
  inert_ = false;
  // Has to follow the clearing of inert_, since Restart returns early for an inert animator. The
  // parameters were just set to their defaults, so triggers need no clearing.
  Restart(false);
}

// Puts each layer back at its default state without a fade. Layer weights and parameters other
// than triggers keep their values. Behaviours get no exit call here.
void Animator::Restart(bool clearTriggers) {
  ++runId_;
  if (inert_) return;
  const auto& layers = bound_->layers();
  for (size_t i = 0; i < layers_.size(); ++i) {
    LayerRun& lr = layers_[i];
    lr.current = Playing{};
    lr.current.state = layers[i].defaultState;
    lr.source = Playing{};
    // The default state's OnStateEnter is delivered by the next StepLayer, not from here.
    lr.started = false;
    lr.blending = false;
    lr.fromSnapshot = false;
    lr.blendWeight = 0.0f;
  }
  if (clearTriggers) {
    const auto& params = bound_->parameters();
    for (size_t i = 0; i < params.size(); ++i) {
      if (params[i].type == AnimatorParameterType::Trigger) params_[i].b = false;
    }
  }
  // The default states' first pose shows at once, not a frame late.
  ApplyPose();
}

// The first enable binds unless an earlier call has already done so; in that case nothing is
// reset, and parameters set before the enable survive. A later enable with the same controller
// restarts the states and clears the triggers.
void Animator::OnEnable() {
  const bool restart = everEnabled_;
  everEnabled_ = true;
  if (controller != bound_) {
    Bind();
  } else if (restart) {
    Restart(true);
  }
}

// A step that is under way sees the new id after its callback returns, and stops.
void Animator::OnDisable() { ++runId_; }

bool Animator::isInert() const {
  // Binding on demand changes members, so const queries cast the constness away; the same pattern
  // is used by the getters below.
  const_cast<Animator*>(this)->EnsureBound();
  return inert_;
}

// ---- parameters -------------------------------------------------------------------------------

int Animator::Param(std::string_view name, AnimatorParameterType type, const char* what) const {
  // Finds a parameter by name and checks its type, returning -1 with a warning on a mismatch. An
  // inert animator also gives -1, but without a warning, as Bind has reported its failure already.
  if (!const_cast<Animator*>(this)->EnsureBound()) return -1;
  const int index = bound_->FindParameter(name);
  if (index < 0) {
    Log::Warning("Animator '" + gameObject().name() + "': no parameter '" + std::string(name) + "'");
    return -1;
  }
  if (bound_->parameters()[static_cast<size_t>(index)].type != type) {
    Log::Warning("Animator '" + gameObject().name() + "': parameter '" + std::string(name) + "' is not a " + what);
    return -1;
  }
  return index;
}

void Animator::SetTrigger(std::string_view name) {
  if (int i = Param(name, AnimatorParameterType::Trigger, "trigger"); i >= 0) params_[static_cast<size_t>(i)].b = true;
}
void Animator::ResetTrigger(std::string_view name) {
  if (int i = Param(name, AnimatorParameterType::Trigger, "trigger"); i >= 0) params_[static_cast<size_t>(i)].b = false;
}
void Animator::SetBool(std::string_view name, bool value) {
  if (int i = Param(name, AnimatorParameterType::Bool, "bool"); i >= 0) params_[static_cast<size_t>(i)].b = value;
}
void Animator::SetInteger(std::string_view name, int value) {
  if (int i = Param(name, AnimatorParameterType::Int, "int"); i >= 0) params_[static_cast<size_t>(i)].i = value;
}
void Animator::SetFloat(std::string_view name, float value) {
  if (int i = Param(name, AnimatorParameterType::Float, "float"); i >= 0) params_[static_cast<size_t>(i)].f = value;
}
bool Animator::GetBool(std::string_view name) const {
  const int i = Param(name, AnimatorParameterType::Bool, "bool");
  return i >= 0 && params_[static_cast<size_t>(i)].b;
}
bool Animator::IsTriggerSet(std::string_view name) const {
  const int i = Param(name, AnimatorParameterType::Trigger, "trigger");
  return i >= 0 && params_[static_cast<size_t>(i)].b;
}
int Animator::GetInteger(std::string_view name) const {
  const int i = Param(name, AnimatorParameterType::Int, "int");
  return i >= 0 ? params_[static_cast<size_t>(i)].i : 0;
}
float Animator::GetFloat(std::string_view name) const {
  const int i = Param(name, AnimatorParameterType::Float, "float");
  return i >= 0 ? params_[static_cast<size_t>(i)].f : 0.0f;
}
bool Animator::HasParameter(std::string_view name) const {
  return const_cast<Animator*>(this)->EnsureBound() && bound_->FindParameter(name) >= 0;
}

// ---- layers and state info --------------------------------------------------------------------

const AnimatorState& Animator::StateOf(int layerIndex, int state) const {
  return bound_->layers()[static_cast<size_t>(layerIndex)].states[static_cast<size_t>(state)];
}

// Maps a layer and its local state number to the flat array through firstState_. Both numbers must
// be in range; nothing is checked here.
Animator::StateRun& Animator::RunOf(int layerIndex, int state) {
  return states_[firstState_[static_cast<size_t>(layerIndex)] + static_cast<size_t>(state)];
}

float Animator::LengthOf(int layerIndex, int state) const {
  const AnimatorState& s = StateOf(layerIndex, state);
  return s.clip ? s.clip->length() : 0.0f;
}

// Collects a snapshot for callers and behaviours.
AnimatorStateInfo Animator::Info(int layerIndex, const Playing& p) const {
  AnimatorStateInfo info;
  const AnimatorState& s = StateOf(layerIndex, p.state);
  const StateRun& run = states_[firstState_[static_cast<size_t>(layerIndex)] + static_cast<size_t>(p.state)];
  info.name = s.name;
  info.fullPath = s.fullPath;
  info.shortNameHash = run.shortNameHash;
  info.fullPathHash = run.fullPathHash;
  info.length = LengthOf(layerIndex, p.state);
  // The time is not wrapped: 5 seconds into a 2 second loop gives 2.5, two full repeats and a
  // half. A state without length reports 1, which counts as finished.
  info.normalizedTime = info.length > 0.0f ? static_cast<float>(p.time / info.length) : 1.0f;
  info.speed = s.speed;
  info.loop = s.clip && s.clip->loop();
  info.valid = true;
  return info;
}

int Animator::GetLayerIndex(std::string_view layerName) const {
  if (!const_cast<Animator*>(this)->EnsureBound()) return -1;
  const auto& layers = bound_->layers();
  for (size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].name == layerName) return static_cast<int>(i);
  }
  return -1;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  // An inert animator or a layer out of range yields a default info instead of an error.
  if (!const_cast<Animator*>(this)->EnsureBound() || layer < 0 || layer >= layerCount()) return {};
  return Info(layer, layers_[static_cast<size_t>(layer)].current);
}

AnimatorStateInfo Animator::GetPreviousAnimatorStateInfo(int layer) const {
  if (!IsInTransition(layer)) return {};
  const LayerRun& lr = layers_[static_cast<size_t>(layer)];
  // A fade that starts from a snapshot has no single state behind it, so there is nothing to
  // describe.
  return lr.fromSnapshot ? AnimatorStateInfo{} : Info(layer, lr.source);
}

bool Animator::IsInTransition(int layer) const {
  if (!const_cast<Animator*>(this)->EnsureBound() || layer < 0 || layer >= layerCount()) return false;
  return layers_[static_cast<size_t>(layer)].blending;
}

float Animator::GetLayerWeight(int layer) const {
  if (!const_cast<Animator*>(this)->EnsureBound() || layer < 0 || layer >= layerCount()) return 0.0f;
  return layers_[static_cast<size_t>(layer)].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
  if (!EnsureBound() || layer < 0 || layer >= layerCount()) return;
  layers_[static_cast<size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

// ---- playing ----------------------------------------------------------------------------------

bool Animator::Enter(int layerIndex, const Playing& p) {
  Ref<Animator> self(this);
  // A behaviour may destroy the animator, rebind it or start another state. Comparing this id
  // after each call detects that; the handle is tested first because runId_ cannot be read from a
  // destroyed object. On false the caller must return without touching members.
  const uint64_t run = runId_;
  StateRun& state = RunOf(layerIndex, p.state);
  if (state.behaviours.empty()) return true;
  const AnimatorStateInfo info = Info(layerIndex, p);
  for (size_t i = 0; i < state.behaviours.size(); ++i) {
    state.behaviours[i]->OnStateEnter(*this, info, layerIndex);
    if (!self.Get() || runId_ != run) return false;
  }
  return true;
}

// Counterpart of Enter with the same contract. The info is taken once, so the behaviours of a
// state all receive the same values.
bool Animator::Exit(int layerIndex, const Playing& p) {
  Ref<Animator> self(this);
  const uint64_t run = runId_;
  StateRun& state = RunOf(layerIndex, p.state);
  if (state.behaviours.empty()) return true;
  const AnimatorStateInfo info = Info(layerIndex, p);
  for (size_t i = 0; i < state.behaviours.size(); ++i) {
    state.behaviours[i]->OnStateExit(*this, info, layerIndex);
    if (!self.Get() || runId_ != run) return false;
  }
  return true;
}

// Jumps to a state without a fade, on one layer or, with layer -1, on each layer that has a state
// of that name. Does nothing while the animator is inactive.
void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
  if (!EnsureBound() || !isActiveAndEnabled()) return;
  Ref<Animator> self(this);
  bool found = false;
  for (int li = 0; li < layerCount(); ++li) {
    if (layer != -1 && li != layer) continue;
    const int state = bound_->layers()[static_cast<size_t>(li)].FindState(stateName);
    if (state < 0) continue;
    found = true;
    // Raised before any callback, so a step that is running further up the call chain stops when
    // control returns to it.
    ++runId_;
    const uint64_t run = runId_;
    LayerRun& lr = layers_[static_cast<size_t>(li)];
    // The states being left are copied because the layer is switched over before their exit
    // callbacks run. A behaviour that asks for the current state then already gets the new one.
    const Playing source = lr.source;
    const Playing current = lr.current;
    const bool hadSource = lr.blending && !lr.fromSnapshot;
    const bool started = lr.started;
    lr.blending = false;
    lr.fromSnapshot = false;
    lr.started = true;
    lr.current = Playing{};
    lr.current.state = state;
    // Turns the fraction into seconds: 0.25 of a 4 second clip starts at 1. Negative input starts
    // at 0.
    lr.current.time = static_cast<double>(std::max(0.0f, normalizedTime)) * LengthOf(li, state);
    lr.current.previousTime = lr.current.time;
    if (hadSource && !Exit(li, source)) return;
    if (started && !Exit(li, current)) return;
    if (!self.Get() || runId_ != run) return;
    if (!Enter(li, lr.current)) return;
  }
  if (!found) {
    Log::Warning("Animator '" + gameObject().name() + "': no state '" + std::string(stateName) + "'" +
                 (layer == -1 ? std::string() : " on layer " + std::to_string(layer)));
    return;
  }
  // Shows the new pose at once, without waiting for the next step.
  if (self.Get()) ApplyPose();
}

// Moves one state's time and delivers the markers between the old and the new time. False means a
// marker's operation ended this run, and the caller must stop.
bool Animator::Advance(int layerIndex, Playing& p, float deltaTime) {
  const AnimatorState& s = StateOf(layerIndex, p.state);
  p.previousTime = p.time;
  // The state's speed and the animator's speed multiply: 0.1 seconds at 2 and 0.5 move the state
  // by 0.1.
  p.time += static_cast<double>(deltaTime) * s.speed * speed;
  const bool inclusive = p.firstAdvance;
  p.firstAdvance = false;
  if (!s.clip || s.clip->markers().empty()) return true;
  const double length = s.clip->length();
  const auto& markers = s.clip->markers();
  Ref<Animator> self(this);
  const uint64_t run = runId_;
  auto fire = [&](const ClipMarker& m) {
    DeliverClipMarker(gameObject(), m);
    return self.Get() && runId_ == run && isActiveAndEnabled();
  };
  // A marker on the start point belongs to the previous step, except on the first advance, where
  // no earlier step could have fired it.
  auto passes = [inclusive](double from, double to, double at) { return (inclusive ? at >= from : at > from) && at <= to; };
  if (!s.clip->loop() || length <= 0.0) {
    // Both ends are held at the clip's length. Once the state has finished they coincide, and the
    // test below stops the last marker from firing again.
    const double from = std::min(p.previousTime, length);
    const double to = std::min(p.time, length);
    if (to <= from && !inclusive) return true;
    for (size_t i = 0; i < markers.size(); ++i) {
      if (passes(from, to, markers[i].time) && !fire(markers[i])) return false;
    }
    return true;
  }
  // A looping clip passes its markers once per repeat; a very long step is capped at a few repeats.
  double loopStart = std::floor(p.previousTime / length) * length;
  for (int repeat = 0; repeat < 8 && loopStart <= p.time; ++repeat, loopStart += length) {
    for (size_t i = 0; i < markers.size(); ++i) {
      const double at = loopStart + markers[i].time;
      if (passes(p.previousTime, p.time, at) && !fire(markers[i])) return false;
    }
  }
  return true;
}

// Non-looping states (and exit times of 1 or more) allow the transition from the moment the normalized
// time reaches the exit time; a looping state with an exit time below 1 allows it in the frame that
// passes that point of a repeat. A state without length counts as finished at once.
bool Animator::ExitTimeReached(int layerIndex, const Playing& p, float exitTime) const {
  const AnimatorState& s = StateOf(layerIndex, p.state);
  const double length = LengthOf(layerIndex, p.state);
  if (length <= 0.0) return true;
  const double now = p.time / length;
  if (!s.clip->loop() || exitTime >= 1.0f) return now >= exitTime;
  // A state just entered has no earlier interval to compare, so the exit point must match its
  // start time.
  if (p.enteredThisStep) return std::abs(now - exitTime) < 1e-6;
  const double before = p.previousTime / length;
  // Counts how often the exit point has been passed. With length 2 and exit time 0.75, a step from
  // 1.4 to 1.6 seconds compares floor(0.05) = 0 with floor(-0.05) = -1 and allows the transition.
  return std::floor(now - exitTime) > std::floor(before - exitTime);
}

// Tests one transition without changing anything; triggers are cleared later in Take, so a
// transition that fails on another condition does not use them up. With no conditions the exit
// time alone decides, and with neither the transition is open at once.
bool Animator::Allowed(int layerIndex, const AnimatorTransition& t, const Playing& from) const {
  if (t.hasExitTime && !ExitTimeReached(layerIndex, from, t.exitTime)) return false;
  const auto& params = bound_->parameters();
  for (const AnimatorCondition& c : t.conditions) {
    const ParameterValue& v = params_[static_cast<size_t>(c.parameter)];
    const bool isFloat = params[static_cast<size_t>(c.parameter)].type == AnimatorParameterType::Float;
    const float number = isFloat ? v.f : static_cast<float>(v.i);
    bool holds = false;
    switch (c.mode) {
      case ConditionMode::If: holds = v.b; break;
      case ConditionMode::IfNot: holds = !v.b; break;
      case ConditionMode::Greater: holds = number > c.threshold; break;
      case ConditionMode::Less: holds = number < c.threshold; break;
      // Equality compares whole numbers, so the threshold loses its fraction first: 3.0 becomes 3.
      case ConditionMode::Equals: holds = v.i == static_cast<int>(c.threshold); break;
      case ConditionMode::NotEqual: holds = v.i != static_cast<int>(c.threshold); break;
    }
    if (!holds) return false;
  }
  return true;
}

// Picks the first allowed transition, in the order the controller lists them, with the any-state
// ones ahead of the state's own. During a fade the interruption setting decides whether to look at
// all, and from which state.
const AnimatorTransition* Animator::FindTransition(int layerIndex) const {
  const LayerRun& lr = layers_[static_cast<size_t>(layerIndex)];
  const AnimatorLayer& layer = bound_->layers()[static_cast<size_t>(layerIndex)];
  if (lr.blending && lr.interruption == TransitionInterruption::None) return nullptr;
  for (const AnimatorTransition& t : layer.anyState) {
    if (!t.canTransitionToSelf && t.destination == lr.current.state) continue;
    if (Allowed(layerIndex, t, lr.current)) return &t;
  }
  const bool fromSource = lr.blending && lr.interruption == TransitionInterruption::Source;
  // The faded-from state is no longer playing in this case, so its transitions cannot be used.
  if (fromSource && lr.fromSnapshot) return nullptr;
  // Unless the fade says Source, the transitions of the state being faded in are the ones
  // examined.
  const Playing& from = fromSource ? lr.source : lr.current;
  for (const AnimatorTransition& t : StateOf(layerIndex, from.state).transitions) {
    if (Allowed(layerIndex, t, from)) return &t;
  }
  return nullptr;
}

// Carries out a transition: uses up its triggers, switches the layer over, then tells the
// behaviours. The layer is fully updated before the first callback, so queries made from there see
// the new state.
bool Animator::Take(int layerIndex, const AnimatorTransition& t) {
  const auto& params = bound_->parameters();
  for (const AnimatorCondition& c : t.conditions) {
    // Only triggers tested with If are consumed; bools stay set.
    if (c.mode == ConditionMode::If && params[static_cast<size_t>(c.parameter)].type == AnimatorParameterType::Trigger)
      params_[static_cast<size_t>(c.parameter)].b = false;
  }
  LayerRun& lr = layers_[static_cast<size_t>(layerIndex)];
  Playing next;
  next.state = t.destination;
  // The offset is a fraction of the destination's length: 0.5 of a 3 second clip starts at 1.5.
  next.time = static_cast<double>(t.offset) * LengthOf(layerIndex, t.destination);
  next.previousTime = next.time;
  const Playing left = lr.current;
  const Playing leftSource = lr.source;
  const bool interrupted = lr.blending;
  const bool hadSource = lr.blending && !lr.fromSnapshot;
  if (interrupted && t.duration > 0.0f) {
    // The new fade starts from the pose the interrupted one had reached.
    below_ = pose_;
    // Must run before the layer's fields are overwritten below, as LayerPose reads the old fade
    // from them.
    LayerPose(layerIndex, below_, lr.snapshot, lr.snapshotHas);
  }
  lr.current = next;
  lr.blending = t.duration > 0.0f;
  // Interrupting one fade with another leaves two states behind, so their mixed pose is frozen and
  // stands in for the source.
  lr.fromSnapshot = lr.blending && interrupted;
  lr.blendWeight = 0.0f;
  lr.blendDuration = t.duration;
  lr.interruption = t.interruption;
  if (lr.blending && !interrupted) lr.source = left;
  // A state that stops playing now is told so before the next one starts; a state faded from is told
  // when the fade ends.
  if (hadSource && !Exit(layerIndex, leftSource)) return false;
  // If C interrupts a fade from A to B, A has exited above and B exits here, before C enters. In a
  // plain fade the old state plays on, and StepLayer sends its exit at the end.
  if ((!lr.blending || interrupted) && !Exit(layerIndex, left)) return false;
  return Enter(layerIndex, lr.current);
}

// One layer's frame: pending first enter, time and markers, updates, fade progress, then
// transitions. Each part may call out, and false means this run is over.
bool Animator::StepLayer(int layerIndex, float deltaTime) {
  LayerRun& lr = layers_[static_cast<size_t>(layerIndex)];
  if (!lr.started) {
    lr.started = true;
    if (!Enter(layerIndex, lr.current)) return false;
  }
  if (!Advance(layerIndex, lr.current, deltaTime)) return false;
  if (lr.blending && !lr.fromSnapshot && !Advance(layerIndex, lr.source, deltaTime)) return false;

  Ref<Animator> self(this);
  const uint64_t run = runId_;
  auto update = [&](const Playing& p) {
    StateRun& state = RunOf(layerIndex, p.state);
    if (state.behaviours.empty()) return true;
    const AnimatorStateInfo info = Info(layerIndex, p);
    for (auto& b : state.behaviours) {
      b->OnStateUpdate(*this, info, layerIndex);
      if (!self.Get() || runId_ != run) return false;
    }
    return true;
  };
  // A state whose enteredThisStep flag is still set gets no update call in this step.
  if (!lr.current.enteredThisStep && !update(lr.current)) return false;
  if (lr.blending && !lr.fromSnapshot && !update(lr.source)) return false;
  lr.current.enteredThisStep = false;

  if (lr.blending) {
    // The duration is in seconds of scaled time: at speed 2, a step of 0.05 moves a 0.5 second
    // fade by 0.2. A fade has a duration above 0, so the division is defined; at speed 0 or below
    // it stands still.
    lr.blendWeight += speed > 0.0f ? deltaTime * speed / lr.blendDuration : 0.0f;
    if (lr.blendWeight >= 1.0f) {
      // Cleared before the exit callback, so a behaviour asking IsInTransition is told that the
      // fade is over.
      lr.blending = false;
      if (!lr.fromSnapshot && !Exit(layerIndex, lr.source)) return false;
      lr.fromSnapshot = false;
    }
  }

  // Transitions without duration may follow one another within a frame, while one that fades ends
  // the chain. The cap stops cycles such as A to B to A whose conditions stay true; this is logged
  // once per bind.
  for (int changes = 0;; ++changes) {
    const AnimatorTransition* t = FindTransition(layerIndex);
    if (!t) break;
    if (changes == kMaxStateChangesPerFrame) {
      if (!loopReported_) {
        loopReported_ = true;
        const AnimatorLayer& layer = bound_->layers()[static_cast<size_t>(layerIndex)];
        Log::Error(bound_->file() + ": layer '" + layer.name + "': more than " +
                   std::to_string(kMaxStateChangesPerFrame) + " state changes in one frame (at state '" +
                   StateOf(layerIndex, lr.current.state).name + "'); a loop of transitions without duration?");
      }
      break;
    }
    const bool fades = t->duration > 0.0f;
    if (!Take(layerIndex, *t)) return false;
    if (fades) break;
  }
  lr.current.enteredThisStep = false;
  return true;
}

// Steps the layers in order and writes the pose after the last of them. If a callback ends the
// run, the rest of the frame is left out.
void Animator::Step(float deltaTime) {
  if (!EnsureBound()) return;
  Ref<Animator> self(this);
  const uint64_t run = runId_;
  for (int li = 0; li < layerCount(); ++li) {
    if (!StepLayer(li, deltaTime)) return;
    if (!self.Get() || runId_ != run) return;
  }
  ApplyPose();
}

// ---- pose -------------------------------------------------------------------------------------

void Animator::Sample(int layerIndex, const Playing& p, std::vector<glm::vec4>& values,
                      std::vector<uint8_t>& has) const {
  // Fills values for the bindings that this state's clip drives and marks them in has. The flags
  // must be cleared first, because the buffers are reused and old values remain in unmarked slots.
  std::fill(has.begin(), has.end(), 0);
  const AnimatorState& s = StateOf(layerIndex, p.state);
  if (!s.clip) return;
  const StateRun& run = states_[firstState_[static_cast<size_t>(layerIndex)] + static_cast<size_t>(p.state)];
  const double length = s.clip->length();
  double t = p.time;
  if (s.clip->loop() && length > 0.0) {
    // A looping state wraps: 4.5 seconds into a 2 second clip samples 0.5. Others are clamped and
    // hold their last pose.
    t = std::fmod(t, length);
  } else {
    t = std::clamp(t, 0.0, length);
  }
  const float at = static_cast<float>(t);
  const auto& curves = s.clip->curves();
  for (size_t c = 0; c < curves.size(); ++c) {
    // Curves are matched to bindings by index, in the order in which Bind stored them.
    const size_t b = static_cast<size_t>(run.curveBinding[c]);
    const auto& channels = curves[c].channels;
    glm::vec4 v(0.0f);
    for (size_t k = 0; k < channels.size(); ++k) v[static_cast<glm::length_t>(k)] = channels[k].Evaluate(at);
    // Converted after the angles have been interpolated, so the keys run in degrees while layers
    // and fades mix quaternions.
    if (curves[c].property == AnimatedProperty::Euler) v = FromQuat(EulerToQuat(glm::vec3(v)));
    if (curves[c].property == AnimatedProperty::Rotation) {
      // Keys are joined component-wise; normalising gives the rotation between them.
      const float n = glm::length(v);
      v = n > 1e-6f ? v / n : glm::vec4(0, 0, 0, 1);
    }
    values[b] = v;
    has[b] = 1;
  }
}

// This layer's pose over `below`: the current state, faded in over the state (or snapshot) left.
void Animator::LayerPose(int layerIndex, const std::vector<glm::vec4>& below, std::vector<glm::vec4>& out,
                         std::vector<uint8_t>& has) {
  // Uses dstValues_ and srcValues_ as scratch space, so their contents do not last beyond the
  // call.
  LayerRun& lr = layers_[static_cast<size_t>(layerIndex)];
  Sample(layerIndex, lr.current, dstValues_, dstHas_);
  const bool blending = lr.blending;
  if (blending) {
    if (lr.fromSnapshot) {
      srcValues_ = lr.snapshot;
      srcHas_ = lr.snapshotHas;
    } else {
      Sample(layerIndex, lr.source, srcValues_, srcHas_);
    }
  }
  for (size_t b = 0; b < bindings_.size(); ++b) {
    const bool d = dstHas_[b] != 0;
    const bool s = blending && srcHas_[b] != 0;
    has[b] = (d || s) ? 1 : 0;
    if (!has[b]) continue;
    // A side that does not drive this slot is replaced by the pose below. Fading at weight 0.25
    // from a state without the curve, over a value of 0, to 4 gives 1.
    const glm::vec4& to = d ? dstValues_[b] : below[b];
    const glm::vec4& from = s ? srcValues_[b] : below[b];
    out[b] = blending ? Blend(bindings_[b].property, from, to, lr.blendWeight) : to;
  }
}

// Builds the pose from the rest values upwards and writes the slots that a layer touched. Returns
// false if a write destroyed the animator.
bool Animator::ApplyPose() {
  if (inert_ || bindings_.empty()) return true;
  for (size_t b = 0; b < bindings_.size(); ++b) pose_[b] = bindings_[b].rest;
  std::fill(touched_.begin(), touched_.end(), 0);
  // Borrows below_ as the output buffer. LayerPose reads pose_ as the layers beneath, so the two
  // must be different vectors.
  std::vector<glm::vec4>& layerValues = below_;
  for (int li = 0; li < layerCount(); ++li) {
    const float w = layers_[static_cast<size_t>(li)].weight;
    if (w <= 0.0f) continue;
    LayerPose(li, pose_, layerValues, layerHas_);
    for (size_t b = 0; b < bindings_.size(); ++b) {
      if (!layerHas_[b]) continue;
      // Each layer mixes over the result so far: a rest value of 0, a base layer at 2 with weight
      // 1 and an upper layer at 6 with weight 0.5 give 4.
      pose_[b] = Blend(bindings_[b].property, pose_[b], layerValues[b], w);
      touched_[b] = 1;
    }
  }
  Ref<Animator> self(this);
  for (size_t b = 0; b < bindings_.size(); ++b) {
    if (touched_[b] && !Write(bindings_[b], pose_[b])) return false;
    if (!self.Get()) return false;
  }
  return true;
}

// Writes one value; false when switching an object on or off took the animator itself away.
bool Animator::Write(const Binding& binding, const glm::vec4& v) {
  SceneObject* object = binding.object.Get();
  // An object destroyed since binding is passed over, and the other bindings are still written.
  if (!object) return true;
  Transform& tr = object->transform();
  switch (binding.property) {
    case AnimatedProperty::Position: tr.localPosition = glm::vec3(v); break;
    case AnimatedProperty::Euler:
    case AnimatedProperty::Rotation: tr.localRotation = ToQuat(v); break;
    case AnimatedProperty::Scale: tr.localScale = glm::vec3(v); break;
    case AnimatedProperty::Color:
      // The handle is tested before the plain pointer beside it is used, because the component may
      // have been removed since binding.
      if (binding.colorComponent) binding.color->SetAnimatedColor(v);
      break;
    case AnimatedProperty::Opacity:
      if (binding.colorComponent) {
        glm::vec4 c = binding.color->animatedColor();
        c.a = v.x;
        binding.color->SetAnimatedColor(c);
      }
      break;
    case AnimatedProperty::Active: {
      const bool on = v.x >= 0.5f;
      // Setting the same state again is skipped, so SetActive runs on changes and not each frame.
      if (object->activeSelf() == on) break;
      Ref<Animator> self(this);
      object->SetActive(on);
      return self.Get() != nullptr;
    }
  }
  return true;
}

}  // namespace engine
