#include "physics/Physics.h"

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "physics/BoxCollider.h"
#include "physics/CapsuleCollider.h"
#include "physics/MeshCollider.h"
#include "physics/Rigidbody.h"
#include "physics/SphereCollider.h"
#include "physics/detail/PhysicsWorld.h"

#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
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

namespace {

enum class BodyKind { Static, Kinematic, Dynamic };

btVector3 Bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 Glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion Bt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::quat Glm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

bool Finite(float f) { return std::isfinite(f); }
bool Finite(const glm::vec3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(const glm::quat& q) { return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w); }

std::string Text(const glm::vec3& v) {
  std::ostringstream s;
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}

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

  btRigidBody* rigid() const { return body == BodyKind::Static ? nullptr : static_cast<btRigidBody*>(object.get()); }
};

struct PairState {
  Record* a = nullptr;  // the lower key
  Record* b = nullptr;
  bool trigger = false;
  std::vector<ContactPoint> pointsOnA;  // normals towards a
};

struct Event {
  enum Kind { Enter, Stay, Exit } kind;
  bool trigger;
  Collision collision;
};

struct LayerFilter : btOverlapFilterCallback {
  std::array<uint32_t, 32>* ignore = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* r0 = static_cast<Record*>(static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
    auto* r1 = static_cast<Record*>(static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
    if (!r0 || !r1) return false;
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

struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
  ClosestRay(const btVector3& from, const btVector3& to, int mask, bool triggers)
      : ClosestRayResultCallback(from, to), layerMask(mask), hitTriggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return QueryAccepts(static_cast<btCollisionObject*>(proxy->m_clientObject), layerMask, hitTriggers);
  }
  int layerMask;
  bool hitTriggers;
};

struct AllRays : btCollisionWorld::AllHitsRayResultCallback {
  AllRays(const btVector3& from, const btVector3& to, int mask, bool triggers)
      : AllHitsRayResultCallback(from, to), layerMask(mask), hitTriggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return QueryAccepts(static_cast<btCollisionObject*>(proxy->m_clientObject), layerMask, hitTriggers);
  }
  int layerMask;
  bool hitTriggers;
};

struct ClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
  ClosestSweep(const btVector3& from, const btVector3& to, int mask, bool triggers)
      : ClosestConvexResultCallback(from, to), layerMask(mask), hitTriggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return QueryAccepts(static_cast<btCollisionObject*>(proxy->m_clientObject), layerMask, hitTriggers);
  }
  int layerMask;
  bool hitTriggers;
};

class World {
 public:
  World()
      : dispatcher_(&configuration_),
        world_(&dispatcher_, &broadphase_, &solver_, &configuration_) {
    ResetSettings();
    filter_.ignore = &ignore_;
    world_.getPairCache()->setOverlapFilterCallback(&filter_);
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
    auto record = std::make_unique<Record>();
    record->collider = engine::Ref<Collider>(c);
    record->raw = c;
    record->key = Key(c);
    index_[c] = record.get();
    records_.push_back(std::move(record));
  }

