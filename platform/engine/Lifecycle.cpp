#include "engine/Lifecycle.h"

#include "engine/Component.h"
#include "engine/DelayedCalls.h"
#include "engine/RoutineScheduler.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"

#include <algorithm>

namespace engine {
namespace {

int suspendDepth = 0;
std::vector<ObjectHandle> pendingObjects;
std::vector<ObjectHandle> pendingComponents;
// While any teardown runs, objects destroyed at once are only torn down; freeing them waits until the
// outermost teardown returns, so no hook's object (or an ancestor of it) is freed under it.
int tearDownDepth = 0;
std::vector<ObjectHandle> deferredFrees;

void Collect(SceneObject& object, std::vector<Component*>& out, std::vector<ObjectHandle>& handles) {
  if (!object.activeSelf()) return;
  for (const auto& c : object.components()) {
    out.push_back(c.get());
    handles.push_back(c->Handle());
  }
  for (const auto& child : object.children()) Collect(*child, out, handles);
}

}  // namespace

Lifecycle::SuspendScope::SuspendScope() { ++suspendDepth; }
Lifecycle::SuspendScope::~SuspendScope() { --suspendDepth; }
bool Lifecycle::Suspended() { return suspendDepth > 0; }

void Lifecycle::Activate(Component& c) {
  if (suspendDepth > 0 || c.destroyed_ || !c.owner_ || !c.owner_->activeInHierarchy()) return;
  const ObjectHandle handle = c.Handle();
  if (!c.awoken_) {
    c.awoken_ = true;
    c.Awake();
    // Awake may destroy or deactivate its own object.
    if (!Object::Lookup(handle) || c.destroyed_ || c.pendingDestroy_ || !c.owner_->activeInHierarchy()) return;
  }
  if (c.enabled_ && !c.onEnabled_) {
    c.onEnabled_ = true;
    c.OnEnable();
  }
}

void Lifecycle::Deactivate(Component& c) {
  if (c.onEnabled_) {
    c.onEnabled_ = false;
    c.OnDisable();
  }
}

void Lifecycle::RefreshSubtree(SceneObject& object) {
  const ObjectHandle handle = object.Handle();
  // Index loops: hooks may add components or children while we walk. The state is read again for
  // every component, since an OnEnable or OnDisable may toggle the object back.
  for (size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    if (object.activeInHierarchy()) {
      Activate(c);
    } else {
      const ObjectHandle component = c.Handle();
      Deactivate(c);
      // OnDisable may have destroyed the object at once; the component stopped its routines as it went.
      // One never woken has never been on an active object, so it has no routines to stop.
      if (Object::Lookup(component) && c.awoken_) RoutineScheduler::Instance().StopAll(&c);
    }
    if (!Object::Lookup(handle)) return;
  }
  for (size_t i = 0; i < object.children_.size(); ++i) {
    RefreshSubtree(*object.children_[i]);
    if (!Object::Lookup(handle)) return;
  }
}

void Lifecycle::CollectLive(std::vector<Component*>& out, std::vector<ObjectHandle>& handles) {
  out.clear();
  handles.clear();
  for (Scene* scene : SceneManager::LoadedScenes()) {
    for (const auto& root : scene->roots()) Collect(*root, out, handles);
  }
}

template <class Fn>
void Lifecycle::ForEachLive(Fn fn) {
  // A snapshot keeps the walk safe while hooks add, move or destroy objects.
  static thread_local std::vector<Component*> components;
  static thread_local std::vector<ObjectHandle> handles;
  static thread_local int depth = 0;
  std::vector<Component*> localComponents;
  std::vector<ObjectHandle> localHandles;
  auto& list = depth == 0 ? components : localComponents;
  auto& ids = depth == 0 ? handles : localHandles;
  ++depth;
  CollectLive(list, ids);
  for (size_t i = 0; i < list.size(); ++i) {
    if (Object::Lookup(ids[i]) != list[i]) continue;
    Component& c = *list[i];
    if (!c.onEnabled_ || c.destroyed_) continue;
    fn(c);
  }
  --depth;
}

void Lifecycle::RunStart() {
  ForEachLive([](Component& c) {
    if (!c.started_) {
      c.started_ = true;
      c.Start();
    }
  });
}

void Lifecycle::RunUpdate() {
  ForEachLive([](Component& c) {
    if (c.started_) c.Update();
  });
}

void Lifecycle::RunLateUpdate() {
  ForEachLive([](Component& c) {
    if (c.started_) c.LateUpdate();
  });
}

void Lifecycle::RunFixedUpdate() {
  ForEachLive([](Component& c) {
    if (c.started_) c.FixedUpdate();
  });
}

void Lifecycle::NotifyPause(bool paused) {
  ForEachLive([paused](Component& c) { c.OnApplicationPause(paused); });
}

void Lifecycle::QueueDestroy(SceneObject& object) {
  if (object.pendingDestroy_) return;
  object.pendingDestroy_ = true;
  pendingObjects.push_back(object.Handle());
}

void Lifecycle::QueueDestroy(Component& component) {
  if (component.pendingDestroy_) return;
  component.pendingDestroy_ = true;
  pendingComponents.push_back(component.Handle());
}

Lifecycle::TearDownScope::TearDownScope() { ++tearDownDepth; }

Lifecycle::TearDownScope::~TearDownScope() {
  if (--tearDownDepth > 0) return;
  ++tearDownDepth;  // freeing runs no hooks, but keep nested requests queued while it runs
  while (!deferredFrees.empty()) {
    auto handles = std::move(deferredFrees);
    deferredFrees.clear();
    for (ObjectHandle h : handles) {
      if (auto* o = static_cast<SceneObject*>(Object::Lookup(h))) o->Detach().reset();
    }
  }
  --tearDownDepth;
}

bool Lifecycle::TearingDown() { return tearDownDepth > 0; }

void Lifecycle::DeferFree(SceneObject& object) { deferredFrees.push_back(object.Handle()); }

void Lifecycle::TearDown(Component& c) {
  if (c.destroyed_) return;
  TearDownScope scope;
  Deactivate(c);
  c.destroyed_ = true;
  RoutineScheduler::Instance().StopAll(&c);
  DelayedCalls::Instance().CancelAll(c);
  if (c.awoken_) c.OnDestroy();
}

void Lifecycle::TearDown(SceneObject& object) {
  if (object.destroying_) return;
  object.destroying_ = true;
  TearDownScope scope;
  for (size_t i = 0; i < object.children_.size(); ++i) TearDown(*object.children_[i]);
  for (size_t i = 0; i < object.components_.size(); ++i) TearDown(*object.components_[i]);
}

void Lifecycle::FlushDestroyed() {
  // Destroying may queue more (OnDestroy destroying others); repeat until quiet.
  while (!pendingObjects.empty() || !pendingComponents.empty()) {
    auto components = std::move(pendingComponents);
    pendingComponents.clear();
    for (ObjectHandle h : components) {
      auto* c = static_cast<Component*>(Object::Lookup(h));
      if (!c) continue;
      TearDown(*c);
      // OnDestroy may have destroyed its own object, and the component with it.
      c = static_cast<Component*>(Object::Lookup(h));
      if (!c) continue;
      SceneObject& owner = c->gameObject();
      auto& list = owner.components_;
      auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
      if (it != list.end()) list.erase(it);
    }
    auto objects = std::move(pendingObjects);
    pendingObjects.clear();
    for (ObjectHandle h : objects) {
      auto* o = static_cast<SceneObject*>(Object::Lookup(h));
      if (o) SceneObject::DestroyImmediate(o);
    }
  }
}

}  // namespace engine

