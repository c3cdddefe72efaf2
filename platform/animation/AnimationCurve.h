#pragma once
// One animated number over time: keys at ascending times, each saying how the value travels to the
// next key (linear, constant or smooth). Before the first key and after the last the value holds.

#include <vector>

namespace engine {

enum class Interpolation { Linear, Constant, Smooth };

struct Keyframe {
  float time = 0.0f;
  float value = 0.0f;
  Interpolation interpolation = Interpolation::Linear;  // of the segment that starts here
  float slope = 0.0f;  // at this key, for smooth segments; set by AnimationCurve::Prepare
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);

  const std::vector<Keyframe>& keys() const { return keys_; }
  float Evaluate(float time) const;
  float lastTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

 private:
  // Smooth segments pass through their keys without a corner and never go beyond the values of the
  // two keys they join: slopes are zero at the ends and at turning points, and the harmonic mean of
  // the neighbouring segments' slopes elsewhere (monotone cubic interpolation).
  void Prepare();
  std::vector<Keyframe> keys_;
};

}  // namespace engine
