/*
 * Checks that a curve built from a list of keyframes gives the right value at a given time, for
 * linear, constant and smooth keys. A table of cases feeds one parameterized test, which builds a
 * fresh curve per case and samples it once: between keys, on a key, outside the keys or at a time
 * that is not a number. A separate test samples smooth segments densely to check their shape
 * rather than single values.
 */
#include "animation/AnimationCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using engine::AnimationCurve;
using engine::Interpolation;
using engine::Keyframe;

struct CurveCase {
  // Becomes the last part of the test's name, so gtest needs it unique within the table and made
  // of letters, digits and underscores.
  const char* name;
  std::vector<Keyframe> keys;
  float time;
  float expected;
};

class CurveValues : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveValues, Evaluates) {
  const auto& c = GetParam();
  // EXPECT_NEAR fails when the result is not a number, so the NaN case proves that such a time
  // still yields a real value.
  EXPECT_NEAR(AnimationCurve(c.keys).Evaluate(c.time), c.expected, 1e-5f);
}

const std::vector<Keyframe> kLinear = {{0, 0, Interpolation::Linear}, {2, 10, Interpolation::Linear}};
const std::vector<Keyframe> kConstant = {{0, 3, Interpolation::Constant}, {1, 7, Interpolation::Constant}};
// With only two keys the curve is flat at both ends: at 0.25 the expected value is 3 * 0.25^2 - 2
// * 0.25^3 = 0.15625.
const std::vector<Keyframe> kSmooth = {{0, 0, Interpolation::Smooth}, {1, 1, Interpolation::Smooth}};
const std::vector<Keyframe> kJump = {{0, 0, Interpolation::Linear}, {1, 1, Interpolation::Linear},
                                     {1, 5, Interpolation::Linear}, {2, 5, Interpolation::Linear}};

INSTANTIATE_TEST_SUITE_P(
    Keys, CurveValues,
    ::testing::Values(CurveCase{"LinearHalfWay", kLinear, 1.0f, 5.0f},
                      CurveCase{"BeforeFirstKeyHoldsFirst", kLinear, -1.0f, 0.0f},
                      CurveCase{"AfterLastKeyHoldsLast", kLinear, 9.0f, 10.0f},
                      CurveCase{"ConstantHoldsUntilNextKey", kConstant, 0.999f, 3.0f},
                      CurveCase{"ConstantTakesNextKeyOnIt", kConstant, 1.0f, 7.0f},
                      CurveCase{"SmoothEasesIn", kSmooth, 0.25f, 0.15625f},
                      CurveCase{"SmoothHalfWay", kSmooth, 0.5f, 0.5f},
                      CurveCase{"EqualTimesJumpToLaterKey", kJump, 1.5f, 5.0f},
                      CurveCase{"NotANumberGivesTheFirstKey", kLinear, std::nanf(""), 0.0f},
                      CurveCase{"SingleKeyIsConstant", {{0.5f, 4, Interpolation::Smooth}}, 3.0f, 4.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// Smooth segments pass through every key and never leave the range of the two keys they join, also
// around a peak (the overshoot a pop-up animation wants comes from a key of its own).
TEST(AnimationCurve, SmoothStaysBetweenItsKeysAndPassesThroughThem) {
  // The last three keys fall from 1 through 0 to -3. Were the curve flat at the middle one, its
  // values at 0.95 and 1.05 would be about 0.013 and -0.022, a drop of 0.035 that misses the 0.05
  // asked for at the end of the test.
  const AnimationCurve curve({{0, 0, Interpolation::Smooth},
                              {0.17f, 1.15f, Interpolation::Smooth},
                              {0.25f, 1.0f, Interpolation::Smooth},
                              {1.0f, 0.0f, Interpolation::Smooth},
                              {2.0f, -3.0f, Interpolation::Smooth}});
  for (const auto& key : curve.keys()) EXPECT_NEAR(curve.Evaluate(key.time), key.value, 1e-5f);
  const auto& keys = curve.keys();
  for (size_t i = 0; i + 1 < keys.size(); ++i) {
    const float lo = std::min(keys[i].value, keys[i + 1].value);
    const float hi = std::max(keys[i].value, keys[i + 1].value);
    float last = keys[i].value;
    for (int s = 1; s < 50; ++s) {
      // s runs from 1 to 49, so these samples lie strictly inside the segment; the loop over the
      // keys has already covered its ends.
      const float t = keys[i].time + (keys[i + 1].time - keys[i].time) * static_cast<float>(s) / 50.0f;
      const float v = curve.Evaluate(t);
      EXPECT_GE(v, lo - 1e-5f) << "segment " << i << " at " << t;
      EXPECT_LE(v, hi + 1e-5f) << "segment " << i << " at " << t;
      // Monotone within each segment.
      if (keys[i + 1].value >= keys[i].value) EXPECT_GE(v, last - 1e-5f);
      else EXPECT_LE(v, last + 1e-5f);
      last = v;
    }
  }
  // Through the falling run 1.0 -> 0 -> -3 the slope at the middle key is not flat.
  EXPECT_LT(curve.Evaluate(1.05f), curve.Evaluate(0.95f) - 0.05f);
}

}  // namespace
