/*
 * Turns clock readings into per-frame steps and running totals, with scaled time kept apart from
 * real time.
 */
#include "engine/Time.h"

#include <algorithm>

namespace engine {

RealClock::RealClock() : start_(std::chrono::steady_clock::now()) {}

double RealClock::Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Time::BeginFrame(double realNow) {
  double unscaled = std::max(0.0, realNow - lastReal_);
  // A long stall (debugger, suspended process) must not turn into one giant simulation step.
  unscaled = std::min(unscaled, 0.333);
  // Takes the full reading, so time cut by the cap is dropped, not caught up: a 0.5 s stall at
  // scale 2 gives steps of 0.333 unscaled and 0.666 scaled.
  lastReal_ = realNow;
  realTime_ = realNow;
  unscaledDeltaTime_ = static_cast<float>(unscaled);
  deltaTime_ = static_cast<float>(unscaled * timeScale_);
  time_.store(time_.load(std::memory_order_relaxed) + unscaled * timeScale_, std::memory_order_relaxed);
  frameCount_.fetch_add(1, std::memory_order_relaxed);
}

void Time::Reset() {
  time_.store(0.0, std::memory_order_relaxed);
  realTime_ = 0.0;
  lastReal_ = 0.0;
  deltaTime_ = 0.0f;
  unscaledDeltaTime_ = 0.0f;
  frameCount_.store(0, std::memory_order_relaxed);
  timeScale_ = 1.0f;
}

}  // namespace engine
