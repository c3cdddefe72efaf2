/*
 * Checks the engine's basic services through their public calls: rotation and parenting of
 * transforms, stored settings, atomic file writes, random ranges and the filter on links. Tests
 * that need scene objects or the captured log run on fixtures derived from EngineTest, and the
 * rest are plain tests. Settings and file tests work in temp folders named with the process id and
 * cleared before use, so leftovers cannot change a result. Failed writes are provoked with a
 * scoped file size limit or a path below a regular file, then judged by the reported error and by
 * what is left on disk.
 */
#include "EngineTestSupport.h"

#include "engine/Application.h"
#include "engine/FileUtil.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/Settings.h"
#include "engine/Transform.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// While it lives, writing a file past `bytes` fails with EFBIG (SIGXFSZ is ignored so the process
// goes on). Unlike a read-only folder, this binds root too, so the failure shows wherever tests run.
class FileSizeLimit {
 public:
  // Only the soft limit is lowered. The hard limit stays as it was, because an ordinary process
  // could not raise it again in the destructor. The signal is ignored before the limit shrinks, so
  // no write can meet the small limit while SIGXFSZ still ends the process.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  // Undoes the constructor in reverse: the limit goes back up before the old signal handler
  // returns.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  // The limit and the handler belong to the whole process, so a copy that died early would lift
  // them while the first object still relied on them.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
};

// A set makes the comparison independent of the order in which the folder lists its entries.
std::set<std::string> FileNames(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// Compares the distance between the points, not each component. A NaN makes the comparison false,
// so a broken vector counts as not near.
bool Near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) { return glm::length(a - b) < eps; }

TEST(TransformTest, EulerAnglesApplyZThenXThenYInALeftHandedFrame) {
  struct Case {
    glm::vec3 euler;
    glm::vec3 input;
    glm::vec3 expected;
  };
  const Case cases[] = {
      {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},   // yaw turns forward to the right
      {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},  // pitch turns forward down
      {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},   // roll turns right to up
      // Z first, then X, then Y: right → up (z) → forward (x 90 turns up to forward) → right (y 90)
      {{90, 90, 90}, {1, 0, 0}, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    const glm::vec3 out = engine::EulerToQuat(c.euler) * c.input;
    EXPECT_TRUE(Near(out, c.expected)) << c.euler.x << "," << c.euler.y << "," << c.euler.z << " gave " << out.x << ","
                                       << out.y << "," << out.z;
    // Rotations are compared instead of angles because one rotation can have several angle
    // triples: at a pitch of 90, {90, 90, 90} turns everything just as {90, 0, 0} does.
    EXPECT_TRUE(Near(engine::EulerToQuat(engine::QuatToEuler(engine::EulerToQuat(c.euler))) * c.input, c.expected));
  }
}

// Reading the angles back must give the same rotation, also just short of straight up or down,
// where the roll and the yaw start to blend.
TEST(TransformTest, EulerAnglesReadBackNearTheVerticalGiveTheSameRotation) {
  // The rows approach the vertical from both sides and hit it exactly once. The last one is far
  // from it but has angles beyond 180, which may come back as other numbers.
  const glm::vec3 cases[] = {{89.5f, 30, 20}, {-89.7f, 10, 50}, {89.99f, 0, 45}, {90, 0, 45}, {45, 200, 300}};
  for (const auto& euler : cases) {
    const glm::quat q = engine::EulerToQuat(euler);
    const glm::quat back = engine::EulerToQuat(engine::QuatToEuler(q));
    // Where the three axes land fixes the whole rotation. Comparing the quaternions themselves
    // would be too strict, since q and -q are the same rotation.
    for (const glm::vec3 axis : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)}) {
      EXPECT_TRUE(Near(back * axis, q * axis, 1e-3f)) << euler.x << "," << euler.y << "," << euler.z;
    }
  }
}

class SceneTransformTest : public EngineTest {};

