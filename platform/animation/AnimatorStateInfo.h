#pragma once
// What an animator tells about one playing state: its names and their hashes, how far it has played
// (normalized time: 0 at the start, 1 at the end of the clip, growing past 1 as a looping clip repeats
// or a finished one holds), its clip's length and its speed.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

struct AnimatorStateInfo {
  std::string name;      // "Shown"
  std::string fullPath;  // "Base.Shown"
  uint32_t shortNameHash = 0;
  uint32_t fullPathHash = 0;
  float normalizedTime = 0.0f;
  float length = 0.0f;  // seconds
  float speed = 1.0f;
  bool loop = false;
  bool valid = false;  // false when the layer does not exist or the animator is inert

  // Matches the state's own name or its "<layer>.<state>" path.
  bool IsName(std::string_view n) const { return valid && (n == name || n == fullPath); }
};

}  // namespace engine
