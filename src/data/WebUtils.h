#pragma once
// Hands an address to the platform's URL opener (browser or store app) and returns at once.

#include <string>

namespace Raziroradu::Modules::Utils::Misc {

class WebUtils {
 public:
  // False when the platform refuses the address (the engine logs why).
  static bool OpenLink(const std::string& link);
};

}  // namespace Raziroradu::Modules::Utils::Misc
