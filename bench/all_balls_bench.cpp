// Every ball on the table: the detector against OpenCV's HoughCircles on the same generated frames,
// and a whole shot plan for 22 balls.
//
// First a report: on frames of every layout with 16 to 22 shaded balls (isolated, touching, in
// racks, against cushions, partly hidden at pockets, with a guide line and a cue stick on half of
// them) it counts the balls each detector finds and invents, the centre errors, the cue ball named,
// and the median processor time per frame of both on one thread, measured in the same run. HoughCircles is tuned first on
// frames of its own (a grey frame, a blur, the radius range around the layout's radius; the blur
// and thresholds swept for the best balance of found and invented). Then the Google Benchmark
// figures: the detector per layout, HoughCircles on the whole frame, and a whole plan.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "aiming/planner.h"
#include "aiming/suggest.h"
#include "detection/all_balls.h"
#include "make_assets.h"
#include "table_scene.h"
#include "tracking/tracking.h"

namespace vyr {
namespace {

constexpr Colour kPanel = Rgb(38, 42, 50);  // below the table, as the practice table shows it

PocketTable Pockets(int layout) { return BasePocketTable(layout); }

const Image& Reference(int layout) {
  static Image pictures[5];
  if (pictures[layout].Empty()) pictures[layout] = assets::DrawTable(layout).image;
  return pictures[layout];
}

// A generated table as the whole game window: the picture, and the panel below it.
struct Frame {
  int layout = 0;
  Image window;
  std::vector<scene::TrueBall> balls;
};

Frame MakeFrame(int layout, int index, std::uint32_t seedBase) {
  static constexpr int kRacks[] = {15, 10, 6, 3, 0, 6};
  scene::TableRecipe recipe;
  recipe.balls = 16 + index % 7;
  recipe.rack = kRacks[index % 6];
  recipe.pairs = 1 + index % 3;
  recipe.cushions = 2 + index % 3;
  recipe.pockets = index % 3;
  recipe.lines = index % 2 == 0;
  recipe.cueBall = index % 6 != 5;
  recipe.seed = seedBase + static_cast<std::uint32_t>(100 * layout + index);
  scene::TableShot shot = scene::GenerateTable(Reference(layout), layout, recipe);
  Frame f;
  f.layout = layout;
  const int width = shot.frame.Width(), height = width == 800 ? 600 : 768;
  f.window = Image(width, height, kPanel);
  for (int y = 0; y < shot.frame.Height(); ++y) std::memcpy(f.window.Row(y), shot.frame.Row(y), static_cast<std::size_t>(width) * sizeof(Colour));
  f.balls = std::move(shot.balls);
  return f;
}

std::vector<Frame> MakeFrames(int perLayout, std::uint32_t seedBase) {
  std::vector<Frame> frames;
  for (int layout = 1; layout <= 4; ++layout) {
    for (int i = 0; i < perLayout; ++i) frames.push_back(MakeFrame(layout, i, seedBase));
  }
  return frames;
}

struct Circle {
  double x, y;
  bool cue;
};

// --- The two detectors ---

struct Detector {
  BallScanWork work;
  SeenBalls seen;
  bool kinds = true;  // each ball's kind told, as Vyr asks for them
  std::vector<Circle> Run(const Frame& f) {
    const float r = kBallRadiusTable[f.layout];
    const Image& ref = Reference(f.layout);
    FindAllBalls(f.window, ref, ClothBox(Pockets(f.layout), r, ref.Width(), ref.Height()), r, work, seen,
                 kinds ? f.layout : 0);
    std::vector<Circle> out;
    for (const SeenBall& b : seen.balls) out.push_back({b.x, b.y, b.cue});
    return out;
  }
};

struct HoughSettings {
  int method = cv::HOUGH_GRADIENT;
  bool median = false;  // else a Gaussian blur
  double param1 = 100, param2 = 20;
  std::string Describe() const {
    char text[160];
    std::snprintf(text, sizeof text, "%s, %s blur 5x5, param1 %.0f, param2 %.2f, dp 1, minDist 2r-3, radius r-2..r+2",
                  method == cv::HOUGH_GRADIENT ? "HOUGH_GRADIENT" : "HOUGH_GRADIENT_ALT", median ? "median" : "Gaussian",
                  param1, param2);
    return text;
  }
};

struct Hough {
  explicit Hough(const HoughSettings& settings) : s(settings) {}
  HoughSettings s;
  cv::Mat grey, blurred;
  std::vector<cv::Vec3f> circles;
  // The whole window, or only the cloth box.
  std::vector<Circle> Run(const Frame& f, bool clothOnly = false) {
    // The picture's pixels are the bytes R, G, B, 0: a four-channel RGBA frame, no copy.
    cv::Mat rgba(f.window.Height(), f.window.Width(), CV_8UC4, const_cast<Colour*>(f.window.Row(0)));
    int ox = 0, oy = 0;
    if (clothOnly) {
      const Image& ref = Reference(f.layout);
      const PixelBox b = ClothBox(Pockets(f.layout), kBallRadiusTable[f.layout], ref.Width(), ref.Height());
      rgba = rgba(cv::Rect(b.left, b.top, b.width, b.height));
      ox = b.left;
      oy = b.top;
    }
    cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
    if (s.median) {
      cv::medianBlur(grey, blurred, 5);
    } else {
      cv::GaussianBlur(grey, blurred, cv::Size(5, 5), 1.2);
    }
    const double r = static_cast<double>(kBallRadiusTable[f.layout]);
    cv::HoughCircles(blurred, circles, s.method, 1, 2 * r - 3, s.param1, s.param2, static_cast<int>(std::lround(r)) - 2,
                     static_cast<int>(std::lround(r)) + 2);
    std::vector<Circle> out;
    for (const cv::Vec3f& c : circles) out.push_back({c[0] + ox, c[1] + oy, false});
    return out;
  }
};

// --- Scoring: each true ball matched to the nearest unmatched circle within half a radius ---

struct Score {
  int balls = 0, found = 0, invented = 0;
  int cueFrames = 0, cueRight = 0;
  std::vector<double> errors;
  void Add(const Frame& f, const std::vector<Circle>& seen, bool judgeCue) {
    const double r = static_cast<double>(kBallRadiusTable[f.layout]);
    std::vector<bool> used(seen.size(), false);
    int cueSeen = -1;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (seen[i].cue) cueSeen = static_cast<int>(i);
    }
    int cueTruth = -1;
    for (const scene::TrueBall& t : f.balls) {
      ++balls;
      int best = -1;
      double bestDistance = r / 2;
      for (std::size_t i = 0; i < seen.size(); ++i) {
        const double d = std::hypot(seen[i].x - t.x, seen[i].y - t.y);
        if (!used[i] && d <= bestDistance) {
          bestDistance = d;
          best = static_cast<int>(i);
        }
      }
      if (best < 0) continue;
      used[static_cast<std::size_t>(best)] = true;
      ++found;
      errors.push_back(bestDistance);
      if (t.cue) cueTruth = best;
    }
    invented += static_cast<int>(std::count(used.begin(), used.end(), false));
    if (judgeCue) {
      ++cueFrames;
      const bool hasCue = std::any_of(f.balls.begin(), f.balls.end(), [](const scene::TrueBall& b) { return b.cue; });
      if (hasCue ? (cueTruth >= 0 && cueSeen == cueTruth) : cueSeen < 0) ++cueRight;
    }
  }
  double Quantile(double q) {
    if (errors.empty()) return 0;
    std::sort(errors.begin(), errors.end());
    return errors[std::min(errors.size() - 1, static_cast<std::size_t>(q * static_cast<double>(errors.size())))];
  }
  double Balance() const { return found - 3.0 * invented; }
};

// The processor time of this thread: the machine is shared, and both detectors run on one thread.
double ThreadMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

template <typename Run>
double MedianMicroseconds(const Frame& f, int repeats, Run run) {
  std::vector<double> times;
  for (int k = 0; k < repeats; ++k) {
    const double start = ThreadMicroseconds();
    benchmark::DoNotOptimize(run(f));
    times.push_back(ThreadMicroseconds() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

HoughSettings TuneHough() {
  const std::vector<Frame> tuning = MakeFrames(3, 7000);
  HoughSettings best;
  double bestBalance = -1e9;
  std::vector<HoughSettings> tries;
  for (const bool median : {false, true}) {
    for (const double p1 : {60.0, 100.0, 150.0}) {
      for (const double p2 : {10.0, 13.0, 16.0, 20.0, 24.0, 28.0}) tries.push_back({cv::HOUGH_GRADIENT, median, p1, p2});
    }
    for (const double p1 : {150.0, 300.0}) {
      for (const double p2 : {0.5, 0.65, 0.8, 0.9}) tries.push_back({cv::HOUGH_GRADIENT_ALT, median, p1, p2});
    }
  }
  for (const HoughSettings& s : tries) {
    Hough h(s);
    Score score;
    for (const Frame& f : tuning) score.Add(f, h.Run(f), false);
    if (score.Balance() > bestBalance) {
      bestBalance = score.Balance();
      best = s;
    }
  }
  return best;
}

void Report() {
  const HoughSettings tuned = TuneHough();
  const std::vector<Frame> frames = MakeFrames(12, 1);
  Detector detector;
  Hough hough(tuned);
  Score ours, theirs, theirsCloth;
  std::vector<double> ourTimes, theirTimes, clothTimes, ratios;
  constexpr int kRepeats = 7;
  for (const Frame& f : frames) {
    ours.Add(f, detector.Run(f), true);
    theirs.Add(f, hough.Run(f), false);
    theirsCloth.Add(f, hough.Run(f, true), false);
    const double a = MedianMicroseconds(f, kRepeats, [&](const Frame& g) { return detector.Run(g).size(); });
    const double b = MedianMicroseconds(f, kRepeats, [&](const Frame& g) { return hough.Run(g).size(); });
    const double c = MedianMicroseconds(f, kRepeats, [&](const Frame& g) { return hough.Run(g, true).size(); });
    ourTimes.push_back(a);
    theirTimes.push_back(b);
    clothTimes.push_back(c);
    ratios.push_back(b / a);
  }
  std::printf("All-ball detection on %zu generated frames (4 layouts, 16-22 balls each, %d balls)\n", frames.size(),
              ours.balls);
  std::printf("HoughCircles tuned on 12 other frames: %s\n\n", tuned.Describe().c_str());
  std::printf("| detector | found | invented | centre error p50 / p95 / max (px) | cue ball named | median processor time per frame |\n");
  std::printf("|---|---|---|---|---|---|\n");
  std::printf("| Vyr all-ball detector (cloth box) | %d / %d (%.1f %%) | %d | %.2f / %.2f / %.2f | %d / %d frames | %.0f us |\n",
              ours.found, ours.balls, 100.0 * ours.found / ours.balls, ours.invented, ours.Quantile(0.5),
              ours.Quantile(0.95), ours.Quantile(1.0), ours.cueRight, ours.cueFrames, Median(ourTimes));
  std::printf("| OpenCV HoughCircles (whole frame) | %d / %d (%.1f %%) | %d | %.2f / %.2f / %.2f | - | %.0f us |\n",
              theirs.found, theirs.balls, 100.0 * theirs.found / theirs.balls, theirs.invented, theirs.Quantile(0.5),
              theirs.Quantile(0.95), theirs.Quantile(1.0), Median(theirTimes));
  std::printf("| OpenCV HoughCircles (cloth box only) | %d / %d (%.1f %%) | %d | %.2f / %.2f / %.2f | - | %.0f us |\n\n",
              theirsCloth.found, theirsCloth.balls, 100.0 * theirsCloth.found / theirsCloth.balls, theirsCloth.invented,
              theirsCloth.Quantile(0.5), theirsCloth.Quantile(0.95), theirsCloth.Quantile(1.0), Median(clothTimes));
  std::printf("HoughCircles on the whole frame / the detector, per frame: median %.1f x, lowest %.1f x\n\n",
              Median(ratios), *std::min_element(ratios.begin(), ratios.end()));
  std::fflush(stdout);
}

// --- Google Benchmark figures ---

const Frame& BenchFrame(int layout) {
  static std::vector<Frame> frames;
  if (frames.empty()) {
    for (int l = 1; l <= 4; ++l) {
      // 22 balls: a full rack, pairs, cushions, a ball at a pocket, a guide line and a cue stick.
      scene::TableRecipe recipe;
      recipe.balls = 22;
      recipe.rack = 15;
      recipe.pairs = 1;
      recipe.cushions = 2;
      recipe.pockets = 1;
      recipe.lines = true;
      recipe.seed = 4242u + static_cast<std::uint32_t>(l);
      scene::TableShot shot = scene::GenerateTable(Reference(l), l, recipe);
      Frame f;
      f.layout = l;
      const int width = shot.frame.Width(), height = width == 800 ? 600 : 768;
      f.window = Image(width, height, kPanel);
      for (int y = 0; y < shot.frame.Height(); ++y) std::memcpy(f.window.Row(y), shot.frame.Row(y), static_cast<std::size_t>(width) * sizeof(Colour));
      f.balls = std::move(shot.balls);
      frames.push_back(std::move(f));
    }
  }
  return frames[static_cast<std::size_t>(layout - 1)];
}

void AllBallsDetector(benchmark::State& state) {
  const Frame& f = BenchFrame(static_cast<int>(state.range(0)));
  Detector d;
  for (auto _ : state) benchmark::DoNotOptimize(d.Run(f).size());
  state.counters["balls"] = static_cast<double>(d.seen.balls.size());
}
BENCHMARK(AllBallsDetector)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

// The same without the balls' kinds: what telling them costs.
void AllBallsDetectorWithoutKinds(benchmark::State& state) {
  const Frame& f = BenchFrame(static_cast<int>(state.range(0)));
  Detector d;
  d.kinds = false;
  for (auto _ : state) benchmark::DoNotOptimize(d.Run(f).size());
  state.counters["balls"] = static_cast<double>(d.seen.balls.size());
}
BENCHMARK(AllBallsDetectorWithoutKinds)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

void HoughCirclesWholeFrame(benchmark::State& state) {
  static const HoughSettings tuned = TuneHough();
  const Frame& f = BenchFrame(static_cast<int>(state.range(0)));
  Hough h(tuned);
  for (auto _ : state) benchmark::DoNotOptimize(h.Run(f).size());
  state.counters["circles"] = static_cast<double>(h.circles.size());
}
BENCHMARK(HoughCirclesWholeFrame)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

// A whole plan for 22 balls, the copy of the window excluded: every ball found, the object ball
// and the cue ball picked out, and every shot planned.
void WholePlan22Balls(benchmark::State& state) {
  const int layout = static_cast<int>(state.range(0));
  const Frame& f = BenchFrame(layout);
  const float r = kBallRadiusTable[layout];
  const PocketTable pockets = Pockets(layout);
  const PlanTable table = PlanTableFor(pockets, static_cast<double>(r));
  const Image& ref = Reference(layout);
  const PixelBox box = ClothBox(pockets, r, ref.Width(), ref.Height());
  const scene::TrueBall& object = f.balls.front();
  BallScanWork work;
  SeenBalls seen;
  std::vector<Vec2> others;
  std::size_t shots = 0;
  for (auto _ : state) {
    FindAllBalls(f.window, ref, box, r, work, seen, layout);
    others.clear();
    Vec2 cue, target{object.x, object.y};
    for (std::size_t i = 0; i < seen.balls.size(); ++i) {
      const SeenBall& b = seen.balls[i];
      if (static_cast<int>(i) == seen.cue) {
        cue = {b.x, b.y};
      } else if (std::hypot(b.x - object.x, b.y - object.y) > static_cast<double>(r)) {
        others.push_back({b.x, b.y});
      }
    }
    const std::vector<PlannedShot> plan = PlanShots(table, target, cue, others);
    shots = plan.size();
    benchmark::DoNotOptimize(plan.data());
  }
  state.counters["balls"] = static_cast<double>(seen.balls.size());
  state.counters["shots"] = static_cast<double>(shots);
}
BENCHMARK(WholePlan22Balls)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

// The three easiest shots on a table of 22 balls for every ball of the set ("全部"): each ball
// planned into every pocket, straight and off a cushion, ranked, and the cue ball followed for the
// three. With `found` (range 1) the balls are found in the frame first, as vyr-cli suggest does.
void Suggest22Balls(benchmark::State& state) {
  const int layout = static_cast<int>(state.range(0));
  const bool find = state.range(1) != 0;
  const Frame& f = BenchFrame(layout);
  const float r = kBallRadiusTable[layout];
  const PocketTable pockets = Pockets(layout);
  const PlanTable table = PlanTableFor(pockets, static_cast<double>(r));
  const Image& ref = Reference(layout);
  const PixelBox box = ClothBox(pockets, r, ref.Width(), ref.Height());
  BallScanWork work;
  SeenBalls seen;
  FindAllBalls(f.window, ref, box, r, work, seen, layout);
  std::size_t shots = 0;
  for (auto _ : state) {
    if (find) FindAllBalls(f.window, ref, box, r, work, seen, layout);
    const std::vector<SuggestedShot> best = SuggestShots(table, seen, layout, TargetGroup::All, 3);
    shots = best.size();
    benchmark::DoNotOptimize(best.data());
  }
  state.counters["balls"] = static_cast<double>(seen.balls.size());
  state.counters["shots"] = static_cast<double>(shots);
}
BENCHMARK(Suggest22Balls)->ArgsProduct({{1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vyr

int main(int argc, char** argv) {
  // --no_report skips the report; everything else is Google Benchmark's.
  bool report = true;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--no_report") {
      report = false;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  // Both detectors on one thread, as the detector runs: OpenCV's own threads would only share the
  // same two cores.
  cv::setNumThreads(1);
  if (report) vyr::Report();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
