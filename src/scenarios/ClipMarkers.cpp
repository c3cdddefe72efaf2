/*
 * Adds operation markers at both ends of an animation clip, without doubling them when called
 * again for the same clip.
 */
#include "scenarios/ClipMarkers.h"

namespace scenarios {

namespace {
void AddOnce(engine::AnimationClip& clip, float time, const std::string& operation) {
  for (const auto& m : clip.markers()) {
    // Exact comparison is enough, since repeated calls pass the same 0 or clip length.
    if (m.time == time && m.operation == operation) return;
  }
  clip.AddMarker(time, operation);
}
}  // namespace

void AddStartAndEndMarkers(const std::shared_ptr<engine::AnimationClip>& clip, const std::string& startOperation,
                           const std::string& endOperation) {
  if (!clip) return;
  AddOnce(*clip, 0.0f, startOperation);
  AddOnce(*clip, clip->length(), endOperation);
}

}  // namespace scenarios