TEST_F(SceneTransformTest, ParentingKeepsTheWorldPoseWhenAsked) {
  auto* parent = engine::SceneObject::Create("Parent");
  parent->transform().localPosition = {10, 0, 0};
  parent->transform().localScale = {2, 2, 2};
  parent->transform().SetLocalEulerAngles({0, 90, 0});
  auto* child = engine::SceneObject::Create("Child");
  child->transform().localPosition = {1, 2, 3};
  // With keepWorld the local values must be recomputed to cancel the parent's move, scale and yaw,
  // so the child stays at {1, 2, 3}.
  child->transform().SetParent(&parent->transform(), true);
  EXPECT_TRUE(Near(child->transform().position(), {1, 2, 3}));
  auto* other = engine::SceneObject::Create("Other");
  other->transform().localPosition = {1, 0, 0};
  other->transform().SetParent(&parent->transform(), false);
  // Without keepWorld the local {1, 0, 0} is read in the parent's frame: scaled to {2, 0, 0},
  // yawed to {0, 0, -2}, then moved by {10, 0, 0}.
  EXPECT_TRUE(Near(other->transform().position(), {10, 0, -2}));
  // LookAt turns forward to the target.
  auto* eye = engine::SceneObject::Create("Eye");
  eye->transform().LookAt({0, 0, -5});
  EXPECT_TRUE(Near(eye->transform().forward(), {0, 0, -1}));
  // A cycle is refused.
  parent->transform().SetParent(&child->transform());
  // Child already hangs below Parent, so the call before would have closed a loop. Parent must
  // still be a root afterwards.
  EXPECT_EQ(parent->parent(), nullptr);
}

