#pragma once
// Paint marks on a house. While the touch is held, at most one decal every TimeBetweenDecals seconds:
// a ray from the main camera through the touch that hits the house collider within RaycastDistance
// (on the layers of `layers`) places the next decal of a shuffled list (each used once) at the hit,
// lifted along the surface normal by 0.004 × the number placed so far (this one included), facing
// along the normal and twisted by a random angle within ±RandomRotation degrees; its sound plays. At
// the first frame, and on enabling again after use, the list is shuffled anew and old decals removed.

#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/SceneLoader.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"
#include "physics/Collider.h"
#include "physics/Physics.h"

#include <glm/glm.hpp>

#include <memory>
#include <vector>

class DecalController : public engine::Component {
 public:
  engine::Ref<physics::Collider> houseCollider;
  std::vector<std::shared_ptr<engine::Template>> decals;
  engine::Ref<engine::SceneObject> decalParent;  // empty: this object
  engine::Ref<engine::AudioSource> decalSound;
  float TimeBetweenDecals = 2.0f;
  float RaycastDistance = 100.0f;
  int layers = physics::kDefaultRaycastLayers;
  float RandomRotation = 15.0f;
  static constexpr float kLift = 0.004f;
  static void Reflect(engine::TypeBuilder<DecalController>& t);

  // Places a decal for a touch at this screen point, if the rules allow one now; true when placed.
  bool TryPlace(glm::vec2 screen);
  const std::vector<engine::Ref<engine::SceneObject>>& placed() const { return placed_; }

 protected:
  void Start() override;
  void OnEnable() override;
  void Update() override;

 private:
  void Restart();
  std::vector<size_t> order_;
  std::vector<engine::Ref<engine::SceneObject>> placed_;
  float lastPlaced_ = 0.0f;
  bool anyPlaced_ = false;
  bool started_ = false;
};
