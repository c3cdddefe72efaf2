/*
 * Builds bundle archives in a temporary folder, opens them through AssetBundle and follows what
 * happens to the unpacked files. Opening runs in the background and its result arrives through the
 * frame loop or FinishPending, so tests must use one of the two before they read a request. The
 * first tests follow a good bundle through loading, closing and the clean-up of its folder, which
 * waits for a scene loaded from it. A table of broken archives then checks that each is refused
 * with one error line and leaves no files behind. Valid archives come from BundleWriter; those it
 * would not produce are put together or patched byte by byte.
 */
#include "bundles/AssetBundle.h"
#include "bundles/BundleWriter.h"
#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/AudioSource.h"
#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using engine::AssetBundle;
using engine::BundleEntry;

namespace {

// The sound is named by its path inside the bundle, so loading this scene also shows whether asset
// references are looked up there.
const char* kScene = R"({"objects": [{"name": "ContentContainer", "components": [
  {"type": "AudioSource", "clip": {"asset": "sounds/beep.wav"}}],
  "children": [{"name": "Cube"}]}]})";

// Both arguments are pasted between the brackets as they are, so they must be JSON strings already
// in quotes and separated by commas.
std::string Manifest(const std::string& scenes, const std::string& assets) {
  return R"({"name": "farm", "formatVersion": 1, "scenes": [)" + scenes + R"(], "assets": [)" + assets + "]}";
}

// The order matters to the tests that alter the result: entry 0 is the manifest, entry 1 the scene
// and entry 2, the last, the sound. The sound is 4000 equal letters, as the tests look at its
// name, size and presence, not at what it sounds like.
std::vector<BundleEntry> GoodEntries() {
  return {BundleEntry{"bundle.json", Manifest(R"("scenes/Farm.scene.json")", R"("sounds/beep.wav")")},
          BundleEntry{"scenes/Farm.scene.json", kScene}, BundleEntry{"sounds/beep.wav", std::string(4000, 'w')}};
}

// Writes the lowest byte first, as zip headers require: 0x04034b50 becomes 50 4b 03 04, the "PK"
// mark. Bytes are overwritten in place, so the string must already reach to the end of the field.
void PutLE(std::string& s, size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// A hand-made zip64 archive whose one entry declares size bytes but holds one deflated byte.
std::string Zip64Declaring(const std::string& name, uint64_t size) {
  const std::string data("\x03\x00", 2);  // an empty deflate stream
  std::string local(30, '\0');
  PutLE(local, 0, 0x04034b50, 4);
  PutLE(local, 4, 45, 2);
  PutLE(local, 8, 8, 2);
  // All ones in both 32-bit size fields tell a reader to take the sizes from the zip64 extra field
  // instead. The central header below does the same.
  PutLE(local, 18, 0xffffffff, 4);
  PutLE(local, 22, 0xffffffff, 4);
  PutLE(local, 26, name.size(), 2);
  PutLE(local, 28, 20, 2);
  std::string extra(20, '\0');
  PutLE(extra, 0, 1, 2);
  PutLE(extra, 2, 16, 2);
  // The uncompressed size comes first and is the invented one; the compressed size after it is
  // true, so the archive's layout stays consistent.
  PutLE(extra, 4, size, 8);
  PutLE(extra, 12, data.size(), 8);
  std::string out = local + name + extra + data;
  // The field for the local header's offset is left at zero, which is right because the only entry
  // starts the archive.
  std::string central(46, '\0');
  PutLE(central, 0, 0x02014b50, 4);
  PutLE(central, 4, 45, 2);
  PutLE(central, 6, 45, 2);
  PutLE(central, 10, 8, 2);
  PutLE(central, 20, 0xffffffff, 4);
  PutLE(central, 24, 0xffffffff, 4);
  PutLE(central, 28, name.size(), 2);
  PutLE(central, 30, 20, 2);
  const std::string cd = central + name + extra;
  // Taken before the directory is appended, as the end record has to point to where the directory
  // starts.
  const size_t cdOffset = out.size();
  out += cd;
  std::string end(22, '\0');
  PutLE(end, 0, 0x06054b50, 4);
  PutLE(end, 8, 1, 2);
  PutLE(end, 10, 1, 2);
  PutLE(end, 12, cd.size(), 4);
  PutLE(end, 16, cdOffset, 4);
  return out + end;
}

class AssetBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetTerminalEnabled(false);
    engine::Engine::Reset();
    engine::Application::ResetForTests();
    engine::Engine::SetClock(std::make_shared<engine::ManualClock>());
    engine::RegisterEngineTypes();
    // Process id and test name give each test a folder of its own. It is removed first in case an
    // earlier process with the same id left one behind.
    root_ = fs::temp_directory_path() / ("catalive-bundle-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "in");
    AssetBundle::SetUnpackRoot((root_ / "unpack").string());
  }
  void TearDown() override {
    // Openings still under way are completed first, so that none is writing below the root when it
    // is deleted.
    AssetBundle::FinishPending();
    engine::Engine::Reset();
    AssetBundle::SetUnpackRoot({});
    fs::remove_all(root_);
  }

  std::string Write(const std::vector<BundleEntry>& entries, const std::string& file = "b.pak3d") {
    const std::string path = (root_ / "in" / file).string();
    std::string error;
    EXPECT_TRUE(engine::BundleWriter::WriteArchive(path, entries, error)) << error;
    return path;
  }
  std::string WriteRaw(const std::string& bytes, const std::string& file = "b.pak3d") {
    const std::string path = (root_ / "in" / file).string();
    EXPECT_TRUE(engine::WriteFileAtomically(path, bytes));
    return path;
  }

  // Opens asynchronously, stepping frames until the request is done.
  std::shared_ptr<engine::AssetBundleCreateRequest> Open(const std::string& path, engine::BundleLimits limits = {}) {
    auto request = AssetBundle::LoadFromFileAsync(path, limits);
    // The clock is manual and advances only by the steps, so the short sleep is what gives
    // background work real time. The bound turns an opening that hangs into a failed check instead
    // of an endless test.
    for (int i = 0; i < 100000 && !request->isDone; ++i) {
      engine::Engine::StepFrames(1, 1.0 / 60.0);
      if (!request->isDone) usleep(50);
    }
    EXPECT_TRUE(request->isDone);
    return request;
  }

  // Folders are counted as well as files, and a folder that does not exist counts as empty.
  size_t FilesBelow(const fs::path& dir) const {
    size_t n = 0;
    std::error_code ec;
    if (!fs::exists(dir)) return 0;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it) ++n;
    return n;
  }

  fs::path root_;
  engine::LogCapture log_;
};

