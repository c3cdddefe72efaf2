/*
 * Smooths a vector element by element with two low-pass stages: the filtered speed of an element
 * sets the cut-off used for its value. State carries over between calls, so samples should arrive
 * in time order.
 */
#include "imagetarget/OneEuroFilter.h"

#include <cmath>

namespace imagetarget {

namespace {
// Weight of the newest sample: 1 Hz at dt = 1/30 gives tau = 0.159 and a weight of about 0.17.
double Alpha(double cutoffHz, double dt) {
  const double tau = 1.0 / (2.0 * M_PI * cutoffHz);
  return 1.0 / (1.0 + tau / dt);
}
}  // namespace

OneEuroFilter::OneEuroFilter(OneEuroSettings settings) : settings_(settings) {}

void OneEuroFilter::Reset() { primed_ = false; }

std::vector<double> OneEuroFilter::Filter(const std::vector<double>& values, double timestamp) {
  if (!primed_ || values.size() != value_.size()) {
    primed_ = true;
    lastTime_ = timestamp;
    value_ = values;
    derivative_.assign(values.size(), 0.0);
    return value_;
  }
  double dt = timestamp - lastTime_;
  // The negated test also catches a NaN step.
  if (!(dt > 1e-6)) dt = 1.0 / 30.0;  // repeated or missing time stamps: assume a usual camera rate
  lastTime_ = timestamp;
  const double ad = Alpha(settings_.derivativeCutoffHz, dt);
  for (size_t i = 0; i < values.size(); ++i) {
    const double rawDerivative = (values[i] - value_[i]) / dt;
    derivative_[i] += ad * (rawDerivative - derivative_[i]);
    const double cutoff = settings_.minCutoffHz + settings_.beta * std::abs(derivative_[i]);
    value_[i] += Alpha(cutoff, dt) * (values[i] - value_[i]);
  }
  return value_;
}

}  // namespace imagetarget
