#pragma once
// The application model: what the bootstrap decides once at start for everyone to read.

#include <string>

struct AppModel {
  std::string ProfileResolution;  // "Low", "Medium" or "High"
};
