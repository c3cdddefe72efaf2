#include "render/GltfModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace render {
namespace {

namespace fs = std::filesystem;

// One triangle: 3 positions (36 bytes) then 3 unsigned-short indices (6 bytes), padded to 44 bytes.
struct Fixture {
  std::string bufferUri = "tri.bin";
  size_t bufferLength = 44;
  size_t positionViewLength = 36;
  size_t positionCount = 3;
  uint16_t lastIndex = 2;
  bool imageInBuffer = false;  // an image in a third buffer view that runs past the buffer
};

std::string Json(const Fixture& f) {
  return R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"scene":0,"nodes":[{"mesh":0}],
    "meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],
    "buffers":[{"uri":")" + f.bufferUri + R"(","byteLength":)" + std::to_string(f.bufferLength) + R"(}],
    "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":)" + std::to_string(f.positionViewLength) + R"(},
                   {"buffer":0,"byteOffset":36,"byteLength":6})" +
         std::string(f.imageInBuffer ? R"(,{"buffer":0,"byteOffset":40,"byteLength":100000}],
    "images":[{"bufferView":2,"mimeType":"image/png"}],)" : "],") + R"(
    "accessors":[{"bufferView":0,"componentType":5126,"count":)" + std::to_string(f.positionCount) + R"(,"type":"VEC3"},
                 {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}]})";
}

class GltfFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("catalive-gltf-" + std::to_string(::getpid()));
    dir_ = root_ / "model";
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(root_); }
  void WriteBin(const fs::path& path, uint16_t lastIndex) {
    const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 1};
    const uint16_t idx[4] = {0, 1, lastIndex, 0};
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pos), sizeof pos);
    out.write(reinterpret_cast<const char*>(idx), 8);
  }
  bool Load(const Fixture& f, GltfModel& model, std::string& error) {
    WriteBin(dir_ / "tri.bin", f.lastIndex);
    WriteBin(root_ / "outside.bin", f.lastIndex);
    std::ofstream(dir_ / "tri.gltf") << Json(f);
    return GltfModel::Load((dir_ / "tri.gltf").string(), model, error);
  }
  fs::path root_, dir_;
};

TEST_F(GltfFixture, ATriangleLoadsInTheEnginesLeftHandedSpace) {
  GltfModel model;
  std::string error;
  ASSERT_TRUE(Load(Fixture{}, model, error)) << error;
  ASSERT_EQ(model.meshes.size(), 1u);
  EXPECT_EQ(model.triangles, 1u);
  ASSERT_EQ(model.parts.size(), 1u);
  // z is mirrored: the vertex at z = 1 in the file lies at z = -1.
  EXPECT_FLOAT_EQ(model.meshes[0].vertices[2].position.z, -1.0f);
  EXPECT_FLOAT_EQ(model.boundsMin.z, -1.0f);
  EXPECT_FLOAT_EQ(model.boundsMax.x, 1.0f);
}

struct BadCase {
  const char* name;
  Fixture fixture;
  const char* message;
};

class GltfRefuses : public GltfFixture, public ::testing::WithParamInterface<BadCase> {};

TEST_P(GltfRefuses, BrokenRangesAndOutsideFilesWithAClearError) {
  GltfModel model;
  std::string error;
  EXPECT_FALSE(Load(GetParam().fixture, model, error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
  EXPECT_NE(error.find("tri.gltf"), std::string::npos) << "names the file: " << error;
}

Fixture With(auto change) {
  Fixture f;
  change(f);
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GltfRefuses,
    ::testing::Values(
        BadCase{"ViewPastItsBuffer", With([](Fixture& f) { f.positionViewLength = 400; }), "runs past the end of its buffer"},
        BadCase{"AccessorPastItsView", With([](Fixture& f) { f.positionCount = 4; }), "runs past the end of its buffer view"},
        BadCase{"IndexBeyondTheVertices", With([](Fixture& f) { f.lastIndex = 7; }), "beyond its 3 vertices"},
        BadCase{"ImageViewPastItsBuffer",
                With([](Fixture& f) { f.imageInBuffer = true; }), "image 0: buffer view 2 runs past the end of its buffer"},
        BadCase{"BufferOutsideTheModelsFolder", With([](Fixture& f) { f.bufferUri = "../outside.bin"; }), "not found : ../outside.bin"},
        BadCase{"AbsoluteBufferPath", With([](Fixture& f) { f.bufferUri = "/etc/passwd"; }), "GltfModel::Load()"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace render
