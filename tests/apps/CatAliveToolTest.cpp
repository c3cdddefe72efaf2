// Runs catalive-tool commands and checks their exit codes and reports.
#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// exitCode stays -1 when no pipe could be opened, and is also -1 when the command did not end by
// exiting.
struct Output {
  int exitCode = -1;
  std::string out;
};

// Runs the tool through the shell, which splits and unquotes args, so a value with special
// characters needs its own quotes. Standard error is dropped by default so that the text stays
// parseable as JSON; withErrors merges it in for tests that look for a message. An executable that
// cannot be found shows as the shell's exit code 127.
Output Tool(const std::string& args, bool withErrors = false) {
  const std::string command = std::string(CATALIVE_TOOL_EXE) + " " + args + (withErrors ? " 2>&1" : " 2>/dev/null");
  Output o;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return o;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) o.out += buffer.data();
  // Reading to the end comes first: closing the pipe earlier could end the tool in the middle of
  // its output. pclose then waits for the command and gives its status.
  const int status = ::pclose(pipe);
  o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

std::string Fixture(const std::string& name) { return std::string(CATALIVE_SOURCE_DIR) + "/tests/fixtures/imagetarget/" + name; }

TEST(CatAliveToolTest, LocateFindsTheBoxAndRateExplainsItsScore) {
  const Output located = Tool("locate --target " + Fixture("box.png") + " --frame " + Fixture("box_in_scene.png") + " --json");
  // An assertion that ends the test, because parsing a failed run's output as JSON would throw and
  // hide the tool's own message.
  ASSERT_EQ(located.exitCode, 0) << located.out;
  const auto report = nlohmann::json::parse(located.out);
  EXPECT_TRUE(report["found"].get<bool>());
  EXPECT_EQ(report["corners"].size(), 4u);
  EXPECT_GT(report["inliers"].get<int>(), 15);

  const Output rated = Tool("rate " + Fixture("box.png") + " --json");
  ASSERT_EQ(rated.exitCode, 0);
  const auto rating = nlohmann::json::parse(rated.out);
  EXPECT_GE(rating["rating"].get<int>(), 1);
  EXPECT_LE(rating["rating"].get<int>(), 5);
  EXPECT_TRUE(rating["reasons"].is_array());
}

TEST(CatAliveToolTest, DataSetValidationAcceptsTheShippedSetsAndRefusesBrokenOnes) {
  for (const char* region : {"DE", "FR"}) {
    const Output o = Tool(std::string("dataset validate ") + CATALIVE_SOURCE_DIR + "/assets/" + region + "/" + region + ".json --json");
    EXPECT_EQ(o.exitCode, 0) << region << ": " << o.out;
    EXPECT_TRUE(nlohmann::json::parse(o.out)["ok"].get<bool>());
  }
  // The process id in the name keeps test processes running at the same time from overwriting each
  // other's file.
  const auto bad = std::filesystem::temp_directory_path() / ("catalive-tool-bad-" + std::to_string(::getpid()) + ".json");
  // Each text is paired with a fragment of the expected message, which names the faulty member,
  // its JSON path or the unknown type.
  const std::pair<const char*, const char*> cases[] = {
      {"not json at all", ""},
      {R"({"Images": null})", "required member \"Images\" is missing or null"},
      {R"({"Images": [{"Name": 3}]})", "$.Images[0].Name"},
      {R"({"Images": [{"Name": "a", "Action": [{"$type": "NoSuchAction, X", "Id": "v"}]}]})", "NoSuchAction"},
  };
  for (const auto& [text, fragment] : cases) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // tool opens the file.
    std::ofstream(bad) << text;
    const Output o = Tool("dataset validate " + bad.string(), true);
    EXPECT_EQ(o.exitCode, 1) << text;
    EXPECT_NE(o.out.find(fragment), std::string::npos) << o.out;
  }
  std::filesystem::remove(bad);
}

TEST(CatAliveToolTest, CsvTakesAnyOneCharacterAsTheSeparator) {
  const auto file = std::filesystem::temp_directory_path() / ("catalive-tool-" + std::to_string(::getpid()) + ".csv");
  // The bytes C2 A0 are a no-break space and C2 A7 a section sign in UTF-8. The literals are split
  // because a hex escape would otherwise take the following a, b or d as further digits.
  std::ofstream(file) << "\xC2\xA0" "a\xC2\xA7" "b\nc\xC2\xA7" "d\n";
  // The expected output has the first cell of each row without the leading no-break space, and an
  // empty line for the row after the final line break. With a comma, which the file lacks, each
  // row is a single cell.
  const std::pair<const char*, const char*> separators[] = {{"\xC2\xA7", "a\nc\n\n"}, {",", "a\xC2\xA7" "b\nc\xC2\xA7" "d\n\n"}};
  for (const auto& [separator, rows] : separators) {
    const Output o = Tool("csv " + file.string() + " --separator '" + separator + "'");
    EXPECT_EQ(o.exitCode, 0) << separator;
    EXPECT_EQ(o.out, rows) << separator;
  }
  // Two ASCII characters, two section signs, and the lone first byte of a two-byte character: the
  // limit counts whole characters, not bytes.
  for (const char* refused : {"ab", "\xC2\xA7\xC2\xA7", "\xC2"}) {
    const Output o = Tool("csv " + file.string() + " --separator '" + refused + "'", true);
    EXPECT_NE(o.exitCode, 0) << refused;
    EXPECT_NE(o.out.find("takes one character"), std::string::npos) << o.out;
  }
  std::filesystem::remove(file);
}

