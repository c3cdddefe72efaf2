// Drawing on Mesa's llvmpipe, offscreen: one 1280x720 frame with the camera image, four tracked pages
// of three buttons, a dialog and a 100k-triangle model (main-thread prepare and submit time, and the
// whole frame until the GPU is done); a camera frame upload; loading a 100k-triangle glTF.
// Run with LP_NUM_THREADS=2 for a two-core machine's figures.

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Renderer.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/CameraBackground.h"
#include "render/GltfModel.h"
#include "render/Light.h"
#include "render/ModelRenderer.h"
#include "render/RenderSystem.h"
#include "ui/UIWidgets.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
// Times the drawing path on a software renderer, and glTF loading apart from it. WriteGrid
// generates the model file, and Scene fills the engine with a fixed set of objects and starts the
// render system that the two drawing benchmarks measure. Both drawing benchmarks call Build first
// and Teardown last, since engine and render system are process-wide and carry over between runs.
// They end each timed step with glFinish, so the figures cover finished work and not just queued
// commands. The loading benchmark needs only the files and starts no renderer.
constexpr int kW = 1280, kH = 720;

// A wavy grid of n x n quads (2 n^2 triangles) as .gltf + .bin.
std::string WriteGrid(const fs::path& dir, int n) {
  // The files hold (n + 1)^2 vertices and 6 n^2 indices. For n = 224 that is 50,625 vertices and
  // 301,056 indices, or 100,352 triangles.
  std::vector<float> pos, nrm;
  std::vector<uint32_t> idx;
  for (int y = 0; y <= n; ++y) {
    for (int x = 0; x <= n; ++x) {
      // Both loops run to n inclusive, so u and v go from exactly -0.5 to 0.5 and the grid is one
      // unit wide whatever n is. The cast keeps the division in floating point.
      const float u = static_cast<float>(x) / n - 0.5f, v = static_cast<float>(y) / n - 0.5f;
      pos.insert(pos.end(), {u, 0.05f * std::sin(u * 20) * std::cos(v * 20), v});
      nrm.insert(nrm.end(), {0, 1, 0});
    }
  }
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      // A row holds n + 1 vertices, so c lies directly below a in the next row. With n = 224, x =
      // 0 and y = 1 the corners are a = 225, b = 226, c = 450 and d = 451. The order a, c, b winds
      // each triangle so that it faces +Y, in line with the normals.
      const uint32_t a = static_cast<uint32_t>(y * (n + 1) + x), b = a + 1, c = a + static_cast<uint32_t>(n + 1), d = c + 1;
      idx.insert(idx.end(), {a, c, b, b, c, d});
    }
  }
  // Sizes are in bytes, at 4 per float or index. Normals take as much room as positions, so pb
  // serves for both.
  const size_t pb = pos.size() * 4, ib = idx.size() * 4, count = pos.size() / 3;
  std::ofstream bin(dir / "grid.bin", std::ios::binary);
  bin.write(reinterpret_cast<const char*>(pos.data()), static_cast<std::streamsize>(pb));
  bin.write(reinterpret_cast<const char*>(nrm.data()), static_cast<std::streamsize>(pb));
  bin.write(reinterpret_cast<const char*>(idx.data()), static_cast<std::streamsize>(ib));
  // Closing here flushes the data, so the .bin is written out before the .gltf that refers to it.
  bin.close();
  // The offsets must follow the write order above: positions at 0, normals at pb, indices at 2 *
  // pb. For n = 224 these are 0, 607,500 and 1,215,000, in a buffer of 2,419,224 bytes. Component
  // type 5126 is float and 5125 is 32-bit unsigned, matching the vectors. The stream is a
  // temporary, so the file is closed at the end of this statement, before the path is returned.
  std::ofstream(dir / "grid.gltf") << R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],
    "meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1},"indices":2,"material":0}]}],
    "materials":[{"pbrMetallicRoughness":{"baseColorFactor":[0.8,0.7,0.5,1]}}],
    "buffers":[{"uri":"grid.bin","byteLength":)" << 2 * pb + ib << R"(}],
    "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":)" << pb << R"(},{"buffer":0,"byteOffset":)" << pb
                                       << R"(,"byteLength":)" << pb << R"(},{"buffer":0,"byteOffset":)" << 2 * pb
                                       << R"(,"byteLength":)" << ib << R"(}],
    "accessors":[{"bufferView":0,"componentType":5126,"count":)" << count
                                       << R"(,"type":"VEC3","min":[-0.5,-0.1,-0.5],"max":[0.5,0.1,0.5]},
                 {"bufferView":1,"componentType":5126,"count":)" << count << R"(,"type":"VEC3"},
                 {"bufferView":2,"componentType":5125,"count":)" << idx.size() << R"(,"type":"SCALAR"}]})";
  return (dir / "grid.gltf").string();
}

