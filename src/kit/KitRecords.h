#pragma once
// Plain records edited in scene data: animator parameters to read or set, and the sound library's
// entries. Scene files write them as objects with these field names.

#include "animation/Animator.h"
#include "engine/Assets.h"
#include "engine/AudioSource.h"
#include "engine/Object.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Raziroradu::Modules::Core {

struct AnimatorBoolValue {
  engine::Ref<engine::Animator> AnimatorObject;
  std::string name;
};

enum class AnimatorValueType { Inactive = 0, BoolValue = 1, IntValue = 2, FloatValue = 3 };

struct AnimatorValueWithAudioSource {
  AnimatorValueType type = AnimatorValueType::Inactive;
  std::string name;
  std::string value;
  engine::Ref<engine::AudioSource> audioSource;
};

// Reads values the same on every device, whatever its language: "." is the decimal separator.
std::optional<float> ParseInvariantFloat(std::string_view text);
// A whole number, or nothing when the text is not one.
std::optional<int> ParseInvariantInt(std::string_view text);
// "True" or "False" in any letter case.
std::optional<bool> ParseInvariantBool(std::string_view text);

// Sets the record's parameter on the state machine by its type; a parameter the state machine lacks,
// or a float or bool text that does not read as its type, sets nothing and logs one line naming the
// component (`who`) and the parameter.
void ApplyAnimatorValue(engine::Animator& animator, const AnimatorValueWithAudioSource& record, std::string_view who);

}  // namespace Raziroradu::Modules::Core

namespace Raziroradu::Modules::Sound {

struct SoundAssetData {
  std::string Id;
  std::shared_ptr<engine::AudioClip> Clip;
};

}  // namespace Raziroradu::Modules::Sound
