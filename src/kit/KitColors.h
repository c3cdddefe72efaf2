#pragma once
// The colour of an object's renderer, whichever kind it has (a model, a sprite, or the plain
// renderer's own material copy); each object's renderer keeps its own colour.

#include "engine/SceneObject.h"

#include <glm/glm.hpp>

#include <optional>

namespace Raziroradu::Modules::Core {

bool HasRenderer(const engine::SceneObject& object);
std::optional<glm::vec4> GetRendererColor(const engine::SceneObject& object);
void SetRendererColor(engine::SceneObject& object, const glm::vec4& color);

}  // namespace Raziroradu::Modules::Core
