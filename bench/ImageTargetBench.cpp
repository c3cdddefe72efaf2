// Image-target engine: recognition among 100 and 1000 targets against a plain baseline (ORB, brute-force
// matching against every target, RANSAC, every frame), tracking of one and of four found pages, and loading
// a 1000x1400 page. 640x480 frames, one OpenCV thread.

#include <filesystem>
#include <random>

#include <benchmark/benchmark.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/Log.h"
#include "imagetarget/ImageTracker.h"
#include "imagetarget/SyntheticScript.h"
#include "imagetarget/TargetDatabase.h"

namespace {

using namespace imagetarget;

std::string Fixture(const std::string& name) {
  return std::string(CATALIVE_SOURCE_DIR) + "/tests/fixtures/imagetarget/" + name;
}

// The pictures are read once, on the first call, and shared afterwards. Their order matters:
// MakeFrame takes index 4, fruits.jpg, as its background. cv::imread returns an empty matrix for a
// file it can't read, so the fixtures must be present.
const std::vector<cv::Mat>& Sources() {
  static const std::vector<cv::Mat> sources = [] {
    std::vector<cv::Mat> v;
    for (const char* f : {"box.png", "box_in_scene.png", "building.jpg", "home.jpg", "fruits.jpg"}) {
      v.push_back(cv::imread(Fixture(f), cv::IMREAD_GRAYSCALE));
    }
    return v;
  }();
  return sources;
}

// A distinct page, like a catalogue page of its own: a photo crop in one corner, the rest random blob texture
// (noise at several scales), shapes and numbers.
cv::Mat MakePage(uint32_t seed, cv::Size size) {
  // Both generators start from the seed, so a page can be made again from its seed and size: this
  // one picks the crop and the shapes, cv::RNG fills the noise.
  std::mt19937 rng(seed);
  auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  cv::Mat acc = cv::Mat::zeros(size, CV_32F);
  cv::RNG noise(seed);
  for (int octave = 0; octave < 4; ++octave) {
    const int cells = 6 << octave;
    // A 480x640 page gets grids of 6x8, 12x16, 24x32 and 48x64 cells, weighted 1, 1/2, 1/4 and
    // 1/8, so coarse blobs dominate and fine ones add detail. At least two rows are kept for very
    // wide pages.
    cv::Mat coarse(std::max(2, cells * size.height / size.width), cells, CV_32F), up;
    noise.fill(coarse, cv::RNG::UNIFORM, 0.0, 1.0);
    cv::resize(coarse, up, size, 0, 0, cv::INTER_CUBIC);
    acc += up * (1.0 / (1 << octave));
  }
  cv::Mat page;
  // The weighted sum can exceed 1 and cubic interpolation can overshoot, so the range is stretched
  // to 0..255 before the conversion to 8 bits.
  cv::normalize(acc, acc, 0, 255, cv::NORM_MINMAX);
  acc.convertTo(page, CV_8U);
  const auto& src = Sources();
  const cv::Mat& s = src[rng() % src.size()];
  const cv::Rect cell(0, 0, size.width / 2, size.height / 3);
  // The corner is drawn so that the 64x64 crop stays inside the picture, which needs sources
  // larger than that on both sides. For a 480x640 page the crop is then stretched to 240x213.
  const cv::Rect crop(int(uni(0, s.cols - 64)), int(uni(0, s.rows - 64)), 64, 64);
  cv::Mat tile;
  cv::resize(s(crop & cv::Rect(0, 0, s.cols, s.rows)), tile, cell.size());
  // page(cell) is a view into the page. The tile has the same size and type, so copyTo writes into
  // the page's own pixels instead of allocating a new matrix.
  tile.copyTo(page(cell));
  for (int i = 0; i < 25; ++i) {
    const cv::Point p(int(uni(0, size.width)), int(uni(0, size.height)));
    const cv::Scalar colour(uni(0, 255));
    switch (rng() % 3) {
      case 0: cv::circle(page, p, int(uni(4, 30)), colour, rng() % 2 ? -1 : 2, cv::LINE_AA); break;
      case 1: cv::rectangle(page, cv::Rect(p, cv::Size(int(uni(5, 60)), int(uni(5, 60)))), colour, rng() % 2 ? -1 : 2); break;
      default:
        cv::putText(page, std::to_string(rng() % 100000), p, cv::FONT_HERSHEY_SIMPLEX, uni(0.6, 1.6), colour, 2, cv::LINE_AA);
    }
  }
  return page;
}

// Draws a page into a 640x480 frame over a textured background, tilted and scaled a little.
cv::Mat MakeFrame(const cv::Mat& page, uint32_t seed) {
  std::mt19937 rng(seed);
  auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  cv::Mat frame;
  cv::resize(Sources()[4], frame, cv::Size(640, 480));
  // The width follows from the height, which keeps the page's proportions: a 480x640 page drawn
  // 320 high is 240 wide.
  const double h = uni(260, 360), w = h * page.cols / page.rows;
  const cv::Point2f c(float(uni(280, 360)), float(uni(210, 270)));
  const float sx = float(w / 2), sy = float(h / 2), k = float(uni(0.0, 0.12));
  // Only the top edge is narrowed, by up to 12 %, as if the page leaned away. With sx = 120 and k
  // = 0.1 the top corners lie 108 px from the centre and the bottom ones 120 px. The corners must
  // be in the same order as in srcPts.
  const std::vector<cv::Point2f> dst = {{c.x - sx * (1 - k), c.y - sy}, {c.x + sx * (1 - k), c.y - sy},
                                        {c.x + sx, c.y + sy}, {c.x - sx, c.y + sy}};
  const std::vector<cv::Point2f> srcPts = {{0, 0}, {float(page.cols), 0}, {float(page.cols), float(page.rows)},
                                           {0, float(page.rows)}};
  // The transparent border leaves pixels outside the page untouched, so the frame must already
  // hold the background at its final size and type.
  cv::warpPerspective(page, frame, cv::getPerspectiveTransform(srcPts, dst), frame.size(), cv::INTER_AREA,
                      cv::BORDER_TRANSPARENT);
  // The noise has mean 0 and needs negative values, hence signed 16 bits for the sum; converting
  // back clamps it to 0..255. cv::randn draws from OpenCV's own default generator, not from the
  // seed.
  cv::Mat noise(frame.size(), CV_16S);
  cv::randn(noise, 0, 3);
  cv::Mat f16;
  frame.convertTo(f16, CV_16S);
  f16 += noise;
  f16.convertTo(frame, CV_8U);
  return frame;
}

// The vectors run in parallel: ids[i] is what adding pages[i] returned, and Queries skips entries
// equal to kNoTarget.
struct Database {
  TargetDatabase db;
  std::vector<cv::Mat> pages;
  std::vector<TargetId> ids;
};

// Each size is built once and kept until the program ends, so the engine and the baseline search
// the same targets and repeated calls of a benchmark don't build them again. The pointer in the
// map keeps the returned reference valid when other sizes are added.
Database& Targets(int count) {
  static std::map<int, std::unique_ptr<Database>> cache;
  auto& slot = cache[count];
  if (!slot) {
    slot = std::make_unique<Database>();
    for (int i = 0; i < count; ++i) {
      // The seed depends on the index alone, so the 100 pages are also the first 100 of the 1000.
      slot->pages.push_back(MakePage(uint32_t(1000 + i), cv::Size(480, 640)));
      const auto r = slot->db.AddImage("page" + std::to_string(i), slot->pages.back(), 0.21, "generated");
      slot->ids.push_back(r.id);
    }
  }
  return *slot;
}

constexpr int kQueryFrames = 16;

// Frames showing known pages of the database, in turn.
std::vector<std::pair<cv::Mat, TargetId>> Queries(Database& d) {
  std::vector<std::pair<cv::Mat, TargetId>> q;
  for (int i = 0; i < kQueryFrames; ++i) {
    // The stride is coprime to 100 and 1000, so the 16 frames show different pages spread over the
    // set: with 100 pages it picks 0, 19, 38, 57 and so on.
    const size_t k = size_t(i * 7919) % d.pages.size();
    if (d.ids[k] == kNoTarget) continue;
    q.emplace_back(MakeFrame(d.pages[k], uint32_t(i)), d.ids[k]);
  }
  return q;
}

void BM_Recognition(benchmark::State& state) {
  engine::Log::SetTerminalEnabled(false);
  Database& d = Targets(int(state.range(0)));
  const auto queries = Queries(d);
  TrackerSettings settings;
  // Every iteration resets the tracker and shows it a single frame, so a page has to count as
  // found on its first one.
  settings.framesBeforeFound = 1;
  ImageTracker tracker(d.db, settings);
  int64_t n = 0, correct = 0;
  double featuresMs = 0, searchMs = 0, checkMs = 0;
  for (auto _ : state) {
    const auto& [frame, id] = queries[size_t(n) % queries.size()];
    // Without the reset, a page found in an earlier iteration could carry over and the frame would
    // no longer measure recognition from nothing.
    tracker.Reset();
    const FrameResult r = tracker.ProcessFrame(frame, double(n) / 30);
    // Only the first reported target is compared; a right page further down the list doesn't
    // count.
    correct += !r.targets.empty() && r.targets[0].id == id;
    const auto& stats = tracker.RecognitionStats();
    featuresMs += stats.featuresMs;
    searchMs += stats.searchMs;
    checkMs += stats.checkMs;
    ++n;
  }
  state.counters["found_rate"] = double(correct) / double(n);
  // Where a frame's time goes (CPU ms): frame features, index search, candidate checks.
  state.counters["features_ms"] = featuresMs / double(n);
  state.counters["search_ms"] = searchMs / double(n);
  state.counters["check_ms"] = checkMs / double(n);
  state.counters["targets"] = double(d.db.Count());
}
BENCHMARK(BM_Recognition)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Baseline: ORB on the frame, brute-force k-NN against every target's descriptors, ratio test, RANSAC on
// the target with most matches, every frame.
void BM_BaselineRecognition(benchmark::State& state) {
  Database& d = Targets(int(state.range(0)));
  const auto queries = Queries(d);
  std::vector<cv::Mat> train;
  std::vector<const TargetEntry*> entries;
  // Both lists are filled in the same order, so the image index of a match also selects its entry.
  // The descriptors are those the database already holds, not computed anew.
  for (TargetId id : d.db.Ids()) {
    entries.push_back(d.db.Find(id));
    train.push_back(entries.back()->descriptors);
  }
  cv::BFMatcher matcher(cv::NORM_HAMMING);
  matcher.add(train);
  matcher.train();
  auto orb = cv::ORB::create(1000);
  int64_t n = 0, correct = 0;
  for (auto _ : state) {
    const auto& [frame, id] = queries[size_t(n) % queries.size()];
    std::vector<cv::KeyPoint> kps;
    cv::Mat desc;
    orb->detectAndCompute(frame, cv::Mat(), kps, desc);
    std::vector<std::vector<cv::DMatch>> knn;
    // The two nearest neighbours are sought over all targets together, so the ratio test also
    // drops features that look alike on two pages. Distances 40 and 60 pass (40 < 48), 50 and 60
    // don't.
    matcher.knnMatch(desc, knn, 2);
    std::map<int, std::vector<cv::DMatch>> byImage;
    for (const auto& m : knn) {
      if (m.size() == 2 && m[0].distance < 0.8f * m[1].distance) byImage[m[0].imgIdx].push_back(m[0]);
    }
    int best = -1;
    size_t most = 0;
    for (const auto& [img, ms] : byImage) {
      // On a tie the target with the lower index stays, since the map is walked in ascending
      // order.
      if (ms.size() > most) {
        most = ms.size();
        best = img;
      }
    }
    if (best >= 0 && most >= 15) {
      std::vector<cv::Point2f> a, b;
      for (const auto& m : byImage[best]) {
        // The homography maps page points to frame points, so the RANSAC threshold of 5 is in
        // frame pixels.
        a.push_back(entries[size_t(best)]->keypoints[size_t(m.trainIdx)]);
        b.push_back(kps[size_t(m.queryIdx)].pt);
      }
      std::vector<uchar> inl;
      cv::Mat h = cv::findHomography(a, b, cv::RANSAC, 5.0, inl);
      // A hit needs a homography, at least 15 inliers and the right page. The empty check comes
      // first because a failed estimate has no inliers worth counting.
      correct += !h.empty() && cv::countNonZero(inl) >= 15 && entries[size_t(best)]->id == id;
    }
    ++n;
  }
  state.counters["found_rate"] = double(correct) / double(n);
}
// Sixteen iterations show each query frame once, provided Queries skipped none.
BENCHMARK(BM_BaselineRecognition)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(16);

// A looping synthetic path, so that the benchmark's repetitions continue smoothly.
std::vector<cv::Mat> TrackingFrames(const std::string& pagesJson) {
  std::string error;
  auto script = SyntheticScript::FromJsonText(R"({"frames": 60, "seed": 2, "baseHeight": 0.42, "noise": 2,
      "background": {"image": "fruits.jpg"}, "pages": [)" + pagesJson + "]}",
                                              Fixture(""), &error);
  std::vector<cv::Mat> frames;
  if (!script) return frames;
  for (int i = 0; i < script->FrameCount(); ++i) {
    // A new matrix for each frame: copies of a cv::Mat share their pixels, so one reused buffer
    // would leave every entry showing the last frame.
    cv::Mat gray;
    cv::cvtColor(script->Render(i, nullptr), gray, cv::COLOR_BGR2GRAY);
    frames.push_back(gray);
  }
  return frames;
}