TEST_F(SceneTransformTest, RotateTurnsAboutTheObjectsOwnAxesOrTheWorldAxes) {
  // An object yawed 90 degrees looks along world +x with its right side toward world -z. A roll of
  // 90 degrees about its own z axis keeps it looking along +x and turns its top toward +z; the same
  // roll about the world z axis turns its view up to +y and its top toward -x.
  struct Case {
    const char* name;
    glm::vec3 parentEuler, startEuler, delta;
    engine::Space space;
    glm::vec3 forward, up;
  };
  // The two pitches work the same way: about the object's own right side the view turns down and
  // the top takes over the old +x, while world x is the view axis itself, so only the top moves,
  // to +z. The rows below a parent expect the same results as the first two because a yawed parent
  // with an unturned child starts from the same world pose.
  const Case cases[] = {
      {"roll in own space", {0, 0, 0}, {0, 90, 0}, {0, 0, 90}, engine::Space::Self, {1, 0, 0}, {0, 0, 1}},
      {"roll in world space", {0, 0, 0}, {0, 90, 0}, {0, 0, 90}, engine::Space::World, {0, 1, 0}, {-1, 0, 0}},
      {"pitch in own space", {0, 0, 0}, {0, 90, 0}, {90, 0, 0}, engine::Space::Self, {0, -1, 0}, {1, 0, 0}},
      {"pitch in world space", {0, 0, 0}, {0, 90, 0}, {90, 0, 0}, engine::Space::World, {1, 0, 0}, {0, 0, 1}},
      // Below a yawed parent the world axes are still the world's, and the own axes follow the parent.
      {"roll in own space below a parent", {0, 90, 0}, {0, 0, 0}, {0, 0, 90}, engine::Space::Self, {1, 0, 0}, {0, 0, 1}},
      {"roll in world space below a parent", {0, 90, 0}, {0, 0, 0}, {0, 0, 90}, engine::Space::World, {0, 1, 0}, {-1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* parent = engine::SceneObject::Create("Parent");
    parent->transform().SetLocalEulerAngles(c.parentEuler);
    auto* object = engine::SceneObject::Create("Object", parent);
    object->transform().SetLocalEulerAngles(c.startEuler);
    object->transform().Rotate(c.delta, c.space);
    EXPECT_TRUE(Near(object->transform().forward(), c.forward)) << object->transform().forward().x << ","
                                                                 << object->transform().forward().y << ","
                                                                 << object->transform().forward().z;
    // The up vector is needed as well: in the first row the view stays at +x, so forward alone
    // could not tell a roll from no turn at all.
    EXPECT_TRUE(Near(object->transform().up(), c.up)) << object->transform().up().x << "," << object->transform().up().y
                                                       << "," << object->transform().up().z;
    engine::SceneObject::DestroyImmediate(parent);
  }
}

TEST_F(SceneTransformTest, LookAtAlongTheUpDirectionStaysFinite) {
  struct Case {
    glm::vec3 target;
    glm::vec3 up;
  };
  // In each row the given up yields no sideways direction: its cross product with forward is zero,
  // and normalising that would give NaN. LookAt has to choose another up by itself.
  const Case cases[] = {
      {{0, 0, 5}, {0, 0, 1}},   // forward along the given up, which is also the first fallback
      {{0, 5, 0}, {0, 1, 0}},   // straight up
      {{0, -5, 0}, {0, 1, 0}},  // straight down
      {{3, 0, 4}, {0, 0, 0}},   // no up at all
  };
  for (const auto& c : cases) {
    auto* eye = engine::SceneObject::Create("Eye");
    eye->transform().LookAt(c.target, c.up);
    const glm::quat q = eye->transform().rotation();
    EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
    // The target doubles as the direction because the eye sits at the origin: {3, 0, 4} has length
    // 5 and gives {0.6, 0, 0.8}.
    EXPECT_TRUE(Near(eye->transform().forward(), glm::normalize(c.target))) << c.target.x << "," << c.target.y << "," << c.target.z;
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-4f);
  }
}

// A child turned a quarter about Y under a parent stretched along X: the stretch lies along the
// child's Z. Moving it in or out of such a parent with keepWorld keeps every axis where it was.
TEST_F(SceneTransformTest, KeepWorldWithANonUniformlyScaledParentKeepsTheShape) {
  // Returns the world positions of the three unit points and of the origin. These four points
  // determine an affine transform completely, so equal lists mean that position, rotation, scale
  // and any skew are all unchanged.
  auto axes = [](const engine::Transform& t) {
    return std::vector<glm::vec3>{t.TransformPoint({1, 0, 0}), t.TransformPoint({0, 1, 0}), t.TransformPoint({0, 0, 1}),
                                  t.TransformPoint({0, 0, 0})};
  };
  auto* parent = engine::SceneObject::Create("Stretched");
  parent->transform().localScale = {2, 1, 1};
  parent->transform().localPosition = {1, 2, 3};
  auto* child = engine::SceneObject::Create("Child", parent);
  child->transform().SetLocalEulerAngles({0, 90, 0});
  child->transform().localPosition = {1, 0, 0};
  // The yaw lays the child's z along the parent's x, so the parent's factor 2 shows up in the
  // child's third component.
  EXPECT_TRUE(Near(child->transform().lossyScale(), {1, 1, 2}));
  const auto before = axes(child->transform());
  child->transform().SetParent(nullptr, true);
  const auto out = axes(child->transform());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(Near(out[i], before[i])) << "out, axis " << i;
  // With no parent left to supply the stretch, the child's own scale has to carry it.
  EXPECT_TRUE(Near(child->transform().localScale, {1, 1, 2}));
  // A size unlike the parent's stretch tests the way back in: inside the parent the local z must
  // become 1.5, since 1.5 times 2 keeps the world size at 3.
  child->transform().localScale = {1, 1, 3};
  const auto loose = axes(child->transform());
  child->transform().SetParent(&parent->transform(), true);
  const auto in = axes(child->transform());
  for (size_t i = 0; i < loose.size(); ++i) EXPECT_TRUE(Near(in[i], loose[i])) << "in, axis " << i;
  EXPECT_TRUE(Near(child->transform().lossyScale(), {1, 1, 3}));
}

// Gives each test an empty folder and a path to a settings file that does not exist yet. Tests
// open it themselves, some after writing their own content to it.
class SettingsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("catalive-settings-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "settings.json").string();
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    // Settings is reached through static calls, so what one test opened would still be in place
    // for the next. The base fixture is torn down last, mirroring SetUp.
    engine::Settings::Open("");
    EngineTest::TearDown();
  }
  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(SettingsTest, ValuesSurviveReopeningAndACorruptFileIsReportedOnce) {
  engine::Settings::Open(path_);
  engine::Settings::SetString("SavedDataSetVersionKey", "2024-05-01T10:00:00");
  engine::Settings::SetInt("count", 3);
  // Opening the same path again makes the following reads come from the file. No save is called in
  // between, so each setter must already have stored its value.
  engine::Settings::Open(path_);
  EXPECT_EQ(engine::Settings::GetString("SavedDataSetVersionKey"), "2024-05-01T10:00:00");
  EXPECT_EQ(engine::Settings::GetInt("count"), 3);
  EXPECT_EQ(engine::Settings::GetString("missing", "none"), "none");
  // The temporary stream closes at the end of the statement, so the text is on disk before Open
  // reads it.
  std::ofstream(path_) << "{ not json";
  engine::Settings::Open(path_);
  EXPECT_FALSE(engine::Settings::HasKey("count"));
  // The count covers the whole test: the first Open, when there was no file, must have logged
  // nothing, and HasKey must not repeat the report.
  EXPECT_EQ(log_.Lines().size(), 1u);
}

TEST_F(SettingsTest, HugeOrBinaryFilesAreReportedOnceAndTreatedAsEmpty) {
  struct Case {
    const char* label;
    std::string bytes;
  };
  std::string binary;
  // Since 131 is odd, each run of 256 steps produces every byte value once, zero included: 0, 131,
  // 6 and so on.
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 131) & 0xff));
  // The huge text is well-formed JSON, so only its size can get it refused: the string value alone
  // fills the limit, and the key, quotes and braces push the file past it.
  const Case cases[] = {
      {"huge", "{\"k\": \"" + std::string(engine::Settings::kMaxFileBytes, 'x') + "\"}"},
      {"binary", binary},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Without this the second row would also count the first row's report.
    log_.Clear();
    std::ofstream(path_, std::ios::binary) << c.bytes;
    engine::Settings::Open(path_);
    EXPECT_FALSE(engine::Settings::HasKey("k"));
    ASSERT_EQ(log_.Lines().size(), 1u);
    EXPECT_TRUE(log_.ContainsFragment("Settings::Open()"));
  }
}

