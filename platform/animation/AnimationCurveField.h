/*
 * Reads a curve field from scene data, checking each key before building the curve in one go. The
 * first bad key ends the read through ctx.Fail.
 */
#pragma once
// Scene data for a curve field: [{"time": s, "value": v, "interpolation": "linear"|"constant"|"smooth"}, ...]
// with times ascending (interpolation optional, linear by default).

#include "animation/AnimationCurve.h"
#include "engine/FieldCodec.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace engine {

template <>
struct FieldCodec<AnimationCurve> {
  // out is assigned after the last key has passed, so a failed read leaves the old curve in place.
  // An empty list is refused.
  static bool Read(const nlohmann::json& v, AnimationCurve& out, LoadContext& ctx) {
    if (!v.is_array() || v.empty()) return ctx.Fail("expected a curve: a list of {\"time\", \"value\"} keys");
    std::vector<Keyframe> keys;
    for (const auto& key : v) {
      if (!key.is_object() || !key.contains("time") || !key.contains("value") || !key["time"].is_number() ||
          !key["value"].is_number())
        return ctx.Fail("a curve key needs a number \"time\" and a number \"value\"");
      const double time = key["time"].get<double>(), value = key["value"].get<double>();
      constexpr double kMax = std::numeric_limits<float>::max();
      // Checked as doubles before narrowing: 1e39 would not fit a float. The negated comparison
      // also refuses NaN.
      if (!(std::abs(time) <= kMax) || !(std::abs(value) <= kMax)) return ctx.Fail("a curve key's numbers must be finite floats");
      Keyframe k;
      k.time = static_cast<float>(time);
      k.value = static_cast<float>(value);
      // Equal times pass and make a jump; Evaluate relies on this order for its binary search.
      if (!keys.empty() && k.time < keys.back().time) return ctx.Fail("curve keys must be in time order");
      if (key.contains("interpolation")) {
        // A value that is not a string becomes an empty name and ends in the error below.
        const std::string name = key["interpolation"].is_string() ? key["interpolation"].get<std::string>() : "";
        if (name == "linear") k.interpolation = Interpolation::Linear;
        else if (name == "constant") k.interpolation = Interpolation::Constant;
        else if (name == "smooth") k.interpolation = Interpolation::Smooth;
        else return ctx.Fail("a curve key's \"interpolation\" is \"linear\", \"constant\" or \"smooth\"");
      }
      keys.push_back(k);
    }
    out = AnimationCurve(std::move(keys));
    return true;
  }
};

}  // namespace engine
