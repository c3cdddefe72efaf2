#pragma once
// One-Euro filter: a low-pass filter whose cut-off rises with the signal's speed, so a still value stops
// jittering while a real move is followed without visible lag. Filters a vector of values at once.

#include <vector>

namespace imagetarget {

struct OneEuroSettings {
  double minCutoffHz = 1.0;  // smoothing when still; lower is smoother
  double beta = 0.05;        // how fast the cut-off grows with speed (per unit/s); higher lags less
  double derivativeCutoffHz = 1.0;
};

class OneEuroFilter {
 public:
  explicit OneEuroFilter(OneEuroSettings settings = {});

  // Filters one sample taken at `timestamp` seconds; the first sample (or one after Reset) passes through.
  std::vector<double> Filter(const std::vector<double>& values, double timestamp);
  void Reset();
  void SetSettings(OneEuroSettings settings) { settings_ = settings; }

 private:
  OneEuroSettings settings_;
  bool primed_ = false;
  double lastTime_ = 0;
  std::vector<double> value_;
  std::vector<double> derivative_;
};

}  // namespace imagetarget
