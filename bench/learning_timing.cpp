// learning-timing: the learner's frames timed with the system clock, as a plain program, so that
// the Windows build can be timed under Wine (Google Benchmark is not built for Windows here):
//
//   wine build/windows/bin/learning-timing.exe
//
// Prints, for a 1024 x 768 window, the median time of each kind of frame over many frames, in
// milliseconds, and the 90th percentile: on a busy machine a frame now and then waits for the
// processor, which the median leaves out and the percentile shows.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench/learning_frames.h"
#include "bench/learning_game_frames.h"

namespace {

using Clock = std::chrono::steady_clock;
using vyr::bench::LearningFrames;

struct Times {
  std::vector<double> ms;
  void Add(Clock::time_point start) { ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count()); }
  double At(double share) {
    std::sort(ms.begin(), ms.end());
    return ms[static_cast<std::size_t>(share * static_cast<double>(ms.size() - 1))];
  }
};

// Times `frames` frames; `prepare` (not timed) copies the next frame into place.
Times Time(int frames, const std::function<void(int)>& prepare, const std::function<void()>& frame) {
  Times t;
  for (int i = 6; i < 6 + frames; ++i) {
    prepare(i);
    const auto start = Clock::now();
    frame();
    t.Add(start);
  }
  return t;
}

void Print(const char* what, Times t) { std::printf("%-46s %7.3f %7.3f\n", what, t.At(0.5), t.At(0.9)); }

}  // namespace

int main() {
  constexpr int kFrames = 80;
  bool voted = true;
  LearningFrames learning;
  const auto still = [&](LearningFrames& f) {
    return [&f](int i) {
      f.Moving(i);
      f.learner.FrameBuffer() = f.frames[static_cast<std::size_t>(i) % f.frames.size()];
    };
  };
  const Times newScene = Time(kFrames, still(learning), [&] { voted = learning.learner.TakeFrame().voted && voted; });
  const Times moving = Time(
      kFrames, [&](int i) { learning.learner.FrameBuffer() = learning.frames[static_cast<std::size_t>(i) % learning.frames.size()]; },
      [&] { learning.learner.TakeFrame(); });
  // The scene that first settles pixels: the fill then looks around the most holes.
  Times third;
  for (int r = 0; r < 21; ++r) {
    LearningFrames fresh(2, 4);
    still(fresh)(2);
    const auto start = Clock::now();
    voted = fresh.learner.TakeFrame().voted && voted;
    third.Add(start);
  }
  LearningFrames learned;
  learned.learner.AdoptPicture(vyr::testing::TexturedTable(vyr::bench::kLayout));
  const Times check = Time(kFrames, still(learned), [&] { learned.learner.TakeFrame(); });
  vyr::Image finder;
  const Times handOver = Time(kFrames, [](int) {}, [&] { finder = learning.learner.InUse(); });
  std::size_t bytes = 0;
  const Times progress = Time(20, [](int) {}, [&] { bytes = learning.learner.SaveProgress().size(); });

  // Realistic play: every still scene of a game, the balls at rest found and left out.
  const vyr::bench::GameFrames game;
  Times played, first;
  for (int run = 0; run < 3; ++run) {
    vyr::bench::GameLearner g;
    for (std::size_t i = 0; i < game.frames.size(); ++i) {
      g.Moving(game, i);
      g.learner.FrameBuffer() = game.frames[i];
      const auto start = Clock::now();
      const vyr::FrameOutcome o = g.learner.TakeFrame();
      (i == 0 ? first : played).Add(start);
      voted = o.voted && voted;
    }
  }

  std::printf("learning, 1024 x 768 window (%d%% of the reach settled), ms per frame:  median  90th pct\n",
              learning.learner.SettledPercent());
  Print("still frame of a new scene (vote and fill)", newScene);
  Print("still frame of the third scene (widest fill)", third);
  Print("moving frame", moving);
  Print("check of a learned table", check);
  Print("picture handed to the ball finder", handOver);
  Print("progress encoded for its file (every few scenes)", progress);
  Print("a game: the first scene (the rack, every ball found)", first);
  Print("a game: every later scene (balls at rest left out)", played);
  std::printf("(a game of %zu scenes; its slowest later scene %.3f ms)\n", game.frames.size(), played.At(1.0));
  std::printf("(the progress file of this table is %zu bytes)\n", bytes);
  if (!voted) std::printf("a still frame of a new scene did not vote!\n");
  return voted ? 0 : 1;
}
