// An animation clip file: curves of object properties over time, and markers.

#include "FuzzSupport.h"
#include "animation/AnimationClip.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto clip = engine::AnimationClip::FromText(std::string(fuzzsupport::Text(data, size)), "animations/Fuzz.clip.json", error);
  if (clip) {
    size_t markers = 0;
    for (const auto& marker : clip->markers()) markers += marker.operation.size();
    (void)markers;
  }
  return 0;
}