std::string LoopingPage(const char* image, double x, double y, double scale) {
  char buf[600];
  // Keyframes 0 and 60 are equal, so after frame 59 the path runs on into frame 0. From x 0.5, y
  // 0.5, scale 1.2 the page moves to 0.54, 0.53, 1.38 at frame 30 and back. Text beyond 599
  // characters would be cut off.
  std::snprintf(buf, sizeof buf,
                R"({"image": "%s", "keyframes": [{"frame": 0, "x": %g, "y": %g, "scale": %g, "tilt": 10, "ease": "smooth"},
                  {"frame": 30, "x": %g, "y": %g, "scale": %g, "tilt": 35, "tiltAxis": 60, "roll": 12, "ease": "smooth"},
                  {"frame": 60, "x": %g, "y": %g, "scale": %g, "tilt": 10}]})",
                image, x, y, scale, x + 0.04, y + 0.03, scale * 1.15, x, y, scale);
  return buf;
}

void RunTracking(benchmark::State& state, const std::vector<cv::Mat>& frames, const std::vector<std::string>& pages) {
  engine::Log::SetTerminalEnabled(false);
  TargetDatabase db;
  // The fixture's file name doubles as the target's name.
  for (const auto& p : pages) db.AddTarget(p, Fixture(p), 0.21);
  TrackerSettings settings;
  settings.maxSimultaneousTargets = int(pages.size());  // all found: no recognition, tracking alone
  ImageTracker tracker(db, settings);
  double t = 0;
  // Let every page be found first.
  for (int i = 0; i < 10; ++i) tracker.ProcessFrame(frames[size_t(i)], t += 1.0 / 30);
  int64_t n = 0, tracked = 0;
  for (auto _ : state) {
    // Continues after the ten warm-up frames and wraps round: with 60 frames, n = 50 gives frame 0
    // again. The timestamps keep rising across the wrap.
    const FrameResult r = tracker.ProcessFrame(frames[size_t(10 + n) % frames.size()], t += 1.0 / 30);
    for (const auto& target : r.targets) tracked += !target.missing;
    ++n;
  }
  state.counters["tracked_per_frame"] = double(tracked) / double(n);
}

