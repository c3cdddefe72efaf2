/*
 * Draw() appends to one shared list that grows until Clear().
 */
#include "render/Lines.h"

namespace render {

void Lines::Draw(const glm::vec3& from, const glm::vec3& to, const glm::vec4& color) { pending_.push_back({from, to, color}); }

}  // namespace render
