// Content locations: base URLs by build type, packaged and loader paths by platform, plain file
// names, and the escaping of accented letters in packaged-asset addresses.

#include "data/PathManager.h"
#include "data/PathUtils.h"
#include "engine/Application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Raziroradu::Modules::Core::Data::PathManager;
using engine::RuntimePlatform;

// The settings are reached through static functions and outlive a test, so they are set before
// each one and put back after it.
class PathRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::ResetForTests();
    engine::Application::SetPersistentDataPath("/data/x");
    engine::Application::SetStreamingAssetsPath("/pkg/assets");
    PathUtils::ResetContentUrls();
  }
  void TearDown() override {
    engine::Application::ResetForTests();
    engine::Application::SetStreamingAssetsPath("assets");
    PathUtils::ResetContentUrls();
  }
};

TEST_F(PathRulesTest, BaseUrlFollowsTheBuildTypeAndAnOverrideReplacesIt) {
  engine::Application::SetDevelopmentBuild(true);
  EXPECT_EQ(PathUtils::GetOnlineDataPath(), PathUtils::kDefaultDevelopmentUrl);
  engine::Application::SetDevelopmentBuild(false);
  EXPECT_EQ(PathUtils::GetOnlineDataPath(), PathUtils::kDefaultProductionUrl);
  // Only the scheme and the end of the addresses are pinned here, so the host can change without
  // touching this test.
  EXPECT_EQ(std::string(PathUtils::kDefaultProductionUrl).substr(0, 7), "http://");
  EXPECT_TRUE(std::string(PathUtils::kDefaultProductionUrl).ends_with("/zarurudoraravapp/"));
  EXPECT_EQ(std::string(PathUtils::kDefaultDevelopmentUrl).substr(0, 8), "https://");
  EXPECT_TRUE(std::string(PathUtils::kDefaultDevelopmentUrl).ends_with("/downloads/ZarurudorArav/"));

  // Given without a final slash and returned with one, because callers append relative paths
  // directly.
  PathUtils::SetContentUrlOverride("http://127.0.0.1:8080");
  EXPECT_EQ(PathUtils::GetOnlineDataPath(), "http://127.0.0.1:8080/");
  // The override wins for both build types.
  engine::Application::SetDevelopmentBuild(true);
  EXPECT_EQ(PathUtils::GetOnlineDataPath(), "http://127.0.0.1:8080/");
  // An empty text takes the override away. The development build is still on from above, so the
  // development address counts again.
  PathUtils::SetContentUrlOverride("");
  PathUtils::SetDevelopmentUrl("https://dev.example/d/");
  EXPECT_EQ(PathUtils::GetOnlineDataPath(), "https://dev.example/d/");
}

struct PlatformPaths {
  RuntimePlatform platform;
  const char* byPlatform;      // GetPathByPlatform("/data/x/DE/DE.json")
  const char* platformFolder;  // bundle folder name
};

TEST_F(PathRulesTest, PathsByPlatform) {
  const PlatformPaths table[] = {
      {RuntimePlatform::Android, "file:///data/x/DE/DE.json", "Android"},
      {RuntimePlatform::IPhonePlayer, "file:///data/x/DE/DE.json", "iOS"},
      {RuntimePlatform::OSXPlayer, "/data/x/DE/DE.json", "OSX"},
      {RuntimePlatform::WindowsPlayer, "/data/x/DE/DE.json", "Windows"},
      {RuntimePlatform::WebGLPlayer, "/data/x/DE/DE.json", "WebGL"},
      {RuntimePlatform::LinuxPlayer, "/data/x/DE/DE.json", ""},
      {RuntimePlatform::Desktop, "/data/x/DE/DE.json", ""},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(engine::PlatformName(row.platform));
    engine::Application::SetPlatform(row.platform);
    EXPECT_EQ(PathUtils::GetPathByPlatform("/data/x/DE/DE.json"), row.byPlatform);
    // The relative path is joined to the persistent folder "/data/x" first and then treated like
    // the path above, hence the same expected value.
    EXPECT_EQ(PathUtils::GetPersistenAssetsPath("DE/DE.json"), row.byPlatform);
    EXPECT_EQ(PathUtils::GetPlatformFolder(), row.platformFolder);
    // These two are the same on every platform.
    EXPECT_EQ(PathUtils::GetAssetLoaderPath("/data/x/DE/DE.json"), "file:///data/x/DE/DE.json");
    EXPECT_EQ(PathUtils::GetStreamingAssetsPath("ZarurudorArav-Regions.json"), "/pkg/assets/ZarurudorArav-Regions.json");
  }
}

