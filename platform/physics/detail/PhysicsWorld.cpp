#include "physics/detail/PhysicsWorld.h"

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "physics/BoxCollider.h"
#include "physics/CapsuleCollider.h"
#include "physics/Contacts.h"
#include "physics/MeshCollider.h"
#include "physics/Rigidbody.h"
#include "physics/SphereCollider.h"
#include "physics/detail/BulletMath.h"

#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>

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

// Everything the built shape and body depend on; a change rebuilds them.
struct Signature {
  ColliderKind kind = ColliderKind::Box;
  BodyKind body = BodyKind::Static;
  bool trigger = false;
  glm::vec3 dims{0.0f};
  glm::vec3 center{0.0f};
  glm::vec3 scale{1.0f};
  float mass = 0.0f, drag = 0.0f, angularDrag = 0.0f, friction = 0.0f, bounciness = 0.0f;
  bool gravity = true, convex = false, finitePose = true;
  int mesh = 0;
};

// Bit for bit, so a NaN size counts as unchanged and is reported once, not every step.
bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool Same(const glm::vec3& a, const glm::vec3& b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }
bool Same(const Signature& a, const Signature& b) {
  return a.kind == b.kind && a.body == b.body && a.trigger == b.trigger && Same(a.dims, b.dims) &&
         Same(a.center, b.center) && Same(a.scale, b.scale) && Same(a.mass, b.mass) && Same(a.drag, b.drag) &&
         Same(a.angularDrag, b.angularDrag) && Same(a.friction, b.friction) && Same(a.bounciness, b.bounciness) &&
         a.gravity == b.gravity && a.convex == b.convex && a.finitePose == b.finitePose && a.mesh == b.mesh;
}

struct Record {
  engine::Ref<Collider> collider;
  Collider* raw = nullptr;
  const engine::SceneObject* owner = nullptr;  // for the filter only, never dereferenced
  uint64_t key = 0;
  int layer = 0;
  bool trigger = false;
  BodyKind body = BodyKind::Static;
  bool built = false;  // a signature was built (or refused)
  Signature signature;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionShape> compound;  // wraps shape when the centre is off the object
  std::unique_ptr<btTriangleMesh> triangles;
  std::unique_ptr<btDefaultMotionState> motion;
  std::unique_ptr<btCollisionObject> object;
  glm::vec3 lastPosition{0.0f};
  glm::quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 preStepVelocity{0.0f};
  glm::vec3 stepPosition{0.0f};  // a kinematic body's place at the last step, for its speed
  // What the object carries, looked up again only when its components change (lookups cast through types).
  size_t seenComponents = static_cast<size_t>(-1);
  engine::Ref<Rigidbody> rigidbody;
  bool listens = false;  // some component of the object hears contacts
  bool primary = true;   // the object's first enabled collider: the one that makes its body move
  std::shared_ptr<const std::vector<engine::Ref<engine::Component>>> listeners;

  btRigidBody* rigid() const { return body == BodyKind::Static ? nullptr : static_cast<btRigidBody*>(object.get()); }
};

struct PairState {
  uint64_t ka = 0, kb = 0;  // ka < kb
  Record* a = nullptr;
  Record* b = nullptr;
  bool trigger = false;
  uint32_t first = 0, count = 0;  // points (normals towards a) in the world's point list
  bool operator<(const PairState& o) const { return ka != o.ka ? ka < o.ka : kb < o.kb; }
  bool SameKey(const PairState& o) const { return ka == o.ka && kb == o.kb; }
};

// One touching manifold as Bullet lists it, before pairs are formed.
struct RawContact {
  PairState pair;
  const btPersistentManifold* manifold = nullptr;
  bool swap = false;
};

struct Event {
  enum Kind { Enter, Stay, Exit } kind;
  bool trigger;
  Collision collision;
  std::shared_ptr<const std::vector<engine::Ref<engine::Component>>> listeners;  // on this collider's object
};

