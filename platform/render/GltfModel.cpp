/*
 * Turns glTF data into a GltfModel: tinygltf parses the text or binary form, then Convert copies
 * the result into engine types with Z mirrored. Load reads a file and hands its bytes to
 * LoadFromMemory, which installs file callbacks confined to one folder and starts the parse.
 * Convert works in a fixed order, because each stage looks up what earlier ones stored: images,
 * materials, meshes, the node walk, then animations. Accessor data passes through ViewBytes and
 * ReadAccessor, which check ranges before a byte is read. The first error stops the conversion and
 * travels back as text.
 */
#include "render/GltfModel.h"

#include <tiny_gltf.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace render {
namespace {

// glTF is right-handed; the engine is left-handed with Z forward: mirror Z.
const glm::mat4 kFlipZ = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1));

// Handed to the file callbacks as their user pointer, so it has to outlive the parse;
// LoadFromMemory keeps it on its own stack.
struct FolderRoot {
  fs::path root;  // empty: no external files at all
};

// Resolves "..", and symbolic links in the part of the path that exists, before comparing, so a
// path is judged by where it really leads. The character after the root must be a slash: with root
// "/m/car", "/m/car/a.bin" passes, but "/m/car2/a.bin" has '2' at index 6 and is refused. The size
// test comes first and keeps that index in range.
bool InsideRoot(const FolderRoot& r, const std::string& path, fs::path& resolved) {
  if (r.root.empty()) return false;
  std::error_code ec;
  resolved = fs::weakly_canonical(fs::path(path), ec);
  if (ec) return false;
  const std::string root = r.root.string(), full = resolved.string();
  return full.size() > root.size() && full.compare(0, root.size(), root) == 0 && full[root.size()] == '/';
}

// A path outside the root is reported as missing. The error_code overload turns file system errors
// into false instead of an exception.
bool FileExists(const std::string& path, void* user) {
  fs::path resolved;
  std::error_code ec;
  return InsideRoot(*static_cast<FolderRoot*>(user), path, resolved) && fs::is_regular_file(resolved, ec);
}

// Paths stay as written: no home directory or environment variable is expanded.
std::string ExpandFilePath(const std::string& path, void*) { return path; }

// Opens the resolved path that InsideRoot approved, not the raw one. Messages are appended to err,
// each with a newline; LoadFromMemory trims the trailing ones.
bool ReadWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  fs::path resolved;
  if (!InsideRoot(*static_cast<FolderRoot*>(user), path, resolved)) {
    if (err) *err += "the file " + path + " lies outside the model's folder\n";
    return false;
  }
  std::ifstream in(resolved, std::ios::binary);
  if (!in) {
    if (err) *err += "cannot read " + path + "\n";
    return false;
  }
  // Replaces whatever the vector held; an empty file gives an empty vector and still counts as
  // read.
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Fills the write slot of the callback table with a refusal, as this code just reads models.
bool WriteWholeFile(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err += "writing is not allowed\n";
  return false;
}

// Images inside buffer views are decoded after the ranges are checked; files and data URIs at once.
bool LoadImage(tinygltf::Image* image, const int, std::string* err, std::string*, int, int, const unsigned char* bytes,
               int size, void*) {
  // Returning true with no pixels lets the parse go on; Convert sees the bufferView index and
  // decodes the bytes itself through ViewBytes.
  if (image->bufferView >= 0) return true;
  ImageData decoded;
  std::string error;
  if (!ImageData::Decode(bytes, static_cast<size_t>(size), decoded, error)) {
    if (err) *err += error + "\n";
    return false;
  }
  // Convert takes these pixels as four channels of 8 bits and checks that their number is width *
  // height * 4, so the description has to match the decoded data.
  image->width = decoded.width;
  image->height = decoded.height;
  image->component = 4;
  image->bits = 8;
  image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
  image->image = std::move(decoded.pixels);
  return true;
}