  void Remove(Collider* c) {
    auto it = index_.find(c);
    if (it == index_.end()) return;
    Record* r = it->second;
    // A touch that ends because a collider left the world still ends once, for both sides.
    for (auto p = pairs_.begin(); p != pairs_.end();) {
      if (p->second.a == r || p->second.b == r) {
        QueueExit(p->second);
        p = pairs_.erase(p);
      } else {
        ++p;
      }
    }
    Unbuild(*r);
    index_.erase(it);
    std::erase_if(records_, [r](const std::unique_ptr<Record>& x) { return x.get() == r; });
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
      Signature s = SignatureOf(*c, position, rotation);
      if (!r.built || !Same(s, r.signature)) Build(r, *c, s);
      r.layer = std::clamp(c->gameObject().layer, 0, 31);
      if (!r.object) continue;
      Rigidbody* rb = r.body == BodyKind::Static ? nullptr : c->attachedRigidbody();
      const bool moved = glm::distance(position, r.lastPosition) > 1e-5f ||
                         std::abs(glm::dot(rotation, r.lastRotation)) < 1.0f - 1e-6f;
      btTransform pose(Bt(glm::normalize(rotation)), Bt(position));
      switch (r.body) {
        case BodyKind::Static:
          if (moved) r.object->setWorldTransform(pose);
          r.preStepVelocity = glm::vec3(0.0f);
          break;
        case BodyKind::Kinematic:
          r.motion->setWorldTransform(pose);
          r.preStepVelocity = dt > 0.0f ? (position - r.lastPosition) / dt : glm::vec3(0.0f);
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
      if (Rigidbody* rb = c->attachedRigidbody()) BodyAccess::ReadBack(*rb, *r.rigid());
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
  Signature SignatureOf(Collider& c, const glm::vec3& position, const glm::quat& rotation) const {
    Signature s;
    s.kind = c.kind();
    Rigidbody* rb = c.attachedRigidbody();
    s.body = !rb ? BodyKind::Static : rb->isKinematic ? BodyKind::Kinematic : BodyKind::Dynamic;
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
          if (Rigidbody* rb = c.attachedRigidbody()) BodyAccess::KeepVelocity(*rb);
        }
      }
    } else {
      world_.addCollisionObject(r.object.get());
    }
    r.lastPosition = position;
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
      if (Rigidbody* rb = o->attachedRigidbody()) c.rigidbody = engine::Ref<Rigidbody>(rb);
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
      pendingEvents_.push_back({Event::Exit, p.trigger, MakeCollision(self, other)});
    }
  }

  void CollectContacts() {
    std::map<std::pair<uint64_t, uint64_t>, PairState> current;
    const int manifolds = dispatcher_.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
      btPersistentManifold* manifold = dispatcher_.getManifoldByIndexInternal(m);
      if (manifold->getNumContacts() == 0) continue;
      auto* r0 = static_cast<Record*>(manifold->getBody0()->getUserPointer());
      auto* r1 = static_cast<Record*>(manifold->getBody1()->getUserPointer());
      if (!r0 || !r1 || r0 == r1) continue;
      const bool swap = r1->key < r0->key;
      Record* a = swap ? r1 : r0;
      Record* b = swap ? r0 : r1;
      PairState& pair = current[{a->key, b->key}];
      pair.a = a;
      pair.b = b;
      pair.trigger = a->trigger || b->trigger;
      for (int i = 0; i < manifold->getNumContacts(); ++i) {
        const btManifoldPoint& pt = manifold->getContactPoint(i);
        ContactPoint cp;
        cp.point = (Glm(pt.getPositionWorldOnA()) + Glm(pt.getPositionWorldOnB())) * 0.5f;
        // Bullet's normal points from body1 towards body0.
        const glm::vec3 towards0 = Glm(pt.m_normalWorldOnB);
        cp.normal = swap ? -towards0 : towards0;
        cp.separation = pt.getDistance();
        pair.pointsOnA.push_back(cp);
      }
    }
    for (auto& [key, pair] : current) {
      auto before = pairs_.find(key);
      const bool began = before == pairs_.end();
      for (int side = 0; side < 2; ++side) {
        Record* self = side == 0 ? pair.a : pair.b;
        Record* other = side == 0 ? pair.b : pair.a;
        Event e{began ? Event::Enter : Event::Stay, pair.trigger, MakeCollision(self, other)};
        e.collision.relativeVelocity = began ? other->preStepVelocity - self->preStepVelocity
                                             : CurrentVelocity(*other) - CurrentVelocity(*self);
        e.collision.contacts = pair.pointsOnA;
        if (side == 1) {
          for (ContactPoint& cp : e.collision.contacts) cp.normal = -cp.normal;
        }
        pendingEvents_.push_back(std::move(e));
      }
    }
    for (auto& [key, pair] : pairs_) {
      if (!current.count(key)) QueueExit(pair);
    }
    pairs_ = std::move(current);
  }

  void Deliver() {
    std::vector<Event> events;
    events.swap(pendingEvents_);
    for (const Event& e : events) {
      Collider* self = e.collision.thisCollider.Get();
      if (!self || !self->gameObject().activeInHierarchy()) continue;
      std::vector<engine::Ref<engine::Component>> listeners;
      for (const auto& comp : self->gameObject().components()) {
        if (comp->enabled() && dynamic_cast<ContactListener*>(comp.get())) listeners.emplace_back(comp.get());
      }
      for (const auto& ref : listeners) {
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
  std::map<std::pair<uint64_t, uint64_t>, PairState> pairs_;
  std::vector<Event> pendingEvents_;
};

World& W() {
  static World world;
  return world;
}

btVector3 RayEnd(const engine::Ray& ray, float maxDistance, float* length) {
  // Bullet works in floats; an endless ray is a very long one.
  *length = std::isfinite(maxDistance) ? maxDistance : 1e5f;
  return Bt(ray.origin + glm::normalize(ray.direction) * *length);
}

bool RayUsable(const engine::Ray& ray, float maxDistance) {
  return Finite(ray.origin) && Finite(ray.direction) && glm::length(ray.direction) > 1e-12f && maxDistance > 0.0f;
}

}  // namespace

namespace detail {
void AddCollider(Collider* collider) { W().Add(collider); }
void RemoveCollider(Collider* collider) { W().Remove(collider); }
bool InWorld(const Collider* collider) { return W().InWorld(collider); }
}  // namespace detail

Collider* RaycastHit::Get() const { return collider.Get(); }

engine::SceneObject* RaycastHit::gameObject() const {
  Collider* c = collider.Get();
  return c ? &c->gameObject() : nullptr;
}

glm::vec3 Physics::gravity() { return Glm(W().world().getGravity()); }
void Physics::SetGravity(const glm::vec3& gravity) {
  if (!Finite(gravity)) {
    engine::Log::Error("Physics::SetGravity(): gravity " + Text(gravity) + " is not a finite vector; kept the old one");
    return;
  }
  W().world().setGravity(Bt(gravity));
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) {
    engine::Log::Error("Physics::IgnoreLayerCollision(): layers must be 0 to 31");
    return;
  }
  auto& table = W().ignore();
  const auto a = static_cast<size_t>(layerA), b = static_cast<size_t>(layerB);
  if (ignore) {
    table[a] |= 1u << layerB;
    table[b] |= 1u << layerA;
  } else {
    table[a] &= ~(1u << layerB);
    table[b] &= ~(1u << layerA);
  }
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
  if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return false;
  return (W().ignore()[static_cast<size_t>(layerA)] >> layerB) & 1u;
}

