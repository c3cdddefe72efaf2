/*
 * Draws a DrawList with OpenGL 3.3 into an off-screen frame that can then be read back or shown in
 * a window. Textures, meshes and render targets live in handle pools; a handle that no longer
 * resolves makes a call do nothing, return an empty result or fall back to a default. Submit()
 * uploads the frame's shared vertices once and runs DrawPass() for each pass, which draws
 * background, models, lines and sprites in that order, with a shadow map made first where a light
 * needs one. The passes share GL state, so each step restores what the next relies on. Every call
 * needs the GL context current.
 */
#include "render/detail/GlDevice.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace render::detail {
namespace {

// Also the vertex stage of the packed BGR program. Locations 0, 1 and 2 must match the attributes
// set up for Vertex2D in the constructor and for the background quad.
const char* kSpriteVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
void main() { gl_Position = uMatrix * vec4(aPos, 1.0); vUv = aUv; vColor = aColor; }
)";
// The texture is multiplied by the vertex colour, so the white texture gives plain coloured quads.
const char* kSpriteFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = texture(uTex, vUv) * vColor; }
)";

// Normals take their own matrix because the model matrix would tilt them under uneven scale. The
// light-space position is worked out here and divided by w in the fragment stage.
const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
uniform mat4 uLightMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vLightPos;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = normalize(uNormalMatrix * aNormal);
  vUv = aUv;
  vColor = aColor;
  vLightPos = uLightMatrix * world;
  gl_Position = uViewProj * world;
}
)";
// Sums up to 8 lights over the ambient colour. Kind 0 has a direction only; the others fade with
// the square of the remaining range, so half the range leaves 0.25. Kind 2 also fades at its
// cone's edge: a cosine of 0.866 gives no light and 0.893 gives full light. Shadow() averages nine
// depth comparisons, so five lit samples give 0.56; the 0.002 margin keeps a surface from
// shadowing itself, and points outside the map count as lit. Alpha mode 0 forces opaque, mode 1
// discards below the cutoff, and other modes keep alpha for blending.
const char* kMeshFs = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vLightPos;
uniform sampler2D uTex;
uniform sampler2D uShadow;
uniform vec4 uBaseColor;
uniform vec3 uEmission;
uniform vec2 uUvOffset;
uniform vec3 uAmbient;
uniform int uAlphaMode;
uniform float uAlphaCutoff;
uniform int uUnlit;
uniform int uLightCount;
uniform int uLightKind[8];
uniform vec3 uLightColor[8];
uniform vec3 uLightPos[8];
uniform vec3 uLightDir[8];
uniform float uLightRange[8];
uniform float uLightCosCone[8];
uniform int uShadowLight;
out vec4 oColor;
float Shadow() {
  vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
  if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
  vec2 texel = 1.0 / vec2(textureSize(uShadow, 0));
  float lit = 0.0;
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y)
      lit += p.z - 0.002 > texture(uShadow, p.xy + vec2(x, y) * texel).r ? 0.0 : 1.0;
  return lit / 9.0;
}
void main() {
  // Clamped textures repeat only when scrolled.
  vec2 uv = uUvOffset == vec2(0.0) ? vUv : fract(vUv + uUvOffset);
  vec4 base = texture(uTex, uv) * uBaseColor * vColor;
  if (uAlphaMode == 1 && base.a < uAlphaCutoff) discard;
  if (uAlphaMode == 0) base.a = 1.0;
  if (uUnlit == 1) { oColor = vec4(base.rgb + uEmission, base.a); return; }
  vec3 n = normalize(vNormal);
  vec3 light = uAmbient;
  for (int i = 0; i < uLightCount; ++i) {
    vec3 l;
    float atten = 1.0;
    if (uLightKind[i] == 0) {
      l = -uLightDir[i];
    } else {
      vec3 d = uLightPos[i] - vWorld;
      float dist = length(d);
      l = d / max(dist, 1e-5);
      float r = clamp(1.0 - dist / uLightRange[i], 0.0, 1.0);
      atten = r * r;
      if (uLightKind[i] == 2) {
        float c = dot(-l, uLightDir[i]);
        atten *= smoothstep(uLightCosCone[i], mix(uLightCosCone[i], 1.0, 0.2), c);
      }
    }
    float s = (i == uShadowLight) ? Shadow() : 1.0;
    light += uLightColor[i] * max(dot(n, l), 0.0) * atten * s;
  }
  oColor = vec4(base.rgb * light + uEmission, base.a);
}
)";

// Reads only location 0, so it can draw from the same vertex arrays as the mesh program.
const char* kDepthVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uMatrix;
void main() { gl_Position = uMatrix * vec4(aPos, 1.0); }
)";
// Writes no colour: the shadow framebuffer has only a depth attachment, which is filled without
// any help from this stage.
const char* kDepthFs = R"(#version 330 core
void main() {}
)";

