// The video player's figures: decoding 720p H.264 on the threads given (run under taskset for one core),
// the first frame after play and exact seeks streaming from a loopback content server, audio/video
// offset over a 60 s playback, the decoded-frame queue and memory over open/close cycles.
#include "audio/AudioSystem.h"
#include "catalive-server/ContentServer.h"
#include "engine/Engine.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "video/VideoPlayer.h"
#include "video/detail/MediaDecoder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kSamples = fs::path(CATALIVE_SOURCE_DIR) / "samples/videohost";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

long ResidentKb() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A 60 s 720p sample for the long playback, rendered once into the temporary folder.
std::string LongSample() {
  const fs::path dir = fs::temp_directory_path() / "catalive-video-bench";
  const fs::path out = dir / "long-720.mp4";
  if (fs::exists(out)) return out.string();
  fs::create_directories(dir);
  const std::string command = "SAMPLE_VIDEO_SECONDS=60 SAMPLE_VIDEO_IDS=video_box SAMPLE_VIDEO_HEIGHTS=720 SAMPLE_VIDEO_FORMATS=mp4 " + (fs::path(CATALIVE_SOURCE_DIR) / "scripts/make-sample-videos").string() +
                              " " + (dir / "all").string() + " > /dev/null && cp " + (dir / "all/video_box-720.mp4").string() + " " +
                              out.string();
  if (std::system(command.c_str()) != 0) return {};
  return out.string();
}

// A 10 s 720p clip that is hard to compress (moving test pattern with film grain, about 5 Mbit/s),
// so the decode rate is not flattered by the samples' flat colours.
std::string BusySample() {
  const fs::path dir = fs::temp_directory_path() / "catalive-video-bench";
  const fs::path out = dir / "busy-720.mp4";
  if (fs::exists(out)) return out.string();
  fs::create_directories(dir);
  const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=s=1280x720:r=25:d=10 -vf noise=alls=12:allf=t "
                              "-threads 2 -c:v libx264 -preset veryfast -b:v 5M -g 25 -pix_fmt yuv420p " +
                              (dir / "busy.part.mp4").string() + " && mv " + (dir / "busy.part.mp4").string() + " " + out.string();
  if (std::system(command.c_str()) != 0) return {};
  return out.string();
}

struct Server {
  std::unique_ptr<contentserver::ContentServer> server;
  std::string url;
  Server() {
    contentserver::ContentServerOptions o;
    o.root = kSamples;
    server = std::make_unique<contentserver::ContentServer>(o);
    std::string error;
    if (server->Start(error)) url = server->BaseUrl();
  }
};

void RealTimeEngine() {
  engine::Engine::Reset();
  engine::Engine::SetClock(std::make_shared<engine::RealClock>());
  engine::SceneManager::CreateScene("Bench");
}

// Decodes a whole 720p video as fast as it goes (RGBA conversion included).
void BM_Decode720p(benchmark::State& state) {
  const std::string file = state.range(1) ? BusySample() : (kSamples / "media/video_box-720.mp4").string();
  const int threads = static_cast<int>(state.range(0));
  int64_t frames = 0;
  double seconds = 0;
  size_t highWater = 0;
  for (auto _ : state) {
    video::detail::MediaDecoder d(file, false, threads);
    d.WaitOpened(10000);
    const auto info = d.info();
    if (!info) {
      state.SkipWithError("cannot open the sample");
      return;
    }
    while (true) {
      d.WaitForFrames(0, 10000);
      if (!d.Front()) break;
      d.PopFront();
      ++frames;
    }
    seconds += info->duration;
    highWater = std::max(highWater, d.queueHighWater());
  }
  state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
  state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
  state.counters["queue_high_water"] = static_cast<double>(highWater);
}
// Args: decoder threads, 0 for the sample video or 1 for the busy clip.
BENCHMARK(BM_Decode720p)->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

