// A first launch of the real app: the catalive executable with its own 60 fps frame pacing against
// the catalive-server executable, both started as a user would start them. Timed from the log line
// "Load config file from server" to the line written just before StartImageTargetsConstructionMessage
// ("Building image targets: "), for 200 and 1,000 page images of 50 KB with 0, 50 and 100 ms per
// answer, and with 6 and 1 page-image requests in flight (0: the shipped setting, untouched).
// Goals: 200 images within 1 s on loopback, 2.5 s at 50 ms, 4 s at 100 ms; 1,000 images within 20 s
// at 100 ms. extra_peak_per_disk: the run's peak memory above that of a run whose data set has no
// pages, against the images' size on disk; it includes the page objects that target construction
// builds in the same frame (the data run alone is measured in catalive_data_bench).
//
//   build/release/bench/catalive_app_bench --benchmark_counters_tabular=true [--benchmark_repetitions=3]

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Application.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kStartLine = "Load config file from server";
constexpr const char* kBuiltLine = "Building image targets: ";
constexpr const char* kLastProgressLine = "download progess: 1";

// A child process whose stdout and stderr come through one pipe.
struct Child {
  pid_t pid = -1;
  int output = -1;
};

Child Spawn(const std::vector<std::string>& args, bool keepStderr) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    if (keepStderr) {
      ::dup2(fds[1], STDERR_FILENO);
    } else {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDERR_FILENO);
    }
    const int input = ::open("/dev/null", O_RDONLY);
    ::dup2(input, STDIN_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  return {pid, fds[0]};
}

// Reads one line (without the newline); false at the end of the stream.
bool ReadLine(int fd, std::string& buffer, std::string& line) {
  for (;;) {
    const auto end = buffer.find('\n');
    if (end != std::string::npos) {
      line = buffer.substr(0, end);
      buffer.erase(0, end + 1);
      return true;
    }
    char chunk[4096];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) {
      if (buffer.empty()) return false;
      line = std::move(buffer);
      buffer.clear();
      return true;
    }
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

// A content tree with one data set for DE and its page images of random bytes.
void WriteTree(const fs::path& root, int images, size_t imageBytes) {
  const fs::path region = root / engine::Application::version() / "DataSets" / "DE";
  fs::create_directories(region);
  std::string text = R"({"VersionTimestamp": "2024-03-01T12:30:00Z", "Images": [)";
  std::mt19937 random(7);
  std::string bytes(imageBytes, '\0');
  for (int i = 0; i < images; ++i) {
    const std::string n = std::to_string(i);
    if (i > 0) text += ",";
    text += R"({"Image": "page)" + n + R"(.bin", "Name": "Page)" + n +
            R"(", "Size": [0.21, 0.297], "Action": [{"$type": "ImageTargetVideoActionData, Catalive.Data", "Id": "VIDEO_)" +
            n + R"(", "RelPosition": [0.5, 0.5]}]})";
    for (auto& b : bytes) b = static_cast<char>(random());
    std::ofstream((region / ("page" + n + ".bin")), std::ios::binary) << bytes;
  }
  std::ofstream(region / "DE.json", std::ios::binary) << text << "]}";
}

// The shipped assets, with the loading manager's requests in flight set when inFlight > 0.
fs::path Assets(const fs::path& work, int inFlight) {
  const fs::path source = fs::path(CATALIVE_SOURCE_DIR) / "assets";
  if (inFlight <= 0) return source;
  const fs::path copy = work / ("assets-" + std::to_string(inFlight));
  if (fs::exists(copy)) return copy;
  fs::copy(source, copy, fs::copy_options::recursive);
  const fs::path scene = copy / "scenes" / "Boot.scene.json";
  std::stringstream text;
  text << std::ifstream(scene).rdbuf();
  std::string s = text.str();
  const std::string component = R"("type": "LoadingManager")";
  const auto at = s.find(component);
  if (at == std::string::npos) return {};
  s.insert(at + component.size(), ", \"MaxRequestsInFlight\": " + std::to_string(inFlight));
  std::ofstream(scene, std::ios::binary) << s;
  return copy;
}

class Server {
 public:
  Server(const fs::path& root, int delayMs) {
    child_ = Spawn({CATALIVE_SERVER_EXE, "--root", root.string(), "--delay-ms", std::to_string(delayMs)}, false);
    std::string buffer;
    if (child_.pid > 0) ReadLine(child_.output, buffer, url_);
  }
  ~Server() {
    if (child_.pid > 0) {
      ::kill(child_.pid, SIGTERM);
      ::waitpid(child_.pid, nullptr, 0);
    }
    if (child_.output >= 0) ::close(child_.output);
  }
  const std::string& Url() const { return url_; }

 private:
  Child child_;
  std::string url_;
};

struct AppRun {
  bool ok = false;
  std::string failure;
  double loadSeconds = 0;          // start line to built line
  double lastProgressSeconds = 0;  // start line to the last progress line
  long peakKilobytes = 0;
};