bool Physics::Raycast(const engine::Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, bool hitTriggers) {
  if (!RayUsable(ray, maxDistance)) return false;
  W().UpdateForQuery();
  float length = 0.0f;
  const btVector3 from = Bt(ray.origin), to = RayEnd(ray, maxDistance, &length);
  ClosestRay cb(from, to, layerMask, hitTriggers);
  W().world().rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  const auto* r = static_cast<const Record*>(cb.m_collisionObject->getUserPointer());
  hit.collider = r->collider;
  hit.point = Glm(cb.m_hitPointWorld);
  hit.normal = glm::normalize(Glm(cb.m_hitNormalWorld));
  hit.distance = cb.m_closestHitFraction * length;
  return true;
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, bool hitTriggers) {
  engine::Ray ray;
  ray.origin = origin;
  ray.direction = direction;
  return Raycast(ray, hit, maxDistance, layerMask, hitTriggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const engine::Ray& ray, float maxDistance, int layerMask, bool hitTriggers) {
  std::vector<RaycastHit> hits;
  if (!RayUsable(ray, maxDistance)) return hits;
  W().UpdateForQuery();
  float length = 0.0f;
  const btVector3 from = Bt(ray.origin), to = RayEnd(ray, maxDistance, &length);
  AllRays cb(from, to, layerMask, hitTriggers);
  W().world().rayTest(from, to, cb);
  for (int i = 0; i < cb.m_collisionObjects.size(); ++i) {
    const auto* r = static_cast<const Record*>(cb.m_collisionObjects[i]->getUserPointer());
    RaycastHit h;
    h.collider = r->collider;
    h.point = Glm(cb.m_hitPointWorld[i]);
    h.normal = glm::normalize(Glm(cb.m_hitNormalWorld[i]));
    h.distance = cb.m_hitFractions[i] * length;
    hits.push_back(h);
  }
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return hits;
}

bool Physics::SphereCast(const engine::Ray& ray, float radius, RaycastHit& hit, float maxDistance, int layerMask,
                         bool hitTriggers) {
  if (!RayUsable(ray, maxDistance) || !Finite(radius) || radius <= 0.0f) return false;
  W().UpdateForQuery();
  float length = 0.0f;
  const btVector3 to = RayEnd(ray, maxDistance, &length);
  btSphereShape sphere(radius);
  btTransform start(btQuaternion::getIdentity(), Bt(ray.origin)), end(btQuaternion::getIdentity(), to);
  ClosestSweep cb(start.getOrigin(), end.getOrigin(), layerMask, hitTriggers);
  W().world().convexSweepTest(&sphere, start, end, cb);
  if (!cb.hasHit()) return false;
  const auto* r = static_cast<const Record*>(cb.m_hitCollisionObject->getUserPointer());
  hit.collider = r->collider;
  hit.point = Glm(cb.m_hitPointWorld);
  hit.normal = glm::normalize(Glm(cb.m_hitNormalWorld));
  hit.distance = cb.m_closestHitFraction * length;
  return true;
}

void Physics::Simulate(float dt) { W().Step(dt); }
void Physics::SyncTransforms() { W().UpdateForQuery(); }
int Physics::colliderCount() { return W().colliderCount(); }
int Physics::contactPairCount() { return W().pairCount(); }

void Physics::Install() {
  static const bool installed = [] {
    engine::Engine::AddFacilityStep(engine::FramePhase::Fixed, [] { W().Step(engine::Time::fixedDeltaTime()); });
    return true;
  }();
  (void)installed;
}

void Physics::Reset() {
  W().Clear();
  W().ResetSettings();
}

}  // namespace physics
