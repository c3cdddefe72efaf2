#pragma once
// How scene data fills the kit's record fields: each record is a JSON object of its field names;
// an unknown key or a value of the wrong type fails the scene with the loader's line.

#include "engine/FieldCodec.h"
#include "kit/KitRecords.h"

namespace engine {

template <>
struct FieldCodec<Raziroradu::Modules::Core::AnimatorValueType> {
  static bool Read(const nlohmann::json& v, Raziroradu::Modules::Core::AnimatorValueType& out, LoadContext& ctx);
};

template <>
struct FieldCodec<Raziroradu::Modules::Core::AnimatorBoolValue> {
  static bool Read(const nlohmann::json& v, Raziroradu::Modules::Core::AnimatorBoolValue& out, LoadContext& ctx);
};

template <>
struct FieldCodec<Raziroradu::Modules::Core::AnimatorValueWithAudioSource> {
  static bool Read(const nlohmann::json& v, Raziroradu::Modules::Core::AnimatorValueWithAudioSource& out,
                   LoadContext& ctx);
};

template <>
struct FieldCodec<Raziroradu::Modules::Sound::SoundAssetData> {
  static bool Read(const nlohmann::json& v, Raziroradu::Modules::Sound::SoundAssetData& out, LoadContext& ctx);
};

}  // namespace engine
