/*
 * Evaluates ease curves by a switch over the enum and translates between enum values and their
 * names. The bounce cases share one helper that describes the ease-out form; the other two forms
 * mirror or halve it. The name table is indexed by the enum's number, so both lookup functions
 * rely on the same order. Nothing here keeps state between calls.
 */
#include "tweening/EaseType.h"

#include <array>
#include <cmath>

namespace tweening {
namespace {

constexpr float kPi = 3.14159265358979f;

// Four parabolas of equal steepness, each shifted so its lowest point sits mid-arc. The added
// constants make neighbours meet at 1: at t = 1/d the second arc gives 0.25 + 0.75. The last arc
// also reaches 1 at t = 1.
float OutBounce(float t) {
  // n is d squared, so the first arc hits exactly 1 at t = 1/d.
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// Position must equal the enum value. A new curve needs its name at the matching index and a
// larger kEaseTypeCount; too few names would leave null pointers at the end.
constexpr std::array<const char*, kEaseTypeCount> kNames = {
    "easeInQuad",   "easeOutQuad",   "easeInOutQuad",   "easeInCubic",   "easeOutCubic",   "easeInOutCubic",
    "easeInQuart",  "easeOutQuart",  "easeInOutQuart",  "easeInQuint",   "easeOutQuint",   "easeInOutQuint",
    "easeInSine",   "easeOutSine",   "easeInOutSine",   "easeInExpo",    "easeOutExpo",    "easeInOutExpo",
    "easeInCirc",   "easeOutCirc",   "easeInOutCirc",   "linear",        "spring",         "easeInBounce",
    "easeOutBounce", "easeInOutBounce", "easeInBack",   "easeOutBack",   "easeInOutBack",  "easeInElastic",
    "easeOutElastic", "easeInOutElastic", "punch"};

}  // namespace

// Progress is not clamped here: only some cases guard the ends, and the polynomial ones simply
// extrapolate outside 0..1.
float Ease(EaseType type, float t) {
  constexpr float s = 1.70158f;        // back's overshoot
  constexpr float s2 = s * 1.525f;     // back's overshoot when eased both ways
  constexpr float period = 0.3f;       // elastic's period
  switch (type) {
    case EaseType::EaseInQuad: return t * t;
    case EaseType::EaseOutQuad: return t * (2.0f - t);
    case EaseType::EaseInOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case EaseType::EaseInCubic: return t * t * t;
    case EaseType::EaseOutCubic: return 1.0f - std::pow(1.0f - t, 3.0f);
    // The factor is 2 to the power minus one, so both halves meet at 0.5 (4 * 0.125); quart and
    // quint use 8 and 16 likewise.
    case EaseType::EaseInOutCubic: return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * std::pow(1.0f - t, 3.0f);
    case EaseType::EaseInQuart: return t * t * t * t;
    case EaseType::EaseOutQuart: return 1.0f - std::pow(1.0f - t, 4.0f);
    case EaseType::EaseInOutQuart: return t < 0.5f ? 8.0f * std::pow(t, 4.0f) : 1.0f - 8.0f * std::pow(1.0f - t, 4.0f);
    case EaseType::EaseInQuint: return std::pow(t, 5.0f);
    case EaseType::EaseOutQuint: return 1.0f - std::pow(1.0f - t, 5.0f);
    case EaseType::EaseInOutQuint: return t < 0.5f ? 16.0f * std::pow(t, 5.0f) : 1.0f - 16.0f * std::pow(1.0f - t, 5.0f);
    case EaseType::EaseInSine: return 1.0f - std::cos(t * kPi / 2.0f);
    case EaseType::EaseOutSine: return std::sin(t * kPi / 2.0f);
    case EaseType::EaseInOutSine: return 0.5f * (1.0f - std::cos(kPi * t));
    // The power alone would give 2^-10, about 0.001, at t = 0, so the start is returned as an
    // exact 0. The other expo cases pin their ends for the same reason.
    case EaseType::EaseInExpo: return t <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f));
    case EaseType::EaseOutExpo: return t >= 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t);
    case EaseType::EaseInOutExpo:
      if (t <= 0.0f) return 0.0f;
      if (t >= 1.0f) return 1.0f;
      return t < 0.5f ? 0.5f * std::pow(2.0f, 20.0f * t - 10.0f) : 1.0f - 0.5f * std::pow(2.0f, -20.0f * t + 10.0f);
    // The max keeps the square root's argument from going negative when t lies slightly outside
    // the range.
    case EaseType::EaseInCirc: return 1.0f - std::sqrt(std::max(0.0f, 1.0f - t * t));
    case EaseType::EaseOutCirc: return std::sqrt(std::max(0.0f, 1.0f - (t - 1.0f) * (t - 1.0f)));
    case EaseType::EaseInOutCirc:
      return t < 0.5f ? 0.5f * (1.0f - std::sqrt(std::max(0.0f, 1.0f - 4.0f * t * t)))
                      : 0.5f * (std::sqrt(std::max(0.0f, 1.0f - (2.0f * t - 2.0f) * (2.0f * t - 2.0f))) + 1.0f);
    case EaseType::Linear: return t;
    // At t = 1 the sine term and the extra gain both vanish, leaving exactly 1. Keep t at or below
    // 1, because a negative base with the fractional exponent 2.2 yields NaN.
    case EaseType::Spring:
      // Rushes past the end and settles on it in shrinking swings.
      return (std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1.0f - t, 2.2f) + t) * (1.0f + 1.2f * (1.0f - t));
    case EaseType::EaseInBounce: return 1.0f - OutBounce(1.0f - t);
    case EaseType::EaseOutBounce: return OutBounce(t);
    // Each half runs the whole bounce at double speed and half height, the first one reversed;
    // they join at 0.5.
    case EaseType::EaseInOutBounce: return t < 0.5f ? 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t)) : 0.5f * OutBounce(2.0f * t - 1.0f) + 0.5f;
    // Negative until t = s / (s + 1), about 0.63, which is the pull back before the rise to 1.
    case EaseType::EaseInBack: return t * t * ((s + 1.0f) * t - s);
    case EaseType::EaseOutBack: {
      const float u = t - 1.0f;
      return u * u * ((s + 1.0f) * u + s) + 1.0f;
    }
    // u runs 0..2; at its middle the second branch gives 0.5 * (-1 + 2) = 0.5, where the first one
    // ends.
    case EaseType::EaseInOutBack: {
      float u = 2.0f * t;
      if (u < 1.0f) return 0.5f * (u * u * ((s2 + 1.0f) * u - s2));
      u -= 2.0f;
      return 0.5f * (u * u * ((s2 + 1.0f) * u + s2) + 2.0f);
    }
    case EaseType::EaseInElastic: {
      if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
      const float u = t - 1.0f;
      // The quarter-period shift puts the sine at -1 when u = 0, so the negated product arrives at
      // 1.
      return -std::pow(2.0f, 10.0f * u) * std::sin((u - period / 4.0f) * (2.0f * kPi) / period);
    }
    case EaseType::EaseOutElastic:
      if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
      return std::pow(2.0f, -10.0f * t) * std::sin((t - period / 4.0f) * (2.0f * kPi) / period) + 1.0f;
    case EaseType::EaseInOutElastic: {
      if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
      constexpr float p = period * 1.5f;
      const float u = 2.0f * t - 1.0f;
      // At u = 0 both branches approach 0.5: half of the negated -1 here, and 1 - 0.5 below.
      if (u < 0.0f) return -0.5f * std::pow(2.0f, 10.0f * u) * std::sin((u - p / 4.0f) * (2.0f * kPi) / p);
      return std::pow(2.0f, -10.0f * u) * std::sin((u - p / 4.0f) * (2.0f * kPi) / p) * 0.5f + 1.0f;
    }
    case EaseType::Punch:
      // Out to the end value at once, then back to the start in five shrinking swings.
      if (t <= 0.0f || t >= 1.0f) return 0.0f;
      // Dividing by 0.9 squared scales the first swing: at t = 0.1 the sine is 1 and 0.81 / 0.81
      // gives 1. The sine changes sign every 0.2.
      return std::sin(t * kPi * 5.0f) * (1.0f - t) * (1.0f - t) / std::pow(0.9f, 2.0f);
  }
  // Reached only by a number without a case, which then behaves as linear.
  return t;
}

// Exact, case-sensitive match; an unknown or empty name gives nullopt.
std::optional<EaseType> EaseTypeFromName(std::string_view name) {
  for (int i = 0; i < kEaseTypeCount; ++i) {
    if (name == kNames[static_cast<size_t>(i)]) return static_cast<EaseType>(i);
  }
  return std::nullopt;
}

const char* EaseTypeName(EaseType type) {
  const int i = static_cast<int>(type);
  // The range check protects the table from numbers cast to the enum; the "?" it returns does not
  // convert back to a type.
  return i >= 0 && i < kEaseTypeCount ? kNames[static_cast<size_t>(i)] : "?";
}

}  // namespace tweening
