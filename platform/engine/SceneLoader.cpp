#include "engine/SceneLoader.h"

#include "engine/FieldCodec.h"
#include "engine/FileUtil.h"
#include "engine/Lifecycle.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <cmath>
#include <limits>
#include <set>

namespace engine {

bool LoadContext::Fail(const std::string& what) {
  if (error.empty()) {
    error = "SceneLoader::Load(): " + file + ": object '" + objectName + "'";
    if (!field.empty()) error += ": field '" + field + "'";
    error += ": " + what;
  }
  return false;
}

void LoadContext::AddFixup(std::function<bool(LoadContext&)> fixup) {
  fixups_.push_back(Fixup{objectName, field, std::move(fixup)});
}

bool LoadContext::RunFixups() {
  for (auto& f : fixups_) {
    objectName = f.objectName;
    field = f.field;
    if (!f.run(*this)) return false;
  }
  fixups_.clear();
  return true;
}

namespace detail {

bool ReadFloats(const nlohmann::json& value, float* out, int count, LoadContext& ctx) {
  if (!value.is_array() || static_cast<int>(value.size()) != count) {
    return ctx.Fail("expected an array of " + std::to_string(count) + " numbers");
  }
  for (int i = 0; i < count; ++i) {
    if (!value[static_cast<size_t>(i)].is_number()) return ctx.Fail("expected an array of numbers");
    const double wide = value[static_cast<size_t>(i)].get<double>();
    if (std::abs(wide) > static_cast<double>(std::numeric_limits<float>::max())) return ctx.Fail("number out of range");
    out[i] = static_cast<float>(wide);
  }
  return true;
}

bool ReadObjectRef(const nlohmann::json& value, LoadContext& ctx,
                   std::function<bool(SceneObject*, const std::string&, LoadContext&)> assign) {
  if (!value.is_object() || !value.contains("object") || !value["object"].is_string()) {
    return ctx.Fail("expected {\"object\": \"<id>\"}");
  }
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (it.key() != "object" && it.key() != "component") return ctx.Fail("unknown key '" + it.key() + "' in a reference");
  }
  std::string component;
  if (value.contains("component")) {
    if (!value["component"].is_string()) return ctx.Fail("\"component\" must be a type name");
    component = value["component"].get<std::string>();
  }
  const std::string id = value["object"].get<std::string>();
  ctx.AddFixup([id, component, assign = std::move(assign)](LoadContext& c) {
    auto it = c.ids.find(id);
    if (it == c.ids.end()) return c.Fail("dangling reference to '" + id + "'");
    return assign(it->second, component, c);
  });
  return true;
}

}  // namespace detail

namespace {

const std::set<std::string>& ObjectKeys() {
  static const std::set<std::string> keys = {"name", "id", "tag", "layer", "active", "position", "euler",
                                             "scale", "rect", "components", "children"};
  return keys;
}

bool ReadVec(const nlohmann::json& data, const char* key, float* out, int count, LoadContext& ctx) {
  if (!data.contains(key)) return true;
  ctx.field = key;
  bool ok = detail::ReadFloats(data[key], out, count, ctx);
  ctx.field.clear();
  return ok;
}

bool ReadRect(const nlohmann::json& rect, RectTransform& t, LoadContext& ctx) {
  ctx.field = "rect";
  if (!rect.is_object()) return ctx.Fail("expected an object");
  static const std::set<std::string> keys = {"anchoredPosition", "size", "pivot", "anchorMin", "anchorMax"};
  for (auto it = rect.begin(); it != rect.end(); ++it) {
    if (!keys.count(it.key())) return ctx.Fail("unknown key '" + it.key() + "'");
  }
  auto vec2 = [&](const char* key, glm::vec2& out) {
    if (!rect.contains(key)) return true;
    float v[2];
    if (!detail::ReadFloats(rect[key], v, 2, ctx)) return false;
    out = {v[0], v[1]};
    return true;
  };
  bool ok = vec2("anchoredPosition", t.anchoredPosition) && vec2("size", t.sizeDelta) && vec2("pivot", t.pivot) &&
            vec2("anchorMin", t.anchorMin) && vec2("anchorMax", t.anchorMax);
  ctx.field.clear();
  return ok;
}

bool ReadComponent(const nlohmann::json& data, SceneObject& object, LoadContext& ctx) {
  ctx.field.clear();
  if (!data.is_object()) return ctx.Fail("a component must be an object");
  if (!data.contains("type") || !data["type"].is_string()) return ctx.Fail("a component needs a \"type\"");
  const std::string typeName = data["type"].get<std::string>();
  const TypeInfo* type = TypeRegistry::Find(typeName);
  if (!type) return ctx.Fail("unknown component type '" + typeName + "'");
  if (!type->create) return ctx.Fail("component type '" + typeName + "' cannot be created from scene data");
  std::unique_ptr<Component> component = type->create();
  for (auto it = data.begin(); it != data.end(); ++it) {
    if (it.key() == "type") continue;
    ctx.field = it.key();
    if (it.key() == "enabled") {
      if (!it->is_boolean()) return ctx.Fail("expected a boolean");
      component->SetEnabled(it->get<bool>());
      continue;
    }
    const FieldInfo* field = type->FindField(it.key());
    if (!field) return ctx.Fail("unknown field of " + typeName);
    if (!field->read(*component, *it, ctx)) return false;
  }
  ctx.field.clear();
  object.AddComponent(std::move(component));
  return true;
}

}  // namespace

