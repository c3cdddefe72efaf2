/*
 * Holds what the scene system keeps for one scene; the scene owns its roots, and SceneObject and
 * SceneManager may change them directly.
 */
#pragma once
// A loaded scene: a name and its root objects, in order.

#include "engine/Object.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class SceneObject;

class Scene : public Object {
 public:
  explicit Scene(std::string name, std::string path = {});
  ~Scene() override;

  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  bool isLoaded() const { return loaded_; }
  std::vector<SceneObject*> GetRootGameObjects() const;
  const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }

 private:
  friend class SceneObject;
  friend class SceneManager;
  std::string name_;
  std::string path_;
  // False while LoadSceneNow builds the scene and again after UnloadNow.
  bool loaded_ = true;
  std::vector<std::unique_ptr<SceneObject>> roots_;
};

}  // namespace engine
