#include "render/NullDevice.h"
#include "render/ResourceCache.h"
#include "render/ResourcePool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace render {
namespace {

TEST(ResourcePool, AStaleHandleIsRefusedAfterRemovalAndAfterItsSlotIsReused) {
  ResourcePool<int, TextureTag> pool;
  const TextureHandle a = pool.Add(1);
  ASSERT_NE(pool.Get(a), nullptr);
  EXPECT_TRUE(pool.Remove(a).has_value());
  EXPECT_EQ(pool.Get(a), nullptr);
  EXPECT_FALSE(pool.Remove(a).has_value());
  const TextureHandle b = pool.Add(2);
  EXPECT_EQ(b.index, a.index);  // the slot is reused ...
  EXPECT_EQ(pool.Get(a), nullptr);  // ... but the old handle still names nothing
  ASSERT_NE(pool.Get(b), nullptr);
  EXPECT_EQ(*pool.Get(b), 2);
  EXPECT_EQ(pool.Get(TextureHandle{}), nullptr);
  EXPECT_EQ(pool.Get(TextureHandle{99, 1}), nullptr);
}

TEST(ResourceCache, UploadsEachTextureOnceAndFreesEverythingAtRelease) {
  NullDevice device;
  const std::string png = std::string(CATALIVE_SOURCE_DIR) + "/assets/ui/sprites/Spinner.png";
  {
    ResourceCache cache(device);
    const TextureInfo a = cache.Texture(png);
    const TextureInfo b = cache.Texture(png);
    ASSERT_TRUE(a.handle);
    EXPECT_EQ(a.handle, b.handle);
    EXPECT_GT(a.width, 0);
    EXPECT_EQ(device.stats().textureUploads, 1);
    // A missing file is refused once and not retried.
    EXPECT_FALSE(cache.Texture("/nonexistent/x.png").handle);
    EXPECT_FALSE(cache.Texture("/nonexistent/x.png").handle);
    EXPECT_EQ(device.liveTextures(), 1u);
    cache.ReleaseAll();
    EXPECT_EQ(device.liveTextures(), 0u);
    EXPECT_FALSE(device.IsValid(a.handle));
  }
}

TEST(ResourceCache, ABundlesModelIsFreedWhenNoFrameHasDrawnItForAWhileAndAPackagedOneStays) {
  NullDevice device;
  const std::string cube = std::string(CATALIVE_SOURCE_DIR) + "/assets/models/primitives/Cube.glb";
  const std::string sphere = std::string(CATALIVE_SOURCE_DIR) + "/assets/models/primitives/Sphere.glb";
  GltfModel kept;
  std::string error;
  ASSERT_TRUE(GltfModel::Load(cube, kept, error)) << error;
  ResourceCache cache(device);
  // Two openings of one bundle: each has its own folder, so its own path.
  ASSERT_NE(cache.Model("/tmp/bundle-1/Cube.glb", &kept), nullptr);
  ASSERT_NE(cache.Model(sphere), nullptr);
  const size_t perModel = device.liveMeshes() / 2;
  // Drawn every frame, the first opening's upload stays however long it runs.
  for (uint64_t i = 0; i < 2 * ResourceCache::kUnusedFramesBeforeFree; ++i) {
    cache.NextFrame();
    ASSERT_NE(cache.Model("/tmp/bundle-1/Cube.glb", &kept), nullptr);
  }
  ASSERT_NE(cache.Model("/tmp/bundle-2/Cube.glb", &kept), nullptr);
  EXPECT_EQ(cache.modelCount(), 3u);
  for (uint64_t i = 0; i < ResourceCache::kUnusedFramesBeforeFree; ++i) {
    cache.NextFrame();
    cache.Model("/tmp/bundle-2/Cube.glb", &kept);
  }
  // The first opening's scenario is gone: one frame past the limit frees it; the packaged model stays.
  EXPECT_EQ(cache.modelCount(), 3u);
  cache.NextFrame();
  cache.Model("/tmp/bundle-2/Cube.glb", &kept);
  EXPECT_EQ(cache.modelCount(), 2u);
  EXPECT_EQ(device.liveMeshes(), 2 * perModel);
  // Asked for again (its object shown once more), it is uploaded again from the kept data.
  EXPECT_NE(cache.Model("/tmp/bundle-1/Cube.glb", &kept), nullptr);
  EXPECT_EQ(cache.modelCount(), 3u);
  for (uint64_t i = 0; i <= ResourceCache::kUnusedFramesBeforeFree; ++i) cache.NextFrame();
  EXPECT_EQ(cache.modelCount(), 1u);
  EXPECT_EQ(device.liveMeshes(), perModel);
  cache.ReleaseAll();
  EXPECT_EQ(device.liveMeshes(), 0u);
}

}  // namespace
}  // namespace render
