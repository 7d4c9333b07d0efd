// How long the ball finder and a whole solve take on the enlarged 8-ball table (1024 x 588).
// The desktop here copies the screen with one memory copy per row and shows nothing, so the
// figures are those of the copy, the search and the aim themselves. The finder copies only the
// box its search can reach around the point (125 x 101 pixels); the copy of the whole window is
// measured beside it for comparison.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

#include "app/app.h"
#include "platform/sim/sim_desktop.h"

namespace vyr {
namespace {

constexpr int kWidth = 1024, kHeight = 768, kPictureHeight = 588;
constexpr int kLeft = 100, kTop = 50;

Image Table() {
  Image picture(kWidth, kPictureHeight);
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) picture.Set(x, y, Rgb(20 + x % 60, 90 + y % 50, 60 + (x + y) % 40));
  }
  return picture;
}

class BenchDesktop final : public SimDesktop {
 public:
  Image frame;  // the game window's pixels
  bool CaptureScreenBox(int, int, Image& into, PixelBox box) override {
    const PixelBox b = ClipBox(box, std::min(into.Width(), frame.Width()), std::min(into.Height(), frame.Height()));
    for (int y = b.top; y < b.top + b.height; ++y) {
      std::memcpy(into.Row(y) + b.left, frame.Row(y) + b.left, static_cast<std::size_t>(b.width) * sizeof(Colour));
    }
    return true;
  }
  void OverlayPresent(const Image&, PixelBox) override {}
};

struct Bench {
  BenchDesktop desk;
  App app{desk};

  Bench() {
    desk.Attach(app);
    const Image table = Table();
    app.detection.pic[4] = table;
    desk.frame = Image(kWidth, kHeight, 0x101010);
    for (int y = 0; y < kPictureHeight; ++y) std::memcpy(desk.frame.Row(y), table.Row(y), kWidth * sizeof(Colour));
    for (int i = 0; i < 5; ++i) app.tracking.ballRadiusTable[static_cast<std::size_t>(i)] = kBallRadiusTable[i];
    app.tracking.tableType = 4;
    app.tracking.gameWindowRect = {kLeft, kTop, kWidth, kHeight};
    BuildPocketTable(app, 4);
    app.detection.ResizeCapture(kWidth, kHeight);
    app.overlay.Place(kLeft, kTop, kWidth, 560);
    app.settings.option1 = 2;
  }
  void Ball(int cx, int cy, double r) {
    for (int y = cy - 20; y <= cy + 20; ++y) {
      for (int x = cx - 20; x <= cx + 20; ++x) {
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) desk.frame.Set(x, y, 0xFFFFFF);
      }
    }
  }
};

// The screen copies alone: the box that every call of the finder copies first, and the whole
// window that it used to copy. The rest of each figure below is the search itself.
void ScreenCopyFinderBox(benchmark::State& state) {
  Bench b;
  const PixelBox box{512 - 50, 300 - 50, 125, 101};
  for (auto _ : state) {
    b.desk.CaptureScreenBox(kLeft, kTop, b.app.detection.picT, box);
    benchmark::DoNotOptimize(b.app.detection.picT.Row(300));
  }
}
BENCHMARK(ScreenCopyFinderBox)->Unit(benchmark::kMicrosecond);

void ScreenCopyWholeWindow(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    b.desk.CaptureScreen(kLeft, kTop, b.app.detection.picT);
    benchmark::DoNotOptimize(b.app.detection.picT.Row(0));
  }
}
BENCHMARK(ScreenCopyWholeWindow)->Unit(benchmark::kMicrosecond);

void FindBallWithABall(benchmark::State& state) {
  Bench b;
  b.Ball(512, 300, 16.0);
  const ScreenPoint point{kLeft + 515, kTop + 297};
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindBall(b.app, point));
    if (!b.app.detection.ballFound) state.SkipWithError("no ball found");
  }
}
BENCHMARK(FindBallWithABall)->Unit(benchmark::kMicrosecond);

void FindBallWithABallAutomatic(benchmark::State& state) {
  // The same ball in the automatic mode, which also weighs the ball's size.
  Bench b;
  b.app.settings.option1 = 0;
  b.Ball(512, 300, 16.0);
  const ScreenPoint point{kLeft + 515, kTop + 297};
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindBall(b.app, point));
    if (!b.app.detection.ballFound) state.SkipWithError("no ball found");
  }
}
BENCHMARK(FindBallWithABallAutomatic)->Unit(benchmark::kMicrosecond);

void FindBallOnEmptyCloth(benchmark::State& state) {
  Bench b;
  const ScreenPoint point{kLeft + 300, kTop + 300};
  for (auto _ : state) benchmark::DoNotOptimize(FindBall(b.app, point));
}
BENCHMARK(FindBallOnEmptyCloth)->Unit(benchmark::kMicrosecond);

void FindBallAmongTouchingBalls(benchmark::State& state) {
  // Two balls side by side, touching: the searches along the axes see a region two balls wide,
  // and the ball under the point is looked for among the two.
  Bench b;
  b.Ball(512, 300, 16.0);
  b.Ball(544, 300, 16.0);
  const ScreenPoint point{kLeft + 515, kTop + 297};
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindBall(b.app, point));
    if (!b.app.detection.ballFound) state.SkipWithError("no ball found");
  }
}
BENCHMARK(FindBallAmongTouchingBalls)->Unit(benchmark::kMicrosecond);

void FindBallWorstCase(benchmark::State& state) {
  // A 99 x 99 square: every edge search reaches its limit of 50 and the radius search steps
  // from 16 to 50, yielding all the way; the region is wider than a ball and not round, and the
  // search among touching balls finds no ball in it.
  Bench b;
  for (int y = 300 - 49; y <= 300 + 49; ++y) {
    for (int x = 512 - 49; x <= 512 + 49; ++x) b.desk.frame.Set(x, y, 0xFFFFFF);
  }
  const ScreenPoint point{kLeft + 512, kTop + 300};
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindBall(b.app, point));
    if (b.app.detection.ballFound) state.SkipWithError("a ball found in a square");
  }
  state.counters["yields"] = benchmark::Counter(b.desk.YieldCount(), benchmark::Counter::kAvgIterations);
}
BENCHMARK(FindBallWorstCase)->Unit(benchmark::kMicrosecond);

void WholeSolve(benchmark::State& state) {
  Bench b;
  b.Ball(512, 300, 16.0);
  b.desk.SetCursor(kLeft + 515, kTop + 297);
  for (auto _ : state) {
    SolveAim(b.app);
    if (!b.app.aim.aimEngaged) state.SkipWithError("no aim");
  }
}
BENCHMARK(WholeSolve)->Unit(benchmark::kMicrosecond);

void AimLoopTickEngaged(benchmark::State& state) {
  Bench b;
  b.Ball(512, 300, 16.0);
  b.desk.SetCursor(kLeft + 515, kTop + 297);
  SolveAim(b.app);
  for (auto _ : state) AimLoopTick(b.app);
}
BENCHMARK(AimLoopTickEngaged)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vyr
