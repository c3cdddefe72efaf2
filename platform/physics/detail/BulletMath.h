/*
 * Converts vectors and quaternions between glm and Bullet, tests values for NaN and infinity, and
 * formats vectors for error lines.
 */
#pragma once
// Conversions between glm and Bullet, and finite checks, shared by the world and the queries.

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btVector3.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <sstream>
#include <string>

namespace physics::detail {

inline btVector3 Bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 Glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion Bt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
// glm's constructor takes w first and Bullet's takes it last, so the order must change here:
// Bullet's identity (0, 0, 0, 1) becomes quat(1, 0, 0, 0).
inline glm::quat Glm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

inline bool Finite(float f) { return std::isfinite(f); }
inline bool Finite(const glm::vec3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
inline bool Finite(const glm::quat& q) { return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w); }

inline std::string Text(const glm::vec3& v) {
  std::ostringstream s;
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}

}  // namespace physics::detail
