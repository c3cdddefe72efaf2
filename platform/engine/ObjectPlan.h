#pragma once
// An object tree of scene data checked once and kept as a build plan, so a template copied many times
// is not interpreted and checked again for every copy. Only the field values are read per copy (they
// fill each copy's own components, and references resolve within each copy).
//
// Checking stops at the first fault, as building does: the plan then holds everything before the fault
// and the fault's error line, so building a copy reads the same fields in the same order and fails with
// the same line it always did.

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace engine {

class LoadContext;
class Scene;
class SceneObject;
struct FieldInfo;
struct TypeInfo;

struct ComponentPlan {
  struct Field {
    std::string name;
    const FieldInfo* info = nullptr;  // null: the component's "enabled" flag
    const nlohmann::json* value = nullptr;
  };
  const TypeInfo* type = nullptr;  // null when the fault is in the type itself
  std::vector<Field> fields;
  std::string error;  // the fault after these fields, if any
};

struct ObjectPlan {
  enum class Fault { None, AtStart, AfterComponents };

  std::string name;
  std::optional<std::string> id, tag;
  std::optional<int> layer;
  std::optional<bool> active;
  std::optional<glm::vec3> position, euler, scale;
  bool isRect = false;
  std::optional<glm::vec2> anchoredPosition, sizeDelta, pivot, anchorMin, anchorMax;
  std::vector<ComponentPlan> components;
  std::vector<ObjectPlan> children;
  Fault fault = Fault::None;
  std::string error;

  // Checks data (which must outlive the plan: field values are read from it). False at the first
  // fault, whose line is then in the plan; ctx gives the file, the asset root and the nesting depth.
  static bool Compile(const nlohmann::json& data, const LoadContext& ctx, ObjectPlan& plan);
  // Builds one copy under parent (or as a root of scene); null on a fault, with ctx.error set.
  SceneObject* Build(SceneObject* parent, Scene* scene, LoadContext& ctx) const;
};

}  // namespace engine
