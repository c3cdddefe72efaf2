/*
 * Evaluates one channel from its sorted keys. The constructor works out a slope for each key
 * through Prepare, and Evaluate then finds the segment around a time and interpolates it without
 * changing the curve.
 */
#include "animation/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) { Prepare(); }

void AnimationCurve::Prepare() {
  const size_t n = keys_.size();
  for (size_t i = 0; i < n; ++i) {
    keys_[i].slope = 0.0f;
    if (i == 0 || i + 1 == n) continue;
    const float dt0 = keys_[i].time - keys_[i - 1].time;
    const float dt1 = keys_[i + 1].time - keys_[i].time;
    if (dt0 <= 0.0f || dt1 <= 0.0f) continue;  // a jump: level off
    const float d0 = (keys_[i].value - keys_[i - 1].value) / dt0;
    const float d1 = (keys_[i + 1].value - keys_[i].value) / dt1;
    if (d0 == 0.0f || d1 == 0.0f || (d0 > 0.0f) != (d1 > 0.0f)) continue;  // a turning point
    // Harmonic mean of the two slopes: 1 and 3 give 2 / (1 + 1/3) = 1.5, nearer the flatter side.
    keys_[i].slope = 2.0f / (1.0f / d0 + 1.0f / d1);
  }
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0.0f;
  // These exits leave a time strictly between the first and last key, so the search below has a
  // key on both sides; NaN would otherwise run to the end.
  if (std::isnan(time) || time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // The last key at or before time; keys with equal times make a jump to the later one.
  auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& b = *next;
  const Keyframe& a = *(next - 1);
  const float span = b.time - a.time;
  if (span <= 0.0f) return b.value;
  const float u = (time - a.time) / span;
  switch (a.interpolation) {
    case Interpolation::Constant: return a.value;
    case Interpolation::Linear: return a.value + (b.value - a.value) * u;
    case Interpolation::Smooth: {
      const float u2 = u * u;
      const float u3 = u2 * u;
      const float h00 = 2 * u3 - 3 * u2 + 1;
      const float h10 = u3 - 2 * u2 + u;
      const float h01 = -2 * u3 + 3 * u2;
      const float h11 = u3 - u2;
      // Slopes are per second while u runs from 0 to 1, hence the factor span.
      return h00 * a.value + h10 * span * a.slope + h01 * b.value + h11 * span * b.slope;
    }
  }
  return a.value;
}

}  // namespace engine
