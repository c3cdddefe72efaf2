#include "physics/detail/PhysicsWorld.h"

// Deriving from Bullet's shapes emits their inline functions here, where the optimiser flags a
// Bullet-internal temporary (btBoxShape::getPlane) it cannot see through. GCC's warning only: clang
// has no such group and would refuse the pragma.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "physics/BoxCollider.h"
#include "physics/CapsuleCollider.h"
#include "physics/Contacts.h"
#include "physics/MeshCollider.h"
#include "physics/Rigidbody.h"
#include "physics/SphereCollider.h"
#include "physics/detail/BulletMath.h"

#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace physics {

// Reads and writes the parts of a Rigidbody that only the world touches.
struct BodyAccess {
  static Rigidbody& Of(Rigidbody& b) { return b; }
  static void ApplyPending(Rigidbody& rb, btRigidBody& body) {
    if (rb.velocitySet_) body.setLinearVelocity(btVector3(rb.velocity_.x, rb.velocity_.y, rb.velocity_.z));
    if (rb.angularVelocitySet_)
      body.setAngularVelocity(btVector3(rb.angularVelocity_.x, rb.angularVelocity_.y, rb.angularVelocity_.z));
    const glm::vec3 f = rb.pendingForce_, t = rb.pendingTorque_, i = rb.pendingImpulse_, a = rb.pendingAngularImpulse_;
    if (f != glm::vec3(0.0f)) body.applyCentralForce(btVector3(f.x, f.y, f.z));
    if (t != glm::vec3(0.0f)) body.applyTorque(btVector3(t.x, t.y, t.z));
    if (i != glm::vec3(0.0f)) body.applyCentralImpulse(btVector3(i.x, i.y, i.z));
    if (a != glm::vec3(0.0f)) body.applyTorqueImpulse(btVector3(a.x, a.y, a.z));
    if (rb.sleepRequested_) {
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
      body.setActivationState(ISLAND_SLEEPING);
    } else if (rb.wakeRequested_ || rb.velocitySet_ || rb.angularVelocitySet_) {
      body.activate(true);
    }
    rb.pendingForce_ = rb.pendingTorque_ = rb.pendingImpulse_ = rb.pendingAngularImpulse_ = glm::vec3(0.0f);
    rb.velocitySet_ = rb.angularVelocitySet_ = rb.sleepRequested_ = rb.wakeRequested_ = false;
  }
  static void ReadBack(Rigidbody& rb, const btRigidBody& body) {
    const btVector3 v = body.getLinearVelocity(), w = body.getAngularVelocity();
    rb.velocity_ = {v.x(), v.y(), v.z()};
    rb.angularVelocity_ = {w.x(), w.y(), w.z()};
    rb.sleeping_ = body.getActivationState() == ISLAND_SLEEPING;
  }
  static void KeepVelocity(Rigidbody& rb) { rb.velocitySet_ = rb.angularVelocitySet_ = true; }
};

namespace detail {
namespace {

enum class BodyKind { Static, Kinematic, Dynamic };

const char* TypeName(ColliderKind kind) {
  switch (kind) {
    case ColliderKind::Box: return "BoxCollider";
    case ColliderKind::Sphere: return "SphereCollider";
    case ColliderKind::Capsule: return "CapsuleCollider";
    case ColliderKind::Mesh: return "MeshCollider";
  }
  return "Collider";
}

uint64_t Key(const Collider* c) {
  const engine::ObjectHandle h = c->Handle();
  return (static_cast<uint64_t>(h.slot) << 32) | h.generation;
}

// Bit for bit, so a NaN size counts as unchanged and is reported once, not every step.
bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool Same(const glm::vec3& a, const glm::vec3& b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }

// A child's world scale wobbles in its last bits as its body turns; that is no change of shape.
bool SameScale(const glm::vec3& a, const glm::vec3& b) {
  if (Same(a, b)) return true;
  for (int i = 0; i < 3; ++i) {
    if (!(std::abs(a[i] - b[i]) <= 1e-5f * std::max(1.0f, std::abs(a[i])))) return false;
  }
  return true;
}

// Everything a collider's own shape depends on; a change rebuilds it.
struct ShapeSignature {
  ColliderKind kind = ColliderKind::Box;
  glm::vec3 dims{0.0f};
  glm::vec3 scale{1.0f};
  bool hull = false;  // a mesh as its convex hull
  bool finitePose = true;
  int mesh = 0;
  bool operator==(const ShapeSignature& o) const {
    return kind == o.kind && Same(dims, o.dims) && SameScale(scale, o.scale) && hull == o.hull &&
           finitePose == o.finitePose && mesh == o.mesh;
  }
};

// Everything a Bullet object depends on besides its parts' shapes.
struct ActorSignature {
  BodyKind kind = BodyKind::Static;
  float mass = 0.0f, drag = 0.0f, angularDrag = 0.0f, friction = 0.0f, bounciness = 0.0f;
  bool gravity = true, trigger = false;
  bool operator==(const ActorSignature& o) const {
    return kind == o.kind && trigger == o.trigger && Same(mass, o.mass) && Same(drag, o.drag) && Same(angularDrag, o.angularDrag) &&
           Same(friction, o.friction) && Same(bounciness, o.bounciness) && gravity == o.gravity;
  }
};

// A shape whose bounds may be padded. Bullet drops a compound part's contacts as soon as the part's
// bounds stop overlapping the other object's, which for a part resting on a surface happens by a hair
// now and then; parts get the contact threshold added, as the broadphase does for whole objects.
struct Padding {
  btScalar pad = 0.0f;
};
template <class Shape>
class Padded : public Shape, public Padding {
 public:
  using Shape::Shape;
  void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override {
    Shape::getAabb(t, aabbMin, aabbMax);
    const btVector3 p(pad, pad, pad);
    aabbMin -= p;
    aabbMax += p;
  }
};

template <class Shape, class... Args>
std::unique_ptr<btCollisionShape> MakePadded(Padding*& padding, Args&&... args) {
  auto shape = std::make_unique<Padded<Shape>>(std::forward<Args>(args)...);
  padding = shape.get();
  return shape;
}

struct Listener {
  engine::Ref<engine::Component> component;
  ContactListener* listener = nullptr;
};
using Listeners = std::vector<Listener>;

struct Actor;

// One collider.
struct Record {
  engine::Ref<Collider> collider;
  Collider* raw = nullptr;
  engine::Ref<engine::SceneObject> object;  // the collider's, for the events (a component never changes object)
  uint64_t key = 0;
  int layer = 0;
  bool trigger = false;
  Actor* actor = nullptr;
  // Its own shape (null while its sizes are bad), and what it was built from.
  bool shapeBuilt = false;
  ShapeSignature shapeSignature;
  std::unique_ptr<btCollisionShape> shape;
  Padding* padding = nullptr;  // the shape's
  std::unique_ptr<btTriangleMesh> triangles;
  // The body it belongs to: the nearest enabled Rigidbody on its object or above. Looked up again only
  // when the hierarchy above it, its components or the bodies change.
  uint64_t seenChain = ~0ull;
  size_t seenComponents = static_cast<size_t>(-1), seenBodyComponents = static_cast<size_t>(-1);
  uint64_t seenGeneration = ~0ull;
  engine::Ref<Rigidbody> rigidbody;
  engine::Ref<engine::SceneObject> bodyObject;
  const engine::SceneObject* group = nullptr;  // its body's object, or its own: parts of one never meet
  // Components that hear its contacts: on its object and on its body's object. Events point at the
  // list; a list replaced or left behind while events may still point at it is kept until they are out.
  bool listens = false;
  std::shared_ptr<const Listeners> listeners;
};

// One Bullet object: a static collider, a trigger on a body (moving with its own object), or a body
// with its solid colliders (its own and its children's, as one compound shape).
struct Actor {
  uint64_t id = 0;  // the body's object or the lone record, for finding it again when regrouping
  BodyKind kind = BodyKind::Static;
  bool trigger = false;
  bool lone = false;  // a static collider or a body's trigger, alone in its object
  engine::Ref<engine::SceneObject> driver;  // the object whose transform it takes (and gives, when dynamic)
  engine::Ref<Rigidbody> rigidbody;
  const engine::SceneObject* group = nullptr;
  std::vector<Record*> members;
  std::vector<Record*> parts;  // members with a shape, by child index of the compound
  std::vector<btTransform> offsets;  // of the parts, in the driver's space
  int layer = 0;
  bool dirty = true;
  bool built = false;  // built once (or refused) for the current signature
  bool wasDynamic = false;
  ActorSignature signature;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btDefaultMotionState> motion;
  std::unique_ptr<btCollisionObject> object;
  glm::vec3 lastPosition{0.0f};
  glm::quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 preStepVelocity{0.0f};
  glm::vec3 stepPosition{0.0f};  // a kinematic body's place at the last step, for its speed