AppRun RunApp(const std::string& url, const fs::path& assets, const fs::path& data) {
  AppRun run;
  fs::remove_all(data);
  Child app = Spawn({CATALIVE_EXE, "--platform", "android", "--permissions", "granted", "--locale", "de_DE",
                     "--auto-accept-dialogs", "--content-url", url + "/", "--data-dir", data.string(), "--assets-dir",
                     assets.string(), "--until-log", kBuiltLine, "--seconds", "600"},
                    true);
  if (app.pid <= 0) {
    run.failure = "cannot start catalive";
    return run;
  }
  std::optional<Clock::time_point> start;
  std::optional<Clock::time_point> built;
  std::optional<Clock::time_point> lastProgress;
  std::string buffer;
  std::string line;
  std::vector<std::string> tail;
  while (ReadLine(app.output, buffer, line)) {
    const auto now = Clock::now();
    if (!start && line.find(kStartLine) != std::string::npos) start = now;
    if (line == kLastProgressLine) lastProgress = now;
    if (!built && line.find(kBuiltLine) != std::string::npos) built = now;
    tail.push_back(line);
    if (tail.size() > 20) tail.erase(tail.begin());
  }
  ::close(app.output);
  int status = 0;
  rusage usage{};
  ::wait4(app.pid, &status, 0, &usage);
  run.peakKilobytes = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !start || !built) {
    run.failure = "the run did not build the data set; last lines:";
    for (const auto& l : tail) run.failure += "\n  " + l;
    return run;
  }
  run.ok = true;
  run.loadSeconds = std::chrono::duration<double>(*built - *start).count();
  if (lastProgress) run.lastProgressSeconds = std::chrono::duration<double>(*lastProgress - *start).count();
  return run;
}

fs::path WorkFolder() {
  static const fs::path work = fs::temp_directory_path() / ("catalive-app-bench-" + std::to_string(::getpid()));
  return work;
}

// Peak memory of a first launch whose data set has no pages: what the app holds without images.
long BaselinePeakKilobytes() {
  static const long peak = [] {
    const fs::path tree = WorkFolder() / "tree-empty";
    WriteTree(tree, 0, 0);
    Server server(tree, 0);
    const AppRun run = RunApp(server.Url(), Assets(WorkFolder(), 0), WorkFolder() / "data-empty");
    return run.ok ? run.peakKilobytes : 0L;
  }();
  return peak;
}

// Args: images, bytes per image, server delay in ms, requests in flight (0: the shipped setting).
void BM_FirstLaunchOfTheApp(benchmark::State& state) {
  const int images = static_cast<int>(state.range(0));
  const auto imageBytes = static_cast<size_t>(state.range(1));
  const int delayMs = static_cast<int>(state.range(2));
  const int inFlight = static_cast<int>(state.range(3));
  const fs::path tree = WorkFolder() / ("tree-" + std::to_string(images) + "-" + std::to_string(imageBytes));
  if (!fs::exists(tree)) WriteTree(tree, images, imageBytes);
  const fs::path assets = Assets(WorkFolder(), inFlight);
  if (assets.empty()) {
    state.SkipWithError("the boot scene has no LoadingManager");
    return;
  }
  const long baseline = BaselinePeakKilobytes();
  Server server(tree, delayMs);
  if (server.Url().empty()) {
    state.SkipWithError("catalive-server did not start");
    return;
  }
  AppRun last;
  double lastProgress = 0;
  for (auto _ : state) {
    last = RunApp(server.Url(), assets, WorkFolder() / "data");
    if (!last.ok) {
      state.SkipWithError(last.failure.c_str());
      break;
    }
    state.SetIterationTime(last.loadSeconds);
    lastProgress += last.lastProgressSeconds;
  }
  const double disk = static_cast<double>(images) * static_cast<double>(imageBytes);
  state.counters["last_progress_s"] =
      benchmark::Counter(lastProgress, benchmark::Counter::kAvgIterations);
  state.counters["peak_MB"] = static_cast<double>(last.peakKilobytes) / 1024.0;
  state.counters["extra_peak_per_disk"] =
      disk > 0 && baseline > 0 ? static_cast<double>(last.peakKilobytes - baseline) * 1024.0 / disk : 0.0;
  fs::remove_all(WorkFolder() / "data");
}

void Cases(benchmark::internal::Benchmark* b) {
  for (const int delay : {0, 50, 100}) {
    for (const int inFlight : {6, 1}) b->Args({200, 50 * 1024, delay, inFlight});
  }
  for (const int inFlight : {6, 1}) b->Args({1000, 50 * 1024, 100, inFlight});
}
BENCHMARK(BM_FirstLaunchOfTheApp)
    ->ArgNames({"images", "bytes", "delay_ms", "in_flight"})
    ->Apply(Cases)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(WorkFolder(), ec);
  return 0;
}
