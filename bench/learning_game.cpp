// vyr_learning_game: the learner in a game as a player plays it, on the practice table's own scenes
// without a screen (a cloth Vyr has never seen, the rack, the break, shots that move one or two
// balls while the rest rest, the cue held still before each shot), over the matrix of artworks
// (plain, textured, side-lit, a faint elliptical logo, a round logo of a ball's size, spots and
// lines), ball renderings (anti-aliased at fractional places, whole-pixel sprites), aim lines (solid,
// dotted), panels below the table (still, moving) and tables. For each
// game it prints when the table was learned, how many F2 on balls at rest aimed exactly where they
// aim with the true picture (the ball, the nearest pocket's aim point and 智能选袋's), the pixels
// shown uncovered in three scenes that the learned picture has wrong, and what a new still scene
// cost the learner (median and 90th percentile, ms); then the figures over the whole matrix.
//
//   build/bench/bin/vyr_learning_game [--shots N] [--layouts 1,3] [--seed N] [--details]

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "unit/game_replay.h"

namespace {

using vyr::testing::GameReplay;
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
  std::vector<int> layouts{3, 1};
  std::vector<std::uint32_t> seeds{31u};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--shots") == 0 && i + 1 < argc) {
      shots = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--layouts") == 0 && i + 1 < argc) {
      layouts.clear();
      for (const char* p = argv[++i]; *p != '\0'; ++p) {
        if (*p >= '1' && *p <= '4') layouts.push_back(*p - '0');
      }
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      seeds = {static_cast<std::uint32_t>(std::atoi(argv[++i]))};
    } else if (std::strcmp(argv[i], "--details") == 0) {
      details = true;
    } else {
      std::fprintf(stderr, "usage: vyr_learning_game [--shots N] [--layouts 1,3] [--seed N] [--details]\n");
      return 2;
    }
  }
  std::printf("%-6s %-12s %-7s %-7s %-7s %5s %9s %13s %13s %16s %8s %9s %9s\n", "layout", "artwork", "balls", "line", "panel", "seed",
              "learned", "F2 exact", "rested >= 3", "wrong (checked)", "foreign", "scene p50", "scene p90");
  long long allTries = 0, allExact = 0, allWrong = 0, allChecked = 0, games = 0, neverLearned = 0;
  std::vector<double> learnedSeconds, allScenes;
  std::vector<ReplaySetup> matrix;
  for (const int layout : layouts) {
    for (const vyr::scene::Artwork artwork : vyr::scene::kArtworks) {
      for (const int variant : {0, 1, 2, 3, 4, 5, 6, 7}) {
        for (const std::uint32_t seed : seeds) {
          ReplaySetup setup;
          setup.layout = layout;
          setup.artwork = artwork;
          setup.sprites = (variant & 4) != 0;
          setup.dotted = (variant & 2) != 0;
          setup.movingPanel = (variant & 1) != 0;
          setup.seed = seed;
          matrix.push_back(setup);
        }
      }
    }
  }
  for (const ReplaySetup& setup : matrix) {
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
      if (details && !a.Exact()) std::printf("    %s\n", a.Describe().c_str());
    }
    long long checked = 0;
    const long long wrong = game.WrongSeenThrice(&checked);
    const std::string learned = game.LearnedAtMs() < 0 ? "never" : std::to_string(game.LearnedAtMs() / 1000) + " s";
    std::printf("%-6d %-12s %-7s %-7s %-7s %5u %9s %6d / %-5d %6d / %-5d %7lld (%6lld) %8lld %9.2f %9.2f\n", setup.layout,
                vyr::scene::ArtworkName(setup.artwork), setup.sprites ? "sprites" : "aa", setup.dotted ? "dotted" : "solid",
                setup.movingPanel ? "moving" : "still", setup.seed, learned.c_str(), exact, tries, restedExact, rested, wrong, checked,
                game.MostForeignPixels(), At(sceneMs, 0.5), At(sceneMs, 0.9));
    std::fflush(stdout);
    ++games;
    allTries += tries;
    allExact += exact;
    allWrong += wrong;
    allChecked += checked;
    if (game.LearnedAtMs() < 0) {
      ++neverLearned;
    } else {
      learnedSeconds.push_back(static_cast<double>(game.LearnedAtMs()) / 1000.0);
    }
    allScenes.insert(allScenes.end(), sceneMs.begin(), sceneMs.end());
  }
  std::printf("\nover %lld games of %d shots: F2 exact %lld of %lld (%.2f %%); wrong pixels %lld of %lld checked; "
              "learned after %.0f s (median), %.0f s (slowest), never in %lld; a new scene %.2f ms (median), %.2f ms (p90)\n",
              games, shots, allExact, allTries, allTries > 0 ? 100.0 * static_cast<double>(allExact) / static_cast<double>(allTries) : 0.0,
              allWrong, allChecked, At(learnedSeconds, 0.5), At(learnedSeconds, 1.0), neverLearned, At(allScenes, 0.5), At(allScenes, 0.9));
  return 0;
}
