/*
 * Keeps one process-wide reachability value in an atomic and converts it to and from the flag
 * words. Relaxed ordering is enough because no other data is published along with the value.
 */
#include "net/Reachability.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<NetworkReachability> current{NetworkReachability::ReachableViaLocalAreaNetwork};
}  // namespace

NetworkReachability Reachability::Current() { return current.load(std::memory_order_relaxed); }

void Reachability::Set(NetworkReachability reachability) { current.store(reachability, std::memory_order_relaxed); }

std::optional<NetworkReachability> Reachability::Parse(std::string_view flag) {
  if (flag == "wifi") return NetworkReachability::ReachableViaLocalAreaNetwork;
  if (flag == "carrier") return NetworkReachability::ReachableViaCarrierDataNetwork;
  if (flag == "none") return NetworkReachability::NotReachable;
  // Matching is exact and case-sensitive, so "WiFi" also ends here.
  return std::nullopt;
}

const char* Reachability::ToFlag(NetworkReachability reachability) {
  switch (reachability) {
    case NetworkReachability::ReachableViaLocalAreaNetwork: return "wifi";
    case NetworkReachability::ReachableViaCarrierDataNetwork: return "carrier";
    case NetworkReachability::NotReachable: return "none";
  }
  // Reached only by a value outside the enumerators.
  return "none";
}

}  // namespace engine
