/*
 * These stateless functions turn sizes and matrices into fitting scales, a projection and pixel
 * measures. The two fitting functions compare width/height aspects and shrink at most one axis,
 * one for the sampled uv range, the other for the covered part of the view. The rest build a clip
 * space matrix or measure points after a matrix has moved them.
 */
#include "render/detail/UiGeometry.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace render::detail {

// A 1920x1080 image in a 1080x1080 view has aspects 1.78 and 1, giving (0.5625, 1). An empty or
// negative size returns 1, which also avoids dividing by zero.
glm::vec2 CoverUvScale(glm::ivec2 image, glm::ivec2 view) {
  if (image.x <= 0 || image.y <= 0 || view.x <= 0 || view.y <= 0) return glm::vec2(1.0f);
  const float imageAspect = static_cast<float>(image.x) / image.y, viewAspect = static_cast<float>(view.x) / view.y;
  if (imageAspect > viewAspect) return {viewAspect / imageAspect, 1.0f};  // wider image: crop the sides
  return {1.0f, imageAspect / viewAspect};                                // taller image: crop top and bottom
}

glm::vec2 ContainScale(glm::ivec2 image, glm::ivec2 view) {
  if (image.x <= 0 || image.y <= 0 || view.x <= 0 || view.y <= 0) return glm::vec2(1.0f);
  const float imageAspect = static_cast<float>(image.x) / image.y, viewAspect = static_cast<float>(view.x) / view.y;
  if (imageAspect > viewAspect) return {1.0f, viewAspect / imageAspect};  // wider image: bars above and below
  return {imageAspect / viewAspect, 1.0f};                                // taller image: bars at the sides
}

glm::mat4 PerspectiveProjection(float fov, float aspect, float nearPlane, float farPlane) {
  // The clamps keep the tangent of the half angle finite and above zero, and the far plane beyond
  // the near one.
  fov = std::clamp(fov, 1.0f, 179.0f);
  nearPlane = std::max(nearPlane, 1e-4f);
  farPlane = std::max(farPlane, nearPlane * 1.001f);
  return glm::perspectiveLH_NO(glm::radians(fov), std::max(aspect, 1e-4f), nearPlane, farPlane);
}

float ProjectedPixelsPerUnit(const glm::mat4& viewProj, const glm::mat4& model, int width, int height) {
  const glm::vec4 a = viewProj * model * glm::vec4(0, 0, 0, 1);
  const glm::vec4 b = viewProj * model * glm::vec4(1, 0, 0, 1);
  // A point level with or behind the camera has no usable perspective divide, so the result falls
  // back to 1.
  if (a.w <= 1e-5f || b.w <= 1e-5f) return 1.0f;
  // Normalized coordinates span 2 across the view, hence the half: a difference of 0.5 at width
  // 800 is 200 pixels. The offset to the view's centre would cancel in the distance.
  const glm::vec2 pa = glm::vec2(a) / a.w * glm::vec2(width, height) * 0.5f;
  const glm::vec2 pb = glm::vec2(b) / b.w * glm::vec2(width, height) * 0.5f;
  return glm::distance(pa, pb);
}

glm::ivec4 ScreenBox(const glm::mat4& m, glm::vec2 lo, glm::vec2 hi) {
  glm::vec2 mn(1e30f), mx(-1e30f);
  // Under rotation any corner can be the extreme one, so all four are mapped.
  for (glm::vec2 c : {lo, glm::vec2(hi.x, lo.y), hi, glm::vec2(lo.x, hi.y)}) {
    const glm::vec2 p = glm::vec2(m * glm::vec4(c, 0, 1));
    mn = glm::min(mn, p);
    mx = glm::max(mx, p);
  }
  // Rounding outwards keeps partly covered pixels: 10.2 to 19.5 becomes x 10, width 10.
  const glm::ivec2 a(static_cast<int>(std::floor(mn.x)), static_cast<int>(std::floor(mn.y)));
  const glm::ivec2 b(static_cast<int>(std::ceil(mx.x)), static_cast<int>(std::ceil(mx.y)));
  return {a.x, a.y, b.x - a.x, b.y - a.y};
}

}  // namespace render::detail
