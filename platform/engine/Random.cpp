#include "engine/Random.h"

#include <cmath>

namespace engine {

std::mt19937& Random::Generator() {
  static std::mt19937 generator(std::random_device{}());
  return generator;
}

float Random::Range(float min, float max) {
  if (max < min) std::swap(min, max);
  // uniform_real_distribution excludes the top; stretch to the next float so both ends are reachable.
  std::uniform_real_distribution<float> dist(min, std::nextafter(max, INFINITY));
  float v = dist(Generator());
  return v > max ? max : v;
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  std::uniform_int_distribution<int> dist(min, max - 1);
  return dist(Generator());
}

}  // namespace engine
