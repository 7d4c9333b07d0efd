// How long one frame of learning takes for a 1024 x 768 game window. The worst frame is a still
// frame of a new scene while learning: the comparison with the previous frame, the vote of every
// pixel, and the fill of the pixels still under a ball from their mirrors.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/learning_frames.h"
#include "bench/learning_game_frames.h"

namespace vyr::bench {
namespace {

void BM_LearnStillFrameOfANewScene(benchmark::State& state) {
  LearningFrames f;
  int i = 6;
  for (auto _ : state) {
    state.PauseTiming();
    f.Moving(i);
    f.learner.FrameBuffer() = f.frames[static_cast<std::size_t>(i) % f.frames.size()];
    state.ResumeTiming();
    const FrameOutcome o = f.learner.TakeFrame();
    benchmark::DoNotOptimize(o);
    if (!o.voted) state.SkipWithError("the frame did not vote");
    ++i;
  }
}
BENCHMARK(BM_LearnStillFrameOfANewScene)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The scene that first settles pixels: the fill then looks around the most holes.
void BM_LearnThirdScene(benchmark::State& state) {
  std::unique_ptr<LearningFrames> f;
  for (auto _ : state) {
    state.PauseTiming();
    f.reset();  // freeing the last one is no part of the frame
    f = std::make_unique<LearningFrames>(2, 4);
    f->Moving(2);
    f->learner.FrameBuffer() = f->frames[2];
    state.ResumeTiming();
    const FrameOutcome o = f->learner.TakeFrame();
    benchmark::DoNotOptimize(o);
    if (!o.voted) state.SkipWithError("the frame did not vote");
  }
}
BENCHMARK(BM_LearnThirdScene)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)->ReportAggregatesOnly(true);

// Realistic play: the still scenes of a game in the order the game shows them (the rack, the
// break, shots that move one or two balls, the cue held still before each), the balls at rest
// found and left out of each vote. The game starts again when its scenes run out.
void BM_LearnAGameScene(benchmark::State& state) {
  static const GameFrames game;
  auto g = std::make_unique<GameLearner>();
  std::size_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (i == game.frames.size()) {
      g = std::make_unique<GameLearner>();
      i = 0;
    }
    g->Moving(game, i);
    g->learner.FrameBuffer() = game.frames[i];
    state.ResumeTiming();
    const FrameOutcome o = g->learner.TakeFrame();
    benchmark::DoNotOptimize(o);
    if (!o.voted) state.SkipWithError("the frame did not vote");
    ++i;
  }
}
BENCHMARK(BM_LearnAGameScene)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LearnMovingFrame(benchmark::State& state) {
  LearningFrames f;
  int i = 6;
  for (auto _ : state) {
    state.PauseTiming();
    f.learner.FrameBuffer() = f.frames[static_cast<std::size_t>(i) % f.frames.size()];
    state.ResumeTiming();
    benchmark::DoNotOptimize(f.learner.TakeFrame());
    ++i;
  }
}
BENCHMARK(BM_LearnMovingFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A check of a learned table: a still frame compared with the learned picture, then its vote.
void BM_CheckLearnedTable(benchmark::State& state) {
  LearningFrames f;
  f.learner.AdoptPicture(testing::TexturedTable(kLayout));
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    f.Moving(i);
    f.learner.FrameBuffer() = f.frames[static_cast<std::size_t>(i) % f.frames.size()];
    state.ResumeTiming();
    benchmark::DoNotOptimize(f.learner.TakeFrame());
    ++i;
  }
}
BENCHMARK(BM_CheckLearnedTable)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The ball finder's picture follows the learner: one copy of the picture in use.
void BM_HandThePictureToTheFinder(benchmark::State& state) {
  LearningFrames f;
  Image finder;
  for (auto _ : state) {
    finder = f.learner.InUse();
    benchmark::DoNotOptimize(finder.Pixels().data());
  }
}
BENCHMARK(BM_HandThePictureToTheFinder)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace vyr::bench