// Colour sits at location 1 here, not 2 as for sprites, because line vertices carry no uv.
const char* kLineVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uMatrix;
out vec4 vColor;
void main() { gl_Position = uMatrix * vec4(aPos, 1.0); vColor = aColor; }
)";
const char* kLineFs = R"(#version 330 core
in vec4 vColor;
out vec4 oColor;
void main() { oColor = vColor; }
)";

// Returns 0 on failure, with the driver's log (cut to 2048 bytes) in error. The caller owns the
// returned shader.
GLuint Compile(GLenum kind, const char* source, std::string& error) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("GlDevice: shader does not compile: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Returns 0 on failure. The fragment shader is compiled only once the vertex shader has passed, so
// error holds the message of the stage that failed.
GLuint Link(const char* vs, const char* fs, std::string& error) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  GLuint f = v ? Compile(GL_FRAGMENT_SHADER, fs, error) : 0;
  if (!v || !f) {
    if (v) glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // The program keeps what it linked, so the shader objects can go whether or not linking worked.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("GlDevice: program does not link: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Gives the storage format and the upload format; every upload pairs them with GL_UNSIGNED_BYTE.
// The width passed along must come from StoredWidth(), since BGR8 is stored as single bytes.
void Formats(PixelFormat f, GLint& internal, GLenum& format) {
  switch (f) {
    case PixelFormat::RGBA8: internal = GL_RGBA8; format = GL_RGBA; break;
    case PixelFormat::BGR8: internal = GL_R8; format = GL_RED; break;  // packed: three texels a pixel
    case PixelFormat::RGB8: internal = GL_RGB8; format = GL_RGB; break;
    case PixelFormat::R8:
    case PixelFormat::Gray8: internal = GL_R8; format = GL_RED; break;
  }
}

// Gives -1 for a name the program does not use, and glUniform calls ignore that location.
GLint Loc(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

// Camera frames arrive as three-byte BGR pixels. Drivers convert such uploads slowly, so they are stored
// as plain bytes (a single-channel texture three times as wide) and put together here.
const char* kPackedBgrFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform ivec2 uSize;
out vec4 oColor;
vec3 Pixel(ivec2 p) {
  p = clamp(p, ivec2(0), uSize - 1);
  return vec3(texelFetch(uTex, ivec2(p.x * 3 + 2, p.y), 0).r, texelFetch(uTex, ivec2(p.x * 3 + 1, p.y), 0).r,
              texelFetch(uTex, ivec2(p.x * 3, p.y), 0).r);
}
void main() {
  // Bilinear between the four nearest pixels, as the texture unit would.
  vec2 f = vUv * vec2(uSize) - 0.5;
  ivec2 i = ivec2(floor(f));
  vec2 t = f - vec2(i);
  vec3 c = mix(mix(Pixel(i), Pixel(i + ivec2(1, 0)), t.x), mix(Pixel(i + ivec2(0, 1)), Pixel(i + ivec2(1, 1)), t.x), t.y);
  oColor = vec4(c, 1.0) * vColor;
}
)";

// Width in texels rather than pixels: a 640 pixel BGR8 image takes 1920 texels, other formats 640.
int StoredWidth(PixelFormat f, int width) { return f == PixelFormat::BGR8 ? width * 3 : width; }

}  // namespace

// Needs a current GL context. ok_ is set only at the end, so a shader that fails to build leaves
// the device refusing every Submit().
GlDevice::GlDevice() {
  if (!BuildPrograms()) return;
  glGenVertexArrays(1, &spriteVao_);
  glGenBuffers(1, &spriteVbo_);
  glGenBuffers(1, &spriteEbo_);
  glBindVertexArray(spriteVao_);
  glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
  // The index buffer binding is stored in the bound vertex array, so this must come after
  // glBindVertexArray. Attribute pointers likewise remember the vertex buffer bound when they are
  // set, which lets Submit() refill the buffers without describing them again.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, spriteEbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(offsetof(Vertex2D, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(offsetof(Vertex2D, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(offsetof(Vertex2D, color)));
  glGenVertexArrays(1, &lineVao_);
  glGenBuffers(1, &lineVbo_);
  glBindVertexArray(lineVao_);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<void*>(offsetof(LineVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex), reinterpret_cast<void*>(offsetof(LineVertex, color)));
  glBindVertexArray(0);
  // One white texel, bound wherever a texture handle does not resolve, so that the tint alone
  // shows.
  const uint32_t white = 0xffffffffu;
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
  // The default minifying filter expects mipmaps; without this the texture would be incomplete and
  // would not sample as white.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // This also picks up an error raised before the constructor ran, so the context should arrive
  // with none pending.
  ok_ = glGetError() == GL_NO_ERROR;
  if (!ok_) error_ = "GlDevice: the context refused the basic set-up";
}

GlDevice::~GlDevice() { ReleaseAll(); }

// Each program is linked only if the one before it succeeded. The last one being non-zero
// therefore means all are ready, and error_ keeps the first failure.
bool GlDevice::BuildPrograms() {
  spriteProgram_ = Link(kSpriteVs, kSpriteFs, error_);
  meshProgram_ = spriteProgram_ ? Link(kMeshVs, kMeshFs, error_) : 0;
  depthProgram_ = meshProgram_ ? Link(kDepthVs, kDepthFs, error_) : 0;
  lineProgram_ = depthProgram_ ? Link(kLineVs, kLineFs, error_) : 0;
  bgrProgram_ = lineProgram_ ? Link(kSpriteVs, kPackedBgrFs, error_) : 0;
  return bgrProgram_ != 0;
}

// Null pixels reserve storage without filling it, as CreateRenderTarget() does. The size is given
// in image pixels for every format, BGR8 included.
TextureHandle GlDevice::CreateTexture(int width, int height, PixelFormat format, const void* pixels) {
  Texture t;
  t.width = width;
  t.height = height;
  t.format = format;
  glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  GLint internal = GL_RGBA8;
  GLenum fmt = GL_RGBA;
  Formats(format, internal, fmt);
  // Rows are tightly packed. At GL's default alignment of 4, a 5 pixel RGB8 row of 15 bytes would
  // be read as 16 and each following row would slip.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, internal, StoredWidth(format, width), height, 0, fmt, GL_UNSIGNED_BYTE, pixels);
  // Linear filtering without mipmaps, the only level uploaded being 0.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamping keeps linear filtering from mixing in the opposite edge. Scrolled materials do their
  // own wrapping in the mesh shader.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (format == PixelFormat::R8) {
    // Coverage textures (glyphs) read as white with the coverage as alpha.
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  } else if (format == PixelFormat::Gray8) {
    // One stored byte is read as an opaque grey: 128 becomes about (0.5, 0.5, 0.5, 1).
    const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  }
  ++stats_.textureUploads;
  return textures_.Add(t);
}

