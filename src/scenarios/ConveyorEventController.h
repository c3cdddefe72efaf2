#pragma once
// Broadcasts "ON_STARTED_TRANSPORT" and "ON_FINISHED_TRANSPORT" at the start and end of the conveyor's
// transport clip, through markers added at creation.

#include "animation/AnimationClip.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <memory>

class ConveyorEventController : public engine::Component {
 public:
  std::shared_ptr<engine::AnimationClip> transportClip;
  static void Reflect(engine::TypeBuilder<ConveyorEventController>& t);

  void OnTransportClipStarted();
  void OnTransportClipFinished();

 protected:
  void Awake() override;
};