// A name is refused if it is empty, exactly "." or "..", or contains a slash, a backslash or a
// zero byte, since joined to a folder it could lead elsewhere. Dots inside a longer name such as
// "..page" are fine.
TEST_F(PathRulesTest, PlainFileNames) {
  const std::pair<const char*, bool> table[] = {
      {"page.jpg", true}, {"page 1.JPG", true}, {"..page", true}, {"a..b.png", true},
      {"", false}, {".", false}, {"..", false}, {"../x.png", false}, {"sub/x.png", false},
      {"/etc/passwd", false}, {"..\\x.png", false}, {"x\\y", false},
  };
  for (const auto& [name, plain] : table) EXPECT_EQ(PathUtils::IsPlainFileName(name), plain) << name;
  // The length is given because the string would otherwise end at the zero byte and test the valid
  // name "a".
  EXPECT_FALSE(PathUtils::IsPlainFileName(std::string("a\0b", 3)));
}

// The web client decodes escapes in file addresses and ends the path at "?" or "#", so every
// segment of the device path is escaped; ordinary paths keep their form.
TEST_F(PathRulesTest, AssetLoaderPathNamesExactlyTheDeviceFile) {
  // A percent sign in a name is escaped too: "%2e%2e" becomes "%252e%252e", which decodes to the
  // literal name again and not to "..". Slashes stay, including double and final ones.
  const std::pair<const char*, const char*> table[] = {
      {"/data/x/DE/DE.json", "file:///data/x/DE/DE.json"},
      {"/home/u/My Data/DE/DE.json", "file:///home/u/My%20Data/DE/DE.json"},
      {"/d/a#b?c/DE.json", "file:///d/a%23b%3Fc/DE.json"},
      {"/d/%2e%2e/%2e%2e.json", "file:///d/%252e%252e/%252e%252e.json"},
      {"/d/B\xC3\xBC" "cher/x.json", "file:///d/B%C3%BCcher/x.json"},
      {"/d//x/", "file:///d//x/"},
  };
  for (const auto& [path, address] : table) EXPECT_EQ(PathUtils::GetAssetLoaderPath(path), address) << path;
}

// Escaping works on bytes, so "ü" with its two UTF-8 bytes becomes %C3%BC. ConvertFilePath below
// writes the same letter as the single code %FC; the two are not interchangeable.
TEST_F(PathRulesTest, UrlPathSegmentsAreEscapedOnlyWhereNeeded) {
  EXPECT_EQ(PathUtils::EscapeUrlPathSegment("page-1_a.b~(2).png"), "page-1_a.b~(2).png");
  EXPECT_EQ(PathUtils::EscapeUrlPathSegment("page 1#2?.png"), "page%201%232%3F.png");
  EXPECT_EQ(PathUtils::EscapeUrlPathSegment("100%.png"), "100%25.png");
  EXPECT_EQ(PathUtils::EscapeUrlPathSegment("\xC3\xBC.png"), "%C3%BC.png");
}

// UTF-8 text of one code point.
std::string Utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // For "ü", U+00FC, the upper bits 0xFC >> 6 = 3 give 0xC3 and the lower six, 0x3C, give 0xBC.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Three bytes reach up to U+FFFF, which covers the code points used below; there is no
    // four-byte form.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Takes one byte value, 0 to 255: 0xFC has the halves 15 and 12 and gives "%FC". A larger code