// An existing folder is fine, and files from an earlier run are overwritten. A folder that can't
// be created throws.
fs::path BenchDir() {
  fs::path dir = fs::temp_directory_path() / "catalive-render-bench";
  fs::create_directories(dir);
  return dir;
}

// Build registers a callback that captures this object and hands out a pointer into cameraImage,
// so a Scene must stay in place, with its buffer unresized, until Teardown has stopped the render
// system.
struct Scene {
  std::vector<uint8_t> cameraImage = std::vector<uint8_t>(static_cast<size_t>(kW) * kH * 3, 90);
  uint64_t frameId = 0;

  void Build(const std::string& model) {
    engine::Engine::Reset();
    engine::SceneManager::CreateScene("Bench");
    engine::Screen::SetSize(kW, kH);
    std::string error;
    render::RenderOptions o;
    o.width = kW;
    o.height = kH;
    o.fontPath = std::string(CATALIVE_SOURCE_DIR) + "/assets/fonts/DejaVuSans.ttf";
    // Nothing here catches this exception, so a failed start ends the whole program instead of
    // recording figures for a renderer that isn't running.
    if (!render::RenderSystem::Instance().Start(o, error)) throw std::runtime_error(error);
    render::RenderSystem::Instance().scene().SetCameraImageSource([this](render::CameraImage& img) {
      img = {cameraImage.data(), kW, kH, render::PixelFormat::BGR8, frameId};
      return true;
    });
    auto* cam = engine::SceneObject::Create("ARCamera");
    cam->tag = "MainCamera";
    cam->AddComponent<engine::Camera>();
    auto* bg = engine::SceneObject::Create("CameraBackground", cam);
    bg->AddComponent<engine::CameraBackground>();
    bg->AddComponent<engine::Renderer>();
    auto* sun = engine::SceneObject::Create("Sun");
    sun->transform().SetLocalEulerAngles({50, 30, 0});
    sun->AddComponent<render::Light>()->shadows = render::LightShadows::Hard;
    for (int p = 0; p < 4; ++p) {
      auto* page = engine::SceneObject::Create("Page", nullptr, nullptr, true);
      // The four pages stand at x = -0.45, -0.15, 0.15 and 0.45. The 0.001 scale turns a 250 x 350
      // layout into 0.25 x 0.35 world units, which leaves gaps of 0.05 between pages.
      page->transform().localPosition = {-0.45f + 0.3f * p, -0.1f, 1.2f};
      page->transform().SetLocalEulerAngles({60, 0, 0});
      page->transform().localScale = glm::vec3(0.001f);
      page->rectTransform()->sizeDelta = {250, 350};
      page->AddComponent<engine::Canvas>()->renderMode = engine::RenderMode::WorldSpace;
      for (int b = 0; b < 3; ++b) {
        auto* button = engine::SceneObject::Create("Button", page, nullptr, true);
        button->rectTransform()->sizeDelta = {200, 60};
        // Gives y = -100, 0 and 100. Buttons are 60 high, so 40 units stay free between
        // neighbours.
        button->rectTransform()->anchoredPosition = {0, -100.0f + 100.0f * b};
        button->AddComponent<engine::Image>()->color = {0.2f, 0.5f, 0.9f, 1};
        button->AddComponent<engine::Button>();
        auto* label = engine::SceneObject::Create("Label", button, nullptr, true);
        label->rectTransform()->sizeDelta = {200, 60};
        label->AddComponent<engine::Text>()->text = "Video ansehen";
        label->GetComponent<engine::Text>()->fontSize = 28;
      }
    }
    auto* canvas = engine::SceneObject::Create("UI", nullptr, nullptr, true);
    canvas->AddComponent<engine::Canvas>();
    auto* dialog = engine::SceneObject::Create("Dialog", canvas, nullptr, true);
    dialog->rectTransform()->sizeDelta = {600, 400};
    dialog->AddComponent<engine::Image>()->color = {0.1f, 0.1f, 0.15f, 0.9f};
    auto* text = engine::SceneObject::Create("Text", dialog, nullptr, true);
    text->rectTransform()->sizeDelta = {540, 300};
    text->AddComponent<engine::Text>()->text =
        "Bitte achten Sie auf Ihre Umgebung, während Sie die Kameraansicht nutzen. Achten Sie auf Verkehr, Stufen und "
        "andere Menschen.";
    text->GetComponent<engine::Text>()->fontSize = 28;
    auto* m = engine::SceneObject::Create("Model");
    m->transform().localPosition = {0, -0.2f, 1.5f};
    // The object is created even when the path is empty, so runs with and without the model differ
    // only in this string.
    m->AddComponent<render::ModelRenderer>()->model = model;
  }
  // There is no destructor doing this, so a benchmark has to call it before its Scene goes out of
  // scope.
  void Teardown() {
    render::RenderSystem::Instance().Stop();
    engine::Engine::Reset();
  }
};

