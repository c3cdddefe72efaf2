#pragma once
// An object in a scene: a name, a tag, an own active flag, a transform, ordered components and
// ordered children. Objects are owned by their parent or their scene; everyone else holds Ref<>.

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Transform.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

class Scene;

class SceneObject : public Object {
 public:
  // Creates an object under parent, or as a root of scene (the active scene when null).
  static SceneObject* Create(const std::string& name, SceneObject* parent = nullptr, Scene* scene = nullptr,
                             bool rectTransform = false);
  ~SceneObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  std::string tag = "Untagged";
  int layer = 0;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  Transform& transform() const { return *transform_; }
  RectTransform* rectTransform() const { return transform_->AsRect(); }
  SceneObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
  Scene* scene() const { return scene_; }
  SceneObject& root();

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component));
    return raw;
  }
  Component* AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (c->destroyed_) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
      if (c->destroyed_) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  // Depth first, this object first; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (const auto& child : children_) {
      if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Room for this many components and children, for a builder that knows how many will come.
  void Reserve(size_t components, size_t children) {
    components_.reserve(components);
    children_.reserve(children);
  }

  // A direct or deeper child by name, or a path "a/b/c" of child names.
  SceneObject* FindChild(const std::string& nameOrPath) const;
  // The first active object of that name in any loaded scene.
  static SceneObject* Find(const std::string& name);

  // Runs the named operation on every component of this object that has it.
  void SendMessage(const std::string& operation);

  // Removal takes effect at the end of the frame; DestroyImmediate at once.
  static void Destroy(SceneObject* object);
  static void Destroy(Component* component);
  static void DestroyImmediate(SceneObject* object);
  bool pendingDestroy() const { return pendingDestroy_; }

  // Used by Transform and the scene manager to move objects around.
  void Reparent(SceneObject* newParent);
  size_t SiblingIndex() const;
  void SetSiblingIndex(size_t index);
  void MoveToScene(Scene* scene);

 private:
  friend class Scene;
  friend class Lifecycle;
  friend class SceneManager;
  SceneObject(std::string name, bool rectTransform);
  Component* Attach(std::unique_ptr<Component> component);
  std::unique_ptr<SceneObject> Detach();
  void SetSceneRecursive(Scene* scene);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (const auto& c : components_) {
      if (c->destroyed_) continue;
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    for (const auto& child : children_) child->CollectInChildren<T>(out, includeInactive);
  }

  std::string name_;
  bool activeSelf_ = true;
  bool pendingDestroy_ = false;
  bool destroying_ = false;
  std::unique_ptr<Transform> transform_;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<SceneObject>> children_;
  SceneObject* parent_ = nullptr;
  Scene* scene_ = nullptr;
};

}  // namespace engine