// Replaces the whole image and returns false if the handle does not resolve. The GL texture object
// stays the same even when the size changes, so the handle and any framebuffer attachment still
// refer to it.
bool GlDevice::UpdateTexture(TextureHandle texture, int width, int height, PixelFormat format, const void* pixels) {
  Texture* t = textures_.Get(texture);
  if (!t) return false;
  GLint internal = GL_RGBA8;
  GLenum fmt = GL_RGBA;
  Formats(format, internal, fmt);
  glBindTexture(GL_TEXTURE_2D, t->id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // With the same size and format the existing storage is overwritten, which spares a reallocation
  // for images that change every frame.
  if (t->width == width && t->height == height && t->format == format) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, StoredWidth(format, width), height, fmt, GL_UNSIGNED_BYTE, pixels);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, internal, StoredWidth(format, width), height, 0, fmt, GL_UNSIGNED_BYTE, pixels);
    t->width = width;
    t->height = height;
    t->format = format;
  }
  ++stats_.textureUploads;
  return true;
}

bool GlDevice::UpdateTextureRegion(TextureHandle texture, int x, int y, int width, int height, PixelFormat format,
                                   const void* pixels) {
  Texture* t = textures_.Get(texture);
  // BGR8 is refused because x and width count pixels while its storage has three texels to a
  // pixel. The rectangle must lie wholly inside: at x 250, a width of 16 ends at 266 and is
  // refused for a 256 wide texture.
  if (!t || t->format == PixelFormat::BGR8 || x < 0 || y < 0 || x + width > t->width || y + height > t->height) return false;
  GLint internal = GL_RGBA8;
  GLenum fmt = GL_RGBA;
  Formats(format, internal, fmt);
  glBindTexture(GL_TEXTURE_2D, t->id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, fmt, GL_UNSIGNED_BYTE, pixels);
  ++stats_.textureUploads;
  return true;
}

// Remove() hands back the entry, if there was one, so a handle already destroyed deletes nothing.
void GlDevice::DestroyTexture(TextureHandle texture) {
  if (auto t = textures_.Remove(texture)) glDeleteTextures(1, &t->id);
}

// Returns 0, GL's name for no texture, when the handle does not resolve. The device keeps
// ownership of the texture.
GLuint GlDevice::NativeTexture(TextureHandle texture) const {
  const Texture* t = textures_.Get(texture);
  return t ? t->id : 0;
}

// Copies the vertices and indices into static buffers, so the caller's data is not needed
// afterwards. The vertex array records the layout and both buffers, and drawing then needs only
// the array and indexCount.
MeshHandle GlDevice::CreateMesh(const MeshData& data) {
  Mesh m;
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ebo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(),
               GL_STATIC_DRAW);
  // Recorded in m.vao, which must still be bound here.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)), data.indices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, color)));
  // Unbound so that a later index buffer binding cannot replace the one stored in this mesh.
  glBindVertexArray(0);
  m.indexCount = static_cast<GLsizei>(data.indices.size());
  ++stats_.meshUploads;
  return meshes_.Add(m);
}