  btRigidBody* rigid() const { return kind == BodyKind::Static ? nullptr : static_cast<btRigidBody*>(object.get()); }
  // The collider behind a child index Bullet reports (contact points, ray hits).
  Record* Part(int index) const {
    if (parts.size() == 1) return parts[0];
    if (index < 0 || static_cast<size_t>(index) >= parts.size()) return parts.empty() ? nullptr : parts[0];
    return parts[static_cast<size_t>(index)];
  }
};

struct PairState {
  uint64_t ka = 0, kb = 0;  // ka < kb
  Record* a = nullptr;
  Record* b = nullptr;
  bool trigger = false;
  uint32_t first = 0, count = 0;  // its raw contacts, while the step's pairs are formed
  bool operator<(const PairState& o) const { return ka != o.ka ? ka < o.ka : kb < o.kb; }
  bool SameKey(const PairState& o) const { return ka == o.ka && kb == o.kb; }
};

// A touching manifold (or one point of it, between parts of compounds) before pairs are formed.
struct RawContact {
  PairState pair;
  const btPersistentManifold* manifold = nullptr;
  int point = -1;  // all points when -1
  bool swap = false;
};
// What the raw contacts are sorted by: small, so the sort moves little.
struct RawOrder {
  uint64_t ka = 0, kb = 0;
  uint32_t index = 0;
  bool operator<(const RawOrder& o) const { return ka != o.ka ? ka < o.ka : kb < o.kb; }
};

// One event as it waits for delivery; the Collision a handler sees is made from it then.
struct Event {
  enum Kind { Enter, Stay, Exit } kind = Enter;
  bool trigger = false;
  bool flip = false;  // the points' normals face the other collider
  engine::Ref<Collider> self, other;
  engine::Ref<engine::SceneObject> otherObject;
  engine::Ref<Rigidbody> otherBody;
  glm::vec3 relativeVelocity{0.0f};
  uint32_t first = 0, count = 0;  // its points in the list's points
  const Listeners* listeners = nullptr;  // of this collider
  std::shared_ptr<const Listeners> keep;  // only for an Exit of a collider that left the world
};

// Events of one step and their points, kept with their buffers so the next step reuses them.
class EventList {
 public:
  Event& Add() {
    if (used_ == events_.size()) events_.emplace_back();
    Event& e = events_[used_++];
    e.first = e.count = 0;
    return e;
  }
  size_t size() const { return used_; }
  Event& operator[](size_t i) { return events_[i]; }
  std::vector<ContactPoint>& points() { return points_; }
  void Clear() {
    for (size_t i = 0; i < used_; ++i) {
      events_[i].listeners = nullptr;
      events_[i].keep.reset();
    }
    used_ = 0;
    points_.clear();
  }

 private:
  std::vector<Event> events_;
  size_t used_ = 0;
  std::vector<ContactPoint> points_;
};

struct LayerFilter : btOverlapFilterCallback {
  std::array<uint32_t, 32>* ignore = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* a0 = static_cast<Actor*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    auto* a1 = static_cast<Actor*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    if (!a0 || !a1 || a0->group == a1->group) return false;  // parts of one body or object never meet
    if (((*ignore)[static_cast<size_t>(a0->layer)] >> a1->layer) & 1u) return false;
    // Two unmoved-by-physics colliders only matter when one of them is a trigger.
    if (a0->kind != BodyKind::Dynamic && a1->kind != BodyKind::Dynamic) return a0->trigger || a1->trigger;
    return true;
  }
};

// Bullet's world without its per-step search for continuous collision: no body here sets a motion
// threshold, so the search finds nothing, yet it predicts every body's motion once more to learn that.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void createPredictiveContacts(btScalar) override { releasePredictiveContacts(); }
};

