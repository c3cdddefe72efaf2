/*
 * Stores a scene's root objects and hands out raw pointers to them.
 */
#include "engine/Scene.h"

#include "engine/SceneObject.h"

namespace engine {

Scene::Scene(std::string name, std::string path) : name_(std::move(name)), path_(std::move(path)) {}

// Roots go first, while the scene's other members still exist.
Scene::~Scene() { roots_.clear(); }

std::vector<SceneObject*> Scene::GetRootGameObjects() const {
  std::vector<SceneObject*> out;
  out.reserve(roots_.size());
  for (const auto& r : roots_) out.push_back(r.get());
  return out;
}

}  // namespace engine
