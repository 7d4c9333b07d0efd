#pragma once

// The still scenes of a game as a player plays it, for timing the learner in realistic play: the
// practice table's own game on the enlarged 8-ball table (a 1024 x 768 window) with a textured
// cloth, from the rack: the break, then shots that move the cue ball and one object ball while the
// others rest, and the cue held still two or three times before each shot. Every scene is a still
// frame the learner has not seen: the balls at rest are found and left out of its vote.

#include <cstdint>
#include <vector>

#include "game_play.h"
#include "image/image.h"
#include "learning/table_learner.h"
#include "scene.h"
#include "unit/learning_tables.h"

namespace vyr::bench {

inline constexpr int kGameLayout = 4;

struct GameFrames {
  // `shots` shots of the game with seed `seed`: every scene at rest in the order the game shows them.
  explicit GameFrames(int shots = 25, std::uint32_t seed = 31) {
    table = testing::TexturedTable(kGameLayout);
    practice::SceneSetup setup;
    setup.layout = kGameLayout;
    setup.ownPicture = &table;
    setup.placement = practice::Placement::Game;
    setup.seed = seed;
    setup.cue = true;
    practice::Scene scene(setup, [](int) -> const Image* { return nullptr; });
    scene.Start(scene.DefaultSize());
    const LearnGeometry g = LearnGeometryOf(kGameLayout);
    const auto take = [&] {
      const Image& window = scene.Frame();
      Image frame(g.width, g.height, 0);
      for (int y = 0; y < g.height; ++y) std::copy_n(window.Row(y), g.width, frame.Row(y));
      frames.push_back(std::move(frame));
    };
    for (int shot = 0; shot <= shots; ++shot) {
      take();  // the balls at rest
      for (const scene::CueHold& hold : scene.CueHolds()) {
        scene.HoldCue(hold.aim);
        take();
      }
      scene.Shoot();
    }
  }

  Image table;
  std::vector<Image> frames;
};

// A learner of the game's table; frame i shown once by Moving, the next frame it takes of the same
// picture is a still frame of a new scene.
struct GameLearner {
  GameLearner() : learner(kGameLayout, testing::SymmetricTable(kGameLayout)) {}
  void Moving(const GameFrames& game, std::size_t i) {
    learner.FrameBuffer() = game.frames[i];
    learner.TakeFrame();
  }

  TableLearner learner;
};

}  // namespace vyr::bench
