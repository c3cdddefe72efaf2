/*
 * Writes a one-triangle glTF model to a temporary folder, loads it, and checks the geometry, the
 * animation clip and the error messages. A Fixture describes the model: Json turns most of its
 * fields into the .gltf text, while lastIndex goes into the binary buffer through WriteBin. Load
 * writes both files before it calls the loader. The default Fixture is valid, so each refusal case
 * starts from it and changes only what should be refused.
 */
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
  // Goes into the JSON only; the binary file keeps its 44 bytes whatever is declared here.
  size_t positionViewLength = 36;
  size_t positionCount = 3;
  uint16_t lastIndex = 2;
  bool imageInBuffer = false;  // an image in a third buffer view that runs past the buffer
  std::string animation;       // one animation's sampler and channel over the accessors above
};

// Builds the text by plain concatenation without escaping, so field values must not contain quotes
// or backslashes. Both branches of the image choice close the bufferViews array themselves,
// because the image branch must first add view 2. That view starts at byte 40 and claims 100000
// bytes of a 44 byte buffer.
std::string Json(const Fixture& f) {
  return R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"scene":0,"nodes":[{"mesh":0}],
    "meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],
    "buffers":[{"uri":")" + f.bufferUri + R"(","byteLength":)" + std::to_string(f.bufferLength) + R"(}],
    "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":)" + std::to_string(f.positionViewLength) + R"(},
                   {"buffer":0,"byteOffset":36,"byteLength":6})" +
         std::string(f.imageInBuffer ? R"(,{"buffer":0,"byteOffset":40,"byteLength":100000}],
    "images":[{"bufferView":2,"mimeType":"image/png"}],)" : "],") + R"(
    "accessors":[{"bufferView":0,"componentType":5126,"count":)" + std::to_string(f.positionCount) + R"(,"type":"VEC3"},
                 {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}])" +
         (f.animation.empty() ? std::string() : R"(,"animations":[)" + f.animation + "]") + "}";
}

// `sampler` is only the index the channel refers to. The samplers array holds a single entry, so
// any index but 0 is missing, and likewise any node but 0.
std::string Animation(const std::string& interpolation, const std::string& path, int sampler, int node = 0) {
  return R"({"samplers":[{"input":1,"output":0,"interpolation":")" + interpolation + R"("}],"channels":[{"sampler":)" +
         std::to_string(sampler) + R"(,"target":{"node":)" + std::to_string(node) + R"(,"path":")" + path + R"("}}]})";
}

class GltfFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's files. The
    // model sits one folder below root_, so that "../outside.bin" still lands inside the tree
    // TearDown removes.
    root_ = fs::temp_directory_path() / ("catalive-gltf-" + std::to_string(::getpid()));
    dir_ = root_ / "model";
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(root_); }
  void WriteBin(const fs::path& path, uint16_t lastIndex) {
    const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 1};
    // The fourth index is the padding: 36 bytes of positions and 8 of indices make 44, while the
    // index view covers only the first 6 of those 8.
    const uint16_t idx[4] = {0, 1, lastIndex, 0};
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pos), sizeof pos);
    out.write(reinterpret_cast<const char*>(idx), 8);
  }
  bool Load(const Fixture& f, GltfModel& model, std::string& error) {
    WriteBin(dir_ / "tri.bin", f.lastIndex);
    // A valid buffer really exists outside the model's folder, so the case that points to it is
    // refused for its location and not because the file is absent.
    WriteBin(root_ / "outside.bin", f.lastIndex);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the loader opens it.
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
  // The bounds must follow the mirrored vertices: z values 0, 0, 1 become 0, 0, -1, whereas
  // unmirrored ones would give a minimum of 0.
  EXPECT_FLOAT_EQ(model.boundsMin.z, -1.0f);
  EXPECT_FLOAT_EQ(model.boundsMax.x, 1.0f);
}