struct LayerFilter : btOverlapFilterCallback {
  std::array<uint32_t, 32>* ignore = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* r0 = static_cast<Record*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    auto* r1 = static_cast<Record*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    if (!r0 || !r1 || r0->owner == r1->owner) return false;  // parts of one object never meet
    if (((*ignore)[static_cast<size_t>(r0->layer)] >> r1->layer) & 1u) return false;
    // Two unmoved-by-physics colliders only matter when one of them is a trigger.
    if (r0->body != BodyKind::Dynamic && r1->body != BodyKind::Dynamic) return r0->trigger || r1->trigger;
    return true;
  }
};

bool QueryAccepts(const btCollisionObject* o, int layerMask, bool hitTriggers) {
  const auto* r = static_cast<const Record*>(o->getUserPointer());
  if (!r) return false;
  if (!((layerMask >> r->layer) & 1)) return false;
  return hitTriggers || !r->trigger;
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
    // Six solver passes per step, as game engines default to; Bullet's ten cost much and stacks of a
    // few bodies settle as well.
    world_.getSolverInfo().m_numIterations = 6;
  }
  ~World() { Clear(); }

  void ResetSettings() {
    ignore_.fill(0u);
    world_.setGravity(btVector3(0.0f, -9.81f, 0.0f));
  }

  void Clear() {
    for (auto& r : records_) Unbuild(*r);
    records_.clear();
    index_.clear();
    pairs_.clear();
    pendingEvents_.clear();
  }

  void Add(Collider* c) {
    if (auto it = index_.find(c); it != index_.end()) {
      if (it->second->collider.Get() == c) return;
      Remove(c);  // a destroyed collider's record at the same address
    }
    Refresh(c->gameObject());
    auto record = std::make_unique<Record>();
    record->collider = engine::Ref<Collider>(c);
    record->raw = c;
    record->owner = &c->gameObject();
    record->key = Key(c);
    index_[c] = record.get();
    records_.push_back(std::move(record));
  }

  void Remove(Collider* c) {
    auto it = index_.find(c);
    if (it == index_.end()) return;
    Record* r = it->second;
    // A touch that ends because a collider left the world still ends once, for both sides.
    for (const PairState& p : pairs_) {
      if (p.a == r || p.b == r) QueueExit(p);
    }
    std::erase_if(pairs_, [r](const PairState& p) { return p.a == r || p.b == r; });
    Unbuild(*r);
    if (Collider* alive = r->collider.Get()) Refresh(alive->gameObject());
    index_.erase(it);
    std::erase_if(records_, [r](const std::unique_ptr<Record>& x) { return x.get() == r; });
  }

  // The colliders of an object look at its components again (one joined or left).
  void Refresh(const engine::SceneObject& object) {
    for (auto& rp : records_) {
      if (Collider* other = rp->collider.Get(); other && &other->gameObject() == &object) {
        rp->seenComponents = static_cast<size_t>(-1);
      }
    }
  }

  bool InWorld(const Collider* c) const {
    auto it = index_.find(const_cast<Collider*>(c));
    return it != index_.end() && it->second->object != nullptr;
  }

  void Sync(float dt) {
    // Colliders destroyed without being disabled first (an engine reset) leave the world here.
    std::vector<Collider*> gone;
    for (auto& rp : records_) {
      if (!rp->collider) gone.push_back(rp->raw);
    }
    for (Collider* c : gone) Remove(c);
    for (auto& rp : records_) {
      Record& r = *rp;
      Collider* c = r.collider.Get();
      if (!c) continue;
      engine::Transform& t = c->transform();
      const glm::vec3 position = t.position();
      const glm::quat rotation = t.rotation();
      Signature s = SignatureOf(r, *c, position, rotation);
      if (!r.built || !Same(s, r.signature)) Build(r, *c, s);
      r.layer = std::clamp(c->gameObject().layer, 0, 31);
      if (!r.object) continue;
      Rigidbody* rb = r.body == BodyKind::Static ? nullptr : BodyOf(r, *c);
      const bool moved = glm::distance(position, r.lastPosition) > 1e-5f ||
                         std::abs(glm::dot(rotation, r.lastRotation)) < 1.0f - 1e-6f;
      btTransform pose(Bt(glm::normalize(rotation)), Bt(position));
      switch (r.body) {
        case BodyKind::Static:
          if (moved) {
            r.object->setWorldTransform(pose);
            world_.updateSingleAabb(r.object.get());  // only moving bodies get theirs each step
          }
          r.preStepVelocity = glm::vec3(0.0f);
          break;
        case BodyKind::Kinematic:
          r.motion->setWorldTransform(pose);
          if (moved) {
            r.object->setWorldTransform(pose);  // queries between steps see it there too
            world_.updateSingleAabb(r.object.get());
          }
          if (dt > 0.0f) {
            r.preStepVelocity = (position - r.stepPosition) / dt;
            r.stepPosition = position;
          }
          break;
        case BodyKind::Dynamic: {
          btRigidBody* body = r.rigid();
          if (moved) {  // moved by hand: the body goes where the object went
            body->setWorldTransform(pose);
            body->setInterpolationWorldTransform(pose);
            body->activate(true);
          }
          if (rb) BodyAccess::ApplyPending(*rb, *body);
          r.preStepVelocity = Glm(body->getLinearVelocity());
          break;
        }
      }
      r.lastPosition = position;
      r.lastRotation = rotation;
    }
  }

  void Step(float dt) {
    Sync(dt);
    if (dt > 0.0f) world_.stepSimulation(dt, 0);
    for (auto& rp : records_) {
      Record& r = *rp;
      if (r.body != BodyKind::Dynamic || !r.object) continue;
      Collider* c = r.collider.Get();
      if (!c) continue;
      const btTransform& pose = r.object->getWorldTransform();
      engine::Transform& t = c->transform();
      t.SetPosition(Glm(pose.getOrigin()));
      t.SetRotation(Glm(pose.getRotation()));
      r.lastPosition = t.position();
      r.lastRotation = t.rotation();
      if (Rigidbody* rb = BodyOf(r, *c)) BodyAccess::ReadBack(*rb, *r.rigid());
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
    return static_cast<int>(std::count_if(records_.begin(), records_.end(), [](const auto& r) { return r->object != nullptr; }));
  }
  int pairCount() const { return static_cast<int>(pairs_.size()); }

 private:
  static Rigidbody* BodyOf(Record& r, Collider& c) {
    const size_t n = c.gameObject().components().size();
    if (n != r.seenComponents || (r.rigidbody.Handle().slot != 0 && !r.rigidbody)) {
      r.seenComponents = n;
      Rigidbody* rb = c.gameObject().GetComponent<Rigidbody>();
      r.rigidbody = rb ? engine::Ref<Rigidbody>(rb) : engine::Ref<Rigidbody>();
      auto listeners = std::make_shared<std::vector<engine::Ref<engine::Component>>>();
      for (const auto& comp : c.gameObject().components()) {
        if (dynamic_cast<ContactListener*>(comp.get())) listeners->emplace_back(comp.get());
      }
      r.listens = !listeners->empty();
      r.listeners = std::move(listeners);
      r.primary = true;
      for (Collider* first : c.gameObject().GetComponents<Collider>()) {
        if (first->enabled()) {
          r.primary = first == &c;
          break;
        }
      }
    }
    Rigidbody* rb = r.rigidbody.Get();
    return rb && rb->enabled() ? rb : nullptr;
  }

  static Signature SignatureOf(Record& r, Collider& c, const glm::vec3& position, const glm::quat& rotation) {
    Signature s;
    s.kind = c.kind();
    Rigidbody* rb = BodyOf(r, c);
    s.body = !rb ? BodyKind::Static : rb->isKinematic ? BodyKind::Kinematic : BodyKind::Dynamic;
    // Further colliders of a body's object move with it as kinematic parts; only the first drives it.
    if (s.body == BodyKind::Dynamic && !r.primary) s.body = BodyKind::Kinematic;
    s.trigger = c.isTrigger;
    s.center = c.center;
    s.scale = c.transform().lossyScale();
    s.friction = c.friction;
    s.bounciness = c.bounciness;
    s.finitePose = Finite(position) && Finite(rotation);
    if (rb) {
      s.mass = rb->mass;
      s.drag = rb->drag;
      s.angularDrag = rb->angularDrag;
      s.gravity = rb->useGravity;
    }
    switch (s.kind) {
      case ColliderKind::Box: s.dims = static_cast<BoxCollider&>(c).size; break;
      case ColliderKind::Sphere: s.dims.x = static_cast<SphereCollider&>(c).radius; break;
      case ColliderKind::Capsule: {
        auto& cap = static_cast<CapsuleCollider&>(c);
        s.dims = {cap.radius, cap.height, static_cast<float>(cap.direction)};
        break;
      }
      case ColliderKind::Mesh: {
        auto& mesh = static_cast<MeshCollider&>(c);
        s.convex = mesh.convex;
        s.mesh = mesh.meshRevision();
        break;
      }
    }
    return s;
  }

  // Null when the sizes are bad, with the reason.
  std::unique_ptr<btCollisionShape> MakeShape(Record& r, Collider& c, const Signature& s, std::string& error) {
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
        auto box = std::make_unique<btBoxShape>(Bt(half));
        // Bullet rounds a box by its margin; keep the margin within small boxes.
        box->setMargin(std::min(0.04f, 0.25f * std::min({half.x, half.y, half.z})));
        return box;
      }
      case ColliderKind::Sphere: {
        if (!Finite(s.dims.x) || s.dims.x <= 0) {
          error = "radius " + std::to_string(s.dims.x) + " must be a finite number above 0";
          return nullptr;
        }
        return std::make_unique<btSphereShape>(s.dims.x * std::max({scale.x, scale.y, scale.z}));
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
        const float r = radius * across;
        const float cylinder = std::max(0.0f, height * scale[axis] - 2.0f * r);
        if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
        if (axis == 1) return std::make_unique<btCapsuleShape>(r, cylinder);
        return std::make_unique<btCapsuleShapeZ>(r, cylinder);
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
        if (s.convex || s.body == BodyKind::Dynamic) {
          auto hull = std::make_unique<btConvexHullShape>();
          for (uint32_t i : idx) hull->addPoint(Bt(v[i] * s.scale), false);
          hull->recalcLocalAabb();
          return hull;
        }
        r.triangles = std::make_unique<btTriangleMesh>(true, false);
        for (size_t i = 0; i + 2 < idx.size(); i += 3) {
          r.triangles->addTriangle(Bt(v[idx[i]] * s.scale), Bt(v[idx[i + 1]] * s.scale), Bt(v[idx[i + 2]] * s.scale));
        }
        return std::make_unique<btBvhTriangleMeshShape>(r.triangles.get(), true);
      }
    }
    return nullptr;
  }

  void Build(Record& r, Collider& c, const Signature& s) {
    const bool wasDynamic = r.object && r.body == BodyKind::Dynamic;
    Unbuild(r);
    r.built = true;
    r.signature = s;
    r.body = s.body;
    r.trigger = s.trigger;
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
      return;
    }
    if (s.body == BodyKind::Dynamic && (!Finite(s.mass) || s.mass <= 0.0f)) {
      engine::Log::Error(where + "the Rigidbody's mass " + std::to_string(s.mass) +
                         " must be a finite number above 0; the collider is left out");
      r.shape.reset();
      r.triangles.reset();
      return;
    }
    btCollisionShape* shape = r.shape.get();
    if (s.center != glm::vec3(0.0f) && Finite(s.center)) {
      auto compound = std::make_unique<btCompoundShape>(false, 1);
      btTransform local;
      local.setIdentity();
      local.setOrigin(Bt(s.center * s.scale));
      compound->addChildShape(local, shape);
      r.compound = std::move(compound);
      shape = r.compound.get();
    }
    Collider* collider = &c;
    const glm::vec3 position = collider->transform().position();
    const glm::quat rotation = collider->transform().rotation();
    btTransform pose(Bt(glm::normalize(rotation)), Bt(position));
    if (s.body == BodyKind::Static) {
      r.object = std::make_unique<btCollisionObject>();
      r.object->setCollisionShape(shape);
      r.object->setWorldTransform(pose);
    } else {
      const float mass = s.body == BodyKind::Dynamic ? s.mass : 0.0f;
      btVector3 inertia(0, 0, 0);
      if (mass > 0.0f) shape->calculateLocalInertia(mass, inertia);
      r.motion = std::make_unique<btDefaultMotionState>(pose);
      btRigidBody::btRigidBodyConstructionInfo info(mass, s.body == BodyKind::Kinematic ? r.motion.get() : nullptr,
                                                    shape, inertia);
      info.m_startWorldTransform = pose;
      auto body = std::make_unique<btRigidBody>(info);
      if (s.body == BodyKind::Kinematic) {
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setActivationState(DISABLE_DEACTIVATION);
      } else {
        body->setDamping(std::clamp(s.drag, 0.0f, 1.0f), std::clamp(s.angularDrag, 0.0f, 1.0f));
        if (!s.gravity) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      }
      r.object = std::move(body);
    }
    r.object->setFriction(s.friction);
    r.object->setRestitution(s.bounciness);
    if (s.trigger) r.object->setCollisionFlags(r.object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    r.object->setUserPointer(&r);
    r.layer = std::clamp(c.gameObject().layer, 0, 31);
    if (btRigidBody* body = r.rigid()) {
      world_.addRigidBody(body);
      if (!s.gravity) body->setGravity(btVector3(0, 0, 0));
      if (s.body == BodyKind::Dynamic) {
        if (wasDynamic) {
          if (Rigidbody* rb = BodyOf(r, c)) BodyAccess::KeepVelocity(*rb);
        }
      }
    } else {
      world_.addCollisionObject(r.object.get());
    }
    r.lastPosition = r.stepPosition = position;
    r.lastRotation = rotation;
  }

  void Unbuild(Record& r) {
    if (r.object) {
      if (btRigidBody* body = r.rigid()) {
        world_.removeRigidBody(body);
      } else {
        world_.removeCollisionObject(r.object.get());
      }
    }
    r.object.reset();
    r.motion.reset();
    r.compound.reset();
    r.shape.reset();
    r.triangles.reset();
  }

  static Collision MakeCollision(Record* self, Record* other) {
    Collision c;
    c.thisCollider = self->collider;
    c.collider = other->collider;
    if (Collider* o = other->collider.Get()) {
      c.gameObject = engine::Ref<engine::SceneObject>(&o->gameObject());
      if (Rigidbody* rb = BodyOf(*other, *o)) c.rigidbody = engine::Ref<Rigidbody>(rb);
    }
    return c;
  }

  static glm::vec3 CurrentVelocity(const Record& r) {
    if (const btRigidBody* body = r.rigid(); body && r.body == BodyKind::Dynamic) return Glm(body->getLinearVelocity());
    return r.preStepVelocity;
  }

  void QueueExit(const PairState& p) {
    for (int side = 0; side < 2; ++side) {
      Record* self = side == 0 ? p.a : p.b;
      Record* other = side == 0 ? p.b : p.a;
      if (self->listens) pendingEvents_.push_back({Event::Exit, p.trigger, MakeCollision(self, other), self->listeners});
    }
  }

  void CollectContacts() {
    // Touching manifolds, sorted into pairs of colliders; compared with last step's pairs in one merge.
    raw_.clear();
    const int manifolds = dispatcher_.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
      const btPersistentManifold* manifold = dispatcher_.getManifoldByIndexInternal(m);
      if (manifold->getNumContacts() == 0) continue;
      auto* r0 = static_cast<Record*>(manifold->getBody0()->getUserPointer());
      auto* r1 = static_cast<Record*>(manifold->getBody1()->getUserPointer());
      if (!r0 || !r1 || r0 == r1) continue;
      RawContact c;
      c.swap = r1->key < r0->key;
      c.pair.a = c.swap ? r1 : r0;
      c.pair.b = c.swap ? r0 : r1;
      c.pair.ka = c.pair.a->key;
      c.pair.kb = c.pair.b->key;
      c.pair.trigger = c.pair.a->trigger || c.pair.b->trigger;
      c.manifold = manifold;
      raw_.push_back(c);
    }
    std::sort(raw_.begin(), raw_.end(), [](const RawContact& x, const RawContact& y) { return x.pair < y.pair; });
    next_.clear();
    nextPoints_.clear();
    for (const RawContact& c : raw_) {
      if (next_.empty() || !next_.back().SameKey(c.pair)) {
        next_.push_back(c.pair);
        next_.back().first = static_cast<uint32_t>(nextPoints_.size());
        next_.back().count = 0;
      }
      for (int i = 0; i < c.manifold->getNumContacts(); ++i) {
        const btManifoldPoint& pt = c.manifold->getContactPoint(i);
        ContactPoint cp;
        cp.point = (Glm(pt.getPositionWorldOnA()) + Glm(pt.getPositionWorldOnB())) * 0.5f;
        // Bullet's normal points from body1 towards body0.
        const glm::vec3 towards0 = Glm(pt.m_normalWorldOnB);
        cp.normal = c.swap ? -towards0 : towards0;
        cp.separation = pt.getDistance();
        nextPoints_.push_back(cp);
        ++next_.back().count;
      }
    }
    size_t old = 0;
    for (const PairState& pair : next_) {
      while (old < pairs_.size() && pairs_[old] < pair) QueueExit(pairs_[old++]);
      const bool began = !(old < pairs_.size() && pairs_[old].SameKey(pair));
      if (!began) ++old;
      for (int side = 0; side < 2; ++side) {
        Record* self = side == 0 ? pair.a : pair.b;
        Record* other = side == 0 ? pair.b : pair.a;
        if (!self->listens) continue;
        Event e{began ? Event::Enter : Event::Stay, pair.trigger, MakeCollision(self, other), self->listeners};
        e.collision.relativeVelocity = began ? other->preStepVelocity - self->preStepVelocity
                                             : CurrentVelocity(*other) - CurrentVelocity(*self);
        e.collision.contacts.assign(nextPoints_.begin() + pair.first, nextPoints_.begin() + pair.first + pair.count);
        if (side == 1) {
          for (ContactPoint& cp : e.collision.contacts) cp.normal = -cp.normal;
        }
        pendingEvents_.push_back(std::move(e));
      }
    }
    while (old < pairs_.size()) QueueExit(pairs_[old++]);
    pairs_.swap(next_);
    points_.swap(nextPoints_);
  }

  void Deliver() {
    std::vector<Event> events;
    events.swap(pendingEvents_);
    for (const Event& e : events) {
      Collider* self = e.collision.thisCollider.Get();
      if (!self || !self->gameObject().activeInHierarchy()) continue;
      if (!e.listeners) continue;
      for (const auto& ref : *e.listeners) {
        engine::Component* comp = ref.Get();
        if (!comp || !comp->isActiveAndEnabled()) continue;
        auto* l = dynamic_cast<ContactListener*>(comp);
        switch (e.kind) {
          case Event::Enter: e.trigger ? l->OnTriggerEnter(e.collision) : l->OnCollisionEnter(e.collision); break;
          case Event::Stay: e.trigger ? l->OnTriggerStay(e.collision) : l->OnCollisionStay(e.collision); break;
          case Event::Exit: e.trigger ? l->OnTriggerExit(e.collision) : l->OnCollisionExit(e.collision); break;
        }
      }
    }
  }

  btDefaultCollisionConfiguration configuration_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_;
  LayerFilter filter_;
  std::array<uint32_t, 32> ignore_{};
  std::vector<std::unique_ptr<Record>> records_;
  std::unordered_map<Collider*, Record*> index_;
  std::vector<PairState> pairs_, next_;  // sorted by key
  std::vector<ContactPoint> points_, nextPoints_;
  std::vector<RawContact> raw_;
  std::vector<Event> pendingEvents_;
};

World& W() {
  static World world;
  return world;
}

}  // namespace

void AddCollider(Collider* collider) { W().Add(collider); }
void RemoveCollider(Collider* collider) { W().Remove(collider); }
bool InWorld(const Collider* collider) { return W().InWorld(collider); }

btDiscreteDynamicsWorld& QueryWorld() {
  W().UpdateForQuery();
  return W().world();
}
btDiscreteDynamicsWorld& BulletWorld() { return W().world(); }

engine::Ref<Collider> ColliderOf(const btCollisionObject* object) {
  const auto* r = static_cast<const Record*>(object->getUserPointer());
  return r ? r->collider : engine::Ref<Collider>();
}

bool Accepts(const btCollisionObject* object, int layerMask, bool hitTriggers) {
  return QueryAccepts(object, layerMask, hitTriggers);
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
