#pragma once
// Frame time as the Parts read it. The clock is injected: real time in the app,
// a manual clock in tests, so timed behaviour is tested by stepping frames instead of sleeping.

#include <atomic>
#include <chrono>
#include <memory>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since some fixed start.
  virtual double Now() = 0;
};

class RealClock : public Clock {
 public:
  RealClock();
  double Now() override;

 private:
  std::chrono::steady_clock::time_point start_;
};

// Advances only when told to; each engine step in tests advances it by one frame time.
class ManualClock : public Clock {
 public:
  double Now() override { return now_; }
  void Advance(double seconds) { now_ += seconds; }

 private:
  double now_ = 0.0;
};

class Time {
 public:
  static float time() { return static_cast<float>(timeAsDouble()); }
  // The frame's time and number may be read on any thread (log sinks stamp lines with them).
  static double timeAsDouble() { return time_.load(std::memory_order_relaxed); }
  static float deltaTime() { return deltaTime_; }
  static float unscaledDeltaTime() { return unscaledDeltaTime_; }
  static float realtimeSinceStartup() { return static_cast<float>(realTime_); }
  static long frameCount() { return frameCount_.load(std::memory_order_relaxed); }
  static float timeScale() { return timeScale_; }
  static void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
  static float fixedDeltaTime() { return fixedDeltaTime_; }
  static void SetFixedDeltaTime(float step) { fixedDeltaTime_ = step; }

  // Called by the frame loop once per frame with the clock's reading.
  static void BeginFrame(double realNow);
  static void Reset();

 private:
  static inline std::atomic<double> time_{0.0};
  static inline double realTime_ = 0.0;
  static inline double lastReal_ = 0.0;
  static inline float deltaTime_ = 0.0f;
  static inline float unscaledDeltaTime_ = 0.0f;
  static inline std::atomic<long> frameCount_{0};
  static inline float timeScale_ = 1.0f;
  static inline float fixedDeltaTime_ = 0.02f;
};

}  // namespace engine