// The bytes of a buffer view after checking it lies inside its buffer.
bool ViewBytes(const tinygltf::Model& m, int viewIndex, const uint8_t*& data, size_t& length, std::string& error) {
  // The sign is tested before the cast, since -1 would become a huge unsigned index.
  if (viewIndex < 0 || static_cast<size_t>(viewIndex) >= m.bufferViews.size()) {
    error = "buffer view " + std::to_string(viewIndex) + " does not exist";
    return false;
  }
  const tinygltf::BufferView& v = m.bufferViews[static_cast<size_t>(viewIndex)];
  if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= m.buffers.size()) {
    error = "buffer view " + std::to_string(viewIndex) + " names a missing buffer";
    return false;
  }
  const auto& buffer = m.buffers[static_cast<size_t>(v.buffer)].data;
  // Compares by subtraction because offset + length could wrap around. In a buffer of 100 bytes,
  // offset 40 allows a length of up to 60; the first test keeps the subtraction itself from
  // wrapping.
  if (v.byteOffset > buffer.size() || v.byteLength > buffer.size() - v.byteOffset) {
    error = "buffer view " + std::to_string(viewIndex) + " runs past the end of its buffer";
    return false;
  }
  // Points into the model's own buffer without copying, so it is valid only while the model lives
  // and that buffer is unchanged.
  data = buffer.data() + v.byteOffset;
  length = v.byteLength;
  return true;
}

// Matrix types fall to 0, which ReadAccessor reports as unsupported.
int ComponentCount(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR: return 1;
    case TINYGLTF_TYPE_VEC2: return 2;
    case TINYGLTF_TYPE_VEC3: return 3;
    case TINYGLTF_TYPE_VEC4: return 4;
    default: return 0;
  }
}

// Bytes per component; 0 marks a type that ReadComponent cannot read, such as double, and makes
// ReadAccessor refuse the accessor.
int ComponentSize(int componentType) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    default: return 0;
  }
}

// Copies through memcpy because p may not be aligned for the type. Normalised signed values are
// clamped, as -128 / 127 would fall just below -1. Unsigned ints lose exactness above 2^24
// (16777217 becomes 16777216), which is why Convert reads indices a second time as integers.
float ReadComponent(const uint8_t* p, int componentType, bool normalized) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: { float f; std::memcpy(&f, p, 4); return f; }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? *p / 255.0f : *p;
    case TINYGLTF_COMPONENT_TYPE_BYTE: { const auto v = static_cast<int8_t>(*p); return normalized ? std::max(v / 127.0f, -1.0f) : v; }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: { uint16_t v; std::memcpy(&v, p, 2); return normalized ? v / 65535.0f : v; }
    case TINYGLTF_COMPONENT_TYPE_SHORT: { int16_t v; std::memcpy(&v, p, 2); return normalized ? std::max(v / 32767.0f, -1.0f) : v; }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: { uint32_t v; std::memcpy(&v, p, 4); return static_cast<float>(v); }
    default: return 0;
  }
}

// Reads an accessor as floats (up to 4 per element) after checking every element lies in its view.
bool ReadAccessor(const tinygltf::Model& m, int index, int wantComponents, std::vector<glm::vec4>& out, std::string& error) {
  if (index < 0 || static_cast<size_t>(index) >= m.accessors.size()) {
    error = "accessor " + std::to_string(index) + " does not exist";
    return false;
  }
  const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(index)];
  const std::string name = "accessor " + std::to_string(index);
  if (a.sparse.isSparse) {
    error = name + " is sparse, which is not supported";
    return false;
  }
  const int comps = ComponentCount(a.type), size = ComponentSize(a.componentType);
  if (comps == 0 || size == 0 || (wantComponents > 0 && comps > 4)) {
    error = name + " has an unsupported type";
    return false;
  }
  const uint8_t* data = nullptr;
  size_t length = 0;
  if (!ViewBytes(m, a.bufferView, data, length, error)) {
    error = name + ": " + error;
    return false;
  }
  const size_t elem = static_cast<size_t>(comps) * size;
  const int stride = m.bufferViews[static_cast<size_t>(a.bufferView)].byteStride;
  // A stride of 0 means the elements are tightly packed, so three floats step by 12 bytes.
  const size_t step = stride > 0 ? static_cast<size_t>(stride) : elem;
  if (step < elem) {
    error = name + ": its stride is shorter than an element";
    return false;
  }
  // An empty accessor skips the range test, where count - 1 would wrap around.
  if (a.count > 0) {
    // The last element need not be followed by a full stride. With a view of 100 bytes, offset 4,
    // elements of 12 and a step of 32, (100 - 4 - 12) / 32 = 2, so three elements fit and the last
    // ends at byte 80; a fourth would end at 112. Dividing avoids the overflow that multiplying
    // count by step could cause.
    if (a.byteOffset > length || elem > length - a.byteOffset || (a.count - 1) > (length - a.byteOffset - elem) / step) {
      error = name + " runs past the end of its buffer view";
      return false;
    }
  }
  // Sized after the range test, which limits a non-zero count to what the view can hold, so a
  // false count cannot ask for huge memory.
  out.resize(a.count);
  for (size_t i = 0; i < a.count; ++i) {
    const uint8_t* p = data + a.byteOffset + i * step;
    // Components the accessor lacks keep these defaults, so an RGB colour gets alpha 1.
    glm::vec4 v(0, 0, 0, 1);
    for (int c = 0; c < comps && c < 4; ++c) v[c] = ReadComponent(p + c * size, a.componentType, a.normalized);
    out[i] = v;
  }
  return true;
}