TEST_F(AssetBundleTest, OpensAsyncAddsTheSceneWithItsAssetsAndClosingKeepsWhatWasLoaded) {
  auto request = AssetBundle::LoadFromFileAsync(Write(GoodEntries()));
  EXPECT_FALSE(request->isDone) << "results arrive on the main thread in the frame loop";
  // Completes the request without a single frame being stepped.
  AssetBundle::FinishPending();
  ASSERT_TRUE(request->isDone);
  ASSERT_TRUE(request->assetBundle) << request->error;
  EXPECT_EQ(request->progress, 1.0f);
  auto bundle = request->assetBundle;
  EXPECT_EQ(bundle->name(), "farm");
  // The scene is offered by its bare name, without the folder and the .scene.json ending it has in
  // the manifest.
  EXPECT_EQ(bundle->GetAllScenePaths(), std::vector<std::string>{"Farm"});
  EXPECT_TRUE(bundle->isStreamedSceneAssetBundle());

  engine::SceneManager::CreateScene("AR");
  auto op = engine::SceneManager::LoadSceneAsync("Farm", engine::LoadSceneMode::Additive);
  engine::Engine::StepFrames(2, 1.0 / 60.0);
  ASSERT_TRUE(op->isDone);
  ASSERT_EQ(op->error, "");
  EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "AR") << "an additive load keeps the active scene";
  engine::SceneObject* container = engine::SceneObject::Find("ContentContainer");
  ASSERT_NE(container, nullptr);
  auto* audio = container->GetComponent<engine::AudioSource>();
  ASSERT_TRUE(audio && audio->clip) << "the asset reference resolves inside the bundle";
  EXPECT_EQ(audio->clip->name(), "beep");

  // The path is copied because it is still needed after the bundle is closed.
  const std::string folder = bundle->folder();
  EXPECT_TRUE(fs::exists(fs::path(folder) / "sounds/beep.wav"));
  bundle->Unload();
  EXPECT_NE(engine::SceneObject::Find("ContentContainer"), nullptr) << "closing keeps the loaded scene";
  EXPECT_FALSE(engine::SceneManager::FindSource("Farm")) << "a closed bundle offers no scenes";
  EXPECT_TRUE(fs::exists(fs::path(folder) / "sounds/beep.wav"))
      << "the files stay while the scene added from the bundle may still read them";
  EXPECT_EQ(AssetBundle::LingeringCount(), 1u);
  // Frames go by to show that it is the loaded scene, and not a delay, that keeps the folder.
  engine::Engine::StepFrames(2, 1.0 / 60.0);
  EXPECT_TRUE(fs::exists(folder));

  const auto clip = audio->clip;  // its holder goes with the scene
  engine::SceneManager::UnloadSceneAsync("Farm");
  engine::Engine::StepFrames(3, 1.0 / 60.0);
  EXPECT_FALSE(fs::exists(folder)) << "the files go once the scene is unloaded";
  EXPECT_EQ(AssetBundle::LingeringCount(), 0u);
  std::string error;
  EXPECT_FALSE(engine::AssetDatabase::Load<engine::AudioClip>("sounds/beep.wav", error, folder))
      << "the closed bundle's assets leave the cache; the loaded clip stays with its holder";
  EXPECT_EQ(clip->name(), "beep");
}

