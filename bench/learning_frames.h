#pragma once

// The learner's worst frame, for the benchmark and for the timing program that runs under Wine:
// the enlarged 8-ball table (a 1024 x 768 window), a textured cloth, balls moved between scenes,
// and a spot whose pixels never settle, so that every new still scene votes and then tries to
// fill that spot from its mirrors.

#include <cstdint>
#include <vector>

#include "learning/table_learner.h"
#include "unit/learning_tables.h"

namespace vyr::bench {

inline constexpr int kLayout = 4;
inline constexpr double kSpotX = 300, kSpotY = 200;

struct LearningFrames {
  // `primed` scenes are shown first: six leave most of the reach settled; two leave none, so that
  // the third is the first to settle pixels and fills around the most holes.
  explicit LearningFrames(int primed = 6, int count = 48) : learner(kLayout, testing::SymmetricTable(kLayout)) {
    const Image table = testing::TexturedTable(kLayout);
    for (int i = 0; i < count; ++i) {
      std::vector<testing::PlacedBall> balls =
          testing::RandomBalls(kLayout, 12, static_cast<std::uint32_t>(i) + 1, kSpotX, kSpotY, 20);
      balls.push_back({kSpotX, kSpotY, testing::DarkBall(i)});
      frames.push_back(testing::Scene(table, kLayout, balls));
    }
    for (int i = 0; i < primed; ++i) Show(i);
  }

  // One scene at rest: a frame that moved, then the same frame still. Returns the still one's outcome.
  FrameOutcome Show(int i) {
    Moving(i);
    return Still(i);
  }
  FrameOutcome Moving(int i) {
    learner.FrameBuffer() = frames[static_cast<std::size_t>(i) % frames.size()];
    return learner.TakeFrame();
  }
  FrameOutcome Still(int i) {
    learner.FrameBuffer() = frames[static_cast<std::size_t>(i) % frames.size()];
    return learner.TakeFrame();
  }

  TableLearner learner;
  std::vector<Image> frames;
};

}  // namespace vyr::bench
