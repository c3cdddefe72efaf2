#pragma once
// A 2-D line over the camera picture that grows from its first point to its last in AnimationTime
// seconds. Points are screen fractions (0..1, origin bottom left). The time spent on a segment is
// proportional to its squared length. OnAnimationFinished is raised once per Play(). Sits on the
// camera that draws it; drawn as white segments just in front of that camera while isEnabled.

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Material.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

#include <memory>
#include <vector>

namespace Raziroradu::Modules::Utils {

class Line2dAnimator : public engine::Component {
 public:
  float AnimationTime = 1.0f;
  std::vector<glm::vec3> points;
  engine::Event<> OnAnimationFinished;
  std::shared_ptr<engine::Material> material;
  float currentAnimationTime = 0.0f;
  bool isPlaying = false;
  float totalLineLength = 0.0f;
  float animationProgress = 0.0f;
  bool isEnabled = false;

  // A new animator on the main camera's object, with a plain unlit material; null (logged) without one.
  static Line2dAnimator* CreateInstance(float animationTime);
  void AddPoint(const glm::vec3& point);
  void Play();
  void Show() { isEnabled = true; }
  void Hide() { isEnabled = false; }
  std::vector<glm::vec3> GetCurrentPoints() const;
  static void Reflect(engine::TypeBuilder<Line2dAnimator>& t);

 protected:
  void Update() override;
  void LateUpdate() override;
};

}  // namespace Raziroradu::Modules::Utils
