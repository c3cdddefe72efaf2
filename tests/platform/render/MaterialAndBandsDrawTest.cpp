// What the scenario looks use draws for real: a material's emission and scrolled texture on a model,
// a line renderer's band and a lens flare's glow, read back from offscreen frames.

#include "RenderTestSupport.h"

#include "render/ImageData.h"
#include "render/LensFlare.h"
#include "render/Light.h"
#include "render/LineRenderer.h"
#include "render/ModelRenderer.h"

#include <cmath>
#include <fstream>

namespace render::test {
namespace {

// A unit quad in the XY plane facing -Z (towards a camera at the origin), unlit, with a texture whose
// left half is white and right half black.
std::string WriteStripedQuad(const std::filesystem::path& dir) {
  ImageData image;
  image.width = 64;
  image.height = 4;
  image.channels = 4;
  // Every byte starts at 255, opaque white. The loop then zeroes red, green and blue from x = 32
  // on and leaves alpha alone, so the black half is as opaque as the white one.
  image.pixels.assign(static_cast<size_t>(image.width * image.height * 4), 255);
  for (int y = 0; y < image.height; ++y) {
    for (int x = image.width / 2; x < image.width; ++x) {
      uint8_t* p = &image.pixels[static_cast<size_t>((y * image.width + x) * 4)];
      p[0] = p[1] = p[2] = 0;
    }
  }
  std::string error;
  EXPECT_TRUE(image.WritePng((dir / "stripes.png").string(), error)) << error;
  // The corners run from the lower left to the right and round. glTF counts v downwards from the
  // image's top, hence v = 1 at the bottom; u goes from 0 at x = -0.5 to 1 at x = 0.5, which puts
  // the colour edge at x = 0.
  const float pos[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0};
  const float nrm[] = {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1};
  const float uv[] = {0, 1, 1, 1, 1, 0, 0, 0};
  // Each triangle takes its corners in the order that turns its face to -Z, in agreement with nrm:
  // for (0, 2, 1) the edges (1, 1, 0) x (1, 0, 0) give (0, 0, -1).
  const uint16_t idx[] = {0, 2, 1, 0, 3, 2};
  std::ofstream bin(dir / "quad.bin", std::ios::binary);
  // The order and sizes of these writes are repeated in bufferViews below: 48 bytes of positions
  // at 0, 48 of normals at 48, 32 of uv at 96 and 12 of indices at 128, 140 in all. Changing an
  // array means changing offsets, counts and byteLength with it.
  bin.write(reinterpret_cast<const char*>(pos), sizeof pos);
  bin.write(reinterpret_cast<const char*>(nrm), sizeof nrm);
  bin.write(reinterpret_cast<const char*>(uv), sizeof uv);
  bin.write(reinterpret_cast<const char*>(idx), sizeof idx);
  bin.close();
  const std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0,"name":"Quad"}],
    "extensionsUsed":["KHR_materials_unlit"],
    "meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2},"indices":3,"material":0}]}],
    "materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}},"extensions":{"KHR_materials_unlit":{}}}],
    "textures":[{"source":0}],"images":[{"uri":"stripes.png"}],
    "buffers":[{"uri":"quad.bin","byteLength":140}],
    "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":48},
                   {"buffer":0,"byteOffset":96,"byteLength":32},{"buffer":0,"byteOffset":128,"byteLength":12}],
    "accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[-0.5,-0.5,0],"max":[0.5,0.5,0]},
                 {"bufferView":1,"componentType":5126,"count":4,"type":"VEC3"},
                 {"bufferView":2,"componentType":5126,"count":4,"type":"VEC2"},
                 {"bufferView":3,"componentType":5123,"count":6,"type":"SCALAR"}]})";
  const auto path = dir / "quad.gltf";
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is returned. Its uris are relative, so the png and the bin have to stay beside it.
  std::ofstream(path) << json;
  return path.string();
}

// Alpha is left out, so an opaque black pixel counts as 0 and not as 1.
float Brightness(const glm::vec4& p) { return std::max({p.r, p.g, p.b}); }