// would read past the digit table.
std::string Hex(int code) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("%") + kHex[code >> 4] + kHex[code & 15];
}

TEST_F(PathRulesTest, ConvertFilePathEscapesExactlyTheSeventyThreeLetters) {
  struct Range {
    char32_t first, last;
  };
  // Code points with the Windows-1252 code each one is escaped to.
  std::vector<std::pair<char32_t, int>> escaped = {{U'Ž', 0x8E}, {U'ž', 0x9E}, {U'Ÿ', 0x9F}};
  // In these ranges Windows-1252 has the same codes as Unicode, so the code point is its own
  // escape. The gaps leave out × and Ø at 0xD7 and 0xD8, and ÷ and ø at 0xF7 and 0xF8.
  for (Range r : {Range{0xA1, 0xAA}, Range{0xC0, 0xD6}, Range{0xD9, 0xDF}, Range{0xE0, 0xF6}, Range{0xF9, 0xFF}}) {
    for (char32_t cp = r.first; cp <= r.last; ++cp) escaped.emplace_back(cp, static_cast<int>(cp));
  }
  // Guards the table itself: 10 + 23 + 7 + 23 + 7 letters from the ranges and the three listed by
  // hand.
  ASSERT_EQ(escaped.size(), 73u);
  for (const auto& [cp, code] : escaped) {
    EXPECT_EQ(PathManager::ConvertFilePath("a" + Utf8(cp) + "b"), "a" + Hex(code) + "b") << static_cast<int>(cp);
  }
  EXPECT_EQ(PathManager::ConvertFilePath(Utf8(U'Ä')), "%C4");
  EXPECT_EQ(PathManager::ConvertFilePath(Utf8(U'ß')), "%DF");
  EXPECT_EQ(PathManager::ConvertFilePath(Utf8(U'Ž')), "%8E");

  // Everything else passes: ASCII, × Ø ÷ ø, « to ¿, the rest of Latin-1 and beyond.
  std::vector<char32_t> kept = {U'×', U'Ø', U'÷', U'ø', 0xA0, U'€', U'Š', U'Œ', U'Ā', U'ő', U'Ω', U'中'};
  for (char32_t cp = 0xAB; cp <= 0xBF; ++cp) kept.push_back(cp);
  // This includes the space, "%", "#" and "?", so the conversion does not make a path a fully
  // escaped address.
  for (char32_t cp = 0x20; cp < 0x7F; ++cp) kept.push_back(cp);
  for (char32_t cp : kept) {
    EXPECT_EQ(PathManager::ConvertFilePath(Utf8(cp)), Utf8(cp)) << static_cast<int>(cp);
  }
  EXPECT_EQ(PathManager::ConvertFilePath("file:///pkg/assets/DE/Bücher über Öl.png"),
            "file:///pkg/assets/DE/B%FCcher %FCber %D6l.png");
  EXPECT_EQ(PathManager::ConvertFilePath("x\xC3"), "x\xC3");  // a cut sequence passes unchanged
  // Decoded without a length check, E0 83 BC would give 3 << 6 | 0x3C = 0xFC, the code of "ü"; it
  // must pass as it came.
  EXPECT_EQ(PathManager::ConvertFilePath("x\xE0\x83\xBC"), "x\xE0\x83\xBC");  // an overlong ü is no ü
}

TEST_F(PathRulesTest, StreamingAssetAddressByPlatform) {
  PathManager::SetAndroidPackagePath("/data/app/catalive.apk");
  engine::Application::SetPlatform(RuntimePlatform::Android);
  EXPECT_EQ(PathManager::GetStreamingAssetPath("DE/Küche.png"), "jar:file:///data/app/catalive.apk!/assets/DE/K%FCche.png");
  engine::Application::SetPlatform(RuntimePlatform::IPhonePlayer);
  EXPECT_EQ(PathManager::GetStreamingAssetPath("DE/Küche.png"), "file:///pkg/assets/DE/K%FCche.png");
}

}  // namespace