// Prepare and play at once (the worst case: nothing decoded yet) until the first picture is shown.
void BM_FirstFrameAfterPlay(benchmark::State& state) {
  Server server;
  RealTimeEngine();
  double worst = 0;
  for (auto _ : state) {
    auto* o = engine::SceneObject::Create("Video");
    auto* p = o->AddComponent<video::VideoPlayer>();
    p->url = server.url + "/media/video_box-720.mp4";
    const auto start = Clock::now();
    p->Play();
    while (!p->picture() && Ms(Clock::now() - start) < 5000) {
      engine::Engine::Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double ms = Ms(Clock::now() - start);
    worst = std::max(worst, ms);
    state.SetIterationTime(ms / 1000.0);
    engine::SceneObject::DestroyImmediate(o);
  }
  state.counters["worst_ms"] = worst;
  engine::Engine::Reset();
}
BENCHMARK(BM_FirstFrameAfterPlay)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// A seek to a random frame of the 720p rendition, over HTTP, until that very frame is shown.
void BM_SeekToExactFrame(benchmark::State& state) {
  Server server;
  RealTimeEngine();
  auto* o = engine::SceneObject::Create("Video");
  auto* p = o->AddComponent<video::VideoPlayer>();
  p->url = server.url + "/media/video_box-720.mp4";
  p->Prepare();
  while (!p->picture()) engine::Engine::Step();
  std::mt19937 random(7);
  double worst = 0;
  for (auto _ : state) {
    const int64_t target = std::uniform_int_distribution<int64_t>(0, 299)(random);
    const auto start = Clock::now();
    p->SetFrame(target);
    while (!(p->picture() && p->picture()->frame == target) && Ms(Clock::now() - start) < 5000) {
      engine::Engine::Step();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double ms = Ms(Clock::now() - start);
    worst = std::max(worst, ms);
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["worst_ms"] = worst;
  engine::SceneObject::DestroyImmediate(o);
  engine::Engine::Reset();
}
BENCHMARK(BM_SeekToExactFrame)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// 60 s of playback in real time at about 60 engine frames a second, the sound mixed by the frame loop
// (arg 0) or taken by the sound device (arg 1): the largest offset of a shown frame from the sound clock,
// the queue, drops.
void BM_AvOffsetOver60s(benchmark::State& state) {
  const std::string file = LongSample();
  if (file.empty()) {
    state.SkipWithError("cannot render the 60 s sample");
    return;
  }
  RealTimeEngine();
  std::string error;
  // Arg 1: SDL's sound device (with SDL_AUDIODRIVER=dummy where there is no sound card, which takes
  // blocks at the device's pace), so the clock runs on the device thread's blocks.
  audio::AudioSystem::Instance().Start(state.range(0) ? audio::OutputKind::Device : audio::OutputKind::Silent, error);
  state.counters["device"] = audio::AudioSystem::Instance().output() == audio::OutputKind::Device ? 1 : 0;
  for (auto _ : state) {
    auto* o = engine::SceneObject::Create("Video");
    auto* p = o->AddComponent<video::VideoPlayer>();
    p->url = file;
    bool ended = false;
    p->loopPointReached.AddListener([&](video::VideoPlayer&) { ended = true; });
    p->Play();
    const auto start = Clock::now();
    while (!ended && Ms(Clock::now() - start) < 70000) {
      engine::Engine::Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    state.counters["max_av_offset_ms"] = p->stats().maxAvOffset * 1000.0;
    state.counters["queue_high_water"] = static_cast<double>(p->stats().queueHighWater);
    state.counters["frames_shown"] = static_cast<double>(p->stats().framesShown);
    state.counters["frames_late_dropped"] = static_cast<double>(p->stats().framesDropped);
    engine::SceneObject::DestroyImmediate(o);
  }
  audio::AudioSystem::Instance().Stop();
  engine::Engine::Reset();
}
BENCHMARK(BM_AvOffsetOver60s)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Ten open, play 1 s, close cycles of the 720p rendition over HTTP: resident memory after the first, the fifth
// and the tenth (two rounds: the second shows whether anything keeps growing).
void BM_OpenCloseCycles(benchmark::State& state) {
  Server server;
  RealTimeEngine();
  for (auto _ : state) {
    long afterFirst = 0, afterFifth = 0;
    double worstClose = 0;
    for (int cycle = 0; cycle < 10; ++cycle) {
      auto* o = engine::SceneObject::Create("Video");
      auto* p = o->AddComponent<video::VideoPlayer>();
      p->url = server.url + "/media/video_box-720.mp4";
      p->Play();
      const auto start = Clock::now();
      while (Ms(Clock::now() - start) < 1000) {
        engine::Engine::Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      const auto closing = Clock::now();
      engine::SceneObject::DestroyImmediate(o);
      worstClose = std::max(worstClose, Ms(Clock::now() - closing));
      if (cycle == 0) afterFirst = ResidentKb();
      if (cycle == 4) afterFifth = ResidentKb();
    }
    state.counters["rss_after_first_kb"] = static_cast<double>(afterFirst);
    state.counters["rss_after_fifth_kb"] = static_cast<double>(afterFifth);
    state.counters["rss_after_tenth_kb"] = static_cast<double>(ResidentKb());
    state.counters["worst_close_ms"] = worstClose;
    std::fprintf(stderr, "open/close round: rss after cycle 1 %ld kB, 5 %ld kB, 10 %ld kB\n", afterFirst, afterFifth, ResidentKb());
  }
  engine::Engine::Reset();
}
BENCHMARK(BM_OpenCloseCycles)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