void BM_TrackOnePage(benchmark::State& state) {
  // Static, because the library may call the benchmark several times while it settles the
  // iteration count; the frames are rendered only once, outside the timed loop.
  static const auto frames = TrackingFrames(LoopingPage("box.png", 0.5, 0.5, 1.2));
  RunTracking(state, frames, {"box.png"});
}
BENCHMARK(BM_TrackOnePage)->Unit(benchmark::kMillisecond);

void BM_TrackFourPages(benchmark::State& state) {
  // One page per quarter of the picture. The images must be the same as those handed to
  // RunTracking, which fills the database from them.
  static const auto frames = TrackingFrames(LoopingPage("box.png", 0.26, 0.26, 0.9) + "," +
                                            LoopingPage("home.jpg", 0.72, 0.26, 0.9) + "," +
                                            LoopingPage("building.jpg", 0.26, 0.74, 0.9) + "," +
                                            LoopingPage("box_in_scene.png", 0.72, 0.74, 0.9));
  RunTracking(state, frames, {"box.png", "home.jpg", "building.jpg", "box_in_scene.png"});
}
BENCHMARK(BM_TrackFourPages)->Unit(benchmark::kMillisecond);

// Loading one 1000x1400 page from a PNG file: decoding, features, quality rating, pyramid and indexing.
void BM_LoadTarget1000x1400(benchmark::State& state) {
  engine::Log::SetTerminalEnabled(false);
  const std::string path = (std::filesystem::temp_directory_path() / "catalive-bench-page-1000x1400.png").string();
  cv::imwrite(path, MakePage(7, cv::Size(1000, 1400)));
  TargetDatabase db;
  size_t bytes = 0;
  for (auto _ : state) {
    const auto r = db.AddTarget("page", path, 0.21);
    if (r.ok()) bytes = db.Find(r.id)->MemoryBytes();
    state.PauseTiming();
    // Each round loads into an empty database; the clearing is not timed.
    db.Clear();
    state.ResumeTiming();
  }
  state.counters["entry_KiB"] = double(bytes) / 1024.0;
  std::filesystem::remove(path);
}
BENCHMARK(BM_LoadTarget1000x1400)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Set before any benchmark runs, so that the engine and the baseline are both measured without
  // OpenCV's parallel loops.
  cv::setNumThreads(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
