/*
 * Gives physics tests small helpers to place shapes and a listener to inspect afterwards. A test
 * derives from PhysicsTest, places shapes with Box and Ball, and adds a ContactRecorder to the
 * object whose events it wants to check. Each callback of the recorder goes through Add into one
 * list, in arrival order, which Count and First then search by event name.
 */
#pragma once
// A test host for physics: the engine's test host with the physics types registered and an empty world,
// and a component that records the contact and trigger events of its object.

#include "EngineTestSupport.h"

#include "engine/SceneObject.h"
#include "physics/BoxCollider.h"
#include "physics/CapsuleCollider.h"
#include "physics/MeshCollider.h"
#include "physics/Physics.h"
#include "physics/PhysicsTypes.h"
#include "physics/Rigidbody.h"
#include "physics/SphereCollider.h"

#include <string>
#include <vector>

class ContactRecorder : public engine::Component, public physics::ContactListener {
 public:
  struct Entry {
    std::string what;   // "enter", "stay", "exit", "trigger-enter", ...
    std::string other;  // the other collider's object, or "" once it is gone
    physics::Collision collision;
  };
  std::vector<Entry> entries;

  // An empty `other` matches every entry, so Count("exit") also includes exits whose other object
  // is already gone.
  int Count(const std::string& what, const std::string& other = {}) const {
    int n = 0;
    for (const Entry& e : entries) n += e.what == what && (other.empty() || e.other == other);
    return n;
  }
  // The pointer leads into `entries`, so a later event can invalidate it when the vector grows.
  // Null means no such event came.
  const Entry* First(const std::string& what) const {
    for (const Entry& e : entries) {
      if (e.what == what) return &e;
    }
    return nullptr;
  }

  void OnCollisionEnter(const physics::Collision& c) override { Add("enter", c); }
  void OnCollisionStay(const physics::Collision& c) override { Add("stay", c); }
  void OnCollisionExit(const physics::Collision& c) override { Add("exit", c); }
  void OnTriggerEnter(const physics::Collision& c) override { Add("trigger-enter", c); }
  void OnTriggerStay(const physics::Collision& c) override { Add("trigger-stay", c); }
  void OnTriggerExit(const physics::Collision& c) override { Add("trigger-exit", c); }

 private:
  // The name is copied at event time, so an entry can still be matched after the other object is
  // destroyed.
  void Add(const std::string& what, const physics::Collision& c) {
    entries.push_back({what, c.gameObject ? c.gameObject->name() : std::string(), c});
  }
};

class PhysicsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    physics::RegisterPhysicsTypes();
    physics::Physics::Reset();
    // Set before every test, so a step length changed by one test does not reach the next; 60
    // steps make one second.
    engine::Time::SetFixedDeltaTime(1.0f / 60.0f);
  }
  void TearDown() override {
    EngineTest::TearDown();
    physics::Physics::Reset();
  }

  // Adds no Rigidbody; a test that needs one on the box adds it to the returned object.
  engine::SceneObject* Box(const std::string& name, glm::vec3 position, glm::vec3 size, bool trigger = false) {
    auto* o = engine::SceneObject::Create(name);
    o->transform().SetPosition(position);
    auto* box = o->AddComponent<physics::BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    return o;
  }
  engine::SceneObject* Ball(const std::string& name, glm::vec3 position, float radius, bool body = true) {
    auto* o = engine::SceneObject::Create(name);
    o->transform().SetPosition(position);
    o->AddComponent<physics::SphereCollider>()->radius = radius;
    if (body) o->AddComponent<physics::Rigidbody>();
    return o;
  }
};
