#pragma once
// A piece of behaviour on a scene object. Lifecycle hooks run in this order: Awake (creation, once the
// object is active), OnEnable, Start (before the first Update), Update, LateUpdate, FixedUpdate,
// OnDisable, OnDestroy; OnApplicationPause(bool) on pause and resume.

#include "engine/Object.h"
#include "engine/RoutineScheduler.h"

#include <string>

namespace engine {

class SceneObject;
class Transform;
struct TypeInfo;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  SceneObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // Delayed calls of a named operation of this component's type.
  void Invoke(const std::string& operation, float seconds);
  void CancelInvoke(const std::string& operation);
  void CancelInvoke();
  bool IsInvoking(const std::string& operation) const;

  // Runs a named operation of this component's type; false when the type has none of that name.
  bool CallOperation(const std::string& operation);
  bool CallOperation(const std::string& operation, int argument);
  bool CallOperation(const std::string& operation, const std::string& argument);

  // The registered type description of the most derived class, or null when it is not registered.
  const TypeInfo* Type() const;

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}

 private:
  friend class SceneObject;
  friend class Lifecycle;
  SceneObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool onEnabled_ = false;  // OnEnable ran and OnDisable has not yet
  bool started_ = false;
  bool destroyed_ = false;
  bool pendingDestroy_ = false;
  mutable const TypeInfo* type_ = nullptr;  // found once: operations by name are looked up per call
};

}  // namespace engine
