#pragma once
// Registers the physics component types (BoxCollider, SphereCollider, CapsuleCollider, MeshCollider,
// Rigidbody) with the type registry and plugs the world's fixed step into the frame loop.

namespace physics {

void RegisterPhysicsTypes();

}  // namespace physics