bool RecordAccepts(const Record* r, int layerMask, bool hitTriggers) {
  return r && ((layerMask >> r->layer) & 1) && (hitTriggers || !r->trigger);
}

uint64_t ChainOf(const engine::SceneObject& o) {
  uint64_t h = 0;
  for (const engine::SceneObject* p = o.parent(); p; p = p->parent()) {
    h = h * 1000003u ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
  }
  return h;
}

class World {
 public:
  World()
      : dispatcher_(&configuration_),
        world_(&dispatcher_, &broadphase_, &solver_, &configuration_) {
    ResetSettings();
    filter_.ignore = &ignore_;
    world_.getPairCache()->setOverlapFilterCallback(&filter_);
    world_.setForceUpdateAllAabbs(false);
    // The broadphase pads each moving object's bounds so small moves need no update; every pair of
    // padded bounds that meet is a pair Bullet keeps and checks each step. Bullet's 5 cm made a resting
    // pile of half-metre bodies keep three pairs for every one that touched; 2 cm (its contact
    // threshold) keeps fewer at the cost of a few more updates. Bullet reads this global per update.
    gDbvtMargin = 0.02f;
    // Six solver passes per step, as game engines default to; Bullet's ten cost much and stacks of a
    // few bodies settle as well.
    world_.getSolverInfo().m_numIterations = 6;
    // Spheres meet boxes in closed form rather than by the general convex search: the same rounded box
    // and contact, without the search's numerical noise, at a fraction of the cost.
    boxSphere_.m_swapped = true;
    dispatcher_.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &sphereBox_);
    dispatcher_.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, &boxSphere_);
  }
  ~World() { Clear(); }

  void ResetSettings() {
    ignore_.fill(0u);
    world_.setGravity(btVector3(0.0f, -9.81f, 0.0f));
  }

  void Clear() {
    for (auto& a : actors_) UnbuildActor(*a);
    actors_.clear();
    for (auto& r : records_) {
      UnbuildShape(*r);
      Retire(*r);
    }
    records_.clear();
    index_.clear();
    pairs_.clear();
    pending_.Clear();  // not released: a handler may be reading one of them
    delivering_.Clear();
    structureDirty_ = true;
  }

  void Add(Collider* c) {
    if (auto it = index_.find(c); it != index_.end()) {
      if (it->second->collider.Get() == c) return;
      Remove(c);  // a destroyed collider's record at the same address
    }
    auto record = std::make_unique<Record>();
    record->collider = engine::Ref<Collider>(c);
    record->raw = c;
    record->object = engine::Ref<engine::SceneObject>(&c->gameObject());
    record->key = Key(c);
    record->trigger = c->isTrigger;
    index_[c] = record.get();
    records_.push_back(std::move(record));
    structureDirty_ = true;
    ++generation_;
  }

  void Remove(Collider* c) {
    auto it = index_.find(c);
    if (it == index_.end()) return;
    Record* r = it->second;
    // A touch that ends because a collider left the world still ends once, for both sides.
    for (const PairState& p : pairs_) {
      if (p.a == r || p.b == r) QueueExit(p, true);
    }
    std::erase_if(pairs_, [r](const PairState& p) { return p.a == r || p.b == r; });
    if (Actor* a = r->actor) {
      UnbuildActor(*a);  // its compound points at the shape going away
      std::erase(a->members, r);
      a->dirty = true;
    }
    UnbuildShape(*r);
    Retire(*r);
    index_.erase(it);
    std::erase_if(records_, [r](const std::unique_ptr<Record>& x) { return x.get() == r; });
    structureDirty_ = true;
    ++generation_;
  }

  // A Rigidbody came or went: every collider looks for its body again.
  void BodiesChanged() { ++generation_; }

  bool InWorld(const Collider* c) const {
    auto it = index_.find(const_cast<Collider*>(c));
    if (it == index_.end()) return false;
    const Record* r = it->second;
    return r->actor && r->actor->object && std::find(r->actor->parts.begin(), r->actor->parts.end(), r) != r->actor->parts.end();
  }

  void Sync(float dt) {
    // Colliders destroyed without being disabled first (an engine reset) leave the world here.
    for (size_t i = records_.size(); i-- > 0;) {
      if (!records_[i]->collider) Remove(records_[i]->raw);
    }
    // From here on every record's collider is alive: nothing below destroys one.
    for (auto& rp : records_) {
      Record& r = *rp;
      Collider& c = *r.raw;
      if (Resolve(r, c)) structureDirty_ = true;
      if (c.isTrigger != r.trigger) {
        r.trigger = c.isTrigger;
        structureDirty_ = true;
      }
      r.layer = std::clamp(c.gameObject().layer, 0, 31);
    }
    if (structureDirty_) Regroup();
    for (auto& ap : actors_) Update(*ap, dt);
  }

  void Step(float dt) {
    Sync(dt);
    if (dt > 0.0f) world_.stepSimulation(dt, 0);
    for (auto& ap : actors_) {
      Actor& a = *ap;
      if (a.kind != BodyKind::Dynamic || !a.object) continue;
      engine::SceneObject* o = a.driver.Get();
      if (!o) continue;
      const btTransform& pose = a.object->getWorldTransform();
      engine::Transform& t = o->transform();
      t.SetPosition(Glm(pose.getOrigin()));
      t.SetRotation(Glm(pose.getRotation()));
      a.lastPosition = t.position();
      a.lastRotation = t.rotation();
      if (Rigidbody* rb = a.rigidbody.Get()) BodyAccess::ReadBack(*rb, *a.rigid());
    }
    CollectContacts();
    Deliver();
  }

  void UpdateForQuery() {
    Sync(0.0f);
    world_.updateAabbs();
  }

  btDiscreteDynamicsWorld& world() { return world_; }
  std::array<uint32_t, 32>& ignore() { return ignore_; }
  int colliderCount() const {
    int n = 0;
    for (const auto& a : actors_) n += a->object ? static_cast<int>(a->parts.size()) : 0;
    return n;
  }
  int pairCount() const { return static_cast<int>(pairs_.size()); }

 private:
  // Finds the collider's body and listeners again when something they depend on changed; true when
  // the body changed.
  bool Resolve(Record& r, Collider& c) {
    engine::SceneObject& own = c.gameObject();
    const uint64_t chain = ChainOf(own);
    engine::SceneObject* bodyObject = r.bodyObject.Get();
    const size_t bodyComponents = bodyObject ? bodyObject->components().size() : 0;
    if (chain == r.seenChain && generation_ == r.seenGeneration && own.components().size() == r.seenComponents &&
        bodyComponents == r.seenBodyComponents && (r.rigidbody.Handle().slot == 0 || r.rigidbody)) {
      return false;
    }
    r.seenChain = chain;
    r.seenGeneration = generation_;
    r.seenComponents = own.components().size();
    Rigidbody* found = nullptr;
    for (engine::SceneObject* o = &own; o && !found; o = o->parent()) {
      for (const auto& comp : o->components()) {
        auto* rb = dynamic_cast<Rigidbody*>(comp.get());
        if (rb && rb->enabled()) {
          found = rb;
          break;
        }
      }
    }
    const engine::ObjectHandle before = r.rigidbody.Handle();
    r.rigidbody = found ? engine::Ref<Rigidbody>(found) : engine::Ref<Rigidbody>();
    r.bodyObject = found ? engine::Ref<engine::SceneObject>(&found->gameObject()) : engine::Ref<engine::SceneObject>();
    r.group = found ? &found->gameObject() : &own;
    r.seenBodyComponents = found ? found->gameObject().components().size() : 0;
    auto listeners = std::make_shared<Listeners>();
    auto collect = [&](engine::SceneObject& o) {
      for (const auto& comp : o.components()) {
        if (auto* l = dynamic_cast<ContactListener*>(comp.get())) listeners->push_back({engine::Ref<engine::Component>(comp.get()), l});
      }
    };
    collect(own);
    if (found && &found->gameObject() != &own) collect(found->gameObject());
    r.listens = !listeners->empty();
    Retire(r);
    r.listeners = std::move(listeners);
    return !(before == r.rigidbody.Handle());
  }

  // Sorts the colliders into Bullet objects again after colliders or bodies came, went or moved
  // between bodies. Objects whose parts stay the same are kept as they are.
  void Regroup() {
    structureDirty_ = false;
    struct Plan {
      uint64_t id;
      BodyKind kind;
      Record* lone;  // a static collider or a body's trigger
      engine::SceneObject* body;
      std::vector<Record*> members;
    };
    std::vector<Plan> plans;
    std::unordered_map<const engine::SceneObject*, size_t> bodies;
    for (auto& rp : records_) {
      Record& r = *rp;
      engine::SceneObject* body = r.bodyObject.Get();
      if (!body) {
        plans.push_back({reinterpret_cast<uintptr_t>(&r), BodyKind::Static, &r, nullptr, {&r}});
        continue;
      }
      auto [it, fresh] = bodies.try_emplace(body, plans.size());
      if (fresh) plans.push_back({reinterpret_cast<uintptr_t>(body), BodyKind::Dynamic, nullptr, body, {}});
      plans[it->second].members.push_back(&r);
    }
    // A body's triggers move with it as parts of their own, unless the body has nothing solid.
    const size_t planned = plans.size();
    for (size_t i = 0; i < planned; ++i) {
      if (!plans[i].body) continue;
      std::vector<Record*>& m = plans[i].members;
      if (std::all_of(m.begin(), m.end(), [](const Record* r) { return r->trigger; })) continue;
      std::vector<Record*> triggers;
      std::erase_if(m, [&](Record* r) {
        if (!r->trigger) return false;
        triggers.push_back(r);
        return true;
      });
      for (Record* t : triggers) plans.push_back({reinterpret_cast<uintptr_t>(t), BodyKind::Kinematic, t, nullptr, {t}});
    }
    std::unordered_map<uint64_t, std::unique_ptr<Actor>> old;
    for (auto& a : actors_) old[a->id] = std::move(a);
    actors_.clear();
    for (Plan& p : plans) {
      std::unique_ptr<Actor> a;
      if (auto it = old.find(p.id); it != old.end() && it->second->members == p.members) {
        a = std::move(it->second);
        old.erase(it);
      } else {
        a = std::make_unique<Actor>();
        a->id = p.id;
        if (it != old.end()) {
          UnbuildActor(*it->second);
          a->wasDynamic = it->second->wasDynamic;
          old.erase(it);
        }
        a->members = p.members;
      }
      a->group = p.lone ? p.lone->group : p.body;
      a->lone = p.lone != nullptr;
      if (p.lone && p.kind == BodyKind::Kinematic) {
        a->driver = engine::Ref<engine::SceneObject>(&p.lone->collider->gameObject());
        a->rigidbody = p.lone->rigidbody;
      } else if (p.lone) {
        a->driver = engine::Ref<engine::SceneObject>(&p.lone->collider->gameObject());
        a->rigidbody = engine::Ref<Rigidbody>();
      } else {
        a->driver = engine::Ref<engine::SceneObject>(p.body);
        a->rigidbody = p.members.front()->rigidbody;
      }
      for (Record* r : a->members) r->actor = a.get();
      actors_.push_back(std::move(a));
    }
    for (auto& [id, a] : old) UnbuildActor(*a);
  }

  static ActorSignature SignatureOf(const Actor& a, const Rigidbody* rb) {
    ActorSignature s;
    s.trigger = std::all_of(a.members.begin(), a.members.end(), [](const Record* r) { return r->trigger; });
    if (a.lone) {
      s.kind = a.members.front()->bodyObject ? BodyKind::Kinematic : BodyKind::Static;  // a body's trigger is carried along
    } else {
      s.kind = rb && rb->isKinematic ? BodyKind::Kinematic : BodyKind::Dynamic;
    }
    if (rb && s.kind == BodyKind::Dynamic) {
      s.mass = rb->mass;
      s.drag = rb->drag;
      s.angularDrag = rb->angularDrag;
      s.gravity = rb->useGravity;
    }
    if (const Collider* first = a.members.empty() ? nullptr : a.members.front()->raw) {
      s.friction = first->friction;
      s.bounciness = first->bounciness;
    }
    return s;
  }

  // Where a part's shape sits in its actor's driver: its centre carried up through the local transforms
  // between its object and the driver. Taken from the local values only, so a body that moves does not
  // move its parts within it (Bullet starts a compound's contacts afresh when a part moves).
  static btTransform OffsetOf(const Record& r, const engine::Transform& driver) {
    const Collider& c = *r.raw;
    glm::vec3 position = Finite(c.center) ? c.center : glm::vec3(0.0f);
    glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
    for (const engine::Transform* t = &c.transform(); t && t != &driver; t = t->parent()) {
      position = t->localTranslation() + t->localRotation * (t->localScale * position);
      rotation = t->localRotation * rotation;
    }
    position *= driver.lossyScale();
    return btTransform(Bt(glm::normalize(rotation)), Bt(position));
  }

  static bool Identity(const btTransform& t) {
    return t.getOrigin().length2() < 1e-12f && std::abs(std::abs(t.getRotation().w()) - 1.0f) < 1e-7f;
  }
  // Whether a lone part sits right on its body's origin; the common case, a collider on the body's own
  // object, without building the offset.
  static bool OnOrigin(const Record& r, const engine::Transform& driver) {
    const Collider& c = *r.raw;
    if (&c.transform() != &driver) return Identity(OffsetOf(r, driver));
    const glm::vec3 p = Finite(c.center) ? c.center * driver.lossyScale() : glm::vec3(0.0f);
    return glm::dot(p, p) < 1e-12f;
  }
  static bool Same(const btTransform& a, const btTransform& b) {
    return a.getOrigin() == b.getOrigin() && a.getBasis() == b.getBasis();
  }

  void Update(Actor& a, float dt) {
    engine::SceneObject* driverObject = a.driver.Get();
    if (a.members.empty() || !driverObject) return;
    a.layer = std::clamp(driverObject->layer, 0, 31);
    Rigidbody* rb = a.rigidbody.Get();
    const ActorSignature s = SignatureOf(a, rb);
    if (!a.built || !(s == a.signature)) {
      a.dirty = true;
    }
    engine::Transform& driver = driverObject->transform();
    const glm::vec3 position = driver.position();
    const glm::quat rotation = driver.rotation();
    // Each collider's own shape; a concave mesh is its hull when it moves or shares a body.
    for (Record* r : a.members) {
      Collider& c = *r->raw;
      ShapeSignature ss;
      ss.kind = c.kind();
      ss.scale = c.transform().lossyScale();
      ss.finitePose = Finite(c.transform().position()) && Finite(c.transform().rotation());
      switch (ss.kind) {
        case ColliderKind::Box: ss.dims = static_cast<BoxCollider&>(c).size; break;
        case ColliderKind::Sphere: ss.dims.x = static_cast<SphereCollider&>(c).radius; break;
        case ColliderKind::Capsule: {
          auto& cap = static_cast<CapsuleCollider&>(c);
          ss.dims = {cap.radius, cap.height, static_cast<float>(cap.direction)};
          break;
        }
        case ColliderKind::Mesh: {
          auto& mesh = static_cast<MeshCollider&>(c);
          ss.hull = mesh.convex || s.kind == BodyKind::Dynamic || a.members.size() > 1;
          ss.mesh = mesh.meshRevision();
          break;
        }
      }
      if (!r->shapeBuilt || !(ss == r->shapeSignature)) {
        UnbuildActor(a);  // its object holds the old shape
        BuildShape(*r, c, ss);
        a.dirty = true;
      }
    }
    if (a.dirty) {
      a.signature = s;
      BuildActor(a, position, rotation);
    }
    if (!a.object) return;
    // Parts under a body follow their objects within it.
    if (a.compound) {
      for (size_t i = 0; i < a.parts.size(); ++i) {
        const btTransform offset = OffsetOf(*a.parts[i], driver);
        if (!Same(offset, a.offsets[i])) {
          a.offsets[i] = offset;
          a.compound->updateChildTransform(static_cast<int>(i), offset, true);
          if (a.kind != BodyKind::Dynamic) world_.updateSingleAabb(a.object.get());
        }
      }
    } else if (!OnOrigin(*a.parts[0], driver)) {
      BuildActor(a, position, rotation);  // a part moved off its body's origin: it needs a compound now
      if (!a.object) return;
    }
    const glm::vec3 shift = position - a.lastPosition;
    const bool moved = glm::dot(shift, shift) > 1e-10f || std::abs(glm::dot(rotation, a.lastRotation)) < 1.0f - 1e-6f;
    btTransform pose(Bt(glm::normalize(rotation)), Bt(position));
    switch (a.kind) {
      case BodyKind::Static:
        if (moved) {
          a.object->setWorldTransform(pose);
          world_.updateSingleAabb(a.object.get());  // only moving bodies get theirs each step
        }
        a.preStepVelocity = glm::vec3(0.0f);
        break;
      case BodyKind::Kinematic:
        a.motion->setWorldTransform(pose);
        if (moved) {
          a.object->setWorldTransform(pose);  // queries between steps see it there too
          world_.updateSingleAabb(a.object.get());
        }
        if (dt > 0.0f) {
          a.preStepVelocity = (position - a.stepPosition) / dt;
          a.stepPosition = position;
        }
        break;
      case BodyKind::Dynamic: {
        btRigidBody* body = a.rigid();
        if (moved) {  // moved by hand: the body goes where the object went
          body->setWorldTransform(pose);
          body->setInterpolationWorldTransform(pose);
          body->activate(true);
        }
        if (rb) BodyAccess::ApplyPending(*rb, *body);
        a.preStepVelocity = Glm(body->getLinearVelocity());
        break;
      }
    }
    a.lastPosition = position;
    a.lastRotation = rotation;
  }

  // Null shape when the sizes are bad, with one line saying why.
  void BuildShape(Record& r, Collider& c, const ShapeSignature& s) {
    UnbuildShape(r);
    r.shapeBuilt = true;
    r.shapeSignature = s;
    const std::string where = std::string(TypeName(s.kind)) + " on '" + c.gameObject().name() + "': ";
    if (!s.finitePose) {
      engine::Log::Error(where + "its object's position or rotation is not a finite number; the collider is left out");
      return;
    }
    std::string error;
    r.shape = MakeShape(r, c, s, error);
    if (!r.shape) {
      engine::Log::Error(where + error + "; the collider is left out");
      r.triangles.reset();
    }
  }

  static void UnbuildShape(Record& r) {
    r.padding = nullptr;
    r.shape.reset();
    r.triangles.reset();
  }

  std::unique_ptr<btCollisionShape> MakeShape(Record& r, Collider& c, const ShapeSignature& s, std::string& error) {
    const glm::vec3 scale = glm::abs(s.scale);
    if (!Finite(s.scale)) {
      error = "its object's scale " + Text(s.scale) + " is not a finite number";
      return nullptr;
    }
    switch (s.kind) {
      case ColliderKind::Box: {
        if (!Finite(s.dims) || s.dims.x < 0 || s.dims.y < 0 || s.dims.z < 0) {
          error = "size " + Text(s.dims) + " must be finite and not negative";
          return nullptr;
        }
        const glm::vec3 half = s.dims * scale * 0.5f;
        auto box = MakePadded<btBoxShape>(r.padding, Bt(half));
        // Bullet rounds a box by its margin; keep the margin within small boxes.
        box->setMargin(std::min(0.04f, 0.25f * std::min({half.x, half.y, half.z})));
        return box;
      }
      case ColliderKind::Sphere: {
        if (!Finite(s.dims.x) || s.dims.x <= 0) {
          error = "radius " + std::to_string(s.dims.x) + " must be a finite number above 0";
          return nullptr;
        }
        return MakePadded<btSphereShape>(r.padding, s.dims.x * std::max({scale.x, scale.y, scale.z}));
      }
      case ColliderKind::Capsule: {
        const float radius = s.dims.x, height = s.dims.y;
        const int axis = static_cast<int>(s.dims.z);
        if (!Finite(radius) || radius <= 0 || !Finite(height) || height < 0) {
          error = "radius " + std::to_string(radius) + " and height " + std::to_string(height) +
                  " must be finite, the radius above 0 and the height not negative";
          return nullptr;
        }
        if (axis < 0 || axis > 2) {
          error = "direction " + std::to_string(axis) + " must be 0 (x), 1 (y) or 2 (z)";
          return nullptr;
        }
        const float across = axis == 0 ? std::max(scale.y, scale.z) : axis == 1 ? std::max(scale.x, scale.z)
                                                                                 : std::max(scale.x, scale.y);
        const float rr = radius * across;
        const float cylinder = std::max(0.0f, height * scale[axis] - 2.0f * rr);
        if (axis == 0) return MakePadded<btCapsuleShapeX>(r.padding, rr, cylinder);
        if (axis == 1) return MakePadded<btCapsuleShape>(r.padding, rr, cylinder);
        return MakePadded<btCapsuleShapeZ>(r.padding, rr, cylinder);
      }
      case ColliderKind::Mesh: {
        auto& mesh = static_cast<MeshCollider&>(c);
        if (!mesh.LoadModelMesh(error)) return nullptr;
        const auto& v = mesh.vertices();
        const auto& idx = mesh.indices();
        if (idx.size() < 3 || idx.size() % 3 != 0) {
          error = "the mesh has no triangles";
          return nullptr;
        }
        for (uint32_t i : idx) {
          if (i >= v.size()) {
            error = "the mesh has an index beyond its " + std::to_string(v.size()) + " vertices";
            return nullptr;
          }
        }
        for (const glm::vec3& p : v) {
          if (!Finite(p)) {
            error = "the mesh has a vertex that is not a finite number";
            return nullptr;
          }
        }
        if (s.hull) {
          auto hull = std::make_unique<Padded<btConvexHullShape>>();
          for (uint32_t i : idx) hull->addPoint(Bt(v[i] * s.scale), false);
          hull->recalcLocalAabb();
          r.padding = hull.get();
          return hull;
        }
        r.triangles = std::make_unique<btTriangleMesh>(true, false);
        for (size_t i = 0; i + 2 < idx.size(); i += 3) {
          r.triangles->addTriangle(Bt(v[idx[i]] * s.scale), Bt(v[idx[i + 1]] * s.scale), Bt(v[idx[i + 2]] * s.scale));
        }
        return MakePadded<btBvhTriangleMeshShape>(r.padding, r.triangles.get(), true);
      }
    }
    return nullptr;
  }

  void BuildActor(Actor& a, const glm::vec3& position, const glm::quat& rotation) {
    UnbuildActor(a);
    const bool keepVelocity = a.wasDynamic;
    a.wasDynamic = false;
    a.dirty = false;
    a.built = true;
    const ActorSignature& s = a.signature;
    a.kind = s.kind;
    a.trigger = s.trigger;
    a.parts.clear();
    a.offsets.clear();
    engine::Transform& driver = a.driver->transform();
    for (Record* r : a.members) {
      if (!r->shape) continue;
      a.parts.push_back(r);
      a.offsets.push_back(OffsetOf(*r, driver));
    }
    if (a.parts.empty()) return;
    if (s.kind == BodyKind::Dynamic && (!Finite(s.mass) || s.mass <= 0.0f)) {
      const Collider& first = *a.parts.front()->raw;
      engine::Log::Error(std::string(TypeName(first.kind())) + " on '" + first.gameObject().name() + "': the Rigidbody's mass " +
                         std::to_string(s.mass) + " must be a finite number above 0; the collider is left out");
      a.parts.clear();
      a.offsets.clear();
      return;
    }
    btCollisionShape* shape = a.parts.front()->shape.get();
    if (a.parts.size() > 1 || !Identity(a.offsets.front())) {
      a.compound = std::make_unique<btCompoundShape>(a.parts.size() > 8, static_cast<int>(a.parts.size()));
      for (size_t i = 0; i < a.parts.size(); ++i) {
        if (Padding* p = a.parts[i]->padding) p->pad = gContactBreakingThreshold;
        a.compound->addChildShape(a.offsets[i], a.parts[i]->shape.get());
      }
      shape = a.compound.get();
    } else if (Padding* p = a.parts.front()->padding) {
      p->pad = 0.0f;
    }
    btTransform pose(Bt(glm::normalize(rotation)), Bt(position));
    if (s.kind == BodyKind::Static) {
      a.object = std::make_unique<btCollisionObject>();
      a.object->setCollisionShape(shape);
      a.object->setWorldTransform(pose);
    } else {
      const float mass = s.kind == BodyKind::Dynamic ? s.mass : 0.0f;
      btVector3 inertia(0, 0, 0);
      if (mass > 0.0f) shape->calculateLocalInertia(mass, inertia);
      // A body as round in its inertia as a ball or a cube feels no gyroscopic torque; Bullet would
      // still work it out every step (to rounding noise).
      const bool roundInertia = inertia.x() == inertia.y() && inertia.y() == inertia.z();
      a.motion = std::make_unique<btDefaultMotionState>(pose);
      btRigidBody::btRigidBodyConstructionInfo info(mass, s.kind == BodyKind::Kinematic ? a.motion.get() : nullptr,
                                                    shape, inertia);
      info.m_startWorldTransform = pose;
      auto body = std::make_unique<btRigidBody>(info);
      if (s.kind == BodyKind::Kinematic) {
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setActivationState(DISABLE_DEACTIVATION);
      } else {
        body->setDamping(std::clamp(s.drag, 0.0f, 1.0f), std::clamp(s.angularDrag, 0.0f, 1.0f));
        if (roundInertia) body->setFlags(body->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
        if (!s.gravity) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      }
      a.object = std::move(body);
    }
    a.object->setFriction(s.friction);
    a.object->setRestitution(s.bounciness);
    if (s.trigger) a.object->setCollisionFlags(a.object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    a.object->setUserPointer(&a);
    if (btRigidBody* body = a.rigid()) {
      world_.addRigidBody(body);
      if (!s.gravity) body->setGravity(btVector3(0, 0, 0));
      if (s.kind == BodyKind::Dynamic && keepVelocity) {
        if (Rigidbody* rb = a.rigidbody.Get()) BodyAccess::KeepVelocity(*rb);
      }
    } else {
      world_.addCollisionObject(a.object.get());
    }
    a.lastPosition = a.stepPosition = position;
    a.lastRotation = rotation;
  }

  void UnbuildActor(Actor& a) {
    if (a.object) {
      a.wasDynamic = a.wasDynamic || a.kind == BodyKind::Dynamic;
      if (btRigidBody* body = a.rigid()) {
        world_.removeRigidBody(body);
      } else {
        world_.removeCollisionObject(a.object.get());
      }
    }
    a.object.reset();
    a.motion.reset();
    a.compound.reset();
    a.parts.clear();  // a part may be going away; BuildActor lists them again
    a.offsets.clear();
  }

  static void Fill(Event& e, const Record* self, const Record* other) {
    e.self = self->collider;
    e.other = other->collider;
    e.otherObject = other->object;
    e.otherBody = other->rigidbody;
    e.relativeVelocity = glm::vec3(0.0f);
    e.listeners = self->listeners.get();
  }

  // Events may point at a record's listener list until they are delivered.
  void Retire(Record& r) {
    if (r.listeners) retired_.push_back(std::move(r.listeners));
  }

  static glm::vec3 PreStepVelocity(const Record& r) { return r.actor ? r.actor->preStepVelocity : glm::vec3(0.0f); }
  static glm::vec3 CurrentVelocity(const Record& r) {
    const Actor* a = r.actor;
    if (!a) return glm::vec3(0.0f);
    if (const btRigidBody* body = a->rigid(); body && a->kind == BodyKind::Dynamic) return Glm(body->getLinearVelocity());
    return a->preStepVelocity;
  }

  // leaving: a collider leaves the world, so the event outlives its record and holds what it needs.
  void QueueExit(const PairState& p, bool leaving = false) {
    for (int side = 0; side < 2; ++side) {
      Record* self = side == 0 ? p.a : p.b;
      Record* other = side == 0 ? p.b : p.a;
      if (!self->listens) continue;
      Event& e = pending_.Add();
      e.kind = Event::Exit;
      e.trigger = p.trigger;
      Fill(e, self, other);
      if (leaving && !other->collider) e.otherObject = engine::Ref<engine::SceneObject>();
      if (leaving) e.keep = self->listeners;
    }
  }

  // A manifold point for the events, its normal towards the pair's first collider.
  static void AddPoint(std::vector<ContactPoint>& points, const btManifoldPoint& pt, bool swap) {
    ContactPoint& cp = points.emplace_back();
    cp.point = (Glm(pt.getPositionWorldOnA()) + Glm(pt.getPositionWorldOnB())) * 0.5f;
    // Bullet's normal points from body1 towards body0.
    const glm::vec3 towards0 = Glm(pt.m_normalWorldOnB);
    cp.normal = swap ? -towards0 : towards0;
    cp.separation = pt.getDistance();
  }

  void CollectContacts() {
    // Touching manifolds, sorted into pairs of colliders; compared with last step's pairs in one merge.
    raw_.clear();
    order_.clear();
    const int manifolds = dispatcher_.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
      const btPersistentManifold* manifold = dispatcher_.getManifoldByIndexInternal(m);
      const int n = manifold->getNumContacts();
      if (n == 0) continue;
      auto* a0 = static_cast<Actor*>(manifold->getBody0()->getUserPointer());
      auto* a1 = static_cast<Actor*>(manifold->getBody1()->getUserPointer());
      if (!a0 || !a1 || a0 == a1 || a0->parts.empty() || a1->parts.empty()) continue;
      const bool whole = a0->parts.size() == 1 && a1->parts.size() == 1;
      for (int i = whole ? -1 : 0; i < (whole ? 0 : n); ++i) {
        // Points between compounds name the parts that touch.
        Record* r0 = whole ? a0->parts[0] : a0->Part(manifold->getContactPoint(i).m_index0);
        Record* r1 = whole ? a1->parts[0] : a1->Part(manifold->getContactPoint(i).m_index1);
        RawContact c;
        c.swap = r1->key < r0->key;
        c.pair.a = c.swap ? r1 : r0;
        c.pair.b = c.swap ? r0 : r1;
        c.pair.ka = c.pair.a->key;
        c.pair.kb = c.pair.b->key;
        c.pair.trigger = c.pair.a->trigger || c.pair.b->trigger;
        c.manifold = manifold;
        c.point = i;
        order_.push_back({c.pair.ka, c.pair.kb, static_cast<uint32_t>(raw_.size())});
        raw_.push_back(c);
      }
    }
    std::sort(order_.begin(), order_.end());
    next_.clear();
    for (uint32_t k = 0; k < order_.size(); ++k) {
      const RawContact& c = raw_[order_[k].index];
      if (next_.empty() || !next_.back().SameKey(c.pair)) {
        next_.push_back(c.pair);
        next_.back().first = k;
        next_.back().count = 0;
      }
      ++next_.back().count;
    }
    std::vector<ContactPoint>& points = pending_.points();
    size_t old = 0;
    for (const PairState& pair : next_) {
      while (old < pairs_.size() && pairs_[old] < pair) QueueExit(pairs_[old++]);
      const bool began = !(old < pairs_.size() && pairs_[old].SameKey(pair));
      if (!began) ++old;
      if (!pair.a->listens && !pair.b->listens) continue;  // nobody hears it: no event at all
      // The pair's points, once for both sides.
      const auto first = static_cast<uint32_t>(points.size());
      for (uint32_t k = pair.first; k < pair.first + pair.count; ++k) {
        const RawContact& c = raw_[order_[k].index];
        if (c.point >= 0) {
          AddPoint(points, c.manifold->getContactPoint(c.point), c.swap);
        } else {
          for (int i = 0; i < c.manifold->getNumContacts(); ++i) AddPoint(points, c.manifold->getContactPoint(i), c.swap);
        }
      }
      const auto count = static_cast<uint32_t>(points.size()) - first;
      for (int side = 0; side < 2; ++side) {
        Record* self = side == 0 ? pair.a : pair.b;
        Record* other = side == 0 ? pair.b : pair.a;
        if (!self->listens) continue;
        Event& e = pending_.Add();
        e.kind = began ? Event::Enter : Event::Stay;
        e.trigger = pair.trigger;
        Fill(e, self, other);
        e.relativeVelocity = began ? PreStepVelocity(*other) - PreStepVelocity(*self)
                                   : CurrentVelocity(*other) - CurrentVelocity(*self);
        e.first = first;
        e.count = count;
        e.flip = side == 1;
      }
    }
    while (old < pairs_.size()) QueueExit(pairs_[old++]);
    pairs_.swap(next_);
  }

  void Deliver() {
    // Handlers may add events (a collider disabled in one ends its touches): those wait for the next
    // step, as do the events of a step a handler makes.
    if (deliveryDepth_ > 0) return;
    std::swap(pending_, delivering_);
    ++deliveryDepth_;
    Collision& c = collision_;
    for (size_t i = 0; i < delivering_.size(); ++i) {
      Event& e = delivering_[i];
      const Listeners* listeners = e.listeners;  // kept alive by its record, by keep or among the retired lists
      Collider* self = e.self.Get();
      if (!listeners || !self || !self->gameObject().activeInHierarchy()) continue;
      c.thisCollider = e.self;
      c.collider = e.other;
      c.gameObject = e.otherObject;
      c.rigidbody = e.otherBody;
      c.relativeVelocity = e.relativeVelocity;
      // Field by field into place: a point built aside and copied in stalls on its own stores.
      c.contacts.resize(e.count);
      const float towards = e.flip ? -1.0f : 1.0f;
      const ContactPoint* from = delivering_.points().data() + e.first;
      for (uint32_t k = 0; k < e.count; ++k) {
        c.contacts[k].point = from[k].point;
        c.contacts[k].normal = from[k].normal * towards;
        c.contacts[k].separation = from[k].separation;
      }
      const Event::Kind kind = e.kind;  // a handler clearing the world clears the list, not this delivery
      const bool trigger = e.trigger;
      for (const Listener& l : *listeners) {
        engine::Component* comp = l.component.Get();
        if (!comp || !comp->isActiveAndEnabled()) continue;
        switch (kind) {
          case Event::Enter: trigger ? l.listener->OnTriggerEnter(c) : l.listener->OnCollisionEnter(c); break;
          case Event::Stay: trigger ? l.listener->OnTriggerStay(c) : l.listener->OnCollisionStay(c); break;
          case Event::Exit: trigger ? l.listener->OnTriggerExit(c) : l.listener->OnCollisionExit(c); break;
        }
      }
    }
    delivering_.Clear();
    // Lists retired on the way may go now that no event points at them: the events still waiting are
    // Exits of colliders that left, which hold their own.
    --deliveryDepth_;
    retired_.clear();
  }

  btDefaultCollisionConfiguration configuration_;
  btSphereBoxCollisionAlgorithm::CreateFunc sphereBox_, boxSphere_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  DynamicsWorld world_;
  LayerFilter filter_;
  std::array<uint32_t, 32> ignore_{};
  std::vector<std::unique_ptr<Record>> records_;
  std::vector<std::unique_ptr<Actor>> actors_;
  std::unordered_map<Collider*, Record*> index_;
  bool structureDirty_ = true;
  uint64_t generation_ = 0;
  std::vector<PairState> pairs_, next_;  // sorted by key
  std::vector<RawContact> raw_;
  std::vector<RawOrder> order_;
  EventList pending_, delivering_;
  Collision collision_;  // what handlers are shown, refilled per event
  int deliveryDepth_ = 0;
  std::vector<std::shared_ptr<const Listeners>> retired_;
};

