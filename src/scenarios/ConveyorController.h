#pragma once
// The grain conveyor: turning a finger clockwise around the drag collider's centre scrubs the belt clip
// forward (rotationSmooth clip seconds per degree); after release the belt coasts to a stop over
// easeOutDuration. Belt anchors ("ConveyorAnchor") entering its trigger volume pick up a new sheaf from
// the template, one at a time, up to maxWheatCount per activation. Disabling removes the sheaves.

#include "animation/Animation.h"
#include "animation/AnimationClip.h"
#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/SceneLoader.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"
#include "gestures/GestureRecognizer.h"
#include "physics/BoxCollider.h"
#include "physics/Contacts.h"
#include "tweening/EaseType.h"

#include <glm/glm.hpp>

#include <memory>
#include <vector>

class ConveyorController : public engine::Component, public physics::ContactListener {
 public:
  engine::Ref<engine::Animation> conveyorAnimationComponent;
  std::shared_ptr<engine::AnimationClip> conveyorClip;
  std::shared_ptr<engine::Template> wheatTemplate;
  int maxWheatCount = 10;
  float rotationSmooth = 0.01f;
  tweening::EaseType dragEaseType = tweening::EaseType::EaseOutSine;
  float easeOutDuration = 1.0f;
  engine::Ref<engine::Camera> dragCamera;
  engine::Ref<physics::BoxCollider> dragCollider;
  bool IsDragging = false;
  float nextDelta = 0.0f;
  float currentSamplePosition = 0.0f;
  std::vector<engine::Ref<engine::SceneObject>> wheats;

  ~ConveyorController() override;
  static void Reflect(engine::TypeBuilder<ConveyorController>& t);

  // One report of the pan recogniser: its state and the touch's previous and current screen position.
  void OnDrag(gestures::GestureState state, glm::vec2 previous, glm::vec2 current);
  // Moves the belt forward by offset clip seconds (negative offsets are ignored), wrapping at the end.
  void SampleWithOffset(float offset);
  void OnTriggerEnter(const physics::Collision& other) override;
  int wheatsMade() const { return made_; }

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ShowPose(float time);
  glm::vec2 Pivot() const;
  engine::Ref<gestures::GestureRecognizer> pan_;
  int panListener_ = 0;
  int made_ = 0;
};
