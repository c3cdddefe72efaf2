// Plays every scenario playthrough of samples/playthroughs/ through the real catalive executable: the
// page found by the sample camera, the Model button tapped, the bundle downloaded from a real content
// server and placed, then the file's steps tapping the scenario through the gesture layer, on the manual
// clock with the file's seed. Checks the file's expected log lines (broadcasts among them) in order, no
// missed tap, and the frame in which the end state was reached: the number written in the file, which a
// run of the release build (scripts/demo) checks too, so Debug with sanitizers and Release must agree.
#include "ExeTestSupport.h"

#include "audio/ClipData.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <map>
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

// A sound the run's --trace-sounds reported: "[sound] 12.300 s Alarm: play <path> volume 1.00 pitch 1.00 loop".
struct SoundLine {
  double time;
  std::string source, what;
  bool loop;
};

std::vector<SoundLine> SoundLines(const std::vector<std::string>& lines) {
  std::vector<SoundLine> out;
  for (const auto& line : lines) {
    const size_t at = line.find("[sound] ");
    const size_t colon = line.find(": ", at);
    if (at == std::string::npos || colon == std::string::npos) continue;
    std::istringstream in(line.substr(at + 8, colon - at - 8));
    SoundLine s{};
    std::string unit;
    in >> s.time >> unit;
    std::getline(in >> std::ws, s.source);
    s.what = line.substr(colon + 2, line.find(' ', colon + 2) - colon - 2);
    s.loop = line.size() >= 5 && line.ends_with(" loop");
    if (!in.fail()) out.push_back(s);
  }
  return out;
}

// Checks what the run's final mix holds against the sounds the run reported: nothing clipped, each
// sound that starts out of silence heard from the moment it was started, and silence once every
// looping sound was stopped and the last one-shot has had time to end.
void CheckRecording(const fs::path& wav, const std::vector<SoundLine>& sounds, const std::string& all) {
  std::string error;
  auto rec = audio::ClipData::Load(wav.string(), error);
  ASSERT_TRUE(rec) << error;
  const auto& s = rec->samples;
  const auto rate = static_cast<double>(audio::kSampleRate);
  auto at = [&](double t) { return std::min(s.size() / 2, static_cast<size_t>(std::max(0.0, t) * rate)); };
  auto peak = [&](double from, double to) {
    float p = 0;
    for (size_t i = at(from) * 2; i < at(to) * 2; ++i) p = std::max(p, std::abs(s[i]));
    return p;
  };
  size_t clipped = 0;
  for (float v : s) clipped += std::abs(v) >= 0.999f;
  EXPECT_EQ(clipped, 0u) << "samples at full scale in " << wav;
  ASSERT_FALSE(sounds.empty()) << "the playthrough played no sound:\n" << all;
  EXPECT_GT(peak(0, 1e9), 0.05f) << "the recording is (nearly) silent";
  std::map<std::string, bool> loopRunning;
  double quietFrom = 0;
  for (const SoundLine& sound : sounds) {
    if (sound.what == "play") {
      if (sound.loop) loopRunning[sound.source] = true;
      quietFrom = std::max(quietFrom, sound.time + (sound.loop ? 0.0 : 2.0));  // one-shots here are under 2 s
      if (peak(sound.time - 0.1, sound.time) == 0.0f) {
        size_t first = at(sound.time);
        while (first < s.size() / 2 && std::abs(s[first * 2]) < 1e-5f && std::abs(s[first * 2 + 1]) < 1e-5f) ++first;
        EXPECT_LT(static_cast<double>(first) / rate - sound.time, 0.01) << sound.source << " started at " << sound.time
                                                                          << " s is not heard then";
        EXPECT_GE(static_cast<double>(first) / rate, sound.time - 1e-3) << sound.source << " is heard before it started";
      }
    } else if (sound.what == "stop") {
      loopRunning[sound.source] = false;
      quietFrom = std::max(quietFrom, sound.time);
    }
  }
  const bool allStopped = std::none_of(loopRunning.begin(), loopRunning.end(), [](const auto& l) { return l.second; });
  if (allStopped && quietFrom + 0.02 < static_cast<double>(s.size() / 2) / rate) {
    EXPECT_EQ(peak(quietFrom + 0.01, 1e9), 0.0f) << "sound goes on after " << quietFrom << " s, when all had stopped";
  }
}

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
                           " --trace-sounds --record-audio " + (shots / "sound.wav").string() +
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

  std::string all;
  for (const auto& line : run.lines) all += line + "\n";
  // The recording stays beside the shots (scripts/demo draws it).
  if (run.exitCode == 0) CheckRecording(shots / "sound.wav", SoundLines(run.lines), all);
  fs::remove_all(work);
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