World& W() {
  static World world;
  return world;
}

}  // namespace

void AddCollider(Collider* collider) { W().Add(collider); }
void RemoveCollider(Collider* collider) { W().Remove(collider); }
void BodiesChanged() { W().BodiesChanged(); }
bool InWorld(const Collider* collider) { return W().InWorld(collider); }

btDiscreteDynamicsWorld& QueryWorld() {
  W().UpdateForQuery();
  return W().world();
}
btDiscreteDynamicsWorld& BulletWorld() { return W().world(); }

engine::Ref<Collider> ColliderOf(const btCollisionObject* object, int part) {
  const auto* a = static_cast<const Actor*>(object->getUserPointer());
  const Record* r = a ? a->Part(part) : nullptr;
  return r ? r->collider : engine::Ref<Collider>();
}

bool Accepts(const btCollisionObject* object, int layerMask, bool hitTriggers) {
  const auto* a = static_cast<const Actor*>(object->getUserPointer());
  if (!a) return false;
  for (const Record* r : a->parts) {
    if (RecordAccepts(r, layerMask, hitTriggers)) return true;
  }
  return false;
}

bool AcceptsPart(const btCollisionObject* object, int part, int layerMask, bool hitTriggers) {
  const auto* a = static_cast<const Actor*>(object->getUserPointer());
  return a && RecordAccepts(a->Part(part), layerMask, hitTriggers);
}

void Step(float dt) { W().Step(dt); }
void Sync() { W().UpdateForQuery(); }
void Clear() {
  W().Clear();
  W().ResetSettings();
}
std::array<uint32_t, 32>& IgnoreTable() { return W().ignore(); }
int ColliderCount() { return W().colliderCount(); }
int PairCount() { return W().pairCount(); }

}  // namespace detail
}  // namespace physics