void GlDevice::DestroyMesh(MeshHandle mesh) {
  if (auto m = meshes_.Remove(mesh)) {
    glDeleteVertexArrays(1, &m->vao);
    glDeleteBuffers(1, &m->vbo);
    glDeleteBuffers(1, &m->ebo);
  }
}

// The colour side is an ordinary entry in the texture pool, so a target's picture can be drawn
// like any other texture. Depth is a renderbuffer because nothing samples it. Leaves framebuffer 0
// bound.
RenderTargetHandle GlDevice::CreateRenderTarget(int width, int height) {
  Target t;
  t.width = width;
  t.height = height;
  t.color = CreateTexture(width, height, PixelFormat::RGBA8, nullptr);
  glGenRenderbuffers(1, &t.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, NativeTexture(t.color), 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return targets_.Add(t);
}

// The texture still belongs to the target and goes away with it.
TextureHandle GlDevice::RenderTargetTexture(RenderTargetHandle target) const {
  const Target* t = targets_.Get(target);
  return t ? t->color : TextureHandle{};
}

void GlDevice::DestroyRenderTarget(RenderTargetHandle target) {
  if (auto t = targets_.Remove(target)) {
    glDeleteFramebuffers(1, &t->fbo);
    glDeleteRenderbuffers(1, &t->depth);
    // Goes through the pool so that handles from RenderTargetTexture() stop resolving too.
    DestroyTexture(t->color);
  }
}

// Keeps the frame while its size stays the same; otherwise frees the old objects before their
// names are overwritten. New storage has undefined contents, which Submit() clears before the
// first pass that draws to the frame.
void GlDevice::EnsureFrame(int width, int height) {
  if (frameFbo_ && width == frameWidth_ && height == frameHeight_) return;
  if (frameFbo_) {
    glDeleteFramebuffers(1, &frameFbo_);
    glDeleteTextures(1, &frameColor_);
    glDeleteRenderbuffers(1, &frameDepth_);
  }
  frameWidth_ = width;
  frameHeight_ = height;
  glGenTextures(1, &frameColor_);
  glBindTexture(GL_TEXTURE_2D, frameColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glGenRenderbuffers(1, &frameDepth_);
  glBindRenderbuffer(GL_RENDERBUFFER, frameDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glGenFramebuffers(1, &frameFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameColor_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frameDepth_);
}

// Creates the depth texture that DrawShadowMap() fills and DrawMeshes() samples, and makes it
// again only when the size changes. Returns early without binding anything, so the caller binds
// shadowFbo_ itself.
void GlDevice::EnsureShadowMap(int size) {
  if (shadowFbo_ && size == shadowSize_) return;
  if (shadowFbo_) {
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowTex_);
  }
  shadowSize_ = size;
  glGenTextures(1, &shadowTex_);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  // Nearest, because the shader compares each stored depth itself and then averages the results;
  // blended depths would give false edges.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  // There is no colour attachment, and GL 3.3 treats a framebuffer whose draw or read buffer names
  // a missing one as incomplete.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
}

// Leaves the given unit active. A handle that does not resolve gives the white texture, so
// untextured materials and sprites show their plain colour.
void GlDevice::BindTexture(TextureHandle texture, GLuint unit) {
  glActiveTexture(GL_TEXTURE0 + unit);
  const Texture* t = textures_.Get(texture);
  glBindTexture(GL_TEXTURE_2D, t ? t->id : white_);
}

// Draws the passes in list order into the frame or their own targets. Does nothing if set-up
// failed, after ReleaseAll(), or for an empty size. The result stays in the off-screen frame until
// ReadFrame() or Present() takes it.
void GlDevice::Submit(const DrawList& list, int width, int height) {
  if (!ok_ || width <= 0 || height <= 0) return;
  EnsureFrame(width, height);
  // Uploads the frame's shared triangles and lines once; passes draw ranges of them.
  glBindVertexArray(spriteVao_);
  // glBufferData gives the buffer new storage each frame, so the driver need not wait for draws
  // that still read the old contents.
  glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(Vertex2D)), list.vertices.data(),
               GL_STREAM_DRAW);
  // Lands in the sprite vertex array bound above; with another array bound, its index buffer would
  // be replaced instead.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, spriteEbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)), list.indices.data(),
               GL_STREAM_DRAW);
  glBindVertexArray(lineVao_);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.lines.size() * sizeof(LineVertex)), list.lines.data(),
               GL_STREAM_DRAW);
  glBindVertexArray(0);

  bool cleared = false;
  for (const Pass& pass : list.passes) {
    int tw = width, th = height;
    // A target handle that does not resolve means the main frame. Only the frame gets the black
    // clear below; an off-screen target relies on its pass's clear mode.
    if (const Target* t = targets_.Get(pass.target)) {
      glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
      tw = t->width;
      th = t->height;
    } else {
      glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
      if (!cleared) {
        // The frame starts black whatever the first camera clears.
        glDisable(GL_SCISSOR_TEST);
        // glClear ignores the viewport but obeys the scissor, hence the scissor is switched off
        // first. The flag limits this to one clear per Submit(), so later cameras draw over
        // earlier ones.
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        cleared = true;
      }
    }
    DrawPass(list, pass, tw, th);
  }
  // Leaves the frame bound even if the last pass drew to a target of its own.
  glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
  ++stats_.framesSubmitted;
}

