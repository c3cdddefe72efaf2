/*
 * Builds and rearranges the tree of objects in scenes. An object is owned through a single list,
 * either its parent's children_ or its scene's roots_, and parent_ and scene_ must agree with that
 * list. Moves take the object out with Detach, rewrite scene_ through the subtree and append it to
 * the new list. Lifecycle is told only once the links are in place, so code it runs sees a
 * consistent tree.
 */
#include "engine/SceneObject.h"

#include "engine/Lifecycle.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"

#include <algorithm>
#include <sstream>

namespace engine {

// The transform receives *this while components_, children_, parent_ and scene_ are still
// uninitialised, as they are declared after transform_; its constructor may keep the reference but
// not read those members.
SceneObject::SceneObject(std::string name, bool rectTransform)
    : name_(std::move(name)),
      transform_(rectTransform ? std::make_unique<RectTransform>(*this) : std::make_unique<Transform>(*this)) {}

SceneObject::~SceneObject() {
  // Children first, then components, so nothing outlives what it points into.
  children_.clear();
  components_.clear();
}

SceneObject* SceneObject::Create(const std::string& name, SceneObject* parent, Scene* scene, bool rectTransform) {
  std::unique_ptr<SceneObject> object(new SceneObject(name, rectTransform));
  SceneObject* raw = object.get();
  if (parent) {
    raw->parent_ = parent;
    raw->scene_ = parent->scene_;
    // The raw pointer stays valid after this move: the list may reallocate, but only the owning
    // pointers move, not the object.
    parent->children_.push_back(std::move(object));
  } else {
    Scene* target = scene ? scene : SceneManager::GetActiveScene();
    if (!target) target = SceneManager::CreateScene("Untitled");
    raw->scene_ = target;
    target->roots_.push_back(std::move(object));
  }
  return raw;
}

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_) {
    if (!o->activeSelf_) return false;
  }
  // Flags alone are not enough: an object without a scene, or in one that is not loaded, counts as
  // inactive.
  return scene_ != nullptr && scene_->isLoaded();
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Lifecycle::RefreshSubtree(*this);
}

SceneObject& SceneObject::root() {
  SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return *o;
}

Component* SceneObject::Attach(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  raw->owner_ = this;
  components_.push_back(std::move(component));
  // Activation comes last, so the component already has its owner and is found by GetComponent
  // when it wakes.
  Lifecycle::Activate(*raw);
  return raw;
}

// A path takes the first matching direct child at each step and never backtracks: with two
// children named "a", "a/b" looks only below the first. A plain name checks all direct children
// before going deeper, so a near match beats a deep one.
SceneObject* SceneObject::FindChild(const std::string& nameOrPath) const {
  if (nameOrPath.find('/') != std::string::npos) {
    const SceneObject* current = this;
    std::stringstream parts(nameOrPath);
    std::string part;
    while (std::getline(parts, part, '/')) {
      const SceneObject* next = nullptr;
      for (const auto& child : current->children_) {
        if (child->name_ == part && !child->pendingDestroy_) {
          next = child.get();
          break;
        }
      }
      if (!next) return nullptr;
      current = next;
    }
    return const_cast<SceneObject*>(current);
  }
  for (const auto& child : children_) {
    if (child->name_ == nameOrPath && !child->pendingDestroy_) return child.get();
  }
  for (const auto& child : children_) {
    if (auto* found = child->FindChild(nameOrPath)) return found;
  }
  return nullptr;
}

namespace {
SceneObject* FindActive(SceneObject& object, const std::string& name) {
  // An inactive object hides its whole subtree, so starting at the roots makes every result active
  // all the way up.
  if (!object.activeSelf() || object.pendingDestroy()) return nullptr;
  if (object.name() == name) return &object;
  for (const auto& child : object.children()) {
    if (auto* found = FindActive(*child, name)) return found;
  }
  return nullptr;
}
}  // namespace

SceneObject* SceneObject::Find(const std::string& name) {
  for (Scene* scene : SceneManager::LoadedScenes()) {
    for (SceneObject* root : scene->GetRootGameObjects()) {
      if (auto* found = FindActive(*root, name)) return found;
    }
  }
  return nullptr;
}

