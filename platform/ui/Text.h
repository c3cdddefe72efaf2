#pragma once
// A text label.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>
#include <string>

namespace engine {

class Text : public Component {
 public:
  std::string text;
  float fontSize = 14.0f;
  glm::vec4 color{1.0f};
  // Anchor in the rect, rows from the top: 0-2 upper left/centre/right, 3-5 middle, 6-8 lower.
  int alignment = 4;
  bool wrap = true;
  // Best fit: the largest size from min to max at which the text fits its rect.
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;
  bool raycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool target);
  static void Reflect(TypeBuilder<Text>& t);
  ~Text() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool raycastTarget_ = true;
};

}  // namespace engine
