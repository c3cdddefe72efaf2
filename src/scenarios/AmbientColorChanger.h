#pragma once
// Sets the scene's ambient colour while enabled and puts the previous one back when disabled.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

class AmbientColorChanger : public engine::Component {
 public:
  glm::vec4 ambientSkyColor{0.35f, 0.35f, 0.35f, 1.0f};
  static void Reflect(engine::TypeBuilder<AmbientColorChanger>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  glm::vec4 previous_{0.0f};
};
