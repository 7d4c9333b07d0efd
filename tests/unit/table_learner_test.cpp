#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "cue.h"
#include "learning/table_learner.h"
#include "unit/learning_tables.h"

namespace vyr::testing {
namespace {

using Kind = FrameOutcome::Kind;

constexpr int kLayout = 3;
constexpr double kSpotX = 220, kSpotY = 160;  // a place on the cloth away from both axes
const double kRadius = static_cast<double>(kBallRadiusTable[kLayout]);

// Shows the frame twice, as two ticks of a table at rest: the second time it is a still frame.
FrameOutcome Still(TableLearner& learner, const Image& frame) {
  learner.FrameBuffer() = frame;
  learner.TakeFrame();
  learner.FrameBuffer() = frame;
  return learner.TakeFrame();
}

FrameOutcome Take(TableLearner& learner, const Image& frame) {
  learner.FrameBuffer() = frame;
  return learner.TakeFrame();
}

// Scenes of six balls moved at random, plus whatever `extra` adds; until the table is learned
// or `scenes` have passed. Returns the scenes shown.
int PlayScenes(TableLearner& learner, const Image& table, int scenes,
               const std::function<void(int, std::vector<PlacedBall>&)>& extra = {}, std::uint32_t seed = 1,
               bool untilLearned = true) {
  for (int s = 0; s < scenes; ++s) {
    std::vector<PlacedBall> balls = RandomBalls(kLayout, 6, seed + static_cast<std::uint32_t>(s), kSpotX, kSpotY, kRadius + 2);
    if (extra) extra(s, balls);
    Still(learner, Scene(table, kLayout, balls));
    if (untilLearned && learner.Phase() == LearnPhase::Learned) return s + 1;
  }
  return scenes;
}

// Balls of changing colours on one spot, scene after scene: its pixels never settle.
void BusySpot(int s, std::vector<PlacedBall>& balls) { balls.push_back({kSpotX, kSpotY, DarkBall(s)}); }

// Every pixel the learner calls learned has the table's own colour.
void ExpectLearnedPixelsTrue(const TableLearner& learner, const Image& table) {
  long long wrong = 0;
  for (int y = 0; y < table.Height(); ++y) {
    for (int x = 0; x < table.Width(); ++x) {
      if (learner.Decided(x, y) && learner.Learned().At(x, y) != table.At(x, y)) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

bool SpotDecided(const TableLearner& learner) {
  for (int dy = -8; dy <= 8; ++dy) {
    for (int dx = -8; dx <= 8; ++dx) {
      if (learner.Decided(static_cast<int>(kSpotX) + dx, static_cast<int>(kSpotY) + dy)) return true;
    }
  }
  return false;
}

TEST(LearnGeometry, ReachIsThePocketRectangleGrownByABallAndClipped) {
  const LearnGeometry g = LearnGeometryOf(1);
  EXPECT_EQ(g.width, 800);
  EXPECT_EQ(g.height, 462);
  EXPECT_EQ(g.ballDiameter, 21);                              // 2 x 10.2, rounded up
  EXPECT_EQ(g.reach, (PixelBox{35 - 21, 50 - 21, 730 + 43, 388 + 43}));  // pockets 35..765 x 50..438
  EXPECT_EQ(g.mirrorX, 800);
  EXPECT_EQ(g.mirrorY, 488);
  EXPECT_EQ(LearnGeometryOf(4).reach, (PixelBox{72 - 32, 83 - 32, 880 + 65, 447 + 65}));
  EXPECT_EQ(LearnGeometryOf(0).width, 0);
}

TEST(TableLearner, OnlyStillFramesOfNewScenesCount) {
  const Image table = TexturedTable(kLayout);
  TableLearner learner(kLayout, SymmetricTable(kLayout));  // a built-in picture that does not fit
  const Image a = Scene(table, kLayout, RandomBalls(kLayout, 5, 1));
  const Image b = Scene(table, kLayout, RandomBalls(kLayout, 5, 2));
  EXPECT_EQ(Take(learner, a).kind, Kind::NoPrevious);
  EXPECT_EQ(Take(learner, b).kind, Kind::Moving);
  EXPECT_EQ(learner.Scenes(), 0);
  FrameOutcome o = Take(learner, b);
  EXPECT_EQ(o.kind, Kind::NewScene);
  EXPECT_TRUE(o.voted);
  EXPECT_EQ(learner.Phase(), LearnPhase::Learning);
  // The same scene again adds nothing, also after another scene in between.
  EXPECT_EQ(Take(learner, b).kind, Kind::SeenBefore);
  EXPECT_EQ(Take(learner, a).kind, Kind::Moving);
  EXPECT_EQ(Take(learner, a).kind, Kind::NewScene);
  EXPECT_EQ(Take(learner, b).kind, Kind::Moving);
  o = Take(learner, b);
  EXPECT_EQ(o.kind, Kind::SeenBefore);
  EXPECT_FALSE(o.voted);
  EXPECT_EQ(learner.Scenes(), 2);
  // What changes outside the finder's reach (the title strip) does not make a frame move.
  Image animated = b;
  animated.Set(5, 5, 0x123456);
  EXPECT_EQ(Take(learner, animated).kind, Kind::SeenBefore);
  // A dropped copy leaves nothing to compare the next frame with.
  learner.DropFrame();
  EXPECT_EQ(Take(learner, b).kind, Kind::NoPrevious);
  EXPECT_EQ(learner.Scenes(), 2);
}

TEST(TableLearner, WhatAFrameHidOrTheNextOneHidesIsNoMovement) {
  // Vyr's drawing (a ring and a line where copies see the overlay) changes between two looks at
  // the same scene: it went, came, or moved on to another ball. Where either look hid it, the
  // table did not move.
  const Image table = TexturedTable(kLayout);
  TableLearner learner(kLayout, SymmetricTable(kLayout));
  const Image scene = Scene(table, kLayout, RandomBalls(kLayout, 5, 1));
  const auto drawn = [&](PixelBox box) {
    Image frame = scene;
    frame.FillRect(box.left, box.top, box.width, box.height, 0x0000FF);
    return frame;
  };
  const auto hiding = [&](PixelBox box) {
    SampleMask mask(learner.Geometry().width, learner.Geometry().height);
    mask.AddBox(box);
    return mask;
  };
  const PixelBox ring{300, 200, 30, 30}, elsewhere{500, 260, 30, 30};
  learner.FrameBuffer() = drawn(ring);
  EXPECT_EQ(learner.TakeFrame(hiding(ring)).kind, Kind::NoPrevious);
  learner.FrameBuffer() = scene;  // the drawing went
  EXPECT_TRUE(learner.TakeFrame().judged);
  learner.FrameBuffer() = drawn(elsewhere);  // and came back elsewhere
  EXPECT_TRUE(learner.TakeFrame(hiding(elsewhere)).judged);
  learner.FrameBuffer() = drawn(ring);  // moved on
  EXPECT_TRUE(learner.TakeFrame(hiding(ring)).judged);
  // A change where neither look hid anything is movement still.
  Image moved = drawn(ring);
  moved.FillRect(100, 300, 4, 4, 0x00FFFF);
  learner.FrameBuffer() = moved;
  EXPECT_EQ(learner.TakeFrame(hiding(ring)).kind, Kind::Moving);
}

TEST(TableLearner, ABuiltInPictureThatFitsNeedsNoLearning) {
  const Image table = SymmetricTable(kLayout);
  TableLearner fits(kLayout, table);
  EXPECT_EQ(fits.Phase(), LearnPhase::Unchecked);
  const FrameOutcome o = Still(fits, Scene(table, kLayout, RandomBalls(kLayout, 15, 3)));
  EXPECT_TRUE(o.judged);
  EXPECT_LT(o.disagreement, 0.1);
  EXPECT_EQ(fits.Phase(), LearnPhase::BuiltIn);
  EXPECT_FALSE(o.voted);
  EXPECT_EQ(fits.InUse(), table);
  // One shade off everywhere: learning begins with this very scene.
  Image tinted = table;
  for (int y = 0; y < tinted.Height(); ++y) {
    for (int x = 0; x < tinted.Width(); ++x) tinted.Set(x, y, tinted.At(x, y) + 0x000100);
  }
  TableLearner differs(kLayout, table);
  EXPECT_TRUE(Still(differs, Scene(tinted, kLayout, RandomBalls(kLayout, 15, 3))).voted);
  EXPECT_EQ(differs.Phase(), LearnPhase::Learning);
  // Nothing settled; only the pixels under the scene's 15 balls, which wait for them to move, count.
  EXPECT_GT(differs.SettledPercent(), 0);
  EXPECT_LE(differs.SettledPercent(), 5);
  EXPECT_FALSE(differs.Relearning());
  // The cloth of a table that fitted the built-in picture changes: a table seen for the first
  // time, learned without a word of a picture that does not fit.
  for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(TableLearner::kConfirmScenes); ++s) {
    Still(fits, Scene(tinted, kLayout, RandomBalls(kLayout, 15, 10 + s)));
  }
  EXPECT_EQ(fits.Phase(), LearnPhase::Learning);
  EXPECT_FALSE(fits.Relearning());
}

// Whether the pixel lies within half a pixel of the edge of a ball of the scene.
bool AtABallsEdge(const std::vector<PlacedBall>& balls, int x, int y) {
  for (const PlacedBall& b : balls) {
    if (std::fabs(std::hypot(x - b.x, y - b.y) - kRadius) <= 0.5 + 0.71) return true;
  }
  return false;
}

TEST(TableLearner, LearnsATexturedTableFromMovingBalls) {
  const Image table = TexturedTable(kLayout);
  const Image builtIn = SymmetricTable(kLayout);
  TableLearner learner(kLayout, builtIn);
  const PixelBox reach = learner.Geometry().reach;
  bool learned = false, partly = false;
  std::vector<PlacedBall> shown;  // every ball shown so far
  for (int s = 0; s < 40 && !learned; ++s) {
    const std::vector<PlacedBall> balls = RandomBalls(kLayout, 10, 100 + static_cast<std::uint32_t>(s));
    shown.insert(shown.end(), balls.begin(), balls.end());
    Still(learner, Scene(table, kLayout, balls));
    learned = learner.Phase() == LearnPhase::Learned;
    if (!learned) {
      // While learning the finder compares with what the scenes showed of the table, balls left
      // out, from the first scene on: never a ball, and the built-in picture only where no scene
      // has shown the table yet. (A pixel at the very edge of a ball of nearly the cloth's colour
      // may be taken for the cloth there, which it nearly is, until a later scene shows it.)
      partly = partly || (learner.SettledPercent() > 0 && learner.SettledPercent() < 100);
      long long wrong = 0, atEdges = 0, shownCloth = 0;
      for (int y = 0; y < table.Height(); ++y) {
        for (int x = 0; x < table.Width(); ++x) {
          const Colour c = learner.InUse().At(x, y);
          const bool bad = c != table.At(x, y) && (c != builtIn.At(x, y) || learner.Decided(x, y));
          const bool edge = bad && !learner.Decided(x, y) && AtABallsEdge(shown, x, y);
          if (bad && !edge && wrong < 5) ADD_FAILURE() << "pixel " << x << ", " << y;
          wrong += bad && !edge;
          atEdges += edge;
          shownCloth += reach.Contains(x, y) && c == table.At(x, y);
        }
      }
      EXPECT_EQ(wrong, 0) << "after " << s + 1 << " scenes";
      EXPECT_LT(atEdges, 100) << "after " << s + 1 << " scenes";
      EXPECT_GT(shownCloth * 10, 9LL * reach.width * reach.height) << "after " << s + 1 << " scenes";
    }
  }
  ASSERT_TRUE(learned);
  EXPECT_TRUE(partly);
  EXPECT_GE(learner.Scenes(), TableLearner::kSettleVotes);
  EXPECT_EQ(learner.InUse(), table);
  EXPECT_EQ(learner.SettledPercent(), 100);
  EXPECT_EQ(learner.Undecided(nullptr), 0);
}

TEST(TableLearner, APixelStillUnderABallTakesItsMirrorsColourWhereTheTableIsSymmetric) {
  const Image table = SymmetricTable(kLayout);
  TableLearner learner(kLayout, TexturedTable(kLayout));
  const int scenes = PlayScenes(learner, table, 40, BusySpot);
  ASSERT_EQ(learner.Phase(), LearnPhase::Learned) << "after " << scenes << " scenes";
  // The spot never settled by itself; its mirrors gave it the table's colour.
  EXPECT_EQ(learner.InUse(), table);
  EXPECT_TRUE(SpotDecided(learner));
}

struct AsymmetricCase {
  const char* name;
  std::function<Image()> table;
};

class NoMirrorFill : public ::testing::TestWithParam<AsymmetricCase> {};

TEST_P(NoMirrorFill, WhereTheArtworkIsNotSymmetric) {
  const Image table = GetParam().table();
  TableLearner learner(kLayout, SymmetricTable(1 + kLayout % 4));
  PlayScenes(learner, table, 40, BusySpot);
  // Everything else is learned; the spot under the ball is not, and nothing took a wrong colour.
  // The table counts as learned: the spot waits under the ball of the latest scene.
  EXPECT_EQ(learner.Phase(), LearnPhase::Learned);
  EXPECT_GE(learner.SettledPercent(), 99);
  EXPECT_FALSE(SpotDecided(learner));
  ExpectLearnedPixelsTrue(learner, table);
  PixelBox box;
  EXPECT_GT(learner.Undecided(&box), 300);
  EXPECT_TRUE(box.Contains(static_cast<int>(kSpotX), static_cast<int>(kSpotY)));
}

INSTANTIATE_TEST_SUITE_P(
    Tables, NoMirrorFill,
    ::testing::Values(AsymmetricCase{"textured", [] { return TexturedTable(kLayout); }},
                      AsymmetricCase{"lit_from_one_side", [] { return CornerLitTable(kLayout); }},
                      AsymmetricCase{"logo_under_the_ball",
                                     [] {
                                       Image logo = SymmetricTable(kLayout);
                                       DrawLogo(logo, static_cast<int>(kSpotX) - 4, static_cast<int>(kSpotY) - 18);
                                       return logo;
                                     }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(TableLearner, ABallAtRestIsNeverLearnedAsTheTable) {
  const Image table = TexturedTable(kLayout);
  TableLearner learner(kLayout, SymmetricTable(kLayout));
  const PlacedBall still{kSpotX, kSpotY, scene::EightBallLook(3)};
  const auto withIt = [&](int, std::vector<PlacedBall>& balls) { balls.push_back(still); };
  const int x = static_cast<int>(kSpotX), y = static_cast<int>(kSpotY);
  const Colour ballCentre = Scene(table, kLayout, {still}).At(x, y);
  // It rests while the other balls move, scene after scene, for 200 shots: the table is learned
  // around it, and counts as learned with the ball's place waiting for it to move.
  const int scenes = PlayScenes(learner, table, 40, withIt);
  ASSERT_EQ(learner.Phase(), LearnPhase::Learned);
  PlayScenes(learner, table, 200 - scenes, withIt, 300, false);
  EXPECT_FALSE(SpotDecided(learner));
  EXPECT_NE(learner.InUse().At(x, y), ballCentre);
  ExpectLearnedPixelsTrue(learner, table);
  // Once it has gone, its place is learned within the votes a pixel needs to settle.
  for (int s = 1; s <= TableLearner::kSettleVotes; ++s) {
    Still(learner, Scene(table, kLayout, RandomBalls(kLayout, 6, 500 + static_cast<std::uint32_t>(s), kSpotX, kSpotY, kRadius + 2)));
  }
  EXPECT_TRUE(SpotDecided(learner));
  ExpectLearnedPixelsTrue(learner, table);
}

TEST(TableLearner, ChangedArtworkIsConfirmedByDistinctScenesAndLearnedAgain) {
  const Image before = TexturedTable(kLayout, 1), after = TexturedTable(kLayout, 2);
  const Image builtIn = SymmetricTable(kLayout);
  TableLearner learner(kLayout, builtIn);
  PlayScenes(learner, before, 40);
  ASSERT_EQ(learner.Phase(), LearnPhase::Learned);
  const auto scene = [&](const Image& table, std::uint32_t seed) { return Scene(table, kLayout, RandomBalls(kLayout, 6, seed)); };

  // One scene of another cloth: the finder goes back to the built-in picture at once.
  FrameOutcome o = Still(learner, scene(after, 900));
  EXPECT_TRUE(o.suspect);
  EXPECT_GT(o.disagreement, 0.9);
  EXPECT_FALSE(o.changeConfirmed);
  EXPECT_EQ(learner.InUse(), builtIn);
  EXPECT_EQ(learner.Phase(), LearnPhase::Learned);
  // The same scene seen again confirms nothing; the old table again refutes it.
  EXPECT_FALSE(Still(learner, scene(after, 900)).changeConfirmed);
  EXPECT_FALSE(Still(learner, scene(after, 901)).changeConfirmed);
  o = Still(learner, scene(before, 902));
  EXPECT_FALSE(o.suspect);
  EXPECT_TRUE(o.voted);
  EXPECT_EQ(learner.InUse(), before);

  // Three new scenes in a row that disagree: learning starts again with the third.
  EXPECT_FALSE(Still(learner, scene(after, 903)).changeConfirmed);
  EXPECT_FALSE(Still(learner, scene(after, 904)).changeConfirmed);
  o = Still(learner, scene(after, 905));
  EXPECT_TRUE(o.changeConfirmed);
  EXPECT_TRUE(o.voted);
  EXPECT_EQ(learner.Phase(), LearnPhase::Learning);
  EXPECT_TRUE(learner.Relearning());
  EXPECT_EQ(learner.Scenes(), 1);
  // From then on the finder compares with what the new table's scenes show of it.
  long long shown = 0;
  for (int y = 0; y < after.Height(); ++y) {
    for (int x = 0; x < after.Width(); ++x) shown += learner.InUse().At(x, y) == after.At(x, y);
  }
  EXPECT_GT(shown * 10, 9LL * after.Width() * after.Height());
  PlayScenes(learner, after, 40, {}, 950);
  EXPECT_EQ(learner.Phase(), LearnPhase::Learned);
  EXPECT_FALSE(learner.Relearning());
  EXPECT_EQ(learner.InUse(), after);
}

TEST(TableLearner, WhatHasSettledWhileLearningMustKeepAgreeing) {
  const Image before = TexturedTable(kLayout, 1), after = TexturedTable(kLayout, 2);
  TableLearner learner(kLayout, SymmetricTable(kLayout));
  PlayScenes(learner, before, 4, {}, 1, false);
  ASSERT_EQ(learner.Phase(), LearnPhase::Learning);
  ASSERT_GT(learner.SettledPercent(), 50);
  int confirmedAt = 0;
  for (int s = 1; s <= 3 && confirmedAt == 0; ++s) {
    if (Still(learner, Scene(after, kLayout, RandomBalls(kLayout, 6, 70 + static_cast<std::uint32_t>(s)))).changeConfirmed) confirmedAt = s;
  }
  EXPECT_EQ(confirmedAt, TableLearner::kConfirmScenes);
  // No picture of its own was ever whole: the table is one seen for the first time, not a change.
  EXPECT_FALSE(learner.Relearning());
  ExpectLearnedPixelsTrue(learner, after);
}

// Forty scenes with a window over `box` of the table (its text changing from scene to scene), left
// out of every frame.
void LearnUnderAWindow(TableLearner& learner, const Image& table, PixelBox box) {
  SampleMask hidden(table.Width(), table.Height());
  hidden.AddBox(box);
  for (int s = 0; s < 40; ++s) {
    Image frame = Scene(table, kLayout, RandomBalls(kLayout, 6, 40 + static_cast<std::uint32_t>(s)));
    for (int y = box.top; y < box.top + box.height; ++y) {
      for (int x = box.left; x < box.left + box.width; ++x) frame.Set(x, y, (x + y + s) % 7 == 0 ? 0 : 0xF0F0F0);
    }
    learner.FrameBuffer() = frame;
    learner.TakeFrame(hidden);
    learner.FrameBuffer() = frame;
    learner.TakeFrame(hidden);
  }
}

TEST(TableLearner, VyrsOwnWindowIsNoPartOfTheTable) {
  const Image table = TexturedTable(kLayout), builtIn = SymmetricTable(kLayout);
  TableLearner learner(kLayout, builtIn);
  // Vyr's window lies over the cloth.
  const PixelBox own{500, 300, 200, 120};
  LearnUnderAWindow(learner, table, own);
  // What the window hides has no vote: the table is not said to be learned while it is there.
  ASSERT_EQ(learner.Phase(), LearnPhase::Learning);
  EXPECT_LT(learner.SettledPercent(), 100);
  // Learned everywhere else; under the window, nothing was taken from it.
  ExpectLearnedPixelsTrue(learner, table);
  EXPECT_FALSE(learner.Decided(600, 350));
  EXPECT_EQ(learner.InUse().At(600, 350), builtIn.At(600, 350));
  Image expected = table;
  for (int y = own.top; y < own.top + std::min(own.height, 444 - own.top); ++y) {
    for (int x = own.left; x < own.left + own.width; ++x) expected.Set(x, y, learner.InUse().At(x, y));
  }
  EXPECT_EQ(learner.InUse(), expected);
  // Once the window has gone, the scenes fill in what lay under it, and the table is learned.
  for (std::uint32_t after = 0; after < 12 && !(learner.InUse() == table && learner.Phase() == LearnPhase::Learned); ++after) {
    Still(learner, Scene(table, kLayout, RandomBalls(kLayout, 6, 900 + after)));
  }
  EXPECT_EQ(learner.Phase(), LearnPhase::Learned);
  EXPECT_EQ(learner.InUse(), table);
}

TEST(TableLearner, AWindowThatCameAfterTheFirstScenesHoldsBackOnlyWhatItHides) {
  // Pixels with a vote that a window (or Vyr's drawing, where copies see it) now hides count as
  // learned, waiting for it to go, as those under the balls at rest do; one without a vote never.
  const Image table = TexturedTable(kLayout);
  TableLearner learner(kLayout, SymmetricTable(kLayout));
  Still(learner, Scene(table, kLayout, RandomBalls(kLayout, 6, 1, kSpotX, kSpotY, 40)));
  const PixelBox chat{static_cast<int>(kSpotX) - 30, static_cast<int>(kSpotY) - 20, 60, 40};
  SampleMask hidden(table.Width(), table.Height());
  hidden.AddBox(chat);
  for (std::uint32_t s = 2; s < 40 && learner.Phase() != LearnPhase::Learned; ++s) {
    const Image frame = Scene(table, kLayout, RandomBalls(kLayout, 6, s, kSpotX, kSpotY, 40));
    for (int t = 0; t < 2; ++t) {
      learner.FrameBuffer() = frame;
      learner.TakeFrame(hidden);
    }
  }
  EXPECT_EQ(learner.Phase(), LearnPhase::Learned);
  EXPECT_FALSE(learner.Decided(static_cast<int>(kSpotX), static_cast<int>(kSpotY)));
  ExpectLearnedPixelsTrue(learner, table);
}

TEST(TableLearner, ScreenshotsAreScenes) {
  const Image table = TexturedTable(kLayout);
  TableLearner two(kLayout, Image());
  for (std::uint32_t s = 1; s <= 2; ++s) two.LearnScene(Scene(table, kLayout, RandomBalls(kLayout, 2, s)));
  EXPECT_EQ(two.Undecided(nullptr), 800LL * 464);  // two votes settle nothing
  TableLearner learner(kLayout, Image());
  std::vector<PlacedBall> balls;
  for (int i = 0; i < 5; ++i) {
    // Two balls in each shot, never twice on the same place; a larger window is cut.
    Image shot = Scene(table, kLayout, {{150.0 + i * 100, 200, scene::EightBallLook(1)}, {200.0 + i * 100, 350, scene::EightBallLook(9)}});
    shot.Resize(800, 600, 0x202020);
    EXPECT_TRUE(learner.LearnScene(shot).voted);
  }
  EXPECT_FALSE(learner.LearnScene(Image(800, 400)).judged);  // too small: not counted
  EXPECT_EQ(learner.Undecided(nullptr), 0);
  EXPECT_EQ(learner.Composed(), table);
  EXPECT_EQ(learner.Phase(), LearnPhase::Learned);
}

TEST(TableLearner, ProgressSurvivesARoundTrip) {
  const Image table = TexturedTable(kLayout);
  const Image builtIn = SymmetricTable(kLayout);
  TableLearner learner(kLayout, builtIn);
  PlayScenes(learner, table, 4, {}, 1, false);
  ASSERT_EQ(learner.Phase(), LearnPhase::Learning);
  const std::vector<std::uint8_t> bytes = learner.SaveProgress();
  TableLearner restored(kLayout, builtIn);
  EXPECT_EQ(restored.RestoreProgress(bytes), "");
  EXPECT_EQ(restored.Phase(), LearnPhase::Learning);
  EXPECT_EQ(restored.Scenes(), learner.Scenes());
  EXPECT_EQ(restored.SettledPercent(), learner.SettledPercent());
  EXPECT_EQ(restored.InUse(), learner.InUse());
  EXPECT_EQ(restored.Composed(), learner.Composed());
  EXPECT_EQ(restored.SaveProgress(), bytes);
  // Both go on alike, and a learned table comes back learned.
  PlayScenes(learner, table, 40, {}, 20);
  PlayScenes(restored, table, 40, {}, 20);
  ASSERT_EQ(learner.Phase(), LearnPhase::Learned);
  EXPECT_EQ(restored.Phase(), LearnPhase::Learned);
  TableLearner again(kLayout, builtIn);
  EXPECT_EQ(again.RestoreProgress(learner.SaveProgress()), "");
  EXPECT_EQ(again.Phase(), LearnPhase::Learned);
  EXPECT_EQ(again.InUse(), table);
}

// The vote of each pixel (lead << 24 | colour), as the learner's progress holds it.
std::vector<std::uint32_t> Votes(const TableLearner& learner) {
  const std::vector<std::uint8_t> bytes = learner.SaveProgress();
  std::vector<std::uint32_t> votes((bytes.size() - 40) / 4);
  for (std::size_t i = 0; i < votes.size(); ++i) {
    const std::uint8_t* b = bytes.data() + 40 + 4 * i;
    votes[i] = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 | static_cast<std::uint32_t>(b[2]) << 16 |
               static_cast<std::uint32_t>(b[3]) << 24;
  }
  return votes;
}

TEST(TableLearner, TheCueHeldStillIsNeverLearned) {
  // The player lays the cue behind the cue ball and holds it still, at one angle, then another,
  // then shoots; scene after scene. The cue takes no vote from the cloth beneath it, and never
  // shows in the picture the finder compares with.
  const Image table = TexturedTable(kLayout);
  const Image builtIn = SymmetricTable(kLayout);
  TableLearner learner(kLayout, builtIn);
  const PixelBox reach = learner.Geometry().reach;
  const auto foreign = [&] {
    long long count = 0;
    for (int y = reach.top; y < reach.top + reach.height; ++y) {
      for (int x = reach.left; x < reach.left + reach.width; ++x) {
        const Colour c = learner.InUse().At(x, y);
        count += c != table.At(x, y) && c != builtIn.At(x, y);
      }
    }
    return count;
  };
  for (std::uint32_t shot = 0; shot < 8; ++shot) {
    const std::vector<PlacedBall> balls = RandomBalls(kLayout, 8, 40 + shot);
    const Image rest = Scene(table, kLayout, balls);
    Still(learner, rest);
    EXPECT_LT(foreign(), 40) << "shot " << shot;
    for (const double turn : {0.4, 1.1, 2.9}) {
      Image held = rest;
      const scene::BallCentre cue{balls[0].x, balls[0].y};
      scene::DrawCue(held, scene::CueFor(cue, kRadius, {cue.x + 160 * std::cos(turn + shot), cue.y + 160 * std::sin(turn + shot)}));
      const std::vector<std::uint32_t> before = Votes(learner);
      EXPECT_TRUE(Still(learner, held).voted);
      const std::vector<std::uint32_t> after = Votes(learner);
      long long taken = 0;
      for (int y = reach.top; y < reach.top + reach.height; ++y) {
        for (int x = reach.left; x < reach.left + reach.width; ++x) {
          const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(table.Width()) + static_cast<std::size_t>(x);
          taken += held.At(x, y) != rest.At(x, y) && after[i] != before[i];
        }
      }
      EXPECT_EQ(taken, 0) << "pixels of the cue that voted, shot " << shot << ", the cue at " << turn;
      // A few pixels at the very edge of a ball may show, where they look just like the cloth.
      EXPECT_LT(foreign(), 40) << "shot " << shot << ", the cue at " << turn;
    }
  }
}

// Where a window lay until the table was learned, the first scene after it left may hold the cue,
// and so may the second: either way the cue takes no vote there, and one scene later the picture
// the finder compares with shows no pixel of it. Until those pixels have a vote the learned table
// is not done with them (OpenInView).
class WindowGone : public ::testing::TestWithParam<int> {};

TEST_P(WindowGone, TheCueLaidWhereItLayTakesNoVote) {
  const int cueScene = GetParam();  // the scene after the window left that holds the cue
  const Image table = TexturedTable(kLayout);
  TableLearner learner(kLayout, SymmetricTable(kLayout));
  const PixelBox chat{500, 300, 200, 120};
  LearnUnderAWindow(learner, table, chat);
  ASSERT_EQ(learner.Phase(), LearnPhase::Learning);
  EXPECT_EQ(learner.OpenInView(), 0);

  // How many pixels where the window lay `counted(x, y)` holds for.
  const auto countWhereItLay = [&](const auto& counted) {
    long long n = 0;
    for (int y = chat.top; y < chat.top + chat.height; ++y) {
      for (int x = chat.left; x < chat.left + chat.width; ++x) n += counted(x, y) ? 1 : 0;
    }
    return n;
  };

  // The cue ball left of where the window lay, the cue behind it across that place.
  const scene::BallCentre cueBall{470, 360};
  long long cuePixels = 0;
  for (int s = 0; s < 6; ++s) {
    std::vector<PlacedBall> balls = RandomBalls(kLayout, 6, 700 + static_cast<std::uint32_t>(s), cueBall.x, cueBall.y, 120);
    if (s == cueScene) balls.push_back({cueBall.x, cueBall.y, scene::kCueBall});
    Image frame = Scene(table, kLayout, balls);
    if (s == cueScene) {
      const Image rest = frame;
      scene::DrawCue(frame, scene::CueFor(cueBall, kRadius, {cueBall.x - 150, cueBall.y + 10}));
      cuePixels += countWhereItLay([&](int x, int y) { return frame.At(x, y) != rest.At(x, y); });
    }
    ASSERT_TRUE(Still(learner, frame).voted);
    if (s == 0) {
      EXPECT_GT(learner.OpenInView(), chat.width * chat.height / 2) << "the window has just left";
    }
    if (s <= cueScene) continue;
    // Where the window lay, the picture shows the table, but for under this scene's balls.
    const long long wrong = countWhereItLay([&](int x, int y) {
      const bool underABall = std::any_of(balls.begin(), balls.end(), [&](const PlacedBall& b) { return std::hypot(x - b.x, y - b.y) <= kRadius + 2; });
      return !underABall && learner.InUse().At(x, y) != table.At(x, y);
    });
    EXPECT_EQ(wrong, 0) << "scene " << s << " after the window left";
  }
  ASSERT_GT(cuePixels, 300);
  EXPECT_EQ(learner.OpenInView(), 0) << "every pixel where the window lay has a vote";
  EXPECT_EQ(learner.Phase(), LearnPhase::Learned);
  const std::vector<std::uint32_t> votes = Votes(learner);
  const long long cueVotes = countWhereItLay([&](int x, int y) {
    const std::uint32_t v = votes[static_cast<std::size_t>(y) * static_cast<std::size_t>(table.Width()) + static_cast<std::size_t>(x)];
    return (v >> 24) != 0 && (v & 0xFFFFFFu) != table.At(x, y);
  });
  EXPECT_EQ(cueVotes, 0);
}

INSTANTIATE_TEST_SUITE_P(TableLearner, WindowGone, ::testing::Values(0, 1),
                         [](const auto& param) { return param.param == 0 ? std::string("cue_in_the_first_scene") : std::string("cue_in_the_second_scene"); });

// A cloth one shade off the built-in picture with a disc of a ball's size printed on it, a dozen
// levels lighter: the built-in picture's pixel steps show through it.
Image ClothWithRoundLogo() {
  Image table = SymmetricTable(kLayout);
  for (int y = 0; y < table.Height(); ++y) {
    for (int x = 0; x < table.Width(); ++x) {
      const Colour c = table.At(x, y);
      const bool logo = std::hypot(x - kSpotX, y - kSpotY) <= kRadius;
      const unsigned up = logo ? 12 : 0;
      table.Set(x, y, Rgb(RedOf(c) + up, GreenOf(c) + 1 + up, BlueOf(c) + up));
    }
  }
  MarkProbes(table, kLayout);
  return table;
}

TEST(TableLearner, ARoundLogoShowingTheClothIsLearnedWithTheTable) {
  // Found as a disc of a ball's size in every scene, but the cloth's own pixel steps show inside
  // its rim: a print, which votes as the rest of the table does.
  const Image table = ClothWithRoundLogo();
  TableLearner learner(kLayout, SymmetricTable(kLayout));
  PlayScenes(learner, table, 40);
  ASSERT_EQ(learner.Phase(), LearnPhase::Learned);
  const int x = static_cast<int>(kSpotX), y = static_cast<int>(kSpotY);
  EXPECT_TRUE(learner.Decided(x, y));
  EXPECT_EQ(learner.InUse().At(x, y), table.At(x, y));
  ExpectLearnedPixelsTrue(learner, table);
}

// Discs printed on the cloth that look exactly like balls (a logo of a ball's size and colour, a
// cloth with printed balls): each holds back its own pixels as a ball at rest would, through many
// shots, never voted into the table, and they count as learned as a ball's do.
struct PrintedBallsCase {
  const char* name;
  int prints;
  int shots;
};

class PrintedBalls : public ::testing::TestWithParam<PrintedBallsCase> {};

TEST_P(PrintedBalls, AreNeverVoted) {
  const PrintedBallsCase& c = GetParam();
  Image table = TexturedTable(kLayout);
  std::vector<std::pair<double, double>> printed{{kSpotX, kSpotY}};
  for (int i = 1; i < c.prints; ++i) printed.emplace_back(kSpotX + 90.0 * i, kSpotY + 40.0 * (i % 3));
  for (std::size_t i = 0; i < printed.size(); ++i) {
    scene::DrawShadedBall(table, printed[i].first, printed[i].second, kRadius, scene::EightBallLook(static_cast<int>(i) + 3));
  }
  TableLearner learner(kLayout, SymmetricTable(kLayout));
  const int scenes = PlayScenes(learner, table, 40);
  ASSERT_EQ(learner.Phase(), LearnPhase::Learned);
  PlayScenes(learner, table, c.shots - scenes, {}, 400, false);
  EXPECT_FALSE(SpotDecided(learner));
  EXPECT_EQ(learner.Phase(), LearnPhase::Learned);
  ExpectLearnedPixelsTrue(learner, table);
}

INSTANTIATE_TEST_SUITE_P(TableLearner, PrintedBalls,
                         ::testing::Values(PrintedBallsCase{"a_logo_of_a_balls_size_and_colour", 1, 200},
                                           PrintedBallsCase{"a_cloth_with_printed_balls", 5, 80}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(TableLearner, AScreenFullOfBallsVotesNothingWrong) {
  // A scene that shows nothing but touching balls over the whole cloth: each one is left out, and
  // so much left out does not count as learned.
  const Image table = TexturedTable(kLayout);
  TableLearner learner(kLayout, SymmetricTable(kLayout));
  const LearnGeometry& g = learner.Geometry();
  // Touching balls wherever a ball may stand clear of the cushions: rows of them, each row in the
  // gaps of the last.
  PixelBox cloth = g.ballCentres.front();
  cloth = {cloth.left + 3, cloth.top + 3, cloth.width - 6, cloth.height - 6};
  std::vector<PlacedBall> packed;
  const double step = 2 * kRadius;
  for (int row = 0;; ++row) {
    const double y = cloth.top + row * step * std::sqrt(3.0) / 2;
    if (y > cloth.top + cloth.height - 1) break;
    for (double x = cloth.left + (row % 2) * kRadius; x <= cloth.left + cloth.width - 1; x += step) {
      packed.push_back({x, y, scene::SnookerLook(1)});
    }
  }
  const Image full = Scene(table, kLayout, packed);
  Still(learner, full);
  EXPECT_LT(learner.SettledPercent(), 50);
  long long wrong = 0, balls = 0;
  for (const PlacedBall& b : packed) {
    for (int y = static_cast<int>(b.y - kRadius + 2); y <= static_cast<int>(b.y + kRadius - 2); ++y) {
      for (int x = static_cast<int>(b.x - kRadius + 2); x <= static_cast<int>(b.x + kRadius - 2); ++x) {
        if (std::hypot(x - b.x, y - b.y) > kRadius - 2) continue;
        ++balls;
        wrong += learner.InUse().At(x, y) == full.At(x, y) && full.At(x, y) != table.At(x, y);
      }
    }
  }
  // What shows a ball's colour is no table.
  EXPECT_LT(wrong * 100, balls) << wrong << " of " << balls << " pixels inside the balls";
  // The table is learned as the balls go, and right.
  PlayScenes(learner, table, 40);
  EXPECT_EQ(learner.Phase(), LearnPhase::Learned);
  ExpectLearnedPixelsTrue(learner, table);
}

TEST(TableLearner, ABrokenProgressFileIsRefusedWithItsReason) {
  const Image table = TexturedTable(kLayout);
  TableLearner learner(kLayout, Image());
  PlayScenes(learner, table, 3, {}, 1, false);
  const std::vector<std::uint8_t> good = learner.SaveProgress();
  const auto patched = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = good;
    bytes[at] = value;
    return bytes;
  };
  TableLearner other(1, Image());
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", {}, "empty"},
      {"short", std::vector<std::uint8_t>(good.begin(), good.begin() + 20), "too short"},
      {"truncated", std::vector<std::uint8_t>(good.begin(), good.end() - 1), "truncated"},
      {"not ours", patched(0, 'X'), "not a progress file"},
      {"version", patched(8, 9), "version 9"},
      // The format of an earlier Vyr, whose votes may hold balls at rest as the table.
      {"older", patched(8, 1), "version 1, from an earlier Vyr that learned balls at rest as the table"},
      {"layout", patched(12, 4), "table 4, not of table 3"},
      {"size", patched(16, 0x21), "801 x 464"},
      {"a damaged vote", patched(good.size() - 2, static_cast<std::uint8_t>(good[good.size() - 2] ^ 1)), "checksum"},
      {"a damaged count", patched(40 + 3, 5), "checksum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableLearner fresh(kLayout, Image());
    const std::string reason = fresh.RestoreProgress(c.bytes);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    // Nothing of it was taken.
    EXPECT_EQ(fresh.Phase(), LearnPhase::Unchecked);
    EXPECT_EQ(fresh.Scenes(), 0);
  }
  EXPECT_NE(other.RestoreProgress(good).find("table 3, not of table 1"), std::string::npos);
}

TEST(TableLearner, AnAdoptedPictureIsInUseAndForgettingGoesBackToTheBuiltIn) {
  const Image table = TexturedTable(kLayout), builtIn = SymmetricTable(kLayout);
  TableLearner learner(kLayout, builtIn);
  learner.AdoptPicture(table);
  EXPECT_EQ(learner.Phase(), LearnPhase::Learned);
  EXPECT_EQ(learner.InUse(), table);
  // Its colours stand with the longest lead: one scene with a ball on it changes nothing.
  const std::vector<PlacedBall> one = {{kSpotX, kSpotY, scene::EightBallLook(2)}};
  EXPECT_FALSE(Still(learner, Scene(table, kLayout, one)).suspect);
  EXPECT_EQ(learner.InUse(), table);
  const std::uint64_t version = learner.InUseVersion();
  learner.Forget();
  EXPECT_NE(learner.InUseVersion(), version);
  EXPECT_EQ(learner.Phase(), LearnPhase::Unchecked);
  EXPECT_EQ(learner.InUse(), builtIn);
  EXPECT_EQ(learner.Scenes(), 0);
}

}  // namespace
}  // namespace vyr::testing