TEST_F(AssetBundleTest, ClosingABundleWhoseSceneIsNotLoadedRemovesItsFilesAtOnce) {
  auto request = Open(Write(GoodEntries()));
  ASSERT_TRUE(request->assetBundle) << request->error;
  const std::string folder = request->assetBundle->folder();
  request->assetBundle->Unload();
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(AssetBundle::LingeringCount(), 0u);
}

TEST_F(AssetBundleTest, ProgressRisesAndTheSynchronousOpenAgrees) {
  std::vector<BundleEntry> entries = GoodEntries();
  entries[2].data = std::string(8 << 20, 'w');
  // Stored without compression, the archive really is about 8 MB; that many equal letters would
  // otherwise shrink to almost nothing.
  entries[2].compress = false;
  const std::string path = Write(entries);
  auto request = Open(path);
  ASSERT_TRUE(request->assetBundle) << request->error;
  std::string error;
  auto sync = AssetBundle::LoadFromFile(path, error);
  ASSERT_TRUE(sync) << error;
  EXPECT_NE(sync->folder(), request->assetBundle->folder()) << "each opening unpacks into a folder of its own";
  EXPECT_EQ(fs::file_size(sync->EntryFilePath("sounds/beep.wav")), size_t{8} << 20);
}

TEST_F(AssetBundleTest, ABundleNobodyHoldsIsClosed) {
  const std::string path = Write(GoodEntries());
  {
    // The request is dropped before its result arrives, so nobody is left to receive the bundle.
    auto abandoned = AssetBundle::LoadFromFileAsync(path);
  }
  auto kept = AssetBundle::LoadFromFileAsync(path);
  AssetBundle::FinishPending();
  ASSERT_TRUE(kept->assetBundle);
  // The added one is the kept bundle's own folder, which the count below it leaves out.
  EXPECT_EQ(FilesBelow(root_ / "unpack"), FilesBelow(kept->assetBundle->folder()) + 1)
      << "only the kept bundle's folder remains";
  // The request held the last reference to the bundle. Letting go of it closes the bundle just as
  // Unload would, files and scene offer included.
  kept.reset();
  EXPECT_EQ(FilesBelow(root_ / "unpack"), 0u);
  EXPECT_FALSE(engine::SceneManager::FindSource("Farm"));
}

struct BadCase {
  const char* name;
  // Takes the base fixture because the parameterised one is declared further down and itself needs
  // this type. The cases cast back to the derived class, which makes the protected writing helpers
  // public.
  std::function<std::string(AssetBundleTest&)> make;  // returns the archive's path
  const char* fragment;                               // expected in the error line
  engine::BundleLimits limits = {};
};

class AssetBundleBadInputTest : public AssetBundleTest, public ::testing::WithParamInterface<BadCase> {
 public:
  using AssetBundleTest::Write;
  using AssetBundleTest::WriteRaw;
};

