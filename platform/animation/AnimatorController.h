#pragma once
// An animation state machine as data (`*.controller.json`): parameters, layers of states with a clip
// and a speed, transitions with conditions, exit time, cross-fade and interruption, an any-state, and
// the state behaviours listed per state. Shared and never changed once read; each Animator keeps its
// own parameter values, playing states and behaviour instances. The format is in docs/animation.md.
//
// A file with faults still yields a controller: valid() is false, error() names the file and the
// entry, the line is logged once when the file is read, and animators using it stay inert.

#include "animation/AnimationClip.h"
#include "engine/Assets.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AnimatorParameterType { Trigger, Bool, Int, Float };
enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };
// Which transitions may cut a cross-fade short: none, those of the state being left, or those of the
// state being entered (the any-state's come first in both cases).
enum class TransitionInterruption { None, Source, Destination };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Trigger;
  bool defaultBool = false;
  int defaultInt = 0;
  float defaultFloat = 0.0f;
};

struct AnimatorCondition {
  int parameter = 0;  // index into parameters()
  ConditionMode mode = ConditionMode::If;
  float threshold = 0.0f;
};

struct AnimatorTransition {
  int destination = 0;  // state index in the layer
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 0.0f;  // normalized time of the state being left
  float duration = 0.0f;  // seconds of cross-fade; 0 switches at once
  float offset = 0.0f;    // normalized time the destination starts at
  TransitionInterruption interruption = TransitionInterruption::None;
  bool canTransitionToSelf = true;  // any-state transitions only
};

struct StateBehaviourSpec {
  std::string type;
  nlohmann::json fields;  // the entry without "type"
};

struct AnimatorState {
  std::string name;
  std::string fullPath;  // "<layer>.<state>"
  std::string clipPath;
  std::shared_ptr<AnimationClip> clip;  // null: the state animates nothing and counts as finished at once
  float speed = 1.0f;
  std::vector<AnimatorTransition> transitions;
  std::vector<StateBehaviourSpec> behaviours;
};

struct AnimatorLayer {
  std::string name;
  float weight = 1.0f;
  int defaultState = 0;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> anyState;

  int FindState(std::string_view stateName) const;
};

class AnimatorController : public Asset {
 public:
  bool valid() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // The path the file was named by ("animations/X.controller.json"), for error lines.
  const std::string& file() const { return file_; }

  const std::vector<AnimatorParameter>& parameters() const { return parameters_; }
  const std::vector<AnimatorLayer>& layers() const { return layers_; }
  int FindParameter(std::string_view name) const;

  // Clip paths in the file are relative to root (the packaged assets folder when empty).
  static std::shared_ptr<AnimatorController> FromText(const std::string& text, const std::string& file,
                                                      const std::string& root = {});
  static std::shared_ptr<AnimatorController> FromSource(const AssetSource& source, std::string& error);

 private:
  std::string file_;
  std::string error_;
  std::vector<AnimatorParameter> parameters_;
  std::vector<AnimatorLayer> layers_;
};

}  // namespace engine
