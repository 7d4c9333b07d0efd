// The learner in a game as a player plays it, on the practice table's own scenes: a cloth Vyr has
// never seen, the rack, the break, then shots that move the cue ball and one object ball while the
// others rest, the cue held still before each shot (game_replay.h).

#include <gtest/gtest.h>

#include <string>

#include "unit/aimed_game.h"
#include "unit/game_replay.h"

namespace vyr::testing {
namespace {

struct GameCase {
  const char* name;
  int layout;
  ReplayCloth cloth;
  std::uint32_t seed;
};

class PlayedGame : public ::testing::TestWithParam<GameCase> {};

TEST_P(PlayedGame, BallsAtRestAreNeverLearnedAndF2OnThemIsExact) {
  const GameCase& c = GetParam();
  ReplaySetup setup;
  setup.layout = c.layout;
  setup.cloth = c.cloth;
  setup.seed = c.seed;
  GameReplay game(setup);
  // Nine shots: the break, then eight more, F2 tried on every ball at rest after each from the
  // second shot on.
  game.PlayUntil(9 * setup.shotMs + 2000);
  ASSERT_GE(game.ShotsPlayed(), 9);

  std::string missed;
  int rested = 0;
  for (const ReplayAim& a : game.Aims()) {
    rested += a.rested >= 3;
    if (a.Exact()) continue;
    missed += " shot " + std::to_string(a.shot) + " ball " + std::to_string(a.ball) + " (at rest " + std::to_string(a.rested) +
              " shots): the true picture " + (a.truthFound ? "(" + std::to_string(a.truthX) + ", " + std::to_string(a.truthY) + ")" : "none") +
              ", the learner's " + (a.found ? "(" + std::to_string(a.foundX) + ", " + std::to_string(a.foundY) + ")" : "none") + ";";
  }
  EXPECT_GT(game.Aims().size(), 40u);
  EXPECT_GT(rested, 10);
  EXPECT_EQ(missed, "") << "F2 not where the true picture aims";

  // Learned while the game went on, and right wherever the game showed the cloth uncovered three
  // times; never a ball or the cue in the picture the finder compares with (a few pixels at the
  // very edge of a ball of nearly the cloth's colour aside).
  EXPECT_GE(game.LearnedAtMs(), 0) << "not learned in nine shots";
  long long checked = 0;
  EXPECT_EQ(game.WrongSeenThrice(&checked), 0);
  EXPECT_GT(checked, 100000);
  EXPECT_LT(game.MostForeignPixels(), 40);
}

TEST(PlayedGameWithAWindow, WhatLayUnderTheWindowIsLearnedWithoutTheCueThatLayThereWhenItWent) {
  // A window of another program lies over the middle of the cloth until after the table is
  // learned; it goes while the cue is held across its corner.
  ReplaySetup setup;
  setup.layout = 1;
  setup.cloth = ReplayCloth::Textured;
  setup.seed = 47;
  setup.cover = {310, 184, 180, 120};
  setup.coverUntilMs = 114000;
  GameReplay game(setup);
  game.PlayUntil(setup.coverUntilMs + 5 * setup.shotMs + 2000);
  ASSERT_GE(game.LearnedAtMs(), 0);
  ASSERT_LT(game.LearnedAtMs(), setup.coverUntilMs);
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

INSTANTIATE_TEST_SUITE_P(Tables, PlayedGame,
                         ::testing::Values(GameCase{"eight_ball_side_lit", 3, ReplayCloth::Lit, 31},
                                           GameCase{"snooker_textured", 1, ReplayCloth::Textured, 47},
                                           GameCase{"enlarged_snooker_textured", 2, ReplayCloth::Textured, 31}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vyr::testing