TEST(CatAliveToolTest, BadInputEndsWithAMessageAndANonZeroCode) {
  // Only a non-zero code and some text are required, since the cases fail at different stages:
  // missing files, a bad camera value, an unknown command.
  const char* cases[] = {"locate --target nope.png --frame nope2.png", "rate /no/such/image.png", "track --camera webcam:x",
                         "dataset validate /no/such.json", "nosuchcommand"};
  for (const char* args : cases) {
    const Output o = Tool(args, true);
    EXPECT_NE(o.exitCode, 0) << args;
    EXPECT_FALSE(o.out.empty()) << args;
  }
}

TEST(CatAliveToolTest, BundlePackInspectAndValidateTheSampleScenario) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("catalive-tool-bundle-" + std::to_string(::getpid()));
  // Process ids are reused, so a folder left by an earlier run may carry the same name.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string out = (dir / "farm.pak3d").string();
  const Output packed = Tool("bundle pack " + std::string(CATALIVE_SOURCE_DIR) + "/samples/bundles/farm " + out + " --json");
  // Inspecting and validating read the archive written here, so the test stops if packing failed.
  ASSERT_EQ(packed.exitCode, 0) << packed.out;
  EXPECT_EQ(nlohmann::json::parse(packed.out)["name"], "farm");

  const Output inspected = Tool("bundle inspect " + out + " --json");
  ASSERT_EQ(inspected.exitCode, 0) << inspected.out;
  const auto contents = nlohmann::json::parse(inspected.out);
  EXPECT_EQ(contents["scenes"][0]["name"], "Farm");
  ASSERT_TRUE(contents["assets"].is_array());
  EXPECT_EQ(contents["assets"][0], "sounds/Moo.wav");
  // Searched for at any position; only the first asset's place is fixed by the check before.
  EXPECT_NE(std::find(contents["assets"].begin(), contents["assets"].end(), "models/tractor.glb"), contents["assets"].end());

  const Output validated = Tool("bundle validate " + out + " --json");
  ASSERT_EQ(validated.exitCode, 0) << validated.out;
  const auto report = nlohmann::json::parse(validated.out);
  EXPECT_TRUE(report["ok"].get<bool>());
  EXPECT_TRUE(report["scenes"][0]["contentCamera"].get<bool>());

  // A source folder whose scene lacks the container, names an unknown type, or leaves a file unlisted.
  struct Case {
    const char* name;
    const char* scene;
    // Adds notes.txt to the source folder, which bundle.json does not mention.
    bool extraFile;
    const char* fragment;
    // The step that must refuse the bundle, "pack" or "validate".
    const char* command;
  } cases[] = {
      {"NoContainer", R"({"objects": [{"name": "Thing"}]})", false, "0 objects named \"ContentContainer\"", "validate"},
      {"UnknownType", R"({"objects": [{"name": "ContentContainer", "components": [{"type": "NoSuchType"}]}]})", false,
       "NoSuchType", "validate"},
      {"MissingAsset", R"({"objects": [{"name": "ContentContainer", "components": [{"type": "AudioSource", "clip": {"asset": "gone.wav"}}]}]})",
       false, "gone.wav", "validate"},
      {"Unlisted", R"({"objects": [{"name": "ContentContainer"}]})", true, "is not listed in bundle.json", "pack"},
  };
  // Faults inside a scene pass the packing and are found by validate, whereas an unlisted file
  // already stops the packing. That case therefore ends early, with no archive to validate.
  for (const auto& c : cases) {
    const fs::path src = dir / c.name;
    fs::create_directories(src / "scenes");
    std::ofstream(src / "bundle.json") << R"({"name": "x", "formatVersion": 1, "scenes": ["scenes/X.scene.json"]})";
    std::ofstream(src / "scenes" / "X.scene.json") << c.scene;
    if (c.extraFile) std::ofstream(src / "notes.txt") << "x";
    const std::string archive = (dir / (std::string(c.name) + ".pak3d")).string();
    const Output pack = Tool("bundle pack " + src.string() + " " + archive, true);
    if (std::string(c.command) == "pack") {
      EXPECT_EQ(pack.exitCode, 1) << c.name;
      EXPECT_NE(pack.out.find(c.fragment), std::string::npos) << c.name << ": " << pack.out;
      continue;
    }
    ASSERT_EQ(pack.exitCode, 0) << c.name << ": " << pack.out;
    const Output check = Tool("bundle validate " + archive, true);
    EXPECT_EQ(check.exitCode, 1) << c.name;
    EXPECT_NE(check.out.find(c.fragment), std::string::npos) << c.name << ": " << check.out;
  }
  std::ofstream(dir / "junk.pak3d") << "not a zip";
  const Output junk = Tool("bundle inspect " + (dir / "junk.pak3d").string(), true);
  EXPECT_EQ(junk.exitCode, 1);
  EXPECT_NE(junk.out.find("junk.pak3d: not a readable bundle archive"), std::string::npos) << junk.out;
  fs::remove_all(dir);
}

}  // namespace