TEST_F(SettingsTest, ADeeplyNestedFileIsTreatedAsEmptyAndTheNextSaveWorks) {
  // Written back as it was read, this file overflowed the stack at the next save.
  const size_t levels = 200000;
  // The brackets balance and the text is valid JSON, so it is the depth that gets it refused. The
  // plain "count" after them shows that the file is dropped as a whole and not just the nested
  // value.
  std::ofstream(path_) << "{\"k\": " << std::string(levels, '[') << std::string(levels, ']') << ", \"count\": 3}";
  engine::Settings::Open(path_);
  EXPECT_FALSE(engine::Settings::HasKey("k"));
  EXPECT_FALSE(engine::Settings::HasKey("count"));
  ASSERT_EQ(log_.Lines().size(), 1u);
  EXPECT_TRUE(log_.ContainsFragment("is not a settings file"));
  // The save starts from the empty settings, so nothing of the deep value is left to be written
  // back.
  engine::Settings::SetInt("count", 4);
  engine::Settings::Open(path_);
  EXPECT_EQ(engine::Settings::GetInt("count"), 4);

  // Ordinary nesting stays readable.
  std::ofstream(path_, std::ios::trunc) << R"({"k": {"a": [[1, 2], {"b": [3]}]}, "count": 5})";
  // This file nests five levels deep, counting the outer object, and must load in full.
  engine::Settings::Open(path_);
  EXPECT_EQ(engine::Settings::GetInt("count"), 5);
  EXPECT_TRUE(engine::Settings::HasKey("k"));
}

