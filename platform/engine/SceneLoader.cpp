/*
 * Turns scene and template JSON into object trees through ObjectPlan, which is compiled from the
 * data and then built. A LoadContext travels through the whole build, holding the ids seen, the
 * first error and the references still to be resolved. Those references run as fixups after the
 * last object exists, so an object may refer to one that comes later in the file. On failure both
 * entry points remove the objects already built; a template also keeps its compiled plan for later
 * copies.
 */
#include "engine/SceneLoader.h"

#include "engine/FieldCodec.h"
#include "engine/FileUtil.h"
#include "engine/Lifecycle.h"
#include "engine/Log.h"
#include "engine/ObjectPlan.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <cmath>
#include <limits>

namespace engine {

// Later failures are dropped, so the message names the original cause. The constant false lets a
// reader write "return ctx.Fail(...)". A message looks like "SceneLoader::Load(): a.json: object
// 'Door': field 'color': number out of range".
bool LoadContext::Fail(const std::string& what) {
  if (error.empty()) {
    error = "SceneLoader::Load(): " + file + ": object '" + objectName + "'";
    if (!field.empty()) error += ": field '" + field + "'";
    error += ": " + what;
  }
  return false;
}

void LoadContext::AddFixup(std::function<bool(LoadContext&)> fixup) {
  // The current object and field are saved too, because the context has moved on by the time the
  // fixup runs.
  fixups_.push_back(Fixup{objectName, field, std::move(fixup)});
}

// Restores the saved names before each fixup, so an error points to where the reference was
// written. A fixup must not add another one, since the loop walks the list itself.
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

// On failure, out may be partly written: [1, "x", 3] sets out[0] before the second element fails.
bool ReadFloats(const nlohmann::json& value, float* out, int count, LoadContext& ctx) {
  if (!value.is_array() || static_cast<int>(value.size()) != count) {
    return ctx.Fail("expected an array of " + std::to_string(count) + " numbers");
  }
  for (int i = 0; i < count; ++i) {
    if (!value[static_cast<size_t>(i)].is_number()) return ctx.Fail("expected an array of numbers");
    const double wide = value[static_cast<size_t>(i)].get<double>();
    // Checked as a double, because converting a value beyond float's range is undefined: 1e39
    // fails here, while 1e38 passes.
    if (std::abs(wide) > static_cast<double>(std::numeric_limits<float>::max())) return ctx.Fail("number out of range");
    out[i] = static_cast<float>(wide);
  }
  return true;
}

// Checks the shape of the reference now but looks up the id in a fixup. The component name handed
// to assign is empty when the key is absent.
bool ReadObjectRef(const nlohmann::json& value, LoadContext& ctx,
                   std::function<bool(SceneObject*, const std::string&, LoadContext&)> assign) {
  if (!value.is_object() || !value.contains("object") || !value["object"].is_string()) {
    return ctx.Fail("expected {\"object\": \"<id>\"}");
  }
  for (auto it = value.begin(); it != value.end(); ++it) {
    // Rejecting other keys turns a misspelt "component" into an error instead of a reference to
    // the bare object.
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

// The plan lives only for this call. Fixups stay in ctx, and the caller has to run them once all
// its objects are built.
SceneObject* SceneLoader::BuildObject(const nlohmann::json& data, SceneObject* parent, Scene* scene, LoadContext& ctx) {
  ObjectPlan plan;
  ObjectPlan::Compile(data, ctx, plan);
  return plan.Build(parent, scene, ctx);
}

bool SceneLoader::Build(const SceneSource& source, Scene& scene, std::string& error) {
  LoadContext ctx;
  ctx.file = source.path;
  ctx.assetRoot = source.assetRoot;
  ctx.objectName = "";
  auto fail = [&]() {
    error = ctx.error;
    // A copy of the list, because destroying a root shrinks the scene's own.
    auto roots = scene.GetRootGameObjects();
    for (SceneObject* r : roots) SceneObject::DestroyImmediate(r);
    return false;
  };
  // With exceptions turned off, bad JSON comes back as a discarded value.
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
  // The data reaches its final place before any plan is compiled, because the plan points into it.
  t->root_ = std::move(data);
  return t;
}

// Compiles the plan if none is kept, builds the copy with waking suspended, resolves its
// references and only then wakes it. Returns null when the data is bad or the copy is gone after
// waking.
SceneObject* Template::Instantiate(SceneObject* parent) const {
  LoadContext ctx;
  ctx.file = path_;
  ctx.assetRoot = assetRoot_;
  Scene* scene = parent ? parent->scene() : SceneManager::GetActiveScene();
  if (!scene) scene = SceneManager::CreateScene("Untitled");
  // Marks where the copy begins: with 3 children before, a failed build is cut back to 3.
  const size_t before = parent ? parent->children().size() : scene->roots().size();
  // Compiled once; a template with a fault is checked again each time, so it fails as it always did.
  std::shared_ptr<const ObjectPlan> plan = plan_;
  if (!plan) {
    auto compiled = std::make_shared<ObjectPlan>();
    if (ObjectPlan::Compile(root_, ctx, *compiled)) plan_ = compiled;
    plan = std::move(compiled);
  }
  SceneObject* object = nullptr;
  {
    Lifecycle::SuspendScope suspend;
    object = plan->Build(parent, scene, ctx);
    // Only the pointer is cleared here; the failure branch below removes the objects.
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
  // Runs after the suspend scope has closed, so objects wake with their references already set.
  Lifecycle::RefreshSubtree(*object);
  return copy.Get();
}

}  // namespace engine
