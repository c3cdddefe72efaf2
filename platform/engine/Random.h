#pragma once
// The engine-wide random generator. Float ranges include both ends, integer ranges exclude the top.

#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  static void InitState(uint32_t seed) { Generator().seed(seed); }
  static float Range(float min, float max);
  static int Range(int min, int max);
  static float value() { return Range(0.0f, 1.0f); }

 private:
  static std::mt19937& Generator();
};

}  // namespace engine