// The node's local matrix still in glTF's right-handed space; callers mirror it. A full matrix is
// copied straight across, both sides being column-major; otherwise it is translation * rotation *
// scale, with absent parts left out.
glm::mat4 NodeMatrix(const tinygltf::Node& n) {
  if (n.matrix.size() == 16) {
    glm::mat4 m;
    for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(n.matrix[static_cast<size_t>(i)]);
    return m;
  }
  glm::mat4 m(1.0f);
  if (n.translation.size() == 3) m = glm::translate(m, glm::vec3(n.translation[0], n.translation[1], n.translation[2]));
  if (n.rotation.size() == 4) {
    // glm's constructor takes w first, while glTF stores x, y, z, w.
    const glm::quat q(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]), static_cast<float>(n.rotation[1]),
                      static_cast<float>(n.rotation[2]));
    m *= glm::mat4_cast(q);
  }
  if (n.scale.size() == 3) m = glm::scale(m, glm::vec3(n.scale[0], n.scale[1], n.scale[2]));
  return m;
}

// A node's local place in the engine's space: the mirrored matrix S·M·S split into its parts.
void LocalPlace(const tinygltf::Node& n, ModelNode& out) {
  // Separate parts are mirrored directly, which avoids the ambiguity of splitting a matrix. Absent
  // parts keep ModelNode's defaults, and scale needs no change because mirroring both sides of a
  // diagonal matrix leaves it as it is.
  if (n.matrix.size() != 16) {
    if (n.translation.size() == 3)
      out.position = {static_cast<float>(n.translation[0]), static_cast<float>(n.translation[1]), -static_cast<float>(n.translation[2])};
    if (n.rotation.size() == 4) {
      // Mirroring Z turns a rotation about (x, y, z) into one about (-x, -y, z) by the same angle.
      out.rotation = glm::normalize(glm::quat(static_cast<float>(n.rotation[3]), -static_cast<float>(n.rotation[0]),
                                              -static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
    }
    if (n.scale.size() == 3) out.scale = {n.scale[0], n.scale[1], n.scale[2]};
    return;
  }
  const glm::mat4 lh = kFlipZ * NodeMatrix(n) * kFlipZ;
  out.position = glm::vec3(lh[3]);
  glm::mat3 r(lh);
  // The length of each column is the scale on that axis. A column of almost no length is not
  // divided, which would give infinities or NaN.
  for (int c = 0; c < 3; ++c) {
    out.scale[c] = glm::length(r[c]);
    if (out.scale[c] > 1e-12f) r[c] /= out.scale[c];
  }
  // A quaternion cannot hold a reflection, so it moves into the sign of scale.x. A matrix diag(1,
  // 1, -1) splits into scale (-1, 1, 1) and the half turn diag(-1, 1, -1) about Y; their product
  // is the matrix again.
  if (glm::determinant(r) < 0.0f) {
    out.scale.x = -out.scale.x;
    r[0] = -r[0];
  }
  out.rotation = glm::normalize(glm::quat_cast(r));
}

// Node names as objects can carry them: no '/', never empty, unique among siblings.
std::string NodeName(const std::string& raw, size_t index, std::set<std::string>& siblings) {
  // An unnamed node is called after its glTF index, for example "Node 7". Slashes are replaced
  // because they separate the names in ModelNode::path.
  std::string name = raw.empty() ? "Node " + std::to_string(index) : raw;
  std::replace(name.begin(), name.end(), '/', '_');
  std::string unique = name;
  // insert reports false for a name already taken. Three siblings called "Wheel" become "Wheel",
  // "Wheel (2)" and "Wheel (3)".
  for (int k = 2; !siblings.insert(unique).second; ++k) unique = name + " (" + std::to_string(k) + ")";
  return unique;
}

bool ReadAnimations(const tinygltf::Model& m, const std::vector<int>& ourNode, GltfModel& out, std::string& error) {
  for (size_t ai = 0; ai < m.animations.size(); ++ai) {
    const tinygltf::Animation& a = m.animations[ai];
    std::vector<engine::ClipCurve> curves;
    float length = 0.0f;
    for (size_t ci = 0; ci < a.channels.size(); ++ci) {
      const tinygltf::AnimationChannel& ch = a.channels[ci];
      const std::string where = "animation " + std::to_string(ai) + ": channel " + std::to_string(ci);
      if (ch.target_path == "weights") continue;  // morph targets are not drawn
      engine::AnimatedProperty property;
      int comps = 3;
      if (ch.target_path == "translation") property = engine::AnimatedProperty::Position;
      else if (ch.target_path == "scale") property = engine::AnimatedProperty::Scale;
      else if (ch.target_path == "rotation") property = engine::AnimatedProperty::Rotation, comps = 4;
      else {
        error = where + ": unknown target path '" + ch.target_path + "'";
        return false;
      }
      if (ch.target_node < 0 || static_cast<size_t>(ch.target_node) >= m.nodes.size()) {
        error = where + ": node " + std::to_string(ch.target_node) + " does not exist";
        return false;
      }
      if (ch.sampler < 0 || static_cast<size_t>(ch.sampler) >= a.samplers.size()) {
        error = where + ": sampler " + std::to_string(ch.sampler) + " does not exist";
        return false;
      }
      // A node reached by several parents has several copies in out.nodes; the curve drives the
      // first one.
      const int node = ourNode[static_cast<size_t>(ch.target_node)];
      if (node < 0) continue;  // not in the scene that is shown
      const tinygltf::AnimationSampler& sampler = a.samplers[static_cast<size_t>(ch.sampler)];
      std::vector<glm::vec4> times, values;
      if (!ReadAccessor(m, sampler.input, 1, times, error) || !ReadAccessor(m, sampler.output, comps, values, error)) {
        error = where + ": " + error;
        return false;
      }
      // Both accessors were read successfully just above, so their indices are known to be in
      // range here.
      if (m.accessors[static_cast<size_t>(sampler.input)].type != TINYGLTF_TYPE_SCALAR ||
          ComponentCount(m.accessors[static_cast<size_t>(sampler.output)].type) != comps) {
        error = where + ": its times or values have the wrong type";
        return false;
      }
      const bool cubic = sampler.interpolation == "CUBICSPLINE";
      const engine::Interpolation interpolation =
          sampler.interpolation == "STEP" ? engine::Interpolation::Constant : engine::Interpolation::Linear;
      // Cubic splines hold three values per key, so 5 times need 15 values. Refusing an empty list
      // also makes times.back() valid further down.
      if (times.empty() || values.size() != times.size() * (cubic ? 3 : 1)) {
        error = where + ": " + std::to_string(times.size()) + " times but " + std::to_string(values.size()) + " values";
        return false;
      }
      // One key list per component, all sharing the same times: three for position and scale, four
      // for rotation.
      std::vector<std::vector<engine::Keyframe>> keys(static_cast<size_t>(comps));
      glm::vec4 previous(0.0f);
      for (size_t k = 0; k < times.size(); ++k) {
        const float t = times[k].x;
        // Times must be finite, not negative and not decreasing; two equal neighbours are
        // accepted.
        if (!std::isfinite(t) || t < 0.0f || (k > 0 && t < times[k - 1].x)) {
          error = where + ": time " + std::to_string(k) + " is not after the one before";
          return false;
        }
        // Cubic splines store (in-tangent, value, out-tangent); the values are joined in straight lines.
        glm::vec4 v = values[cubic ? 3 * k + 1 : k];
        // Keys are mirrored in the same way as LocalPlace mirrors the node's rest position and
        // rotation, otherwise animated nodes would jump to the other side. Scale keys stay as they
        // are.
        if (property == engine::AnimatedProperty::Position) v.z = -v.z;
        if (property == engine::AnimatedProperty::Rotation) {
          v = glm::vec4(-v.x, -v.y, v.z, v.w);
          const float n = glm::length(v);
          // A quaternion of almost no length has no direction to normalise and becomes the
          // identity.
          v = n > 1e-6f ? v / n : glm::vec4(0, 0, 0, 1);
          // v and -v are the same rotation, but blending between opposite signs would pass near
          // zero. After (0, 0, 0, 1), a key of (0, 0, 0, -1) has dot product -1 and is stored as
          // (0, 0, 0, 1).
          if (k > 0 && glm::dot(v, previous) < 0.0f) v = -v;  // the short way round
          previous = v;
        }
        for (int c = 0; c < comps; ++c) {
          if (!std::isfinite(v[c])) {
            error = where + ": value " + std::to_string(k) + " is not a number";
            return false;
          }
          keys[static_cast<size_t>(c)].push_back(engine::Keyframe{t, v[c], interpolation});
        }
      }
      // The clip lasts until the latest key of its kept channels; with none kept the length is 0.
      length = std::max(length, times.back().x);
      engine::ClipCurve curve;
      curve.path = out.nodes[static_cast<size_t>(node)].path;
      curve.property = property;
      for (auto& channel : keys) curve.channels.emplace_back(std::move(channel));
      curves.push_back(std::move(curve));
    }
    const std::string name = a.name.empty() ? "Animation " + std::to_string(ai) : a.name;
    // Added even when all its channels were skipped, so positions in out.animations match glTF's
    // indices, which FindAnimation relies on for numbers.
    out.animations.push_back({name, engine::AnimationClip::FromCurves(std::move(curves), length, true)});
  }
  return true;
}

// Appends to out, which must be empty on entry, and may leave it partly filled on failure. With
// Parts::Rig the image, material and mesh stages are skipped, so the walk yields nodes but no
// parts, and the bounds stay at zero.
bool Convert(const tinygltf::Model& m, GltfModel& out, std::string& error, GltfModel::Parts parts) {
  const bool geometry = parts == GltfModel::Parts::All;
  // Images: those inside buffer views are checked and decoded here.
  for (size_t i = 0; geometry && i < m.images.size(); ++i) {
    const tinygltf::Image& img = m.images[i];
    ImageData data;
    if (img.bufferView >= 0) {
      const uint8_t* bytes = nullptr;
      size_t length = 0;
      if (!ViewBytes(m, img.bufferView, bytes, length, error) || !ImageData::Decode(bytes, length, data, error)) {
        error = "image " + std::to_string(i) + ": " + error;
        return false;
      }
    } else if (!img.image.empty()) {
      data.width = img.width;
      data.height = img.height;
      data.channels = 4;
      data.pixels = img.image;
      if (data.pixels.size() != static_cast<size_t>(data.width) * data.height * 4) {
        error = "image " + std::to_string(i) + " has the wrong size";
        return false;
      }
    }
    // An image without pixels is still added as an empty entry, so our indices stay equal to
    // glTF's.
    out.images.push_back(std::move(data));
  }
  for (const tinygltf::Material& mat : m.materials) {
    if (!geometry) break;
    ModelMaterial mm;
    const auto& pbr = mat.pbrMetallicRoughness;
    if (pbr.baseColorFactor.size() == 4) {
      mm.baseColor = {pbr.baseColorFactor[0], pbr.baseColorFactor[1], pbr.baseColorFactor[2], pbr.baseColorFactor[3]};
    }
    if (mat.emissiveFactor.size() == 3) mm.emission = {mat.emissiveFactor[0], mat.emissiveFactor[1], mat.emissiveFactor[2]};
    // The material names a texture and the texture names an image. If either link is missing or
    // the image is empty, mm.image stays -1.
    const int tex = pbr.baseColorTexture.index;
    if (tex >= 0 && static_cast<size_t>(tex) < m.textures.size()) {
      const int source = m.textures[static_cast<size_t>(tex)].source;
      if (source >= 0 && static_cast<size_t>(source) < out.images.size() && !out.images[static_cast<size_t>(source)].empty()) {
        mm.image = source;
      }
    }
    if (mat.alphaMode == "BLEND") mm.alphaMode = AlphaMode::Blend;
    else if (mat.alphaMode == "MASK") mm.alphaMode = AlphaMode::Mask;
    mm.alphaCutoff = static_cast<float>(mat.alphaCutoff);
    mm.unlit = mat.extensions.count("KHR_materials_unlit") > 0;
    out.materials.push_back(mm);
  }

  // One mesh per primitive; the index of a glTF mesh's first primitive is kept per mesh.
  std::vector<std::vector<std::pair<int, int>>> primitives(m.meshes.size());  // (our mesh, material)
  for (size_t mi = 0; geometry && mi < m.meshes.size(); ++mi) {
    for (const tinygltf::Primitive& p : m.meshes[mi].primitives) {
      // A mode of -1 means unset, which glTF defines as triangles. Points, lines, strips and fans
      // are skipped, so a mesh may end up with fewer entries than it has primitives.
      if (p.mode != -1 && p.mode != TINYGLTF_MODE_TRIANGLES) continue;
      auto pos = p.attributes.find("POSITION");
      if (pos == p.attributes.end()) {
        error = "mesh " + std::to_string(mi) + " has a primitive without positions";
        return false;
      }
      std::vector<glm::vec4> positions, normals, uvs, colors;
      if (!ReadAccessor(m, pos->second, 3, positions, error)) return false;
      const size_t count = positions.size();
      // An absent attribute is a success that leaves the vector empty, and the vertex loop then
      // fills in a default. One that is present must match the position count, because that loop
      // indexes it by vertex.
      auto optional = [&](const char* name, std::vector<glm::vec4>& v) {
        auto it = p.attributes.find(name);
        if (it == p.attributes.end()) return true;
        if (!ReadAccessor(m, it->second, 4, v, error)) return false;
        if (v.size() != count) {
          error = std::string("mesh ") + std::to_string(mi) + ": " + name + " and POSITION differ in count";
          return false;
        }
        return true;
      };
      if (!optional("NORMAL", normals) || !optional("TEXCOORD_0", uvs) || !optional("COLOR_0", colors)) return false;
      MeshData mesh;
      mesh.vertices.resize(count);
      for (size_t i = 0; i < count; ++i) {
        MeshVertex& v = mesh.vertices[i];
        v.position = {positions[i].x, positions[i].y, -positions[i].z};
        v.normal = normals.empty() ? glm::vec3(0, 1, 0) : glm::vec3(normals[i].x, normals[i].y, -normals[i].z);
        v.uv = uvs.empty() ? glm::vec2(0) : glm::vec2(uvs[i].x, uvs[i].y);
        v.color = colors.empty() ? glm::vec4(1) : colors[i];
      }
      if (p.indices >= 0) {
        std::vector<glm::vec4> idx;
        // This read serves for its range checks; the float values are not used.
        if (!ReadAccessor(m, p.indices, 1, idx, error)) return false;
        const int ct = m.accessors[static_cast<size_t>(p.indices)].componentType;
        if (ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
            ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
          error = "mesh " + std::to_string(mi) + ": indices must be unsigned integers";
          return false;
        }
        // Unsigned ints were read through a float; re-read exactly.
        const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(p.indices)];
        const uint8_t* data = nullptr;
        size_t length = 0;
        // Cannot fail here: ReadAccessor has just checked the same view and the element range.
        ViewBytes(m, a.bufferView, data, length, error);
        const int size = ComponentSize(ct);
        const int stride = m.bufferViews[static_cast<size_t>(a.bufferView)].byteStride;
        const size_t step = stride > 0 ? static_cast<size_t>(stride) : static_cast<size_t>(size);
        mesh.indices.resize(a.count);
        for (size_t i = 0; i < a.count; ++i) {
          const uint8_t* q = data + a.byteOffset + i * step;
          uint32_t v = 0;
          if (size == 1) v = *q;
          else if (size == 2) { uint16_t s; std::memcpy(&s, q, 2); v = s; }
          else std::memcpy(&v, q, 4);
          // Each index is compared with the vertex count before it is stored, so mesh.indices
          // cannot point past the vertices.
          if (v >= count) {
            error = "mesh " + std::to_string(mi) + ": index " + std::to_string(v) + " beyond its " + std::to_string(count) + " vertices";
            return false;
          }
          mesh.indices[i] = v;
        }
      } else {
        // Without indices the vertices are taken in order, three to a triangle.
        mesh.indices.resize(count);
        for (size_t i = 0; i < count; ++i) mesh.indices[i] = static_cast<uint32_t>(i);
      }
      // Drops a trailing incomplete triangle: 8 indices become 6.
      mesh.indices.resize(mesh.indices.size() / 3 * 3);
      // Mirroring Z turns the winding over; turn it back.
      for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) std::swap(mesh.indices[i + 1], mesh.indices[i + 2]);
      // Counted once per mesh, however many nodes draw it.
      out.triangles += mesh.indices.size() / 3;
      int material = p.material >= 0 && static_cast<size_t>(p.material) < out.materials.size() ? p.material : -1;
      // The index is taken before the push below, so it is the place the mesh is about to get.
      primitives[mi].push_back({static_cast<int>(out.meshes.size()), material});
      out.meshes.push_back(std::move(mesh));
    }
  }

  // Walks the default scene (or every root) and flattens the hierarchy; guards against cycles.
  bool first = true;
  // Marks the nodes on the current path from the root, and the mark is cleared when a node is
  // left. Reaching a marked node is therefore a cycle, while a node shared by two parents is
  // allowed and added twice.
  std::vector<int> visiting(m.nodes.size(), 0);
  std::vector<int> ourNode(m.nodes.size(), -1);  // the first node made for each glTF node
  std::map<int, std::set<std::string>> siblingNames;  // by our parent index (-1: the roots)
  std::function<bool(int, const glm::mat4&, int)> walk = [&](int ni, const glm::mat4& parent, int parentNode) {
    if (ni < 0 || static_cast<size_t>(ni) >= m.nodes.size()) {
      error = "node " + std::to_string(ni) + " does not exist";
      return false;
    }
    if (visiting[static_cast<size_t>(ni)]) {
      error = "node " + std::to_string(ni) + " is its own ancestor";
      return false;
    }
    visiting[static_cast<size_t>(ni)] = 1;
    const tinygltf::Node& n = m.nodes[static_cast<size_t>(ni)];
    // Accumulated in glTF's space and mirrored once per drawn node. As mirroring twice cancels
    // out, this equals the product of the mirrored matrices along the path.
    const glm::mat4 world = parent * NodeMatrix(n);
    const int self = static_cast<int>(out.nodes.size());
    ModelNode node;
    node.parent = parentNode;
    node.name = NodeName(n.name, static_cast<size_t>(ni), siblingNames[parentNode]);
    // The parent was pushed before its children were walked, so its path is already there.
    node.path = parentNode < 0 ? node.name : out.nodes[static_cast<size_t>(parentNode)].path + "/" + node.name;
    LocalPlace(n, node);
    out.nodes.push_back(std::move(node));
    if (ourNode[static_cast<size_t>(ni)] < 0) ourNode[static_cast<size_t>(ni)] = self;
    if (n.mesh >= 0 && static_cast<size_t>(n.mesh) < primitives.size()) {
      // Fits the vertices, whose Z was already negated. A glTF point at z = 2 under a node moved
      // by z = 3 is stored at -2 and moved by -3, ending at -5, the mirror of 5.
      const glm::mat4 lh = kFlipZ * world * kFlipZ;
      for (auto [mesh, material] : primitives[static_cast<size_t>(n.mesh)]) {
        // The part carries the raw glTF name, which may be empty or repeated; self is what
        // identifies the node.
        out.parts.push_back({mesh, material, lh, n.name, self});
        for (const MeshVertex& v : out.meshes[static_cast<size_t>(mesh)].vertices) {
          const glm::vec3 p = glm::vec3(lh * glm::vec4(v.position, 1.0f));
          // The first vertex sets both corners, since starting from the zero defaults would
          // stretch the box to the origin.
          out.boundsMin = first ? p : glm::min(out.boundsMin, p);
          out.boundsMax = first ? p : glm::max(out.boundsMax, p);
          first = false;
        }
      }
    }
    for (int child : n.children) {
      if (!walk(child, world, self)) return false;
    }
    visiting[static_cast<size_t>(ni)] = 0;
    return true;
  };
  std::vector<int> roots;
  // Takes the default scene if it is valid, else the first scene, else the nodes that are nobody's
  // child.
  if (m.defaultScene >= 0 && static_cast<size_t>(m.defaultScene) < m.scenes.size()) {
    roots = m.scenes[static_cast<size_t>(m.defaultScene)].nodes;
  } else if (!m.scenes.empty()) {
    roots = m.scenes[0].nodes;
  } else {
    std::vector<bool> isChild(m.nodes.size(), false);
    for (const auto& n : m.nodes) {
      for (int c : n.children) {
        if (c >= 0 && static_cast<size_t>(c) < isChild.size()) isChild[static_cast<size_t>(c)] = true;
      }
    }
    for (size_t i = 0; i < m.nodes.size(); ++i) {
      if (!isChild[i]) roots.push_back(static_cast<int>(i));
    }
  }
  for (int r : roots) {
    if (!walk(r, glm::mat4(1.0f), -1)) return false;
  }
  // Comes last because curves need the finished paths and the ourNode table.
  return ReadAnimations(m, ourNode, out, error);
}

