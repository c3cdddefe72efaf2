#pragma once
// One frame described on the CPU: passes (one per camera, then the screen overlay), each with its
// meshes, textured triangles (sprites, UI, text, particles) and lines. The scene renderer fills it; a
// device draws it. Keeping the two apart lets logic tests read what would be drawn without a GPU.

#include "render/ResourcePool.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace render {

struct Vertex2D {
  glm::vec3 position;
  glm::vec2 uv;
  glm::vec4 color;
};

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv;
  glm::vec4 color;
};

// Triangles of textured vertices sharing one texture (none: plain white), drawn in order.
struct SpriteBatch {
  TextureHandle texture;
  uint32_t firstIndex = 0;  // into DrawList::indices
  uint32_t indexCount = 0;
  bool hasScissor = false;
  glm::ivec4 scissor{0};  // x, y, width, height in target pixels, origin bottom-left
  bool alphaTexture = false;  // single-channel coverage (text)
};

enum class AlphaMode { Opaque, Mask, Blend };

struct MaterialParams {
  glm::vec4 baseColor{1.0f};
  glm::vec3 emission{0.0f};
  TextureHandle texture;
  AlphaMode alphaMode = AlphaMode::Opaque;
  float alphaCutoff = 0.5f;
  bool unlit = false;
  glm::vec2 uvOffset{0.0f};  // non-zero: added to the texture coordinates, which then repeat
};

struct MeshDraw {
  MeshHandle mesh;
  glm::mat4 model{1.0f};
  MaterialParams material;
  bool castShadows = true;
  glm::vec3 boundsCentre{0.0f};  // world space
  float boundsRadius = 0.0f;
};

enum class LightKind { Directional = 0, Point = 1, Spot = 2 };

struct LightData {
  LightKind kind = LightKind::Directional;
  glm::vec3 color{1.0f};
  float intensity = 1.0f;
  glm::vec3 position{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};
  float range = 10.0f;
  float spotAngle = 30.0f;  // full cone, degrees
  bool shadows = false;
};

struct LineVertex {
  glm::vec3 position;
  glm::vec4 color;
};

enum class ClearMode { Skybox, SolidColor, DepthOnly, Nothing };

struct Pass {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  ClearMode clear = ClearMode::SolidColor;
  glm::vec4 clearColor{0.0f, 0.0f, 0.0f, 1.0f};
  glm::ivec4 viewport{0};  // pixels in the target
  RenderTargetHandle target;  // none: the frame
  bool depthTest = true;
  // The camera image behind everything, with its tint.
  TextureHandle background;
  glm::vec2 backgroundUvScale{1.0f};  // < 1 crops the image to fill the viewport
  glm::vec2 backgroundQuadScale{1.0f};  // < 1 shrinks the image inside the viewport (letterboxing)
  glm::vec4 backgroundTint{1.0f};
  std::vector<MeshDraw> meshes;
  std::vector<SpriteBatch> batches;  // drawn after the meshes, in order
  uint32_t firstLineVertex = 0;
  uint32_t lineVertexCount = 0;
};

struct DrawList {
  std::vector<Pass> passes;
  std::vector<Vertex2D> vertices;
  std::vector<uint32_t> indices;
  std::vector<LineVertex> lines;
  std::vector<LightData> lights;
  glm::vec3 ambient{0.2f};
  int shadowMapSize = 1024;  // 0: no shadows

  void Clear() {
    passes.clear();
    vertices.clear();
    indices.clear();
    lines.clear();
    lights.clear();
  }
};

}  // namespace render
