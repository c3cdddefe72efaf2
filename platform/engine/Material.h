#pragma once
// A surface's look: a colour, an emission added on top, and an offset of the texture coordinates (for
// scrolling textures). Shader code names the colours "_Color" and "_EmissionColor"; scripts that set
// colour parameters by name go through HasColor/SetColor, so a name the shader lacks is detectable.

#include <glm/glm.hpp>

#include <string>
#include <string_view>

namespace engine {

struct Material {
  std::string name;
  glm::vec4 color{1.0f};
  glm::vec3 emission{0.0f};
  glm::vec2 textureOffset{0.0f};  // added to the texture coordinates; the texture repeats

  static constexpr std::string_view kColor = "_Color";
  static constexpr std::string_view kEmissionColor = "_EmissionColor";
  static bool HasColor(std::string_view parameter) { return parameter == kColor || parameter == kEmissionColor; }
  // False when the material has no colour of that name.
  bool SetColor(std::string_view parameter, const glm::vec4& value) {
    if (parameter == kColor) color = value;
    else if (parameter == kEmissionColor) emission = glm::vec3(value);
    else return false;
    return true;
  }
  glm::vec4 GetColor(std::string_view parameter) const {
    if (parameter == kEmissionColor) return glm::vec4(emission, 1.0f);
    return parameter == kColor ? color : glm::vec4(0.0f);
  }
};

}  // namespace engine
