#pragma once
// Plays an animation state machine (an AnimatorController asset, field `controller`) on its object
// and the object's descendants. Code drives it through parameters (SetTrigger, SetBool, SetInteger,
// SetFloat) and Play(); state behaviours listed in the controller are told when states are entered,
// updated and left. Stepped once per frame in the frame's animation phase.
//
// Rules, per layer and frame: the playing states advance; a cross-fade that has run its duration ends
// and the state it left gets OnStateExit; then transitions are tried in one fixed order, the
// any-state's first, then the current state's, each list in file order, and the first allowed one is
// taken. During a cross-fade only the transitions its "interruption" names are tried. A switch without
// cross-fade is followed at once by the next state's transitions, up to kMaxStateChangesPerFrame; a
// loop beyond that stops with one error line. A trigger stays set until a transition whose
// conditions use it is taken. Layers then blend their poses in order, each over the ones below.
//
// Disabling pauses; re-enabling restarts every layer in its default state with triggers cleared (bool,
// int and float parameters keep their values, so a state can be prepared while disabled). An animator
// whose controller is missing, faulty, or names an object or behaviour that does not exist is inert:
// it logs one error line, moves nothing, and ignores parameters.

#include "animation/AnimatorController.h"
#include "animation/AnimatorStateInfo.h"
#include "animation/StateMachineBehaviour.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ColorAnimatable;

class Animator : public Component {
 public:
  static constexpr int kMaxStateChangesPerFrame = 16;

  std::shared_ptr<AnimatorController> controller;
  float speed = 1.0f;  // multiplies every state's speed

  Animator();
  ~Animator() override;
  static void Reflect(TypeBuilder<Animator>& t);

  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  void SetBool(std::string_view name, bool value);
  void SetInteger(std::string_view name, int value);
  void SetFloat(std::string_view name, float value);
  bool GetBool(std::string_view name) const;
  bool IsTriggerSet(std::string_view name) const;
  int GetInteger(std::string_view name) const;
  float GetFloat(std::string_view name) const;
  bool HasParameter(std::string_view name) const;

  // Jumps to a state at once (no cross-fade): the playing states get OnStateExit, the new one
  // OnStateEnter. layer -1 plays it on every layer that has a state of that name. Ignored while
  // disabled; an unknown state is a warning.
  void Play(std::string_view stateName, int layer = 0, float normalizedTime = 0.0f);

  // The layer's current state: the one a transition has entered, also while the cross-fade from the
  // previous one still runs (that one is GetPreviousAnimatorStateInfo until the fade ends; after an
  // interruption the fade starts from a pose, not a state, and there is none).
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  AnimatorStateInfo GetPreviousAnimatorStateInfo(int layer) const;
  bool IsInTransition(int layer) const;

  int layerCount() const { return static_cast<int>(layers_.size()); }
  int GetLayerIndex(std::string_view layerName) const;
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);

  bool isInert() const;
  // The first behaviour of type T on any state, for code that talks to its own behaviours.
  template <class T>
  T* GetBehaviour() const {
    for (const auto& state : states_) {
      for (const auto& b : state.behaviours) {
        if (auto* t = dynamic_cast<T*>(b.get())) return t;
      }
    }
    return nullptr;
  }

  // 32-bit FNV-1a, the hash AnimatorStateInfo carries.
  static uint32_t StringToHash(std::string_view text);
  // Steps every active and enabled animator by deltaTime (scaled seconds); the animation phase runs it.
  static void StepAll(float deltaTime);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // One animated property of one object, with its value when the animator started.
  struct Binding {
    Ref<SceneObject> object;
    AnimatedProperty property = AnimatedProperty::Position;
    Ref<Component> colorComponent;
    ColorAnimatable* color = nullptr;  // valid while colorComponent is
    glm::vec4 rest{0.0f};  // rotation as a quaternion (x, y, z, w); active and opacity in x
  };
  struct StateRun {
    std::vector<int> curveBinding;  // binding of each curve of the state's clip
    std::vector<std::unique_ptr<StateMachineBehaviour>> behaviours;
    uint32_t shortNameHash = 0;
    uint32_t fullPathHash = 0;
  };
  struct Playing {
    int state = -1;
    double time = 0.0;  // clip seconds since the state was entered (not wrapped)
    double previousTime = 0.0;
    bool firstAdvance = true;  // markers at the start time still fire
    bool enteredThisStep = true;
  };
  struct LayerRun {
    Playing current;
    Playing source;  // while fading from a live state
    bool started = false;
    bool blending = false;
    bool fromSnapshot = false;  // fading from the pose an interrupted fade had reached
    float blendWeight = 0.0f;
    float blendDuration = 0.0f;
    TransitionInterruption interruption = TransitionInterruption::None;
    float weight = 1.0f;
    std::vector<glm::vec4> snapshot;
    std::vector<uint8_t> snapshotHas;
  };
  struct ParameterValue {
    bool b = false;
    int i = 0;
    float f = 0.0f;
  };

  bool EnsureBound();
  void Bind();
  bool BindFail(const std::string& entry, const std::string& what);
  void Restart(bool clearTriggers);
  void Step(float deltaTime);
  bool StepLayer(int layerIndex, float deltaTime);
  bool Advance(int layerIndex, Playing& playing, float deltaTime);
  const AnimatorTransition* FindTransition(int layerIndex) const;
  bool Allowed(int layerIndex, const AnimatorTransition& t, const Playing& from) const;
  bool ExitTimeReached(int layerIndex, const Playing& p, float exitTime) const;
  bool Take(int layerIndex, const AnimatorTransition& t);
  bool Enter(int layerIndex, const Playing& p);
  bool Exit(int layerIndex, const Playing& p);
  void Sample(int layerIndex, const Playing& p, std::vector<glm::vec4>& values, std::vector<uint8_t>& has) const;
  void LayerPose(int layerIndex, const std::vector<glm::vec4>& below, std::vector<glm::vec4>& out,
                 std::vector<uint8_t>& has);
  bool ApplyPose();
  bool Write(const Binding& binding, const glm::vec4& value);
  AnimatorStateInfo Info(int layerIndex, const Playing& p) const;
  const AnimatorState& StateOf(int layerIndex, int state) const;
  StateRun& RunOf(int layerIndex, int state);
  float LengthOf(int layerIndex, int state) const;
  int Param(std::string_view name, AnimatorParameterType type, const char* what) const;

  std::shared_ptr<AnimatorController> bound_;
  bool inert_ = true;
  bool everEnabled_ = false;
  bool loopReported_ = false;
  uint64_t runId_ = 0;  // changes on restart and Play, so a step interrupted by a callback stops
  std::vector<ParameterValue> params_;
  std::vector<Binding> bindings_;
  std::vector<StateRun> states_;  // every layer's states, in order
  std::vector<size_t> firstState_;  // index into states_ of each layer's first state
  std::vector<LayerRun> layers_;
  // Scratch space for the pose, sized once per bind so stepping does not allocate.
  std::vector<glm::vec4> pose_, below_, srcValues_, dstValues_;
  std::vector<uint8_t> touched_, srcHas_, dstHas_, layerHas_;
};

}  // namespace engine
