// Plays every scenario playthrough of samples/playthroughs/ through the real catalive executable: the
// page found by the sample camera, the Model button tapped, the bundle downloaded from a real content
// server and placed, then the file's steps tapping the scenario through the gesture layer, on the manual
// clock with the file's seed. Checks the file's expected log lines (broadcasts among them) in order, no
// missed tap, and the frame in which the end state was reached: the number written in the file, which a
// run of the release build (scripts/demo) checks too, so Debug with sanitizers and Release must agree.
#include "ExeTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> PlaythroughFiles() {
  std::vector<std::string> names;
  std::istringstream list(CATALIVE_PLAYTHROUGHS);
  for (std::string name; std::getline(list, name, ',');) {
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class PlaythroughExeTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PlaythroughExeTest, PlaysFromTheModelButtonToTheEndStateInTheRecordedFrame) {
  const fs::path file = fs::path(CATALIVE_SOURCE_DIR) / "samples/playthroughs" / GetParam();
  std::ifstream in(file);
  ASSERT_TRUE(in) << file;
  const nlohmann::json p = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
  ASSERT_TRUE(p.is_object()) << file << " is not a JSON object";
  for (const char* key : {"locale", "camera", "screen", "fps", "seed", "end", "endFrame", "expect", "steps"}) {
    ASSERT_TRUE(p.contains(key)) << file << " has no \"" << key << "\"";
  }

  const std::string id = file.stem().string();
  const fs::path work = exetest::TempDir("playthrough-" + id);
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path shots = fs::path(CATALIVE_BINARY_DIR) / "playthroughs" / id;
  fs::remove_all(shots);
  fs::create_directories(shots);
  {
    std::ofstream script(work / "steps.json");
    script << p["steps"].dump(1);
  }
  exetest::ContentServer server(std::string(CATALIVE_SOURCE_DIR) + "/samples/server");
  ASSERT_FALSE(server.url().empty());

  // The script ends the run with its quit. --seconds counts app time on the manual clock: a generous
  // bound on a run that lost its way.
  const double seconds = std::max(120.0, p["endFrame"].get<double>() / p["fps"].get<double>() * 1.5 + 30.0);
  const std::string args = "--platform android --permissions granted --auto-accept-dialogs --headless --trace-messages --trace-broadcasts"
                           " --locale " + p["locale"].get<std::string>() +
                           " --screen " + p["screen"].get<std::string>() +
                           " --manual-clock " + std::to_string(p["fps"].get<int>()) +
                           " --seed " + std::to_string(p["seed"].get<long long>()) +
                           " --content-url " + server.url() + "/" +
                           " --camera synthetic:" + CATALIVE_SOURCE_DIR + "/samples/camera/" + p["camera"].get<std::string>() +
                           " --script " + (work / "steps.json").string() +
                           " --screenshot-dir " + shots.string() +
                           " --end-log " + Quoted(p["end"].get<std::string>()) +
                           " --seconds " + std::to_string(static_cast<int>(seconds));
  const exetest::Run run = exetest::RunCatalive(args, work / "data");
  fs::remove_all(work);

  std::string all;
  for (const auto& line : run.lines) all += line + "\n";
  ASSERT_EQ(run.exitCode, 0) << all;
  std::vector<std::string> expected;
  for (const auto& line : p["expect"]) expected.push_back(line.get<std::string>());
  EXPECT_TRUE(run.InOrder(expected));
  EXPECT_LT(run.IndexOf("Script: quit"), run.lines.size()) << "the script did not play to its end:\n" << all;
  // Every tap of the script found its button or object on screen.
  EXPECT_EQ(run.IndexOfFragment("[warning] Script: no "), run.lines.size()) << all;

  const std::string ended = "DesktopRun::Loop(): the end line was written in frame ";
  const size_t at = run.IndexOfFragment(ended);
  ASSERT_LT(at, run.lines.size()) << all;
  const long frame = std::stol(run.lines[at].substr(run.lines[at].find(ended) + ended.size()));
  EXPECT_EQ(frame, p["endFrame"].get<long>()) << GetParam() << " reached its end in another frame than recorded";
}

INSTANTIATE_TEST_SUITE_P(Samples, PlaythroughExeTest, ::testing::ValuesIn(PlaythroughFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = fs::path(info.param).stem().string();
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
