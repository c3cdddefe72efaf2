#pragma once
// Video resolution profiles; the value is the nominal video height in pixels.

#include <string>

enum class ProfileResolution { Low = 240, Medium = 480, High = 720 };

inline std::string ToString(ProfileResolution profile) {
  switch (profile) {
    case ProfileResolution::Low: return "Low";
    case ProfileResolution::Medium: return "Medium";
    case ProfileResolution::High: return "High";
  }
  return "Low";
}