void BM_Frame1280x720(benchmark::State& state) {
  // Static, so the grid is written once even though the library calls this function several times,
  // for each argument pair and while settling the iteration count.
  static const std::string model = WriteGrid(BenchDir(), 224);  // 100,352 triangles
  Scene scene;
  scene.Build(state.range(1) ? model : std::string());
  auto& rs = render::RenderSystem::Instance();
  rs.scene().SetShadowMapSize(static_cast<int>(state.range(0)));
  rs.RenderFrame();  // first frame: uploads
  // Waits for the first frame's work, which would otherwise spill into the first timed frame.
  glFinish();
  double prepare = 0, submit = 0, whole = 0;
  for (auto _ : state) {
    ++scene.frameId;  // a new camera frame every frame, as on a phone
    const auto t0 = std::chrono::steady_clock::now();
    rs.RenderFrame();
    glFinish();
    whole += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // timings() is read after RenderFrame so that it belongs to the frame just drawn. These two
    // sums are parts of the frame, while whole also includes the wait in glFinish.
    prepare += rs.timings().prepareMs;
    submit += rs.timings().submitMs;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["prepare_ms"] = prepare / n;
  state.counters["submit_ms"] = submit / n;
  state.counters["prepare_submit_ms"] = (prepare + submit) / n;
  state.counters["frame_ms"] = whole / n;
  // For example, 100 frames in 2,000 ms give frame_ms = 20 and fps = 50.
  state.counters["fps"] = whole > 0 ? 1000.0 * n / whole : 0;
  // Fixed by the 224 passed to WriteGrid (2 * 224^2), so change both together. Pages and dialog
  // aren't counted.
  state.counters["triangles"] = state.range(1) ? 100352 : 0;
  scene.Teardown();
}
// Arguments: the shadow map's size (0: no shadows), and whether the 100k-triangle model is in the scene
// (llvmpipe transforms vertices on the submitting thread, so the model's share shows in the submit time).
BENCHMARK(BM_Frame1280x720)
    ->Args({0, 1})
    ->Args({1024, 1})
    ->Args({1024, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

void BM_CameraUpload1280x720(benchmark::State& state) {
  Scene scene;
  // Nothing is drawn here, but Build starts the render system whose device does the uploads.
  scene.Build("");
  auto& device = render::RenderSystem::Instance().device();
  const render::TextureHandle t = device.CreateTexture(kW, kH, render::PixelFormat::BGR8, scene.cameraImage.data());
  for (auto _ : state) {
    // Makes the content differ on each upload. The byte wraps from 255 to 0.
    ++scene.cameraImage[0];
    device.UpdateTexture(t, kW, kH, render::PixelFormat::BGR8, scene.cameraImage.data());
    glFinish();
  }
  // Must come before Teardown, which stops the render system that the device belongs to.
  device.DestroyTexture(t);
  scene.Teardown();
}
BENCHMARK(BM_CameraUpload1280x720)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GltfLoad100kTriangles(benchmark::State& state) {
  const std::string path = WriteGrid(BenchDir(), 224);
  for (auto _ : state) {
    // A fresh model per iteration, so each load starts from empty, and freeing the model is part
    // of the time.
    render::GltfModel model;
    std::string error;
    if (!render::GltfModel::Load(path, model, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(model.triangles);
  }
}
BENCHMARK(BM_GltfLoad100kTriangles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
