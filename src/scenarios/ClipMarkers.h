#pragma once
// Adds the start and end markers that turn a clip's playback into operation calls. Clips are shared
// assets, so a marker already there (a scene built again) is not added twice.

#include "animation/AnimationClip.h"

#include <memory>
#include <string>

namespace scenarios {

void AddStartAndEndMarkers(const std::shared_ptr<engine::AnimationClip>& clip, const std::string& startOperation,
                           const std::string& endOperation);

}  // namespace scenarios