// Draws one pass into the framebuffer Submit() has bound; tw and th are its size. Depth writes
// must be on when this starts, since clearing depth obeys the depth mask, and each step below
// turns them back on.
void GlDevice::DrawPass(const DrawList& list, const Pass& pass, int tw, int th) {
  glm::ivec4 vp = pass.viewport;
  // An empty viewport stands for the whole target.
  if (vp.z <= 0 || vp.w <= 0) vp = {0, 0, tw, th};
  glViewport(vp.x, vp.y, vp.z, vp.w);
  // Confines the clear to the viewport, so a camera covering part of the frame does not wipe the
  // rest.
  glEnable(GL_SCISSOR_TEST);
  glScissor(vp.x, vp.y, vp.z, vp.w);
  switch (pass.clear) {
    // A skybox pass clears to its plain colour just as a solid one does.
    case ClearMode::Skybox:
    case ClearMode::SolidColor:
      glClearColor(pass.clearColor.r, pass.clearColor.g, pass.clearColor.b, pass.clearColor.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case ClearMode::DepthOnly: glClear(GL_DEPTH_BUFFER_BIT); break;
    case ClearMode::Nothing: break;
  }
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that coverage builds up: 0.5 drawn over 0.5 gives 0.5 + 0.5 * 0.5
  // = 0.75. The colour factors would give only 0.5, leaving a target's picture too transparent.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  if (pass.background) {
    // A full-viewport quad in clip space, cropped by the uv scale so the image fills the view.
    const glm::vec2 s = pass.backgroundUvScale;
    // Keeps the middle of the image: a scale of 0.5 samples from 0.25 to 0.75, and 1 samples all
    // of it.
    const glm::vec2 lo = 0.5f - 0.5f * s, hi = 0.5f + 0.5f * s;
    const glm::vec2 q = pass.backgroundQuadScale;
    // The lower corners take the larger v, because image rows are uploaded from the top and v = 0
    // is the first row. A quad scale below 1 leaves a margin of the cleared colour.
    const Vertex2D quad[4] = {{{-q.x, -q.y, 0}, {lo.x, hi.y}, pass.backgroundTint},
                              {{q.x, -q.y, 0}, {hi.x, hi.y}, pass.backgroundTint},
                              {{q.x, q.y, 0}, {hi.x, lo.y}, pass.backgroundTint},
                              {{-q.x, q.y, 0}, {lo.x, lo.y}, pass.backgroundTint}};
    const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    // Uses buffers of its own, since the shared sprite buffers already hold this frame's triangles
    // for all passes.
    GLuint vao, vbo, ebo;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ebo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof idx, idx, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(offsetof(Vertex2D, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(offsetof(Vertex2D, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(offsetof(Vertex2D, color)));
    const Texture* bg = textures_.Get(pass.background);
    // Packed BGR needs its own shader to put three texels back into one pixel.
    const GLuint program = bg && bg->format == PixelFormat::BGR8 ? bgrProgram_ : spriteProgram_;
    glUseProgram(program);
    const glm::mat4 identity(1.0f);
    glUniformMatrix4fv(Loc(program, "uMatrix"), 1, GL_FALSE, glm::value_ptr(identity));
    glUniform1i(Loc(program, "uTex"), 0);
    // Only the BGR program has uSize; for the sprite program the location is -1 and the call is
    // ignored.
    if (bg) glUniform2i(Loc(program, "uSize"), bg->width, bg->height);
    BindTexture(pass.background, 0);
    // With the depth test off nothing is written to depth either, so everything drawn later lands
    // in front of the background.
    glDisable(GL_DEPTH_TEST);
    // Blending is off, so the tint's alpha is written to the target instead of mixing the image
    // with the cleared colour.
    glDisable(GL_BLEND);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    glEnable(GL_BLEND);
    ++stats_.drawCalls;
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ebo);
  }

  if (!pass.meshes.empty()) {
    // Reset for each pass; otherwise a pass without casters would be shaded with the shadow map of
    // an earlier one.
    shadowsThisPass_ = false;
    if (list.shadowMapSize > 0) DrawShadowMap(list, pass);
    // DrawShadowMap() leaves the viewport at the size of its map.
    glViewport(vp.x, vp.y, vp.z, vp.w);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    // Opaque and cut-out models go first and fill the depth buffer. Blended ones are then tested
    // against it without writing, so one drawn early does not hide another behind it; among
    // themselves they blend in list order.
    DrawMeshes(list, pass, false);
    glDepthMask(GL_FALSE);
    DrawMeshes(list, pass, true);
    // Must be on again, or the next pass's depth clear would have no effect.
    glDepthMask(GL_TRUE);
  }

  // Lines and sprites carry world positions already, so they need no model matrix.
  const glm::mat4 viewProj = pass.projection * pass.view;
  if (pass.lineVertexCount > 0) {
    glUseProgram(lineProgram_);
    glUniformMatrix4fv(Loc(lineProgram_, "uMatrix"), 1, GL_FALSE, glm::value_ptr(viewProj));
    if (pass.depthTest) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
    glBindVertexArray(lineVao_);
    // The range counts vertices in the line buffer shared by the whole frame; GL_LINES takes them
    // in pairs.
    glDrawArrays(GL_LINES, static_cast<GLint>(pass.firstLineVertex), static_cast<GLsizei>(pass.lineVertexCount));
    ++stats_.drawCalls;
  }

  if (!pass.batches.empty()) {
    glUseProgram(spriteProgram_);
    glUniformMatrix4fv(Loc(spriteProgram_, "uMatrix"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform1i(Loc(spriteProgram_, "uTex"), 0);
    if (pass.depthTest) {
      glEnable(GL_DEPTH_TEST);
      // Sprites are hidden by models in front but write no depth, so the order of the batches
      // decides which of them ends up on top.
      glDepthMask(GL_FALSE);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    glBindVertexArray(spriteVao_);
    for (const SpriteBatch& b : pass.batches) {
      if (b.hasScissor) {
        // Cuts the batch's rectangle down to the viewport: x from 50 to 150 in a viewport from 100
        // to 300 leaves 100 to 150.
        const int x0 = std::max(b.scissor.x, vp.x), y0 = std::max(b.scissor.y, vp.y);
        const int x1 = std::min(b.scissor.x + b.scissor.z, vp.x + vp.z), y1 = std::min(b.scissor.y + b.scissor.w, vp.y + vp.w);
        // Nothing would show, and a negative size would make glScissor raise an error and keep the
        // previous rectangle.
        if (x1 <= x0 || y1 <= y0) continue;
        glScissor(x0, y0, x1 - x0, y1 - y0);
      } else {
        // Undoes the rectangle an earlier batch may have set.
        glScissor(vp.x, vp.y, vp.z, vp.w);
      }
      BindTexture(b.texture, 0);
      // The offset is in bytes: firstIndex 6 starts at byte 24.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstIndex) * sizeof(uint32_t)));
      ++stats_.drawCalls;
    }
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
  }
  // Left off so that clears outside a pass reach the whole framebuffer.
  glDisable(GL_SCISSOR_TEST);
}

// Renders the pass's casters as seen from the first directional light that has shadows, and sets
// shadowsThisPass_ only if it gets to the end. Without such a light, or without casters that have
// bounds, the flag stays false and the models are drawn unshadowed.
void GlDevice::DrawShadowMap(const DrawList& list, const Pass& pass) {
  int lightIndex = -1;
  // Stops at 8 because the mesh shader has that many light slots. The index found is also the slot
  // DrawMeshes() fills, as both count through list.lights in the same order.
  for (size_t i = 0; i < list.lights.size() && i < 8; ++i) {
    if (list.lights[i].kind == LightKind::Directional && list.lights[i].shadows) {
      lightIndex = static_cast<int>(i);
      break;
    }
  }
  if (lightIndex < 0) return;
  // Fits an orthographic box around every shadow caster, seen along the light.
  glm::vec3 lo(1e30f), hi(-1e30f);
  bool any = false;
  for (const MeshDraw& m : pass.meshes) {
    // A radius of 0 or less gives no usable bounds, so such a mesh does not affect the box.
    if (!m.castShadows || m.boundsRadius <= 0) continue;
    lo = glm::min(lo, m.boundsCentre - m.boundsRadius);
    hi = glm::max(hi, m.boundsCentre + m.boundsRadius);
    any = true;
  }
  if (!any) return;
  const glm::vec3 centre = (lo + hi) * 0.5f;
  // Half the box's diagonal covers it from any light direction. Casters filling a 2 x 2 x 2 box
  // give 3.464 * 0.5 * 1.5, about 2.6. The small addition keeps the projection from having zero
  // size.
  const float radius = glm::length(hi - lo) * 0.5f * 1.5f + 1e-3f;  // room for receivers beside the casters
  const glm::vec3 dir = glm::normalize(list.lights[lightIndex].direction);
  // lookAt() breaks down when up runs along the view direction, so a nearly vertical light uses z
  // instead.
  const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  // The eye stands two radii back and the depth range is four radii, which puts the centre in the
  // middle: with radius 10 the map covers 20 units on either side of it.
  const glm::mat4 view = glm::lookAt(centre - dir * radius * 2.0f, centre, up);
  const glm::mat4 proj = glm::ortho(-radius, radius, -radius, radius, 0.0f, radius * 4.0f);
  lightMatrix_ = proj * view;
  // Comes before the viewport call below, which reads shadowSize_.
  EnsureShadowMap(list.shadowMapSize);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize_, shadowSize_);
  // The pass's scissor rectangle is in frame coordinates and would cut off both the clear and the
  // map.
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glUseProgram(depthProgram_);
  for (const MeshDraw& m : pass.meshes) {
    const Mesh* mesh = meshes_.Get(m.mesh);
    // Blended models cast no shadow, since the map can only record a surface as fully blocking.
    if (!mesh || !m.castShadows || m.material.alphaMode == AlphaMode::Blend) continue;
    const glm::mat4 mvp = lightMatrix_ * m.model;
    glUniformMatrix4fv(Loc(depthProgram_, "uMatrix"), 1, GL_FALSE, glm::value_ptr(mvp));
    glBindVertexArray(mesh->vao);
    glDrawElements(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
  }
  glBindVertexArray(0);
  // Back to the pass's target: the caller's frame buffer binding was replaced.
  GLint fbo = 0;
  if (const Target* t = targets_.Get(pass.target)) fbo = static_cast<GLint>(t->fbo); else fbo = static_cast<GLint>(frameFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(fbo));
  glEnable(GL_SCISSOR_TEST);
  shadowsThisPass_ = true;
  shadowLightIndex_ = lightIndex;
}

// Called twice for a pass, first with transparent false and then true; each call draws only the
// models of its kind. Depth state is the caller's business.
void GlDevice::DrawMeshes(const DrawList& list, const Pass& pass, bool transparent) {
  const GLuint p = meshProgram_;
  glUseProgram(p);
  const glm::mat4 viewProj = pass.projection * pass.view;
  glUniformMatrix4fv(Loc(p, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniformMatrix4fv(Loc(p, "uLightMatrix"), 1, GL_FALSE, glm::value_ptr(lightMatrix_));
  glUniform3fv(Loc(p, "uAmbient"), 1, glm::value_ptr(list.ambient));
  // The same limit of 8 as the uniform arrays in the mesh shader; further lights are ignored.
  const int count = static_cast<int>(std::min<size_t>(list.lights.size(), 8));
  glUniform1i(Loc(p, "uLightCount"), count);
  for (int i = 0; i < count; ++i) {
    const LightData& l = list.lights[static_cast<size_t>(i)];
    // Array elements are looked up by full name, such as uLightColor[2].
    const std::string n = "[" + std::to_string(i) + "]";
    // The number goes to the shader as it is, so the enum must keep 0 for directional and 2 for
    // the kind with a cone.
    glUniform1i(Loc(p, ("uLightKind" + n).c_str()), static_cast<int>(l.kind));
    const glm::vec3 c = l.color * l.intensity;
    glUniform3fv(Loc(p, ("uLightColor" + n).c_str()), 1, glm::value_ptr(c));
    glUniform3fv(Loc(p, ("uLightPos" + n).c_str()), 1, glm::value_ptr(l.position));
    // The shader uses the direction in dot products and expects unit length.
    const glm::vec3 d = glm::normalize(l.direction);
    glUniform3fv(Loc(p, ("uLightDir" + n).c_str()), 1, glm::value_ptr(d));
    // The shader divides by the range, so it must not be zero.
    glUniform1f(Loc(p, ("uLightRange" + n).c_str()), std::max(l.range, 1e-3f));
    // spotAngle is the full cone: 60 degrees gives the cosine of 30, about 0.866.
    glUniform1f(Loc(p, ("uLightCosCone" + n).c_str()), std::cos(glm::radians(l.spotAngle * 0.5f)));
  }
  // -1 matches no light in the shader's loop, so the map and uLightMatrix then go unused.
  glUniform1i(Loc(p, "uShadowLight"), shadowsThisPass_ ? shadowLightIndex_ : -1);
  glUniform1i(Loc(p, "uTex"), 0);
  glUniform1i(Loc(p, "uShadow"), 1);
  // The shadow map keeps unit 1 throughout the loop, while BindTexture() switches to unit 0 for
  // each material.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowsThisPass_ ? shadowTex_ : white_);
  for (const MeshDraw& m : pass.meshes) {
    if ((m.material.alphaMode == AlphaMode::Blend) != transparent) continue;
    const Mesh* mesh = meshes_.Get(m.mesh);
    if (!mesh) continue;
    glUniformMatrix4fv(Loc(p, "uModel"), 1, GL_FALSE, glm::value_ptr(m.model));
    // The inverse transpose keeps normals upright under uneven scale: a model stretched by 2 in x
    // has its normals' x halved. The shader restores their length.
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(m.model)));
    glUniformMatrix3fv(Loc(p, "uNormalMatrix"), 1, GL_FALSE, glm::value_ptr(normal));
    glUniform4fv(Loc(p, "uBaseColor"), 1, glm::value_ptr(m.material.baseColor));
    glUniform3fv(Loc(p, "uEmission"), 1, glm::value_ptr(m.material.emission));
    glUniform2fv(Loc(p, "uUvOffset"), 1, glm::value_ptr(m.material.uvOffset));
    glUniform1i(Loc(p, "uAlphaMode"), static_cast<int>(m.material.alphaMode));
    glUniform1f(Loc(p, "uAlphaCutoff"), m.material.alphaCutoff);
    glUniform1i(Loc(p, "uUnlit"), m.material.unlit ? 1 : 0);
    BindTexture(m.material.texture, 0);
    glBindVertexArray(mesh->vao);
    glDrawElements(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
  }
  glBindVertexArray(0);
  // Needed even when the loop drew nothing: texture creation and updates bind to whichever unit is
  // active.
  glActiveTexture(GL_TEXTURE0);
}

// Copies the frame to out as RGBA with rows from the top. Returns false before the first Submit()
// has made a frame, leaving out untouched. glReadPixels waits for the drawing to finish, so this
// stalls the caller.
bool GlDevice::ReadFrame(ImageData& out) {
  if (!frameFbo_) return false;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFbo_);
  out.width = frameWidth_;
  out.height = frameHeight_;
  out.channels = 4;
  out.pixels.resize(static_cast<size_t>(frameWidth_) * frameHeight_ * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, frameWidth_, frameHeight_, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
  // GL rows run from the bottom; images from the top.
  const size_t row = static_cast<size_t>(frameWidth_) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps rows from both ends towards the middle: of 5 rows, 0 and 4 then 1 and 3 change places,
  // and row 2 stays.
  for (int y = 0; y < frameHeight_ / 2; ++y) {
    uint8_t* a = out.pixels.data() + static_cast<size_t>(y) * row;
    uint8_t* b = out.pixels.data() + static_cast<size_t>(frameHeight_ - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  for (size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;  // the frame is opaque
  return glGetError() == GL_NO_ERROR;
}

// Copies the frame to the window's framebuffer, scaled to fit with its proportions kept and
// centred. Swapping the window's buffers is left to the caller.
void GlDevice::Present(int dw, int dh) {
  if (!frameFbo_ || dw <= 0 || dh <= 0) return;
  // The smaller ratio makes both sides fit. A 1280 x 720 frame in a 1000 x 1000 window takes
  // 0.78125, giving 1000 x 562 at y = 219.
  const float scale = std::min(static_cast<float>(dw) / frameWidth_, static_cast<float>(dh) / frameHeight_);
  const int w = static_cast<int>(frameWidth_ * scale), h = static_cast<int>(frameHeight_ * scale);
  const int x = (dw - w) / 2, y = (dh - h) / 2;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Both the clear and the blit obey the scissor.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, dw, dh);
  glClearColor(0, 0, 0, 1);
  // Paints the bars beside the picture black, as the blit does not touch them.
  glClear(GL_COLOR_BUFFER_BIT);
  glBlitFramebuffer(0, 0, frameWidth_, frameHeight_, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Frees every GL object the device holds, with the context still current. The pools are emptied
// and the names tested here are zeroed, so the destructor can run it again after an earlier call.
// The device cannot draw afterwards.
void GlDevice::ReleaseAll() {
  targets_.ForEach([](Target& t) {
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteRenderbuffers(1, &t.depth);
  });
  // The targets' colour textures are not deleted here because they sit in textures_, which the
  // next loop frees.
  targets_.Clear();
  textures_.ForEach([](Texture& t) { glDeleteTextures(1, &t.id); });
  textures_.Clear();
  meshes_.ForEach([](Mesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  });
  meshes_.Clear();
  if (frameFbo_) {
    glDeleteFramebuffers(1, &frameFbo_);
    glDeleteTextures(1, &frameColor_);
    glDeleteRenderbuffers(1, &frameDepth_);
    frameFbo_ = 0;
  }
  if (shadowFbo_) {
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowTex_);
    shadowFbo_ = 0;
  }
  for (GLuint* prog : {&spriteProgram_, &meshProgram_, &depthProgram_, &lineProgram_, &bgrProgram_}) {
    if (*prog) glDeleteProgram(*prog);
    *prog = 0;
  }
  // This one name stands for the whole group, since the constructor makes the sprite, line and
  // white texture objects together.
  if (spriteVao_) {
    glDeleteVertexArrays(1, &spriteVao_);
    glDeleteBuffers(1, &spriteVbo_);
    glDeleteBuffers(1, &spriteEbo_);
    glDeleteVertexArrays(1, &lineVao_);
    glDeleteBuffers(1, &lineVbo_);
    glDeleteTextures(1, &white_);
    spriteVao_ = 0;
  }
  // From here on Submit() returns at once.
  ok_ = false;
}

}  // namespace render::detail
