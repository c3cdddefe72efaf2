#pragma once
// State of one transfer shared between a WebRequest (main thread) and the web client's worker.
// Only atomics are touched from both sides.

#include <atomic>
#include <cstdint>

namespace engine::detail {

struct WebTransfer {
  std::atomic<std::uint64_t> received{0};
  // Expected body size; 0 or less while unknown.
  std::atomic<std::int64_t> total{0};
  std::atomic<bool> cancelled{false};
};

}  // namespace engine::detail
