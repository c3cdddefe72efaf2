#pragma once
// Where video descriptions are fetched from. The desktop run may point every description address
// at another host (its own video-host server): the scheme, host and port are replaced, the path kept.

#include <string>

class VideoHost {
 public:
  // "http://127.0.0.1:8081" or with a path prefix "http://127.0.0.1:8081/videos"; empty: no override.
  static void SetOverride(std::string baseUrl);
  static const std::string& Override();
  // The address with its scheme and authority replaced by the override (unchanged without one, and
  // for text that is not an absolute http or https address).
  static std::string Apply(const std::string& address);
};