void SceneObject::SendMessage(const std::string& operation) {
  // Works on a copied list of references because an operation may add or destroy components, which
  // would invalidate an iterator over components_; those gone by their turn are skipped.
  std::vector<Ref<Component>> targets;
  for (const auto& c : components_) targets.emplace_back(c.get());
  for (auto& ref : targets) {
    if (Component* c = ref.Get()) c->CallOperation(operation);
  }
}

void SceneObject::Destroy(SceneObject* object) {
  if (object) Lifecycle::QueueDestroy(*object);
}

void SceneObject::Destroy(Component* component) {
  if (component) Lifecycle::QueueDestroy(*component);
}

void SceneObject::DestroyImmediate(SceneObject* object) {
  if (!object || object->destroying_) return;
  // The handle is taken before teardown, since afterwards the pointer itself may dangle.
  const ObjectHandle handle = object->Handle();
  Lifecycle::TearDown(*object);
  // Its hooks may have freed it (by destroying an ancestor); inside another teardown, freeing waits.
  if (!Object::Lookup(handle)) return;
  if (Lifecycle::TearingDown()) {
    Lifecycle::DeferFree(*object);
    return;
  }
  std::unique_ptr<SceneObject> owned = object->Detach();
  owned.reset();
}

// Hands ownership to the caller, who must store the result or the object is freed. It is null if
// the owning list does not hold the object. scene_ is left as it was.
std::unique_ptr<SceneObject> SceneObject::Detach() {
  auto take = [this](std::vector<std::unique_ptr<SceneObject>>& list) {
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
    if (it == list.end()) return std::unique_ptr<SceneObject>();
    std::unique_ptr<SceneObject> owned = std::move(*it);
    list.erase(it);
    return owned;
  };
  std::unique_ptr<SceneObject> owned;
  if (parent_) {
    owned = take(parent_->children_);
  } else if (scene_) {
    owned = take(scene_->roots_);
  }
  parent_ = nullptr;
  return owned;
}

void SceneObject::Reparent(SceneObject* newParent) {
  if (newParent == parent_) return;
  for (const SceneObject* o = newParent; o; o = o->parent_) {
    if (o == this) {
      Log::Error("SceneObject::Reparent(): '" + name_ + "' cannot go below itself");
      return;
    }
  }
  // Read before Detach, which clears parent_ and would lose the inactive ancestors; hooks then run
  // only if the effective state changes.
  const bool wasActive = activeInHierarchy();
  Scene* oldScene = scene_;
  std::unique_ptr<SceneObject> owned = Detach();
  if (!owned) return;
  if (newParent) {
    parent_ = newParent;
    SetSceneRecursive(newParent->scene_);
    newParent->children_.push_back(std::move(owned));
  } else {
    Scene* target = oldScene ? oldScene : SceneManager::GetActiveScene();
    SetSceneRecursive(target);
    target->roots_.push_back(std::move(owned));
  }
  if (wasActive != activeInHierarchy()) Lifecycle::RefreshSubtree(*this);
}

void SceneObject::MoveToScene(Scene* scene) {
  // A child already in this scene still proceeds, and becomes one of its roots.
  if (!scene || (scene == scene_ && !parent_)) return;
  const bool wasActive = activeInHierarchy();
  std::unique_ptr<SceneObject> owned = Detach();
  if (!owned) return;
  SetSceneRecursive(scene);
  scene->roots_.push_back(std::move(owned));
  if (wasActive != activeInHierarchy()) Lifecycle::RefreshSubtree(*this);
}

void SceneObject::SetSceneRecursive(Scene* scene) {
  scene_ = scene;
  for (auto& child : children_) child->SetSceneRecursive(scene);
}

size_t SceneObject::SiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : scene_->roots_;
  auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
  return static_cast<size_t>(it - list.begin());
}

void SceneObject::SetSiblingIndex(size_t index) {
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
  if (it == list.end()) return;
  std::unique_ptr<SceneObject> owned = std::move(*it);
  list.erase(it);
  // The index counts positions after removal: in [A, B, C], moving A to 2 leaves [B, C] and gives
  // [B, C, A]. Larger values also land at the end.
  index = std::min(index, list.size());
  list.insert(list.begin() + static_cast<long>(index), std::move(owned));
}

}  // namespace engine