TEST_F(SettingsTest, OutOfRangeNumbersFallBackAndRawBytesStillSave) {
  // The first two numbers do not fit a 32-bit int and 1e300 is far above the largest float, about
  // 3.4e38. They must give the caller's fallback, not a clamped or wrapped value, and "fine" shows
  // that their neighbours stay usable.
  std::ofstream(path_) << R"({"big": 10000000000, "negative": -10000000000, "far": 1e300, "fine": 7})";
  engine::Settings::Open(path_);
  EXPECT_EQ(engine::Settings::GetInt("big", -1), -1);
  EXPECT_EQ(engine::Settings::GetInt("negative", -1), -1);
  EXPECT_EQ(engine::Settings::GetInt("fine", -1), 7);
  EXPECT_EQ(engine::Settings::GetFloat("far", -1.0f), -1.0f);
  // A value that is not UTF-8 (raw bytes from elsewhere) must not abort the save.
  engine::Settings::SetString("raw", std::string("a\xff\xfe" "b"));
  engine::Settings::Open(path_);
  EXPECT_EQ(engine::Settings::GetInt("fine"), 7);
  // Only the key's presence is checked, not what became of its invalid bytes.
  EXPECT_TRUE(engine::Settings::HasKey("raw"));
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(SettingsTest, AFailedWriteLeavesTheStoredFileIntact) {
  engine::Settings::Open(path_);
  engine::Settings::SetString("key", "old");
  std::string stored;
  // The file's text is kept for comparison, so the test does not depend on how the JSON is laid
  // out.
  ASSERT_TRUE(engine::ReadTextFile(path_, stored));
  {
    // Four bytes are too few for any file holding this key, so the save fails. The inner block
    // lifts the limit before the checks, which may have to write output of their own.
    const FileSizeLimit limit(4);
    engine::Settings::SetString("key", "new");
  }
  EXPECT_TRUE(log_.ContainsFragment("Settings::Save()"));
  std::string text;
  ASSERT_TRUE(engine::ReadTextFile(path_, text));
  EXPECT_EQ(text, stored);
  // A temporary file left by the failed save would show up here as a second name.
  EXPECT_EQ(FileNames(dir_), std::set<std::string>{"settings.json"});
}

TEST(FileUtilTest, AtomicWriteReplacesWholeFilesAndLeavesNoTemporaries) {
  const auto dir = std::filesystem::temp_directory_path() / ("catalive-atomic-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  // Neither the folder nor "sub" exists at this point, so the first write has to create both.
  const std::string path = (dir / "sub" / "file.json").string();
  ASSERT_TRUE(engine::WriteFileAtomically(path, "first"));
  ASSERT_TRUE(engine::WriteFileAtomically(path, "second"));
  std::string text;
  ASSERT_TRUE(engine::ReadTextFile(path, text));
  EXPECT_EQ(text, "second");
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir / "sub")) ++files;
  EXPECT_EQ(files, 1u);
  std::string error;
  // Here file.json stands where a folder would be needed, so the write cannot succeed and must
  // fill in the error.
  EXPECT_FALSE(engine::WriteFileAtomically((dir / "sub" / "file.json" / "x").string(), "y", &error));
  EXPECT_FALSE(error.empty());
  std::filesystem::remove_all(dir);
}

// A reader that opened the old file goes on reading it whole: the new content goes into a new file
// that takes the old one's name, never into the old file.
TEST(FileUtilTest, AtomicWriteReplacesTheFileInsteadOfWritingIntoIt) {
  const auto dir = std::filesystem::temp_directory_path() / ("catalive-atomic-replace-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const std::string path = (dir / "file.json").string();
  ASSERT_TRUE(engine::WriteFileAtomically(path, "the first version"));
  // The descriptor stays tied to the old file even after its name has passed to another one.
  const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  struct stat before {};
  ASSERT_EQ(::fstat(reader, &before), 0);

  ASSERT_TRUE(engine::WriteFileAtomically(path, "second"));
  char buffer[64] = {};
  const ssize_t got = ::pread(reader, buffer, sizeof buffer, 0);
  ::close(reader);
  // On failure pread returns -1, which as a size_t would be an enormous length. Clamping to 0
  // gives an empty string, and the comparison then fails cleanly.
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(got, 0))), "the first version");
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // The new file was created while the reader still held the old one open, so the old inode number
  // could not have been reused for it.
  EXPECT_NE(after.st_ino, before.st_ino);
  std::string text;
  ASSERT_TRUE(engine::ReadTextFile(path, text));
  EXPECT_EQ(text, "second");
  std::filesystem::remove_all(dir);
}

