#pragma once
// A component whose colour an animation may drive without the animation knowing the widget: an image
// tints its colour, a canvas group fades its subtree through the alpha alone (it has no colour).

#include <glm/glm.hpp>

namespace engine {

class ColorAnimatable {
 public:
  virtual ~ColorAnimatable() = default;
  virtual glm::vec4 animatedColor() const = 0;
  virtual void SetAnimatedColor(const glm::vec4& rgba) = 0;
};

}  // namespace engine