SceneObject* SceneLoader::BuildObject(const nlohmann::json& data, SceneObject* parent, Scene* scene, LoadContext& ctx) {
  ctx.field.clear();
  if (!data.is_object()) {
    ctx.objectName = "?";
    ctx.Fail("an object must be a JSON object");
    return nullptr;
  }
  if (!data.contains("name") || !data["name"].is_string()) {
    ctx.objectName = "?";
    ctx.Fail("an object needs a \"name\"");
    return nullptr;
  }
  ctx.objectName = data["name"].get<std::string>();
  for (auto it = data.begin(); it != data.end(); ++it) {
    if (!ObjectKeys().count(it.key())) {
      ctx.field = it.key();
      ctx.Fail("unknown key");
      return nullptr;
    }
  }
  const bool isRect = data.contains("rect");
  SceneObject* object = SceneObject::Create(ctx.objectName, parent, scene, isRect);
  if (data.contains("id")) {
    ctx.field = "id";
    if (!data["id"].is_string()) return ctx.Fail("expected a string"), nullptr;
    const std::string id = data["id"].get<std::string>();
    if (!ctx.ids.emplace(id, object).second) return ctx.Fail("id '" + id + "' is used twice"), nullptr;
    ctx.field.clear();
  }
  if (data.contains("tag")) {
    ctx.field = "tag";
    if (!data["tag"].is_string()) return ctx.Fail("expected a string"), nullptr;
    object->tag = data["tag"].get<std::string>();
  }
  if (data.contains("layer")) {
    ctx.field = "layer";
    if (!data["layer"].is_number_integer()) return ctx.Fail("expected an integer"), nullptr;
    if (!detail::IntegerFits<int>(data["layer"])) return ctx.Fail("integer out of range"), nullptr;
    object->layer = data["layer"].get<int>();
  }
  if (data.contains("active")) {
    ctx.field = "active";
    if (!data["active"].is_boolean()) return ctx.Fail("expected a boolean"), nullptr;
    object->SetActive(data["active"].get<bool>());
  }
  ctx.field.clear();
  float v[3];
  Transform& t = object->transform();
  if (data.contains("position")) {
    if (!ReadVec(data, "position", v, 3, ctx)) return nullptr;
    t.localPosition = {v[0], v[1], v[2]};
  }
  if (data.contains("euler")) {
    if (!ReadVec(data, "euler", v, 3, ctx)) return nullptr;
    t.SetLocalEulerAngles({v[0], v[1], v[2]});
  }
  if (data.contains("scale")) {
    if (!ReadVec(data, "scale", v, 3, ctx)) return nullptr;
    t.localScale = {v[0], v[1], v[2]};
  }
  if (isRect && !ReadRect(data["rect"], *object->rectTransform(), ctx)) return nullptr;
  if (data.contains("components")) {
    if (!data["components"].is_array()) {
      ctx.field = "components";
      return ctx.Fail("expected an array"), nullptr;
    }
    for (const auto& c : data["components"]) {
      if (!ReadComponent(c, *object, ctx)) return nullptr;
    }
  }
  if (data.contains("children")) {
    if (!data["children"].is_array()) {
      ctx.field = "children";
      return ctx.Fail("expected an array"), nullptr;
    }
    if (ctx.depth >= LoadContext::kMaxDepth) {
      ctx.field = "children";
      return ctx.Fail("objects nested more than " + std::to_string(LoadContext::kMaxDepth) + " deep"), nullptr;
    }
    for (const auto& child : data["children"]) {
      ++ctx.depth;
      SceneObject* built = BuildObject(child, object, scene, ctx);
      --ctx.depth;
      if (!built) return nullptr;
      ctx.objectName = object->name();
    }
  }
  return object;
}

