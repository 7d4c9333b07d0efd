// vyr_learning_aims: how long Vyr takes to learn a table in a game while the player aims, against
// the same game without aims, in the same run. The whole of Vyr runs on the simulated desktop
// beside the practice table's game (a cloth it has never seen, a shot every 12 s, the cue held
// still before each shot), in the automatic mode, with screen copies that see its overlay (as
// under Wine); with aims, the cursor rests on a ball at rest every 7 s. For each layout, cloth and
// seed it prints the game time to "球台：已学会" with and without aims and their ratio, then the
// median of the ratios:
//
//   build/bench/bin/vyr_learning_aims [--every MS] [--limit S] [--layouts 1234]

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "unit/aimed_game.h"

namespace {

using vyr::testing::AimedGame;
using vyr::testing::AimedGameSetup;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Run {
  std::int64_t learnedMs = -1;
  int aims = 0;
  int scenes = 0;
  long long wrong = 0;
};

Run Play(AimedGameSetup setup, std::int64_t limitMs) {
  AimedGame game(setup);
  game.PlayUntil(limitMs, true);
  return {game.LearnedAtMs(), game.AimsEngaged(), game.Voted(), game.WrongLearned()};
}

}  // namespace

int main(int argc, char** argv) {
  std::int64_t every = 7000, limitS = 600;
  std::string layouts = "1234";
  bool late = false, lags = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--every") == 0 && i + 1 < argc) {
      every = std::atoll(argv[++i]);
    } else if (std::strcmp(argv[i], "--limit") == 0 && i + 1 < argc) {
      limitS = std::atoll(argv[++i]);
    } else if (std::strcmp(argv[i], "--late") == 0) {
      late = true;
    } else if (std::strcmp(argv[i], "--lags") == 0) {
      lags = true;
    } else if (std::strcmp(argv[i], "--layouts") == 0 && i + 1 < argc) {
      layouts = argv[++i];
    } else {
      std::fprintf(stderr, "usage: vyr_learning_aims [--every MS] [--limit S] [--layouts 1234]\n");
      return 2;
    }
  }
  std::printf("%-6s %-9s %5s %18s %28s %7s\n", "layout", "cloth", "seed", "learned (wrong px)", "with aims (wrong px)", "ratio");
  std::vector<double> ratios;
  for (const char l : layouts) {
    const int layout = l - '0';
    if (layout < 1 || layout > 4) continue;
    for (const vyr::scene::Artwork cloth : {vyr::scene::Artwork::Textured, vyr::scene::Artwork::Lit}) {
      for (const std::uint32_t seed : {31u, 47u}) {
        AimedGameSetup setup;
        setup.layout = layout;
        setup.artwork = cloth;
        setup.seed = seed;
        setup.presentsLate = late;
        setup.windowOrderLags = lags;
        const Run plain = Play(setup, limitS * 1000);
        setup.aimEveryMs = every;
        const Run aimed = Play(setup, limitS * 1000);
        const auto seconds = [](const Run& r) {
          return r.learnedMs < 0 ? std::string("never") : std::to_string(r.learnedMs / 1000) + " s";
        };
        std::string ratio = "-";
        if (plain.learnedMs > 0 && aimed.learnedMs > 0) {
          const double q = static_cast<double>(aimed.learnedMs) / static_cast<double>(plain.learnedMs);
          ratios.push_back(q);
          char buffer[32];
          std::snprintf(buffer, sizeof buffer, "%.2f", q);
          ratio = buffer;
        }
        std::printf("%-6d %-9s %5u %8s %2d sc (%3lld) %8s %2d sc %3d aims (%3lld) %7s\n", layout,
                    vyr::scene::ArtworkName(cloth), seed, seconds(plain).c_str(), plain.scenes,
                    plain.wrong, seconds(aimed).c_str(), aimed.scenes, aimed.aims, aimed.wrong, ratio.c_str());
        std::fflush(stdout);
      }
    }
  }
  std::printf("median ratio %.2f over %zu games\n", Median(ratios), ratios.size());
  return 0;
}