TEST(FileUtilTest, AFailedAtomicWriteLeavesTheOldFileAndNoTemporary) {
  const auto dir = std::filesystem::temp_directory_path() / ("catalive-atomic-fail-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const std::string path = (dir / "file.json").string();
  ASSERT_TRUE(engine::WriteFileAtomically(path, "old content"));
  std::string error;
  // Starts as true so that only the call's own result can turn it false.
  bool written = true;
  {
    // The old 11 bytes would fit under this limit but the 4096 new ones do not, so the write
    // breaks off with EFBIG, whose system text is looked for below.
    const FileSizeLimit limit(16);
    written = engine::WriteFileAtomically(path, std::string(4096, 'x'), &error);
  }
  EXPECT_FALSE(written);
  EXPECT_NE(error.find("File too large"), std::string::npos) << error;
  std::string text;
  ASSERT_TRUE(engine::ReadTextFile(path, text));
  EXPECT_EQ(text, "old content");
  EXPECT_EQ(FileNames(dir), std::set<std::string>{"file.json"});
  std::filesystem::remove_all(dir);
}

// Several files with one flush: each written or refused on its own, an old file replaced whole,
// no temporary file left behind.
TEST(FileUtilTest, SeveralFilesAreWrittenAtomicallyTogether) {
  namespace fs = std::filesystem;
  const auto dir = fs::temp_directory_path() / ("catalive-atomic-batch-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  ASSERT_TRUE(engine::WriteFileAtomically((dir / "old.bin").string(), "old content"));
  ASSERT_TRUE(engine::WriteFileAtomically((dir / "blocker").string(), "a file, not a folder"));
  const std::string big(200000, 'z');
  // The third row needs a folder where "blocker" is a file and must fail alone. It sits in the
  // middle so that the rows after it show that the batch goes on.
  const std::vector<engine::FileWrite> writes = {
      {(dir / "new.bin").string(), "new"},
      {(dir / "old.bin").string(), "replaced"},
      {(dir / "blocker" / "inside.bin").string(), "refused"},
      {(dir / "big.bin").string(), big},
      {(dir / "empty.bin").string(), ""},
  };
  // The result has one entry for each write, in the same order, and an empty string means success.
  const std::vector<std::string> errors = engine::WriteFilesAtomically(writes);
  ASSERT_EQ(errors.size(), writes.size());
  // Runs parallel to the writes. The third entry only holds the place of the refused file and is
  // never compared.
  const std::string expected[] = {"new", "replaced", "", big, ""};
  for (size_t i = 0; i < writes.size(); ++i) {
    SCOPED_TRACE(writes[i].path);
    if (i == 2) {
      EXPECT_NE(errors[i].find("cannot write"), std::string::npos) << errors[i];
      continue;
    }
    EXPECT_EQ(errors[i], "");
    std::string text;
    // For empty.bin this also requires that reading an empty file counts as success.
    ASSERT_TRUE(engine::ReadTextFile(writes[i].path, text));
    EXPECT_EQ(text, expected[i]);
  }
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  // The blocker is still there, the refused file is missing, and no temporary name has joined the
  // list.
  EXPECT_EQ(names, (std::set<std::string>{"big.bin", "blocker", "empty.bin", "new.bin", "old.bin"}));
  EXPECT_TRUE(engine::WriteFilesAtomically({}).empty());
  fs::remove_all(dir);
}

TEST(RandomTest, FloatRangesIncludeBothEndsAndIntegerRangesExcludeTheTop) {
  engine::Random::InitState(7);
  // A range two floats wide shows whether both ends come out.
  const float top = std::nextafter(1.0f, 2.0f);
  bool sawBottom = false, sawTop = false;
  // A thousand draws leave hardly any chance of missing one of two similarly likely values, and
  // the fixed seed makes each run repeat the last.
  for (int i = 0; i < 1000; ++i) {
    const float v = engine::Random::Range(1.0f, top);
    ASSERT_TRUE(v == 1.0f || v == top);
    sawBottom |= v == 1.0f;
    sawTop |= v == top;
  }
  EXPECT_TRUE(sawBottom && sawTop);
  for (int i = 0; i < 1000; ++i) {
    const int v = engine::Random::Range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
  }
  // An empty integer range gives its lower bound, although the top is otherwise excluded.
  EXPECT_EQ(engine::Random::Range(5, 5), 5);
  engine::Random::InitState(42);
  const float a = engine::Random::value();
  engine::Random::InitState(42);
  EXPECT_EQ(engine::Random::value(), a);
}

TEST(ApplicationTest, OnlyWebAndStoreLinksAreOpened) {
  const std::pair<const char*, bool> cases[] = {
      {"https://shop.example/item?id=3", true}, {"http://example.com", true}, {"market://details?id=x", true},
      {"itms-apps://apps.apple.com/app/id1", true}, {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
      {"https://a.example/$(reboot)", false}, {"https://a.example/ b", false}, {"", false}, {"https://", false},
      {"https://play.example/store/apps/details?id=x&hl=de", true}, {"https://a.example/`id`", false}};
  std::vector<std::string> opened;
  // The opener records links instead of opening them. It holds the local vector by reference, so
  // it must not be called once this test has ended.
  engine::Application::SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  engine::Log::SetTerminalEnabled(false);
  for (const auto& [url, ok] : cases) EXPECT_EQ(engine::Application::OpenURL(url), ok) << url;
  // Five rows expect true, so the opener was never called for a refused link.
  EXPECT_EQ(opened.size(), 5u);
  engine::Application::ResetForTests();
}

}  // namespace
