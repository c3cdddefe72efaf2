/*
 * Makes the physics components known to the type registry and installs the fixed step, so scenes
 * can use them.
 */
#include "physics/PhysicsTypes.h"

#include "engine/TypeRegistry.h"
#include "physics/BoxCollider.h"
#include "physics/CapsuleCollider.h"
#include "physics/MeshCollider.h"
#include "physics/Physics.h"
#include "physics/Rigidbody.h"
#include "physics/SphereCollider.h"

namespace physics {

void RegisterPhysicsTypes() {
  Physics::Install();
  // The shared base is registered too; MeshCollider and SphereCollider name it in their Reflect
  // functions.
  engine::TypeRegistry::Register<Collider>("Collider");
  engine::TypeRegistry::Register<BoxCollider>("BoxCollider");
  engine::TypeRegistry::Register<SphereCollider>("SphereCollider");
  engine::TypeRegistry::Register<CapsuleCollider>("CapsuleCollider");
  engine::TypeRegistry::Register<MeshCollider>("MeshCollider");
  engine::TypeRegistry::Register<Rigidbody>("Rigidbody");
}

}  // namespace physics