bool SceneLoader::Build(const SceneSource& source, Scene& scene, std::string& error) {
  LoadContext ctx;
  ctx.file = source.path;
  ctx.assetRoot = source.assetRoot;
  ctx.objectName = "";
  auto fail = [&]() {
    error = ctx.error;
    auto roots = scene.GetRootGameObjects();
    for (SceneObject* r : roots) SceneObject::DestroyImmediate(r);
    return false;
  };
  auto data = nlohmann::json::parse(source.text, nullptr, false);
  if (data.is_discarded()) {
    error = "SceneLoader::Load(): " + source.path + ": invalid JSON";
    return false;
  }
  if (!data.is_object() || !data.contains("objects") || !data["objects"].is_array()) {
    error = "SceneLoader::Load(): " + source.path + ": a scene file needs an \"objects\" array";
    return false;
  }
  for (auto it = data.begin(); it != data.end(); ++it) {
    if (it.key() != "objects" && it.key() != "name") {
      error = "SceneLoader::Load(): " + source.path + ": unknown key '" + it.key() + "'";
      return false;
    }
  }
  for (const auto& object : data["objects"]) {
    if (!BuildObject(object, nullptr, &scene, ctx)) return fail();
  }
  if (!ctx.RunFixups()) return fail();
  return true;
}

std::shared_ptr<Template> Template::Load(const std::string& path, std::string& error, const std::string& root) {
  const std::string full = AssetDatabase::Resolve(path, root);
  std::string text;
  if (!ReadTextFile(full, text, &error)) {
    error = "missing template '" + path + "': " + error;
    return nullptr;
  }
  auto data = nlohmann::json::parse(text, nullptr, false);
  if (data.is_discarded() || !data.is_object()) {
    error = "template '" + path + "' is not a JSON object";
    return nullptr;
  }
  auto t = std::make_shared<Template>();
  t->path_ = full;
  t->assetRoot_ = root;
  t->root_ = std::move(data);
  return t;
}

SceneObject* Template::Instantiate(SceneObject* parent) const {
  LoadContext ctx;
  ctx.file = path_;
  ctx.assetRoot = assetRoot_;
  Scene* scene = parent ? parent->scene() : SceneManager::GetActiveScene();
  if (!scene) scene = SceneManager::CreateScene("Untitled");
  const size_t before = parent ? parent->children().size() : scene->roots().size();
  SceneObject* object = nullptr;
  {
    Lifecycle::SuspendScope suspend;
    object = SceneLoader::BuildObject(root_, parent, scene, ctx);
    if (object && !ctx.RunFixups()) object = nullptr;
  }
  if (!object) {
    Log::Error(ctx.error);
    // Remove whatever was built of the failed copy.
    const auto& list = parent ? parent->children() : scene->roots();
    while (list.size() > before) SceneObject::DestroyImmediate(list.back().get());
    return nullptr;
  }
  // Waking the copy may destroy it (an Awake that removes its own object); then there is no copy.
  const Ref<SceneObject> copy(object);
  Lifecycle::RefreshSubtree(*object);
  return copy.Get();
}

}  // namespace engine
