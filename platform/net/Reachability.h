#pragma once
// The device's network reachability, as the connectivity probe asks for it.
// On the desktop it is a process-wide setting (`--network wifi|carrier|none`, default wifi);
// it may be read from any thread.

#include <optional>
#include <string_view>

namespace engine {

enum class NetworkReachability {
  NotReachable,
  ReachableViaCarrierDataNetwork,
  ReachableViaLocalAreaNetwork,
};

class Reachability {
 public:
  static NetworkReachability Current();
  static void Set(NetworkReachability reachability);

  // "wifi", "carrier" or "none"; anything else yields nothing.
  static std::optional<NetworkReachability> Parse(std::string_view flag);
  // The flag text of a value, the inverse of Parse.
  static const char* ToFlag(NetworkReachability reachability);
};

}  // namespace engine