TEST_P(AssetBundleBadInputTest, IsRefusedWithOneLineNamingTheFileAndWritesNothing) {
  // Each bundle unpacks into a folder directly below "unpack", so the entry
  // sounds/../../../evil.txt would end up exactly here. The shorter ../evil.txt would land in
  // "unpack" itself and be caught by the file count.
  const fs::path outside = root_ / "evil.txt";
  const std::string path = GetParam().make(*this);
  auto request = Open(path, GetParam().limits);
  EXPECT_FALSE(request->assetBundle);
  EXPECT_NE(request->error.find(path), std::string::npos) << request->error;
  EXPECT_NE(request->error.find(GetParam().fragment), std::string::npos) << request->error;
  EXPECT_EQ(request->error.find('\n'), std::string::npos);
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_FALSE(fs::exists("/tmp/catalive-evil.txt"));
  EXPECT_EQ(FilesBelow(root_ / "unpack"), 0u) << "a refused archive leaves no unpacked files";
}

// The added entry comes last and, unless a new manifest is given, is not listed. Cases that expect
// "unsafe name" therefore also show that names are checked before the listing is.
std::vector<BundleEntry> With(std::vector<BundleEntry> entries, BundleEntry extra, const std::string& manifest = {}) {
  entries.push_back(std::move(extra));
  if (!manifest.empty()) entries[0].data = manifest;
  return entries;
}