TEST_F(OffscreenTest, AScrolledTextureRepeatsAcrossTheModel) {
  const std::string quad = WriteStripedQuad(TempDir("scroll"));
  // The grey background is neither of the stripe colours: a sample that missed the quad would read
  // 0.2, and |1 - 0.2| = 0.8 fails the 0.9 asked for below.
  AddCamera({0.2f, 0.2f, 0.2f, 1}, 60.0f);
  auto* model = engine::SceneObject::Create("Water");
  model->transform().localPosition = {0, 0, 1.0f};  // fills the frame
  model->AddComponent<ModelRenderer>()->model = quad;
  auto* renderer = model->AddComponent<engine::Renderer>();
  // At 1 unit the 60 degree view is about 1.15 units high and, at 4:3, 1.54 wide. A quarter in
  // from each side is x = -0.385 and 0.385, so u is about 0.115 and 0.885, well away from the
  // colour edge.
  const int leftX = kWidth / 4, rightX = 3 * kWidth / 4, y = kHeight / 2;
  ImageData frame = Draw();
  const float left = Brightness(PixelAt(frame, leftX, y)), right = Brightness(PixelAt(frame, rightX, y));
  EXPECT_GT(std::abs(left - right), 0.9f) << left << " " << right;  // one half white, the other black

  renderer->material()->textureOffset = {0.5f, 0.0f};  // half a texture on: the halves swap
  frame = Draw();
  // Compared with the first frame's values, so it doesn't matter which side was white. This also
  // needs the texture to repeat: a u of 0.885 + 0.5 = 1.385 has to wrap to 0.385, where clamping
  // would keep it at the edge colour.
  EXPECT_NEAR(Brightness(PixelAt(frame, leftX, y)), right, 0.05f);
  EXPECT_NEAR(Brightness(PixelAt(frame, rightX, y)), left, 0.05f);
  std::string error;
  ASSERT_TRUE(frame.WritePng((TempDir("scroll") / "scrolled.png").string(), error)) << error;

  renderer->material()->textureOffset = {1.0f, 0.0f};  // a whole texture on: as at first
  frame = Draw();
  EXPECT_NEAR(Brightness(PixelAt(frame, leftX, y)), left, 0.05f);
}

TEST_F(OffscreenTest, AMaterialsEmissionLightsAModelWithoutLight) {
  const std::string cube = WriteCube(TempDir("emission"));
  AddCamera({0, 0, 0, 1}, 60.0f);
  auto* model = engine::SceneObject::Create("Cube");
  model->transform().localPosition = {0, 0, 5.5f};
  model->AddComponent<ModelRenderer>()->model = cube;
  auto* renderer = model->AddComponent<engine::Renderer>();
  // With a black colour and no light in the scene, whatever shows up after the first frame can
  // come only from the emission.
  renderer->color = {0, 0, 0, 1};  // black in itself
  glm::vec4 centre = PixelAt(Draw(), kWidth / 2, kHeight / 2);
  EXPECT_LT(Brightness(centre), 0.02f);
  ASSERT_TRUE(renderer->material()->SetColor(engine::Material::kEmissionColor, {0.0f, 0.0f, 0.8f, 1.0f}));
  centre = PixelAt(Draw(), kWidth / 2, kHeight / 2);
  EXPECT_NEAR(centre.b, 0.8f, 0.05f);
  EXPECT_LT(centre.r, 0.02f);
  // A property the material doesn't take is refused through the return value, which is why the
  // emission colour above is set inside an ASSERT_TRUE.
  EXPECT_FALSE(renderer->material()->SetColor("_RimColor", glm::vec4(1.0f)));
}

