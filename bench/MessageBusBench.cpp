// Posting one message to ten listeners; the counter time_per_listener_call is the cost of one delivery
// divided by the number of listeners it reaches.

#include <benchmark/benchmark.h>

#include <array>

#include "msgbus/MessageBus.h"

namespace {

struct ProgressMessage {
  float Progress = 0.0f;
};

struct ProgressListener {
  float sum = 0.0f;
  void OnProgress(const ProgressMessage& message) { sum += message.Progress; }
};

constexpr int kListeners = 10;

void SetPerListenerCounter(benchmark::State& state) {
  // An inverted rate is the elapsed time per listener call, printed in seconds with an SI prefix.
  state.counters["time_per_listener_call"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kListeners, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PostToTenMethodListeners(benchmark::State& state) {
  msgbus::MessageBus::Reset();
  std::array<ProgressListener, kListeners> listeners;
  for (auto& l : listeners) msgbus::MessageBus::AddListener<ProgressMessage>(&l, &ProgressListener::OnProgress);
  ProgressMessage message{0.5f};
  for (auto _ : state) {
    msgbus::MessageBus::Post(message);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(listeners[0].sum);
  SetPerListenerCounter(state);
  msgbus::MessageBus::Reset();
}
BENCHMARK(BM_PostToTenMethodListeners);

void BM_PostToTenLambdaListeners(benchmark::State& state) {
  msgbus::MessageBus::Reset();
  std::array<float, kListeners> sums{};
  for (auto& sum : sums) {
    msgbus::MessageBus::AddListener<ProgressMessage>(&sum, [&sum](const ProgressMessage& m) { sum += m.Progress; });
  }
  ProgressMessage message{0.5f};
  for (auto _ : state) {
    msgbus::MessageBus::Post(message);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(sums[0]);
  SetPerListenerCounter(state);
  msgbus::MessageBus::Reset();
}
BENCHMARK(BM_PostToTenLambdaListeners);

}  // namespace

BENCHMARK_MAIN();
