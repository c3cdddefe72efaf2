#pragma once
// Turns the start and end of the tractor's three clips (coupling, parking, drive-away) into broadcast
// names: at creation each clip gets a marker at 0 and one at its length naming the operations below,
// each of which broadcasts its name without argument. The coupling start also runs the motor start and
// motor loop sound actions. The door operations are markers set in the editor.

#include "animation/AnimationClip.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "kit/ActionBase.h"

#include <memory>

class TractorEventController : public engine::Component {
 public:
  std::shared_ptr<engine::AnimationClip> connectingClip;
  std::shared_ptr<engine::AnimationClip> parkingClip;
  std::shared_ptr<engine::AnimationClip> driveAwayClip;
  engine::Ref<Raziroradu::Modules::Core::ActionBase> motorStartAudioClip;
  engine::Ref<Raziroradu::Modules::Core::ActionBase> motorLoopAudioClip;
  static void Reflect(engine::TypeBuilder<TractorEventController>& t);

  void OnConnectingClipStarted();
  void OnConnectingClipFinished();
  void OnParkingClipStarted();
  void OnParkingClipFinished();
  void OnDriveAwayClipStarted();
  void OnDriveAwayClipFinished();
  void OnOpenLeftDoor();
  void OnCloseLeftDoor();

 protected:
  void Awake() override;
};
