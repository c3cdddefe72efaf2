#include "kit/KitRecords.h"

#include "engine/Log.h"
#include "kit/KitFieldCodecs.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <initializer_list>

namespace Raziroradu::Modules::Core {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<float> ParseInvariantFloat(std::string_view text) {
  std::string_view s = Trim(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  float value = 0.0f;
  // from_chars never looks at the locale.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int> ParseInvariantInt(std::string_view text) {
  std::string_view s = Trim(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::optional<bool> ParseInvariantBool(std::string_view text) {
  std::string_view s = Trim(text);
  auto equals = [s](std::string_view word) {
    if (s.size() != word.size()) return false;
    for (size_t i = 0; i < s.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(s[i])) != word[i]) return false;
    }
    return true;
  };
  if (equals("true")) return true;
  if (equals("false")) return false;
  return std::nullopt;
}

void ApplyAnimatorValue(engine::Animator& animator, const AnimatorValueWithAudioSource& r, std::string_view who) {
  auto refuse = [&](const char* kind) {
    engine::Log::Warning(std::string(who) + ": parameter '" + r.name + "': value '" + r.value + "' is not " + kind +
                         "; nothing set");
  };
  if (r.type != AnimatorValueType::Inactive && !animator.HasParameter(r.name)) {
    engine::Log::Warning(std::string(who) + ": parameter '" + r.name + "': the state machine of '" +
                         animator.gameObject().name() + "' has no such parameter; nothing set");
    return;
  }
  switch (r.type) {
    case AnimatorValueType::Inactive: return;
    case AnimatorValueType::FloatValue:
      if (auto f = ParseInvariantFloat(r.value)) animator.SetFloat(r.name, *f);
      else refuse("a decimal number");
      return;
    case AnimatorValueType::IntValue: animator.SetInteger(r.name, ParseInvariantInt(r.value).value_or(0)); return;
    case AnimatorValueType::BoolValue:
      if (auto b = ParseInvariantBool(r.value)) animator.SetBool(r.name, *b);
      else refuse("True or False");
      return;
  }
}

}  // namespace Raziroradu::Modules::Core

namespace engine {
namespace {

// Each key of the record object must be one of the record's fields.
bool KnownKeys(const nlohmann::json& v, std::initializer_list<const char*> keys, LoadContext& ctx) {
  if (!v.is_object()) return ctx.Fail("expected an object");
  for (auto it = v.begin(); it != v.end(); ++it) {
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    if (!known) return ctx.Fail("unknown key '" + it.key() + "'");
  }
  return true;
}

}  // namespace

using Raziroradu::Modules::Core::AnimatorValueType;

bool FieldCodec<AnimatorValueType>::Read(const nlohmann::json& v, AnimatorValueType& out, LoadContext& ctx) {
  static const char* names[] = {"Inactive", "BoolValue", "IntValue", "FloatValue"};
  if (v.is_string()) {
    for (int i = 0; i < 4; ++i) {
      if (v.get<std::string>() == names[i]) {
        out = static_cast<AnimatorValueType>(i);
        return true;
      }
    }
    return ctx.Fail("unknown value type '" + v.get<std::string>() + "'");
  }
  if (!v.is_number_integer()) return ctx.Fail("expected a value type (Inactive, BoolValue, IntValue, FloatValue)");
  const auto i = v.get<int64_t>();
  if (i < 0 || i > 3) return ctx.Fail("value type " + std::to_string(i) + " is not 0 to 3");
  out = static_cast<AnimatorValueType>(i);
  return true;
}

bool FieldCodec<Raziroradu::Modules::Core::AnimatorBoolValue>::Read(
    const nlohmann::json& v, Raziroradu::Modules::Core::AnimatorBoolValue& out, LoadContext& ctx) {
  if (!KnownKeys(v, {"AnimatorObject", "name"}, ctx)) return false;
  if (v.contains("AnimatorObject") && !FieldCodec<Ref<Animator>>::Read(v["AnimatorObject"], out.AnimatorObject, ctx))
    return false;
  if (v.contains("name") && !FieldCodec<std::string>::Read(v["name"], out.name, ctx)) return false;
  return true;
}

bool FieldCodec<Raziroradu::Modules::Core::AnimatorValueWithAudioSource>::Read(
    const nlohmann::json& v, Raziroradu::Modules::Core::AnimatorValueWithAudioSource& out, LoadContext& ctx) {
  if (!KnownKeys(v, {"type", "name", "value", "audioSource"}, ctx)) return false;
  if (v.contains("type") && !FieldCodec<AnimatorValueType>::Read(v["type"], out.type, ctx)) return false;
  if (v.contains("name") && !FieldCodec<std::string>::Read(v["name"], out.name, ctx)) return false;
  if (v.contains("value") && !FieldCodec<std::string>::Read(v["value"], out.value, ctx)) return false;
  if (v.contains("audioSource") && !FieldCodec<Ref<AudioSource>>::Read(v["audioSource"], out.audioSource, ctx))
    return false;
  return true;
}

bool FieldCodec<Raziroradu::Modules::Sound::SoundAssetData>::Read(const nlohmann::json& v,
                                                                  Raziroradu::Modules::Sound::SoundAssetData& out,
                                                                  LoadContext& ctx) {
  if (!KnownKeys(v, {"Id", "Clip"}, ctx)) return false;
  if (v.contains("Id") && !FieldCodec<std::string>::Read(v["Id"], out.Id, ctx)) return false;
  if (v.contains("Clip") && !FieldCodec<std::shared_ptr<AudioClip>>::Read(v["Clip"], out.Clip, ctx)) return false;
  return true;
}

}  // namespace engine