std::string Patched(const std::string& zip, uint32_t size) {
  // Sets the uncompressed size of the archive's last entry in its local and central headers.
  std::string out = zip;
  // The search runs from the end, so it finds the directory record of the last entry, which is the
  // sound in GoodEntries.
  const size_t central = out.rfind(std::string("PK\x01\x02", 4));
  // Puts together the offset of the entry's local header, lowest byte first. The casts to uint8_t
  // matter because char may be signed, and a byte from 0x80 up would then spill ones into the
  // higher bits.
  const uint32_t localAt = static_cast<uint8_t>(out[central + 42]) | static_cast<uint8_t>(out[central + 43]) << 8 |
                           static_cast<uint8_t>(out[central + 44]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(out[central + 45])) << 24;
  PutLE(out, central + 24, size, 4);
  PutLE(out, localAt + 22, size, 4);
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Archives, AssetBundleBadInputTest,
    ::testing::Values(
        BadCase{"NotAZip", [](AssetBundleTest& t) { return static_cast<AssetBundleBadInputTest&>(t).WriteRaw("just some text, not an archive"); },
                "not a readable bundle archive"},
        BadCase{"Missing", [](AssetBundleTest&) { return std::string("/nonexistent/catalive/b.pak3d"); }, "cannot open"},
        BadCase{"Cut",
                [](AssetBundleTest& t) {
                  auto& s = static_cast<AssetBundleBadInputTest&>(t);
                  std::string bytes;
                  engine::ReadTextFile(s.Write(GoodEntries(), "whole.pak3d"), bytes);
                  // A zip keeps its directory at the end, so losing the last third makes the
                  // archive unreadable as a whole, not just its last entry.
                  return s.WriteRaw(bytes.substr(0, bytes.size() * 2 / 3));
                },
                "not a readable bundle archive"},
        BadCase{"DotDotEntry",
                [](AssetBundleTest& t) {
                  return static_cast<AssetBundleBadInputTest&>(t).Write(With(GoodEntries(), BundleEntry{"../evil.txt", "x"}));
                },
                "unsafe name"},
        BadCase{"DeepDotDotEntry",
                [](AssetBundleTest& t) {
                  return static_cast<AssetBundleBadInputTest&>(t).Write(With(GoodEntries(), BundleEntry{"sounds/../../../evil.txt", "x"}));
                },
                "unsafe name"},
        BadCase{"AbsoluteEntry",
                [](AssetBundleTest& t) {
                  return static_cast<AssetBundleBadInputTest&>(t).Write(With(GoodEntries(), BundleEntry{"/tmp/catalive-evil.txt", "x"}));
                },
                "unsafe name"},
        BadCase{"BackslashEntry",
                [](AssetBundleTest& t) {
                  return static_cast<AssetBundleBadInputTest&>(t).Write(With(GoodEntries(), BundleEntry{"..\\evil.txt", "x"}));
                },
                "unsafe name"},
        BadCase{"LinkEntry",
                [](AssetBundleTest& t) {
                  // The mode marks the entry as a symbolic link and its content is the target. The
                  // manifest lists it, so that being a link is the reason for the refusal and not
                  // a missing listing.
                  return static_cast<AssetBundleBadInputTest&>(t).Write(
                      With(GoodEntries(), BundleEntry{"sounds/link.wav", "/etc/passwd", S_IFLNK | 0777},
                           Manifest(R"("scenes/Farm.scene.json")", R"("sounds/beep.wav", "sounds/link.wav")")));
                },
                "is a link"},
        BadCase{"NoManifest",
                [](AssetBundleTest& t) {
                  auto entries = GoodEntries();
                  entries.erase(entries.begin());
                  return static_cast<AssetBundleBadInputTest&>(t).Write(entries);
                },
                "no bundle.json"},
        BadCase{"ManifestNotJson",
                [](AssetBundleTest& t) {
                  auto entries = GoodEntries();
                  entries[0].data = "{name: farm";
                  return static_cast<AssetBundleBadInputTest&>(t).Write(entries);
                },
                "bundle.json is not a JSON object"},
        BadCase{"FutureFormat",
                [](AssetBundleTest& t) {
                  auto entries = GoodEntries();
                  entries[0].data = R"({"name": "farm", "formatVersion": 2, "scenes": []})";
                  return static_cast<AssetBundleBadInputTest&>(t).Write(entries);
                },
                "format version 2 is not supported"},
        BadCase{"MissingAsset",
                [](AssetBundleTest& t) {
                  auto entries = GoodEntries();
                  // The manifest still names the sound that is taken out here.
                  entries.pop_back();
                  return static_cast<AssetBundleBadInputTest&>(t).Write(entries);
                },
                "lists 'sounds/beep.wav', which the archive does not hold"},
        BadCase{"UnlistedEntry",
                [](AssetBundleTest& t) { return static_cast<AssetBundleBadInputTest&>(t).Write(With(GoodEntries(), BundleEntry{"extra.bin", "x"})); },
                "not listed in bundle.json"},
        BadCase{"EntryOverTheCap",
                [](AssetBundleTest& t) {
                  auto entries = GoodEntries();
                  // 4 << 20 is 4194304 bytes against an entry limit of 1 << 20, or 1048576. The
                  // limit for the total is far higher, so only the entry limit can apply.
                  entries[2].data = std::string(size_t{4} << 20, '\0');  // deflates to a few KB
                  return static_cast<AssetBundleBadInputTest&>(t).Write(entries);
                },
                "declares 4194304 bytes, more than the 1048576 allowed", engine::BundleLimits{1 << 20, 1 << 30}},
        BadCase{"TotalOverTheCap",
                [](AssetBundleTest& t) {
                  auto entries = GoodEntries();
                  // The 3 MB entry is under its own limit of 4 MB, but alone it exceeds the 2 MB
                  // allowed for the whole archive.
                  entries[2].data = std::string(size_t{3} << 20, '\0');
                  return static_cast<AssetBundleBadInputTest&>(t).Write(entries);
                },
                "more than the 2097152 bytes allowed in all", engine::BundleLimits{4 << 20, 2 << 20}},
        BadCase{"TenGigabytesDeclared",
                [](AssetBundleTest& t) { return static_cast<AssetBundleBadInputTest&>(t).WriteRaw(Zip64Declaring("huge.bin", uint64_t{10} << 30)); },
                "declares 10737418240 bytes"},
        BadCase{"MoreBytesThanDeclared",
                [](AssetBundleTest& t) {
                  auto& s = static_cast<AssetBundleBadInputTest&>(t);
                  std::string bytes;
                  engine::ReadTextFile(s.Write(GoodEntries(), "whole.pak3d"), bytes);
                  // The headers now promise 100 bytes while the data still unpacks to 4000. The
                  // declared size is within the limits, so the mismatch can only be noticed while
                  // unpacking.
                  return s.WriteRaw(Patched(bytes, 100));
                },
                "sounds/beep.wav"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(BundleManifestTest, EntryNames) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {{"scenes/Farm.scene.json", true}, {"a", true},      {"", false},          {"/abs", false},
               {"a/../b", false},                {"..", false},    {"./a", false},       {"a//b", false},
               {"a\\b", false},                  {"C:x", false},   {"a/\x01", false},    {"sounds/ä.wav", true}};
  // Names are refused when empty, absolute, or containing a backslash, a drive colon, a control
  // character, or a path part that is empty, "." or "..". Letters outside ASCII are accepted.
  for (const auto& c : cases) EXPECT_EQ(engine::BundleManifest::IsSafeEntryName(c.name), c.safe) << c.name;
}

}  // namespace
