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

}  // namespace
}  // namespace render
