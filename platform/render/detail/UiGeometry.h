#pragma once
// Geometry shared by the scene renderer: cropping the camera image to fill a view, the perspective projection, and pixel boxes.

#include <glm/glm.hpp>

namespace render::detail {

// The uv range (centred) that shows an image of imageSize filling a view of viewSize without stretching.
glm::vec2 CoverUvScale(glm::ivec2 imageSize, glm::ivec2 viewSize);
// The part of the view (each side, as a fraction) that an image fitted inside it covers.
glm::vec2 ContainScale(glm::ivec2 imageSize, glm::ivec2 viewSize);
// Left-handed, Z forward, depth -1..1; vertical field of view in degrees.
glm::mat4 PerspectiveProjection(float fieldOfViewDegrees, float aspect, float nearPlane, float farPlane);
// How many viewport pixels one unit along the matrix's X axis covers at its origin.
float ProjectedPixelsPerUnit(const glm::mat4& viewProj, const glm::mat4& model, int width, int height);
// The pixel box (x, y, w, h) around a rect drawn with a matrix that maps to frame pixels.
glm::ivec4 ScreenBox(const glm::mat4& m, glm::vec2 lo, glm::vec2 hi);

}  // namespace render::detail
