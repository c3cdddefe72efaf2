#pragma once
// The helicopter's searchlight: every frame it lies on the ground behind the helicopter at a distance
// equal to the helicopter's height, turned with its yaw and scaled with its height. Its trigger volume
// notices the prisoner (a collider tagged "Thug").

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"
#include "physics/Contacts.h"
#include "render/Light.h"

#include <glm/glm.hpp>

#include <vector>

class HelicopterSpotlight : public engine::Component, public physics::ContactListener {
 public:
  engine::Ref<render::Light> spotlight;
  std::vector<engine::Ref<engine::SceneObject>> flares;
  engine::Ref<engine::SceneObject> helicopterTransform;
  float scaleBias = 0.1f;
  bool thugInSpotlightView = false;
  static void Reflect(engine::TypeBuilder<HelicopterSpotlight>& t);

  void SetActive(bool on);
  // The light spot's offset from the helicopter, both projected to height 0.
  glm::vec3 GetPlanarOffsetToHelicopter() const;
  bool IsThugFound() const { return thugInSpotlightView; }
  // Puts the spot where the helicopter's place says (done every frame after animation).
  void Follow();

  void OnTriggerEnter(const physics::Collision& other) override;
  void OnTriggerExit(const physics::Collision& other) override;

 protected:
  void LateUpdate() override { Follow(); }
};