// For a model read only for its hierarchy: images are not decoded.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
  // Reporting success lets the parse go on; Convert does not look at the images in this mode.
  return true;
}

}  // namespace

// Names win over numbers, so an animation called "1" is found before the one at index 1; among
// equal names the first is returned. The limit of 6 digits and the digit test keep std::stoul from
// throwing. The pointer goes into the animations vector and is invalid once that is changed or
// destroyed.
const ModelAnimation* GltfModel::FindAnimation(const std::string& nameOrIndex) const {
  for (const ModelAnimation& a : animations) {
    if (a.name == nameOrIndex) return &a;
  }
  if (nameOrIndex.empty() || nameOrIndex.size() > 6 ||
      !std::all_of(nameOrIndex.begin(), nameOrIndex.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
    return nullptr;
  const size_t index = std::stoul(nameOrIndex);
  return index < animations.size() ? &animations[index] : nullptr;
}

bool GltfModel::LoadFromMemory(const std::vector<uint8_t>& bytes, bool binary, const std::string& baseDir, GltfModel& out,
                               std::string& error, Parts parts) {
  FolderRoot root;
  std::error_code ec;
  // InsideRoot compares canonical paths, so the root is made canonical too. If that fails with an
  // error code the root stays empty, and external files are then refused.
  if (!baseDir.empty()) root.root = fs::weakly_canonical(fs::absolute(baseDir), ec);
  tinygltf::TinyGLTF loader;
  tinygltf::FsCallbacks fsc{&FileExists, &ExpandFilePath, &ReadWholeFile, &WriteWholeFile, &root};
  loader.SetFsCallbacks(fsc);
  loader.SetImageLoader(parts == Parts::All ? &LoadImage : &SkipImage, nullptr);
  tinygltf::Model model;
  std::string err, warn;
  // The loader gets some base folder even when none is allowed; InsideRoot refuses its paths
  // anyway because the root is empty.
  const std::string base = root.root.empty() ? std::string("/nonexistent-model-folder") : root.root.string();
  bool ok = binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()), base)
                   : loader.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<unsigned>(bytes.size()), base);
  if (!ok) {
    while (!err.empty() && err.back() == '\n') err.pop_back();
    error = err.empty() ? "not a glTF model" : err;
    return false;
  }
  // Cleared after the parse succeeds, so a failed parse leaves the caller's model untouched.
  // Convert appends, so old contents would mix with the new and shift the image and material
  // indices.
  out = {};
  return Convert(model, out, error, parts);
}

bool GltfModel::Load(const std::string& path, GltfModel& out, std::string& error, Parts parts) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "GltfModel::Load(): cannot read " + path;
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The format is chosen by the four magic bytes, not by the file extension; the size test keeps
  // memcmp inside a short file.
  const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
  std::error_code ec;
  // Made absolute first, because the parent of a bare "car.gltf" would be empty, and an empty
  // folder means no external files at all.
  const std::string folder = fs::absolute(fs::path(path), ec).parent_path().string();
  if (!LoadFromMemory(bytes, binary, folder, out, error, parts)) {
    error = "GltfModel::Load(): " + path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace render
