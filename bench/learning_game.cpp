// vyr_learning_game: the learner in a game as a player plays it, on the practice table's own scenes
// without a screen (a cloth Vyr has never seen, the rack, the break, shots that move one or two
// balls while the rest rest, the cue held still before each shot). For each layout and cloth it
// prints when the table was learned, how many F2 on balls at rest aimed exactly where the true
// picture aims, the cloth pixels shown uncovered in three scenes that the learned picture has
// wrong, and what a new still scene cost the learner (median and 90th percentile, ms):
//
//   build/bench/bin/vyr_learning_game [--shots N] [--details]

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "unit/game_replay.h"

namespace {

using vyr::testing::GameReplay;
using vyr::testing::ReplayCloth;
using vyr::testing::ReplaySetup;

double At(std::vector<double> v, double share) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(share * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  int shots = 25;
  bool details = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--shots") == 0 && i + 1 < argc) {
      shots = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--details") == 0) {
      details = true;
    } else {
      std::fprintf(stderr, "usage: vyr_learning_game [--shots N] [--details]\n");
      return 2;
    }
  }
  std::printf("%-6s %-9s %5s %9s %13s %13s %16s %8s %9s %9s\n", "layout", "cloth", "seed", "learned", "F2 exact",
              "rested >= 3", "wrong (checked)", "foreign", "scene p50", "scene p90");
  for (const int layout : {1, 2, 3, 4}) {
    for (const ReplayCloth cloth : {ReplayCloth::Textured, ReplayCloth::Lit}) {
      for (const std::uint32_t seed : {31u, 47u}) {
        ReplaySetup setup;
        setup.layout = layout;
        setup.cloth = cloth;
        setup.seed = seed;
        GameReplay game(setup);
        std::vector<double> sceneMs;
        game.PlayUntil(static_cast<std::int64_t>(shots) * setup.shotMs + 1000);
        for (const auto& [voted, ms] : game.FrameTimes()) {
          if (voted) sceneMs.push_back(ms);
        }
        int exact = 0, tries = 0, rested = 0, restedExact = 0;
        for (const vyr::testing::ReplayAim& a : game.Aims()) {
          ++tries;
          exact += a.Exact();
          if (a.rested >= 3) {
            ++rested;
            restedExact += a.Exact();
          }
          if (details && !a.Exact()) {
            std::printf("    shot %d ball %d rested %d at (%d, %d): truth %s (%d, %d), learner %s (%d, %d)\n", a.shot, a.ball,
                        a.rested, a.x, a.y, a.truthFound ? "ball" : "none", a.truthX, a.truthY, a.found ? "ball" : "none",
                        a.foundX, a.foundY);
          }
        }
        long long checked = 0;
        const long long wrong = game.WrongSeenThrice(&checked);
        const std::string learned = game.LearnedAtMs() < 0 ? "never" : std::to_string(game.LearnedAtMs() / 1000) + " s";
        std::printf("%-6d %-9s %5u %9s %6d / %-5d %6d / %-5d %7lld (%6lld) %8lld %9.2f %9.2f\n", layout,
                    cloth == ReplayCloth::Textured ? "textured" : "lit", seed, learned.c_str(), exact, tries, restedExact,
                    rested, wrong, checked, game.MostForeignPixels(), At(sceneMs, 0.5), At(sceneMs, 0.9));
        std::fflush(stdout);
      }
    }
  }
  return 0;
}
