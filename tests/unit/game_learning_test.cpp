// The learner in a game as a player plays it, on the practice table's own scenes: a cloth Vyr has
// never seen, the rack, the break, then shots that move the cue ball and one object ball while the
// others rest, the cue held still before each shot (game_replay.h). Over a matrix of artworks
// (plain, textured, side-lit, a faint elliptical logo, a round logo of a ball's size, spots and
// lines), 8-ball and snooker, a solid or dotted aim line and a still or moving panel below the
// table: every F2 on a ball at rest aims where it aims with the true picture, and the learned
// picture is the true one wherever the game showed it uncovered three times.

#include <gtest/gtest.h>

#include <string>

#include "unit/aimed_game.h"
#include "unit/game_replay.h"

namespace vyr::testing {
namespace {

struct GameCase {
  int layout;
  scene::Artwork artwork;
  bool sprites;
  bool dotted;
  bool movingPanel;
  std::uint32_t seed;
};

std::string CaseName(const GameCase& c) {
  std::string name = std::string(c.layout <= 2 ? "snooker" : "eight_ball") + (c.layout % 2 == 0 ? "_enlarged_" : "_") +
                     scene::ArtworkName(c.artwork) + (c.sprites ? "_sprites" : "") + (c.dotted ? "_dotted" : "_solid") +
                     (c.movingPanel ? "_moving_panel" : "");
  for (char& ch : name) ch = ch == '-' ? '_' : ch;
  return name;
}

// Each artwork on both tables, in one rendering of the balls on one and the other on the other;
// the rendering, the aim line and the panel take every pairing of their values on each table (the
// whole product runs in vyr_learning_game).
std::vector<GameCase> Matrix() {
  std::vector<GameCase> cases;
  for (const int layout : {3, 1}) {
    int k = 0;
    for (const scene::Artwork artwork : scene::kArtworks) {
      const bool eight = layout == 3;
      cases.push_back({layout, artwork, (k + (eight ? 0 : 1)) % 2 == 1, (eight ? k : k / 2) % 2 == 1, (eight ? k / 2 : k) % 2 == 1,
                       31u + 16u * static_cast<std::uint32_t>(k % 2)});
      ++k;
    }
  }
  cases.push_back({2, scene::Artwork::Textured, true, true, true, 31});
  cases.push_back({4, scene::Artwork::FaintLogo, false, false, true, 47});
  return cases;
}

class PlayedGame : public ::testing::TestWithParam<GameCase> {};

TEST_P(PlayedGame, BallsAtRestAreNeverLearnedAndF2OnThemIsExact) {
  const GameCase& c = GetParam();
  ReplaySetup setup;
  setup.layout = c.layout;
  setup.artwork = c.artwork;
  setup.sprites = c.sprites;
  setup.dotted = c.dotted;
  setup.movingPanel = c.movingPanel;
  setup.seed = c.seed;
  // Nine shots: the break, then eight more, F2 tried on six balls at rest after each from the
  // second shot on.
  setup.aimsPerShot = 6;
  GameReplay game(setup);
  game.PlayUntil(9 * setup.shotMs + 2000);
  ASSERT_GE(game.ShotsPlayed(), 9);

  std::string missed;
  int rested = 0;
  for (const ReplayAim& a : game.Aims()) {
    rested += a.rested >= 3;
    if (!a.Exact()) missed += " " + a.Describe() + ";";
  }
  EXPECT_GE(game.Aims().size(), 40u);
  EXPECT_GT(rested, 10);
  EXPECT_EQ(missed, "") << "F2 not where the true picture aims";

  // Learned while the game went on, and right wherever the game showed the table uncovered three
  // times; never a ball or the cue in the picture the finder compares with (a few pixels at the
  // very edge of a ball of nearly the cloth's colour aside).
  EXPECT_GE(game.LearnedAtMs(), 0) << "not learned in nine shots";
  long long checked = 0;
  EXPECT_EQ(game.WrongSeenThrice(&checked), 0);
  EXPECT_GT(checked, 100000);
  EXPECT_LT(game.MostForeignPixels(), 40);
}

TEST(PlayedGameWithAWindow, WhatLayUnderTheWindowIsLearnedWithoutTheCueThatLayThereWhenItWent) {
  // A window of another program lies over the middle of the cloth until the rest of the table is
  // learned; it goes while the cue is held across its corner. Only then is the table learned.
  ReplaySetup setup;
  setup.layout = 1;
  setup.artwork = scene::Artwork::Textured;
  setup.seed = 47;
  setup.cover = {310, 184, 180, 120};
  setup.coverUntilMs = 114000;
  GameReplay game(setup);
  game.PlayUntil(setup.coverUntilMs + 5 * setup.shotMs + 2000);
  ASSERT_GE(game.LearnedAtMs(), setup.coverUntilMs);
  EXPECT_LT(game.LearnedAtMs(), setup.coverUntilMs + 5 * setup.shotMs);
  int exact = 0;
  for (const ReplayAim& a : game.Aims()) exact += a.Exact();
  EXPECT_EQ(exact, static_cast<int>(game.Aims().size()));
  long long checked = 0;
  EXPECT_EQ(game.WrongSeenThrice(&checked), 0);
  EXPECT_GT(checked, 100000);
}

TEST(PlayedGameWithAims, AimsHeldOnTheTableDoNotHoldTheLearningBack) {
  // Where copies see Vyr's drawing, every aim draws over the table and the next one draws
  // elsewhere. The player rests the cursor on a ball every 7 s, the automatic mode aims, and the
  // table is learned about as soon as in the same game without aims.
  AimedGameSetup setup;
  setup.layout = 1;
  setup.seed = 47;
  AimedGame plain(setup);
  plain.PlayUntil(120000, true);
  setup.aimEveryMs = 7000;
  AimedGame aimed(setup);
  aimed.PlayUntil(240000, true);
  ASSERT_GT(plain.LearnedAtMs(), 0);
  ASSERT_GT(aimed.LearnedAtMs(), 0) << "not learned with aims";
  EXPECT_GE(aimed.AimsEngaged(), 4);
  EXPECT_LE(aimed.LearnedAtMs(), plain.LearnedAtMs() * 3 / 2);
  EXPECT_EQ(aimed.WrongLearned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Matrix, PlayedGame, ::testing::ValuesIn(Matrix()),
                         [](const auto& param) { return CaseName(param.param); });

}  // namespace
}  // namespace vyr::testing
