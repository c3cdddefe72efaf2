#pragma once
// Builds scenes and templates from their JSON files. An object is
//   {"name", "id"?, "tag"?, "layer"?, "active"?, "position"?, "euler"?, "scale"?, "rect"?, "components"?, "children"?}
// and a component {"type": "TypeName", "enabled"?, "<field>": value, ...}. References between objects
// are resolved after the whole file is built. Any bad data fails the whole file with one error naming
// the file, the object and the field.

#include "engine/SceneManager.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Scene;
class SceneObject;
struct ObjectPlan;

class LoadContext {
 public:
  std::string file;
  std::string objectName;
  std::string field;
  std::string assetRoot;  // folder that asset and template paths are relative to (empty: packaged assets)
  std::map<std::string, SceneObject*> ids;
  int depth = 0;  // nesting of the object being built; bounded so deep files cannot exhaust the stack
  static constexpr int kMaxDepth = 256;

  // Records the first failure as "<file>: object '<name>': field '<field>': <what>"; returns false.
  bool Fail(const std::string& what);
  bool failed() const { return !error.empty(); }
  std::string error;

  // Runs after every object of the file exists (references to objects and components).
  void AddFixup(std::function<bool(LoadContext&)> fixup);
  bool RunFixups();

 private:
  struct Fixup {
    std::string objectName;
    std::string field;
    std::function<bool(LoadContext&)> run;
  };
  std::vector<Fixup> fixups_;
};

// A template file ({"template": "templates/X.json"}): an object tree that can be instantiated many times.
class Template {
 public:
  Template() = default;
  Template(const Template&) = delete;  // the plan points into this copy's data
  Template& operator=(const Template&) = delete;
  const std::string& path() const { return path_; }
  // Builds a copy under parent (or as a root of the active scene); null with an error line on bad data.
  SceneObject* Instantiate(SceneObject* parent = nullptr) const;
  static std::shared_ptr<Template> Load(const std::string& path, std::string& error, const std::string& root = {});

 private:
  std::string path_;
  std::string assetRoot_;
  nlohmann::json root_;
  mutable std::shared_ptr<const ObjectPlan> plan_;  // made at the first copy; points into root_
};

class SceneLoader {
 public:
  // Fills scene from a scene file's text. On failure scene is left empty and error names the problem.
  static bool Build(const SceneSource& source, Scene& scene, std::string& error);
  // Builds one object tree (with fixups) under parent or as a root of scene.
  static SceneObject* BuildObject(const nlohmann::json& data, SceneObject* parent, Scene* scene, LoadContext& ctx);
};

}  // namespace engine
