/*
 * Runs each test against a freshly reset engine and a newly started renderer, so no scene carries
 * over to the next. A test builds its scene, calls Draw to step one engine frame and read the
 * pixels back, then measures the returned image. PixelAt holds the one flip between the image's
 * rows, stored from the top, and the y-up coordinates of the tests. The cube writer needs no
 * renderer: it leaves a small glTF model on disk.
 */
#pragma once
// Shared by the render tests: an offscreen renderer of a small frame, a clean engine, scene building
// helpers and pixel measures.

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Renderer.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "render/RenderSystem.h"
#include "ui/UIWidgets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>
#include <functional>

namespace render::test {

inline std::filesystem::path TempDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("catalive-render-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

class OffscreenTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320, kHeight = 240;
  void SetUp() override {
    engine::Engine::Reset();
    engine::Engine::SetClock(clock_);
    engine::SceneManager::CreateScene("Test");
    // The screen has the size of the rendered frame, so a point in screen space and a pixel share
    // coordinates.
    engine::Screen::SetSize(kWidth, kHeight);
    RenderOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.fontPath = std::string(CATALIVE_SOURCE_DIR) + "/assets/fonts/DejaVuSans.ttf";
    std::string error;
    // If the start fails, the test body is skipped but TearDown still runs, so Stop is also called
    // after a failed start.
    ASSERT_TRUE(RenderSystem::Instance().Start(o, error)) << error;
  }
  void TearDown() override {
    RenderSystem::Instance().Stop();
    engine::Engine::Reset();
  }
  ImageData Draw() {
    engine::Engine::StepFrames(1, 1.0 / 30);
    ImageData frame;
    EXPECT_TRUE(RenderSystem::Instance().ReadFrame(frame));
    return frame;
  }
  // A camera at the origin looking along +Z.
  engine::Camera* AddCamera(glm::vec4 clear = {0, 0, 0, 1}, float fov = 60.0f) {
    auto* o = engine::SceneObject::Create("Camera");
    auto* c = o->AddComponent<engine::Camera>();
    c->fieldOfView = fov;
    c->clearFlags = engine::Camera::ClearFlags::SolidColor;
    c->backgroundColor = clear;
    return c;
  }
  std::shared_ptr<engine::ManualClock> clock_ = std::make_shared<engine::ManualClock>();
};

// Pixel (x, y) with y counted from the bottom, as the screen's space is.
inline glm::vec4 PixelAt(const ImageData& img, int x, int yUp) {
  // Row 0 from the bottom is row 239 of a 240-row image. Callers keep x and yUp inside the image.
  const uint8_t* p = img.At(x, img.height - 1 - yUp);
  return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

// Counts pixels whose brightest channel exceeds the threshold, inside and outside a box (y up).
struct Coverage {
  int inside = 0, outside = 0;
};
// The box is x, y, width, height and half-open: {10, 20, 5, 5} holds x 10 to 14. A pixel exactly
// at the threshold is not counted, and alpha plays no part.
inline Coverage CountBright(const ImageData& img, glm::ivec4 box, float threshold) {
  Coverage c;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const glm::vec4 p = PixelAt(img, x, y);
      if (std::max({p.r, p.g, p.b}) <= threshold) continue;
      const bool in = x >= box.x && x < box.x + box.z && y >= box.y && y < box.y + box.w;
      (in ? c.inside : c.outside)++;
    }
  }
  return c;
}

// Writes a unit cube (side 1, centred on the origin) as a .gltf with its .bin beside it.
inline std::string WriteCube(const std::filesystem::path& dir, const std::string& binUri = "cube.bin") {
  std::vector<float> pos;
  std::vector<float> nrm;
  std::vector<uint16_t> idx;
  const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const glm::vec3& n : normals) {
    // Picks an axis that is not parallel to n. With v = n x u, u x v gives n back, so the corners
    // below run counter-clockwise seen from outside, which is the front face in glTF.
    const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    const glm::vec3 v = glm::cross(n, u);
    // Taken before the face adds its four corners: 0, 4, up to 20. Faces share no vertices, since
    // each needs its own normal.
    const auto base = static_cast<uint16_t>(pos.size() / 3);
    for (glm::vec2 k : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
      const glm::vec3 p = 0.5f * (n + k.x * u + k.y * v);
      pos.insert(pos.end(), {p.x, p.y, p.z});
      nrm.insert(nrm.end(), {n.x, n.y, n.z});
    }
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) idx.push_back(static_cast<uint16_t>(base + i));
  }
  // The data goes to cube.bin whatever binUri says; that argument changes only the name written in
  // the JSON.
  std::ofstream bin(dir / "cube.bin", std::ios::binary);
  bin.write(reinterpret_cast<const char*>(pos.data()), static_cast<std::streamsize>(pos.size() * 4));
  bin.write(reinterpret_cast<const char*>(nrm.data()), static_cast<std::streamsize>(nrm.size() * 4));
  bin.write(reinterpret_cast<const char*>(idx.data()), static_cast<std::streamsize>(idx.size() * 2));
  bin.close();
  // 24 vertices of 3 floats make 288 bytes and 36 two-byte indices make 72, so the indices start
  // at 576 and the buffer is 648 bytes long. The counts in the JSON are literals and must follow
  // the loops above.
  const size_t posBytes = pos.size() * 4, idxBytes = idx.size() * 2;
  const std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
    "nodes":[{"mesh":0,"name":"Cube"}],
    "meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1},"indices":2,"material":0}]}],
    "materials":[{"pbrMetallicRoughness":{"baseColorFactor":[1,1,1,1]}}],
    "buffers":[{"uri":")" + binUri + R"(","byteLength":)" + std::to_string(2 * posBytes + idxBytes) + R"(}],
    "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":)" + std::to_string(posBytes) + R"(},
                   {"buffer":0,"byteOffset":)" + std::to_string(posBytes) + R"(,"byteLength":)" + std::to_string(posBytes) + R"(},
                   {"buffer":0,"byteOffset":)" + std::to_string(2 * posBytes) + R"(,"byteLength":)" + std::to_string(idxBytes) + R"(}],
    "accessors":[{"bufferView":0,"componentType":5126,"count":24,"type":"VEC3","min":[-0.5,-0.5,-0.5],"max":[0.5,0.5,0.5]},
                 {"bufferView":1,"componentType":5126,"count":24,"type":"VEC3"},
                 {"bufferView":2,"componentType":5123,"count":36,"type":"SCALAR"}]})";
  const auto path = dir / "cube.gltf";
  std::ofstream(path) << json;
  return path.string();
}

}  // namespace render::test