TEST_F(GltfFixture, AnAnimationOverTheTriangleBecomesAClip) {
  Fixture f;
  f.animation = Animation("STEP", "translation", 0);
  GltfModel model;
  std::string error;
  ASSERT_TRUE(Load(f, model, error)) << error;
  ASSERT_EQ(model.animations.size(), 1u);
  EXPECT_EQ(model.animations[0].name, "Animation 0") << "an unnamed animation is named by its index";
  EXPECT_EQ(model.nodes[0].name, "Node 0");
  const auto& curves = model.animations[0].clip->curves();
  ASSERT_EQ(curves.size(), 1u);
  // The file gives the node no name, so the curve has to use the same generated name as the node
  // to find it.
  EXPECT_EQ(curves[0].path, "Node 0");
  // The third position (0, 1, 1) at time 2, mirrored, held (step).
  EXPECT_FLOAT_EQ(curves[0].channels[2].Evaluate(2.0f), -1.0f);
  // At 0.9 a step curve still holds the first key, x = 0; linear interpolation towards x = 1 at
  // time 1 would give 0.9.
  EXPECT_FLOAT_EQ(curves[0].channels[0].Evaluate(0.9f), 0.0f);
  EXPECT_FLOAT_EQ(model.animations[0].clip->length(), 2.0f);
}

// `message` is a part of the expected error, not the whole text, so the loader may add context
// around it.
struct BadCase {
  const char* name;
  Fixture fixture;
  const char* message;
};

// GltfFixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class GltfRefuses : public GltfFixture, public ::testing::WithParamInterface<BadCase> {};

TEST_P(GltfRefuses, BrokenRangesAndOutsideFilesWithAClearError) {
  GltfModel model;
  std::string error;
  EXPECT_FALSE(Load(GetParam().fixture, model, error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
  EXPECT_NE(error.find("tri.gltf"), std::string::npos) << "names the file: " << error;
}

// Changes a fresh default fixture, so whatever `change` leaves alone stays valid and cannot cause
// the refusal.
Fixture With(auto change) {
  Fixture f;
  change(f);
  return f;
}

// The numbers miss their limits as follows: a view of 400 bytes exceeds the 44 byte buffer, and 4
// positions of 12 bytes need 48 of the 36 in their view. Rotation needs four components per value,
// but positions have three. A cubic spline needs three values per key, an in-tangent, the value
// and an out-tangent, so 3 times call for 9 values and not 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, GltfRefuses,
    ::testing::Values(
        BadCase{"ViewPastItsBuffer", With([](Fixture& f) { f.positionViewLength = 400; }), "runs past the end of its buffer"},
        BadCase{"AccessorPastItsView", With([](Fixture& f) { f.positionCount = 4; }), "runs past the end of its buffer view"},
        BadCase{"IndexBeyondTheVertices", With([](Fixture& f) { f.lastIndex = 7; }), "beyond its 3 vertices"},
        BadCase{"ImageViewPastItsBuffer",
                With([](Fixture& f) { f.imageInBuffer = true; }), "image 0: buffer view 2 runs past the end of its buffer"},
        BadCase{"BufferOutsideTheModelsFolder", With([](Fixture& f) { f.bufferUri = "../outside.bin"; }), "not found : ../outside.bin"},
        BadCase{"AbsoluteBufferPath", With([](Fixture& f) { f.bufferUri = "/etc/passwd"; }), "GltfModel::Load()"},
        // Animations: the index accessor (0, 1, 2) serves as times, the positions as values.
        BadCase{"AnimationSamplerMissing", With([](Fixture& f) { f.animation = Animation("LINEAR", "translation", 3); }),
                "animation 0: channel 0: sampler 3 does not exist"},
        BadCase{"AnimationValuesOfTheWrongType", With([](Fixture& f) { f.animation = Animation("LINEAR", "rotation", 0); }),
                "animation 0: channel 0: its times or values have the wrong type"},
        BadCase{"AnimationTooFewCubicValues", With([](Fixture& f) { f.animation = Animation("CUBICSPLINE", "scale", 0); }),
                "animation 0: channel 0: 3 times but 3 values"},
        BadCase{"AnimationTimeGoingBack", With([](Fixture& f) {
                  // Makes the times 0, 1, 0. Index 0 is still a valid vertex, so the mesh passes
                  // its index check and the animation is what gets refused. The 2 in the message
                  // is the key's position, not its time.
                  f.lastIndex = 0;
                  f.animation = Animation("LINEAR", "translation", 0);
                }), "animation 0: channel 0: time 2 is not after the one before"},
        BadCase{"AnimationOfAMissingNode",
                With([](Fixture& f) { f.animation = Animation("LINEAR", "translation", 0, 9); }), "node 9 does not exist"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace render
