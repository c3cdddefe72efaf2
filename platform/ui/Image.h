#pragma once
// An image showing a sprite, tinted by its colour (which animations may drive).

#include "engine/Assets.h"
#include "engine/ColorAnimatable.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>
#include <memory>

namespace engine {

class Image : public Component, public ColorAnimatable {
 public:
  std::shared_ptr<Sprite> sprite;
  glm::vec4 color{1.0f};
  // Sliced: the border (sprite pixels: left, bottom, right, top) keeps its size, the middle stretches.
  enum class Type { Simple = 0, Sliced = 1 };
  Type type = Type::Simple;
  glm::vec4 border{0.0f};
  // Whether the event system hits the element through this image.
  bool raycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool target);
  glm::vec4 animatedColor() const override { return color; }
  void SetAnimatedColor(const glm::vec4& rgba) override { color = rgba; }
  static void Reflect(TypeBuilder<Image>& t);

  ~Image() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool raycastTarget_ = true;
};

}  // namespace engine
