/*
 * Turns JSON objects into ObjectPlan trees and builds scene objects from them. Compiling walks the
 * data depth first in the order building will follow: the object's own keys, its components, then
 * its children. At the first fault it stops and leaves the error at that point of the plan, either
 * on the object or on a component. Build replays the same walk, creating as it goes, and returns
 * the stored error when it gets there. Component field values are read only in Build, so one of
 * them can still fail in a plan that compiled without a fault.
 */
#include "engine/ObjectPlan.h"

#include "engine/FieldCodec.h"
#include "engine/SceneLoader.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <memory>
#include <set>

namespace engine {

namespace {

const std::set<std::string>& ObjectKeys() {
  static const std::set<std::string> keys = {"name", "id", "tag", "layer", "active", "position", "euler",
                                             "scale", "rect", "components", "children"};
  return keys;
}

// An absent key succeeds and leaves out empty, which Build takes as "keep the default". The field
// name in ctx is cleared only on success, so after a failure it still names the key.
bool ReadVec3(const nlohmann::json& data, const char* key, std::optional<glm::vec3>& out, LoadContext& ctx) {
  if (!data.contains(key)) return true;
  ctx.field = key;
  float v[3];
  if (!detail::ReadFloats(data[key], v, 3, ctx)) return false;
  ctx.field.clear();
  out = glm::vec3(v[0], v[1], v[2]);
  return true;
}

// Unknown keys are refused before any vector is read. The && chain below then stops at the first
// bad vector, leaving the later ones unset.
bool ReadRect(const nlohmann::json& rect, ObjectPlan& plan, LoadContext& ctx) {
  ctx.field = "rect";
  if (!rect.is_object()) return ctx.Fail("expected an object");
  static const std::set<std::string> keys = {"anchoredPosition", "size", "pivot", "anchorMin", "anchorMax"};
  for (auto it = rect.begin(); it != rect.end(); ++it) {
    if (!keys.count(it.key())) return ctx.Fail("unknown key '" + it.key() + "'");
  }
  auto vec2 = [&](const char* key, std::optional<glm::vec2>& out) {
    if (!rect.contains(key)) return true;
    float v[2];
    if (!detail::ReadFloats(rect[key], v, 2, ctx)) return false;
    out = glm::vec2(v[0], v[1]);
    return true;
  };
  const bool ok = vec2("anchoredPosition", plan.anchoredPosition) && vec2("size", plan.sizeDelta) &&
                  vec2("pivot", plan.pivot) && vec2("anchorMin", plan.anchorMin) && vec2("anchorMax", plan.anchorMax);
  ctx.field.clear();
  return ok;
}

// Fields accepted before a fault stay in the plan, because Build must read them before it reports
// the error. The type is stored only once it is known and creatable, so a null type tells Build
// that the fault came before any field.
bool CompileComponent(const nlohmann::json& data, ComponentPlan& plan, LoadContext& ctx) {
  ctx.field.clear();
  auto fail = [&](const std::string& what) {
    ctx.Fail(what);
    plan.error = ctx.error;
    return false;
  };
  if (!data.is_object()) return fail("a component must be an object");
  if (!data.contains("type") || !data["type"].is_string()) return fail("a component needs a \"type\"");
  const std::string typeName = data["type"].get<std::string>();
  const TypeInfo* type = TypeRegistry::Find(typeName);
  if (!type) return fail("unknown component type '" + typeName + "'");
  if (!type->create) return fail("component type '" + typeName + "' cannot be created from scene data");
  plan.type = type;
  for (auto it = data.begin(); it != data.end(); ++it) {
    if (it.key() == "type") continue;
    ctx.field = it.key();
    if (it.key() == "enabled") {
      if (!it->is_boolean()) return fail("expected a boolean");
      // The plan keeps a pointer into the JSON, not a copy of the value. The flag takes its place
      // among the other fields, so Build applies it in the data's iteration order.
      plan.fields.push_back({it.key(), nullptr, &*it});
      continue;
    }
    const FieldInfo* field = type->FindField(it.key());
    if (!field) return fail("unknown field of " + typeName);
    plan.fields.push_back({it.key(), field, &*it});
  }
  ctx.field.clear();
  return true;
}

// Fills plan in build order and returns false at the first fault. The checks up to the components
// are marked AtStart, since Build has to fail there before it creates anything.
bool CompileObject(const nlohmann::json& data, ObjectPlan& plan, LoadContext& ctx) {
  auto fail = [&](ObjectPlan::Fault where, const std::string& what) {
    ctx.Fail(what);
    plan.fault = where;
    plan.error = ctx.error;
    return false;
  };
  using Fault = ObjectPlan::Fault;
  ctx.field.clear();
  if (!data.is_object()) {
    ctx.objectName = "?";
    return fail(Fault::AtStart, "an object must be a JSON object");
  }
  if (!data.contains("name") || !data["name"].is_string()) {
    ctx.objectName = "?";
    return fail(Fault::AtStart, "an object needs a \"name\"");
  }
  plan.name = ctx.objectName = data["name"].get<std::string>();
  for (auto it = data.begin(); it != data.end(); ++it) {
    if (!ObjectKeys().count(it.key())) {
      ctx.field = it.key();
      return fail(Fault::AtStart, "unknown key");
    }
  }
  plan.isRect = data.contains("rect");
  if (data.contains("id")) {
    ctx.field = "id";
    if (!data["id"].is_string()) return fail(Fault::AtStart, "expected a string");
    plan.id = data["id"].get<std::string>();
  }
  if (data.contains("tag")) {
    ctx.field = "tag";
    if (!data["tag"].is_string()) return fail(Fault::AtStart, "expected a string");
    plan.tag = data["tag"].get<std::string>();
  }
  if (data.contains("layer")) {
    ctx.field = "layer";
    if (!data["layer"].is_number_integer()) return fail(Fault::AtStart, "expected an integer");
    if (!detail::IntegerFits<int>(data["layer"])) return fail(Fault::AtStart, "integer out of range");
    plan.layer = data["layer"].get<int>();
  }
  if (data.contains("active")) {
    ctx.field = "active";
    if (!data["active"].is_boolean()) return fail(Fault::AtStart, "expected a boolean");
    plan.active = data["active"].get<bool>();
  }
  ctx.field.clear();
  if (!ReadVec3(data, "position", plan.position, ctx) || !ReadVec3(data, "euler", plan.euler, ctx) ||
      !ReadVec3(data, "scale", plan.scale, ctx) || (plan.isRect && !ReadRect(data["rect"], plan, ctx))) {
    plan.fault = Fault::AtStart;
    plan.error = ctx.error;
    return false;
  }
  if (data.contains("components")) {
    if (!data["components"].is_array()) {
      ctx.field = "components";
      return fail(Fault::AtStart, "expected an array");
    }
    for (const auto& c : data["components"]) {
      // The entry is added before it is compiled, so a faulty component, with its error, is still
      // in the plan for Build to reach. Children are handled the same way.
      plan.components.emplace_back();
      // The object's own fault stays None here: the error is in the component's plan, and Build
      // reports it after building the components before it.
      if (!CompileComponent(c, plan.components.back(), ctx)) return false;
    }
  }
  if (data.contains("children")) {
    if (!data["children"].is_array()) {
      ctx.field = "children";
      return fail(Fault::AfterComponents, "expected an array");
    }
    // This bounds the recursion of both CompileObject and Build. The fault counts as
    // AfterComponents, so an error in reading a component's field is reported ahead of it.
    if (ctx.depth >= LoadContext::kMaxDepth) {
      ctx.field = "children";
      return fail(Fault::AfterComponents,
                  "objects nested more than " + std::to_string(LoadContext::kMaxDepth) + " deep");
    }
    for (const auto& child : data["children"]) {
      plan.children.emplace_back();
      ++ctx.depth;
      const bool ok = CompileObject(child, plan.children.back(), ctx);
      --ctx.depth;
      if (!ok) return false;
      // The recursive call left the child's name in ctx, so this object's name is put back.
      ctx.objectName = plan.name;
    }
  }
  return true;
}

// The fault found while compiling, reported as building would have reported it.
SceneObject* ReportFault(const std::string& error, LoadContext& ctx) {
  // An error already in ctx is kept, so the earliest one wins.
  if (ctx.error.empty()) ctx.error = error;
  return nullptr;
}

}  // namespace

// Works on a scratch context, so the caller's error, field and object name stay untouched; a fault
// reaches the caller only through the plan and the return value.
bool ObjectPlan::Compile(const nlohmann::json& data, const LoadContext& ctx, ObjectPlan& plan) {
  LoadContext scratch;
  scratch.file = ctx.file;
  scratch.assetRoot = ctx.assetRoot;
  scratch.depth = ctx.depth;
  return CompileObject(data, plan, scratch);
}

// The order of steps decides which error a copy reports, so it must match CompileObject. Optionals
// that were not in the data are skipped and leave what Create set up.
SceneObject* ObjectPlan::Build(SceneObject* parent, Scene* scene, LoadContext& ctx) const {
  ctx.field.clear();
  ctx.objectName = name;
  if (fault == Fault::AtStart) return ReportFault(error, ctx);
  SceneObject* object = SceneObject::Create(name, parent, scene, isRect);
  object->Reserve(components.size(), children.size());
  if (id) {
    ctx.field = "id";
    // emplace refuses an id that is already present, so ids must be unique among all objects
    // registered in the same ctx, not just within this plan.
    if (!ctx.ids.emplace(*id, object).second) return ctx.Fail("id '" + *id + "' is used twice"), nullptr;
    ctx.field.clear();
  }
  if (tag) object->tag = *tag;
  if (layer) object->layer = *layer;
  if (active) object->SetActive(*active);
  Transform& t = object->transform();
  if (position) t.localPosition = *position;
  if (euler) t.SetLocalEulerAngles(*euler);
  if (scale) t.localScale = *scale;
  if (isRect) {
    RectTransform& r = *object->rectTransform();
    if (anchoredPosition) r.anchoredPosition = *anchoredPosition;
    if (sizeDelta) r.sizeDelta = *sizeDelta;
    if (pivot) r.pivot = *pivot;
    if (anchorMin) r.anchorMin = *anchorMin;
    if (anchorMax) r.anchorMax = *anchorMax;
  }
  for (const ComponentPlan& c : components) {
    ctx.field.clear();
    if (!c.type) return ReportFault(c.error, ctx);
    std::unique_ptr<Component> component = c.type->create();
    for (const ComponentPlan::Field& f : c.fields) {
      ctx.field = f.name;
      if (!f.info) {
        // get<bool> needs no check here, as CompileComponent accepted only a boolean for this
        // field.
        component->SetEnabled(f.value->get<bool>());
      } else if (!f.info->read(*component, *f.value, ctx)) {
        return nullptr;
      }
    }
    // Checked after the fields, not before: if an earlier field fails to read, its error is the
    // one to report.
    if (!c.error.empty()) return ReportFault(c.error, ctx);
    ctx.field.clear();
    // The component joins the object, which takes ownership, only after all its fields were read.
    // When a read fails, the unique_ptr destroys it unattached.
    object->AddComponent(std::move(component));
  }
  if (fault == Fault::AfterComponents) return ReportFault(error, ctx);
  for (const ObjectPlan& child : children) {
    if (!child.Build(object, scene, ctx)) return nullptr;
    // Building the child changed the name in ctx, as in CompileObject.
    ctx.objectName = name;
  }
  return object;
}

}  // namespace engine