TEST_F(OffscreenTest, ALineRendererDrawsABandOfItsWidthThroughItsPoints) {
  AddCamera({0, 0, 0, 1}, 60.0f);
  auto* rope = engine::SceneObject::Create("Rope");
  auto* line = rope->AddComponent<LineRenderer>();
  line->positions = {{-1.0f, 0.0f, 5.0f}, {0.0f, 0.0f, 5.0f}, {1.0f, 1.0f, 5.0f}};
  line->width = 0.2f;
  line->color = {1.0f, 0.1f, 0.1f, 1.0f};
  const ImageData frame = Draw();
  // At 5 units a unit is (kHeight / 2) / (5 tan 30°) pixels: the band is about 8 pixels thick.
  const float pxPerUnit = (kHeight / 2.0f) / (5.0f * std::tan(glm::radians(30.0f)));
  const int cx = kWidth / 2, cy = kHeight / 2;
  // 120 / (5 x 0.577) is about 41.6 pixels to the unit, so half the band is 4 pixels and the
  // samples above and below lie 7 from its middle, clear of a softened edge.
  const int half = static_cast<int>(0.1f * pxPerUnit);
  const glm::vec4 onBand = PixelAt(frame, cx - static_cast<int>(0.5f * pxPerUnit), cy);
  EXPECT_NEAR(onBand.r, 1.0f, 0.05f);
  EXPECT_NEAR(onBand.g, 0.1f, 0.05f);
  EXPECT_LT(Brightness(PixelAt(frame, cx - static_cast<int>(0.5f * pxPerUnit), cy + half + 3)), 0.05f);  // above it
  EXPECT_LT(Brightness(PixelAt(frame, cx - static_cast<int>(0.5f * pxPerUnit), cy - half - 3)), 0.05f);  // below it
  // The second segment climbs to (1, 1).
  const glm::vec4 onRise = PixelAt(frame, cx + static_cast<int>(0.5f * pxPerUnit), cy + static_cast<int>(0.5f * pxPerUnit));
  EXPECT_GT(onRise.r, 0.9f);
  // Straight below the rise, 20 pixels right of centre: it stays dark only if the first segment
  // ends at its second point and doesn't run on to the right.
  EXPECT_LT(Brightness(PixelAt(frame, cx + static_cast<int>(0.5f * pxPerUnit), cy)), 0.05f);
  std::string error;
  ASSERT_TRUE(frame.WritePng((TempDir("line") / "line.png").string(), error)) << error;

  // Points relative to the object when asked; fewer than two draw nothing.
  line->useWorldSpace = false;
  rope->transform().localPosition = {0, -10, 0};  // out of view
  EXPECT_EQ(CountBright(Draw(), {0, 0, kWidth, kHeight}, 0.1f).inside, 0);
  // Back in world space the object's offset no longer counts and the first point is in view again,
  // so the empty frame that follows is due to the missing second point.
  line->useWorldSpace = true;
  line->positions.resize(1);
  EXPECT_EQ(CountBright(Draw(), {0, 0, kWidth, kHeight}, 0.1f).inside, 0);
}

TEST_F(OffscreenTest, ALensFlaresGlowGrowsWithItsBrightness) {
  AddCamera({0, 0, 0, 1}, 60.0f);
  auto* sun = engine::SceneObject::Create("Sun");
  sun->transform().localPosition = {0, 0, 5};
  auto* flare = sun->AddComponent<LensFlare>();
  flare->size = 2.0f;
  flare->color = {1.0f, 0.9f, 0.6f, 1.0f};
  const ImageData bright = Draw();
  const int big = CountBright(bright, {0, 0, kWidth, kHeight}, 0.3f).inside;
  flare->brightness = 0.25f;
  const int small = CountBright(Draw(), {0, 0, kWidth, kHeight}, 0.3f).inside;
  // Guards the division below: with no pixels, or just a few, the ratio would mean nothing.
  ASSERT_GT(small, 20);
  // Brightness scales the glow's width and height alike, so a quarter of it leaves 1/4 x 1/4 =
  // 1/16 of the pixels above the same threshold.
  EXPECT_NEAR(static_cast<float>(big) / static_cast<float>(small), 16.0f, 3.0f);  // a quarter the size across
  const glm::vec4 centre = PixelAt(bright, kWidth / 2, kHeight / 2);
  EXPECT_NEAR(centre.r, 1.0f, 0.1f);
  EXPECT_NEAR(centre.b, 0.6f, 0.1f);
  std::string error;
  ASSERT_TRUE(bright.WritePng((TempDir("flare") / "flare.png").string(), error)) << error;
  flare->brightness = 0.0f;
  EXPECT_EQ(CountBright(Draw(), {0, 0, kWidth, kHeight}, 0.1f).inside, 0);
}

}  // namespace
}  // namespace render::test
