#pragma once
// Scene-wide drawing settings that scene scripts change at run time: the ambient light colour that
// lights every face however it is turned (a night scene dims it).

#include <glm/glm.hpp>

namespace render {

struct RenderSettings {
  static inline const glm::vec4 kDefaultAmbient{0.35f, 0.35f, 0.35f, 1.0f};
  static inline glm::vec4 ambientLight = kDefaultAmbient;
  static void Reset() { ambientLight = kDefaultAmbient; }
};

}  // namespace render
