// Real frames drawn offscreen on the GL device and read back.

#include "RenderTestSupport.h"

#include "engine/CameraBackground.h"
#include "engine/EngineTypes.h"
#include "engine/ParticleSystem.h"
#include "render/Light.h"
#include "render/ModelRenderer.h"
#include "render/detail/UiGeometry.h"

#include <cmath>
#include <fstream>

namespace render::test {
namespace {

TEST_F(OffscreenTest, ASolidColourCameraClearsTheWholeFrame) {
  AddCamera({0.2f, 0.4f, 0.6f, 1.0f});
  const ImageData frame = Draw();
  ASSERT_EQ(frame.width, kWidth);
  for (glm::ivec2 p : {glm::ivec2(0, 0), glm::ivec2(kWidth - 1, kHeight - 1), glm::ivec2(kWidth / 2, kHeight / 2)}) {
    const glm::vec4 c = PixelAt(frame, p.x, p.y);
    EXPECT_NEAR(c.r, 0.2f, 0.01f);
    EXPECT_NEAR(c.g, 0.4f, 0.01f);
    EXPECT_NEAR(c.b, 0.6f, 0.01f);
  }
}

struct TintCase {
  const char* name;
  float tint;
};

class BackgroundTint : public OffscreenTest, public ::testing::WithParamInterface<TintCase> {};

TEST_P(BackgroundTint, DarkensTheCameraImageByItsFactor) {
  // A uniform grey camera image, tinted through the background plane's material.
  std::vector<uint8_t> grey(64 * 48 * 3, 200);
  RenderSystem::Instance().scene().SetCameraImageSource([&](CameraImage& img) {
    img = {grey.data(), 64, 48, PixelFormat::BGR8, 1};
    return true;
  });
  engine::Camera* cam = AddCamera({1, 0, 0, 1});
  auto* plane = engine::SceneObject::Create("CameraBackground", &cam->gameObject());
  plane->AddComponent<engine::CameraBackground>();
  plane->AddComponent<engine::Renderer>()->material()->color = glm::vec4(GetParam().tint, GetParam().tint, GetParam().tint, 1);
  const ImageData frame = Draw();
  for (glm::ivec2 p : {glm::ivec2(3, 3), glm::ivec2(kWidth / 2, kHeight / 2), glm::ivec2(kWidth - 4, kHeight - 4)}) {
    const glm::vec4 c = PixelAt(frame, p.x, p.y);
    EXPECT_NEAR(c.r, 200.0f / 255.0f * GetParam().tint, 2.0f / 255.0f) << p.x << "," << p.y;
    EXPECT_NEAR(c.g, c.r, 1.0f / 255.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Tints, BackgroundTint,
                         ::testing::Values(TintCase{"Untinted", 1.0f}, TintCase{"Half", 0.5f}, TintCase{"Quarter", 0.25f},
                                           TintCase{"Black", 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OffscreenTest, TheCameraImageFillsTheViewCroppedNotStretched) {
  // A wide image (left half red, right half blue) on a narrower view: the sides are cut off evenly,
  // so the colour edge stays in the middle and both colours reach the frame's edges.
  const int w = 200, h = 50;
  std::vector<uint8_t> img(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &img[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = x < w / 2 ? 0 : 255;  // BGR
      p[1] = 0;
      p[2] = x < w / 2 ? 255 : 0;
    }
  }
  RenderSystem::Instance().scene().SetCameraImageSource([&](CameraImage& c) {
    c = {img.data(), w, h, PixelFormat::BGR8, 1};
    return true;
  });
  engine::Camera* cam = AddCamera();
  engine::SceneObject::Create("Bg", &cam->gameObject())->AddComponent<engine::CameraBackground>();
  const ImageData frame = Draw();
  EXPECT_GT(PixelAt(frame, 1, kHeight / 2).r, 0.9f);
  EXPECT_GT(PixelAt(frame, kWidth - 2, kHeight / 2).b, 0.9f);
  EXPECT_GT(PixelAt(frame, kWidth / 2 - 3, 1).r, 0.9f);
  EXPECT_GT(PixelAt(frame, kWidth / 2 + 3, kHeight - 2).b, 0.9f);
  const glm::vec2 s = detail::CoverUvScale({w, h}, {kWidth, kHeight});
  EXPECT_NEAR(s.x, (320.0f / 240.0f) / 4.0f, 1e-5f);
  EXPECT_FLOAT_EQ(s.y, 1.0f);
}

// A screen canvas of the frame's size with one child rect.
engine::SceneObject* AddCanvasChild(glm::vec2 childSize, glm::vec2 anchored, engine::SceneObject** canvasOut = nullptr) {
  auto* canvas = engine::SceneObject::Create("Canvas", nullptr, nullptr, true);
  canvas->rectTransform()->sizeDelta = {320, 240};
  canvas->AddComponent<engine::Canvas>();
  auto* child = engine::SceneObject::Create("Child", canvas, nullptr, true);
  child->rectTransform()->sizeDelta = childSize;
  child->rectTransform()->anchoredPosition = anchored;
  if (canvasOut) *canvasOut = canvas;
  return child;
}

TEST_F(OffscreenTest, ADialogsTextIsDrawnInsideItsRect) {
  // The rect: 200x60, its centre 40 px right of and 30 px above the frame's centre.
  auto* label = AddCanvasChild({200, 60}, {40, 30});
  auto* text = label->AddComponent<engine::Text>();
  text->text = "Größe à Ça: über alles, très bien";
  text->fontSize = 16;
  const glm::ivec4 rect{160 + 40 - 100, 120 + 30 - 30, 200, 60};
  const ImageData frame = Draw();
  const Coverage c = CountBright(frame, rect, 0.3f);
  EXPECT_GT(c.inside, 300) << "the text should be there";
  EXPECT_EQ(c.outside, 0) << "no glyph may leave the rect";
  std::string error;
  ASSERT_TRUE(frame.WritePng((TempDir("dialog") / "dialog-text.png").string(), error)) << error;
}

TEST_F(OffscreenTest, CanvasGroupOpacityScalesWhatItsSubtreeDraws) {
  engine::SceneObject* canvas = nullptr;
  auto* panel = AddCanvasChild({100, 100}, {0, 0}, &canvas);
  panel->AddComponent<engine::Image>();  // plain white
  canvas->AddComponent<engine::CanvasGroup>()->alpha = 0.5f;
  panel->AddComponent<engine::CanvasGroup>()->alpha = 0.5f;
  const ImageData frame = Draw();
  EXPECT_NEAR(PixelAt(frame, 160, 120).r, 0.25f, 2.0f / 255);
  EXPECT_NEAR(PixelAt(frame, 5, 5).r, 0.0f, 1.0f / 255);
}

TEST_F(OffscreenTest, AScrollViewClipsItsContentToItsRect) {
  auto* view = AddCanvasChild({100, 50}, {0, 0});
  view->AddComponent<engine::ScrollRect>()->verticalNormalizedPosition = 1.0f;
  auto* content = engine::SceneObject::Create("Content", view, nullptr, true);
  content->rectTransform()->sizeDelta = {100, 400};
  content->AddComponent<engine::Image>();
  const ImageData frame = Draw();
  const Coverage c = CountBright(frame, {110, 95, 100, 50}, 0.5f);
  EXPECT_EQ(c.inside, 100 * 50);
  EXPECT_EQ(c.outside, 0);
}


TEST_F(OffscreenTest, AModelsSilhouetteCoversTheProjectedArea) {
  const auto dir = TempDir("cube");
  const std::string cube = WriteCube(dir);
  AddCamera({0, 0, 0, 1}, 60.0f);
  auto* light = engine::SceneObject::Create("Sun");
  light->AddComponent<Light>()->intensity = 1.0f;  // along +Z: lights the faces turned to the camera
  auto* model = engine::SceneObject::Create("Cube");
  model->transform().localPosition = {0, 0, 5.5f};
  model->AddComponent<ModelRenderer>()->model = cube;
  const ImageData frame = Draw();
  // The near face lies 5 units away: half a unit covers 0.5 / 5 / tan(30°) of half the frame's height.
  const float halfPx = 0.5f / 5.0f / std::tan(glm::radians(30.0f)) * (kHeight / 2.0f);
  const float expected = (2 * halfPx) * (2 * halfPx);
  const Coverage c = CountBright(frame, {0, 0, kWidth, kHeight}, 0.02f);
  EXPECT_NEAR(c.inside, expected, expected * 0.06f);
  // Centred on the frame's centre.
  EXPECT_GT(PixelAt(frame, kWidth / 2, kHeight / 2).r, 0.1f);
  EXPECT_LT(PixelAt(frame, kWidth / 2 + static_cast<int>(halfPx) + 3, kHeight / 2).r, 0.02f);
  EXPECT_LT(PixelAt(frame, kWidth / 2, kHeight / 2 + static_cast<int>(halfPx) + 3).r, 0.02f);
  std::string error;
  ASSERT_TRUE(frame.WritePng((dir / "cube.png").string(), error)) << error;
}

TEST_F(OffscreenTest, CamerasDrawInDepthOrderAndOnlyTheLayersTheySee) {
  const std::string cube = WriteCube(TempDir("layers"));
  // The first camera clears red and sees nothing of layer 5; the second draws over it without clearing.
  engine::Camera* back = AddCamera({1, 0, 0, 1});
  back->depth = 0;
  back->cullingMask = ~(1 << 5);
  engine::Camera* front = AddCamera({0, 0, 1, 1});
  front->depth = 1;
  front->clearFlags = engine::Camera::ClearFlags::DepthOnly;
  front->cullingMask = 1 << 5;
  engine::SceneObject::Create("Light")->AddComponent<Light>();
  auto* model = engine::SceneObject::Create("Cube");
  model->layer = 5;
  model->transform().localPosition = {0, 0, 5.5f};
  model->AddComponent<ModelRenderer>()->model = cube;
  model->GetComponent<ModelRenderer>()->color = {0, 1, 0, 1};
  const ImageData frame = Draw();
  EXPECT_GT(PixelAt(frame, 2, 2).r, 0.99f);  // the back camera's clear colour stays
  const glm::vec4 centre = PixelAt(frame, kWidth / 2, kHeight / 2);
  EXPECT_GT(centre.g, 0.5f);  // the cube from the front camera
  EXPECT_LT(centre.r, 0.01f);
  const auto& list = RenderSystem::Instance().lastDrawList();
  ASSERT_EQ(list.passes.size(), 3u);  // two cameras and the screen overlay
  EXPECT_TRUE(list.passes[0].meshes.empty());
  EXPECT_EQ(list.passes[1].meshes.size(), 1u);
}

TEST_F(OffscreenTest, ARendererBesideAModelTintsItAndHidesItWhenSwitchedOff) {
  const std::string cube = WriteCube(TempDir("tint"));
  AddCamera({0, 0, 0, 1}, 60.0f);
  engine::SceneObject::Create("Sun")->AddComponent<Light>()->intensity = 1.0f;
  auto* model = engine::SceneObject::Create("Cube");
  model->transform().localPosition = {0, 0, 5.5f};
  model->AddComponent<ModelRenderer>()->model = cube;
  auto* renderer = model->AddComponent<engine::Renderer>();
  renderer->material()->color = {0.0f, 1.0f, 0.0f, 1.0f};  // this object's own copy turns green
  glm::vec4 centre = PixelAt(Draw(), kWidth / 2, kHeight / 2);
  EXPECT_GT(centre.g, 0.1f);
  EXPECT_LT(centre.r, 0.02f);
  EXPECT_LT(centre.b, 0.02f);
  renderer->SetEnabled(false);
  centre = PixelAt(Draw(), kWidth / 2, kHeight / 2);
  EXPECT_LT(std::max({centre.r, centre.g, centre.b}), 0.02f);
}

TEST_F(OffscreenTest, ParticlesAreDrawnAsCameraFacingDotsInTheirColour) {
  AddCamera({0, 0, 0, 1}, 60.0f);
  auto* effect = engine::SceneObject::Create("Sparks");
  effect->transform().localPosition = {0, 0, 5};
  auto* ps = effect->AddComponent<engine::ParticleSystem>();
  ps->rateOverTime = 0.0f;
  ps->startSpeed = 0.0f;
  ps->startLifetime = 10.0f;
  ps->startSize = 1.0f;
  ps->startColor = {1.0f, 0.2f, 0.0f, 1.0f};
  ps->endColor = glm::vec4(1.0f);
  ps->Emit(1);
  const ImageData frame = Draw();
  // One unit at 5 units away covers 1 / 5 / tan(30°) of half the frame's height.
  const float sidePx = 1.0f / 5.0f / std::tan(glm::radians(30.0f)) * (kHeight / 2.0f);
  const int left = static_cast<int>(kWidth / 2 - sidePx / 2), bottom = static_cast<int>(kHeight / 2 - sidePx / 2);
  // A soft round dot: opaque at the centre, fading to nothing at the square's edge, so the pixels brighter
  // than 0.3 in red form a disc of 0.7 of the half side: about 0.38 of the square.
  const Coverage c = CountBright(frame, {left - 1, bottom - 1, static_cast<int>(sidePx) + 3, static_cast<int>(sidePx) + 3}, 0.3f);
  EXPECT_NEAR(c.inside, 0.385f * sidePx * sidePx, 0.1f * sidePx * sidePx);
  EXPECT_EQ(c.outside, 0);
  const glm::vec4 centre = PixelAt(frame, kWidth / 2, kHeight / 2);
  EXPECT_NEAR(centre.r, 1.0f, 0.1f);
  EXPECT_NEAR(centre.g / centre.r, 0.2f, 0.05f);
  EXPECT_LT(PixelAt(frame, left + 1, bottom + 1).r, 0.1f);  // the square's corner stays dark
  // A shower of small ones rising from below, as a screenshot to look at.
  effect->transform().localPosition = {0, -1.5f, 5};
  ps->Clear();
  ps->startSize = 0.08f;
  ps->startSpeed = 2.0f;
  ps->shapeAngle = 25.0f;
  ps->startLifetime = 1.2f;
  ps->rateOverTime = 300.0f;
  ps->startColor = {1.0f, 0.8f, 0.2f, 1.0f};
  ps->endColor = {1.0f, 0.2f, 0.0f, 0.0f};
  ps->gravityModifier = 0.3f;
  ps->endSize = 0.3f;
  engine::RegisterEngineTypes();  // the frame loop simulates particle systems
  ps->Play();
  for (int i = 0; i < 30; ++i) Draw();
  const ImageData shower = Draw();
  EXPECT_GT(CountBright(shower, {0, 0, kWidth, kHeight}, 0.2f).inside, 200);
  const auto dir = TempDir("particles");
  std::string error;
  ASSERT_TRUE(shower.WritePng((dir / "particles.png").string(), error)) << error;
}

}  // namespace
}  // namespace render::test

namespace render::test {
namespace {

// A page button as the button template builds it: a disc, a ring above it and a symbol above both.
TEST_F(OffscreenTest, APageButtonsSymbolIsDrawnOverItsDisc) {
  AddCamera();
  auto* page = engine::SceneObject::Create("Page", nullptr, nullptr, true);
  page->transform().localPosition = {0, 0, 1.0f};
  page->rectTransform()->sizeDelta = {1, 1};
  page->AddComponent<engine::Canvas>()->renderMode = engine::RenderMode::WorldSpace;
  auto sprite = [](const char* name) {
    std::string error;
    auto s = engine::AssetDatabase::Load<engine::Sprite>(std::string(CATALIVE_SOURCE_DIR) + "/assets/ui/sprites/buttons/" + name, error);
    EXPECT_TRUE(s) << error;
    return s;
  };
  auto add = [&](const char* name, engine::SceneObject* parent, float size, glm::vec4 color, const char* file) {
    auto* o = engine::SceneObject::Create(name, parent, nullptr, true);
    o->rectTransform()->sizeDelta = {size, size};
    auto* image = o->AddComponent<engine::Image>();
    image->color = color;
    image->sprite = sprite(file);
    return o;
  };
  auto* disc = add("Disc", page, 0.4f, {0.89f, 0.16f, 0.25f, 0.92f}, "ButtonDisc.png");
  add("Ring", disc, 0.4f, {1, 1, 1, 0.9f}, "ButtonRing.png");
  add("Symbol", disc, 0.2f, {1, 1, 1, 1}, "LoaderStep.png");  // a full disc: white at the centre
  const ImageData frame = Draw();
  const glm::vec4 centre = PixelAt(frame, kWidth / 2, kHeight / 2);
  EXPECT_GT(centre.g, 0.9f) << "the symbol lies over the disc";
  const glm::vec4 between = PixelAt(frame, kWidth / 2 + 30, kHeight / 2);  // disc, outside the symbol
  EXPECT_GT(between.r, 0.6f);
  EXPECT_LT(between.g, 0.3f);
}

// A bundle's files go when the bundle closes after its scene was added; its models are first drawn later.
TEST_F(OffscreenTest, ABundlesModelIsDrawnAfterItsFilesAreGone) {
  const auto dir = TempDir("closed-bundle");
  ModelPath path(WriteCube(dir));
  path.inBundle = true;
  AddCamera({0, 0, 0, 1}, 60.0f);
  engine::SceneObject::Create("Sun")->AddComponent<Light>()->intensity = 1.0f;
  auto* model = engine::SceneObject::Create("Cube");
  model->SetActive(false);
  model->transform().localPosition = {0, 0, 5.5f};
  model->AddComponent<ModelRenderer>()->model = path;
  model->SetActive(true);
  std::filesystem::remove_all(dir);
  const ImageData frame = Draw();
  const float halfPx = 0.5f / 5.0f / std::tan(glm::radians(30.0f)) * (kHeight / 2.0f);
  const float expected = (2 * halfPx) * (2 * halfPx);
  EXPECT_NEAR(CountBright(frame, {0, 0, kWidth, kHeight}, 0.02f).inside, expected, expected * 0.06f);
}

}  // namespace
}  // namespace render::test
