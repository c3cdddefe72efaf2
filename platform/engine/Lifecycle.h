#pragma once
// The engine's side of component lifecycles: activation, the per-frame hooks over all live
// components, pause notification and the end-of-frame destruction queue.

#include "engine/Object.h"

#include <vector>

namespace engine {

class Component;
class SceneObject;

class Lifecycle {
 public:
  // While a scope lives, new components wait for activation (a scene or template under construction).
  class SuspendScope {
   public:
    SuspendScope();
    ~SuspendScope();
    SuspendScope(const SuspendScope&) = delete;
    SuspendScope& operator=(const SuspendScope&) = delete;
  };
  static bool Suspended();

  static void Activate(Component& component);
  static void Deactivate(Component& component);
  // Brings every component of the subtree in line with its object's active state.
  static void RefreshSubtree(SceneObject& object);

  static void RunStart();
  static void RunUpdate();
  static void RunLateUpdate();
  static void RunFixedUpdate();
  static void NotifyPause(bool paused);

  static void QueueDestroy(SceneObject& object);
  static void QueueDestroy(Component& component);
  static void FlushDestroyed();
  // Runs OnDisable/OnDestroy over a subtree, children first; the caller frees it.
  static void TearDown(SceneObject& object);
  static void TearDown(Component& component);
  // Keeps objects destroyed at once from being freed until the outermost teardown has returned.
  class TearDownScope {
   public:
    TearDownScope();
    ~TearDownScope();
    TearDownScope(const TearDownScope&) = delete;
    TearDownScope& operator=(const TearDownScope&) = delete;
  };
  static bool TearingDown();
  // Frees a torn-down object once the outermost teardown returns.
  static void DeferFree(SceneObject& object);

 private:
  static void CollectLive(std::vector<Component*>& out, std::vector<ObjectHandle>& handles);
  template <class Fn>
  static void ForEachLive(Fn fn);
};

}  // namespace engine
