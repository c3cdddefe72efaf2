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
    engine::Screen::SetSize(kWidth, kHeight);
    RenderOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.fontPath = std::string(CATALIVE_SOURCE_DIR) + "/assets/fonts/DejaVuSans.ttf";
    std::string error;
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
  const uint8_t* p = img.At(x, img.height - 1 - yUp);
  return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

// Counts pixels whose brightest channel exceeds the threshold, inside and outside a box (y up).
struct Coverage {
  int inside = 0, outside = 0;
};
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

}  // namespace render::test
