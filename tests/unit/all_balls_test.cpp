#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "detection/all_balls.h"
#include "make_assets.h"
#include "overlay/overlay.h"
#include "table_scene.h"
#include "unit/table_pictures.h"

namespace vyr::testing {
namespace {

PocketTable Pockets(int layout) { return BasePocketTable(layout); }

SeenBalls Detect(const Image& frame, const Image& reference, int layout) {
  BallScanWork work;
  SeenBalls seen;
  const float r = kBallRadiusTable[layout];
  FindAllBalls(frame, reference, ClothBox(Pockets(layout), r, reference.Width(), reference.Height()), r, work, seen);
  return seen;
}

// The ball seen nearest to (x, y), or -1.
int Nearest(const SeenBalls& seen, double x, double y, double* distance = nullptr) {
  int best = -1;
  double bestDistance = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i < seen.balls.size(); ++i) {
    const double d = std::hypot(seen.balls[i].x - x, seen.balls[i].y - y);
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  if (distance != nullptr) *distance = bestDistance;
  return best;
}

struct Recipe {
  const char* name;
  scene::TableRecipe recipe;
};

class GeneratedTables : public ::testing::TestWithParam<int> {
 protected:
  static const Image& Reference(int layout) {
    static Image pictures[5];
    if (pictures[layout].Empty()) pictures[layout] = assets::DrawTable(layout).image;
    return pictures[layout];
  }
};

TEST_P(GeneratedTables, EveryBallFoundNoneInventedTheCueBallNamed) {
  const int layout = GetParam();
  const Image& reference = Reference(layout);
  const Recipe recipes[] = {
      {"a full rack, a guide line and a cue stick", {22, true, 15, 1, 2, 1, true, 11}},
      {"a small rack, pairs, cushions and three pockets", {18, true, 6, 2, 4, 3, false, 12}},
      {"no cue ball, a rack of ten", {16, false, 10, 2, 3, 1, true, 13}},
  };
  for (const Recipe& c : recipes) {
    SCOPED_TRACE(c.name);
    const scene::TableShot shot = scene::GenerateTable(reference, layout, c.recipe);
    ASSERT_GE(shot.balls.size(), 16u);
    const SeenBalls seen = Detect(shot.frame, reference, layout);
    EXPECT_EQ(seen.balls.size(), shot.balls.size());  // nothing invented, nothing missed
    int cue = -1;
    for (const scene::TrueBall& truth : shot.balls) {
      double error = 0;
      const int i = Nearest(seen, truth.x, truth.y, &error);
      ASSERT_GE(i, 0);
      EXPECT_LT(error, 1.0) << "ball at " << truth.x << ", " << truth.y;
      EXPECT_EQ(seen.balls[static_cast<std::size_t>(i)].cue, truth.cue);
      if (truth.cue) cue = i;
    }
    EXPECT_EQ(seen.cue, cue);
  }
}

INSTANTIATE_TEST_SUITE_P(EachLayout, GeneratedTables, ::testing::Values(1, 2, 3, 4));

// The 8-ball table's picture with hard-edged balls of one colour each.
struct FlatTable {
  static constexpr int kLayout = 3;
  Image reference = BusyTable(800, 464);
  Image frame = reference;
  void Ball(int x, int y, Colour colour) { DrawBall(frame, x, y, static_cast<double>(kBallRadiusTable[kLayout]), colour); }
  SeenBalls Seen() const { return Detect(frame, reference, kLayout); }
};

TEST(AllBalls, TouchingBallsAreTwo) {
  FlatTable t;
  t.Ball(300, 200, 0x2020D0);
  t.Ball(325, 200, 0xB04A1C);  // 25 pixels apart: the discs of radius 12.6 overlap by a sliver
  t.Ball(400, 300, 0x2020D0);
  t.Ball(418, 318, 0x3C8C1E);  // touching on the diagonal
  const SeenBalls seen = t.Seen();
  ASSERT_EQ(seen.balls.size(), 4u);
  for (const auto& [x, y] : {std::pair{300, 200}, {325, 200}, {400, 300}, {418, 318}}) {
    double error = 0;
    Nearest(seen, x, y, &error);
    EXPECT_LT(error, 0.5) << x << ", " << y;
  }
}

TEST(AllBalls, MeanColourAndTheCueBallRule) {
  FlatTable t;
  t.Ball(300, 200, 0x2020D0);
  t.Ball(500, 200, 0xFFFFFF);
  SeenBalls seen = t.Seen();
  ASSERT_EQ(seen.balls.size(), 2u);
  EXPECT_EQ(seen.balls[0].colour, 0x2020D0u);
  EXPECT_EQ(seen.balls[1].colour, 0xFFFFFFu);
  EXPECT_EQ(seen.cue, 1);
  EXPECT_FALSE(seen.balls[0].cue);
  EXPECT_TRUE(seen.balls[1].cue);

  // A second white ball: no cue ball can be named.
  t.Ball(600, 300, 0xF0F0F0);
  seen = t.Seen();
  EXPECT_EQ(seen.cue, -1);
  for (const SeenBall& b : seen.balls) EXPECT_FALSE(b.cue);

  // A ball half white (a stripe) is no cue ball.
  FlatTable striped;
  striped.Ball(300, 200, 0x00D7FF);
  DrawRect(striped.frame, 288, 188, 312, 199, 0xFFFFFF);
  seen = striped.Seen();
  ASSERT_EQ(seen.balls.size(), 1u);
  EXPECT_EQ(seen.cue, -1);
}

TEST(AllBalls, LinesSticksAndBigShapesAreNoBalls) {
  FlatTable t;
  DrawLine(t.frame, 100, 100, 700, 380, 0xE8E8E8);  // a guide line
  DrawLine(t.frame, 100, 380, 700, 100, 0xE8E8E8);
  for (int w = 0; w < 7; ++w) DrawLine(t.frame, 150, static_cast<float>(300 + w), 650, static_cast<float>(250 + w), 0x2A5A9A);  // a cue stick
  DrawRect(t.frame, 500, 300, 560, 360, 0x808080);  // something far bigger than a ball
  EXPECT_TRUE(t.Seen().balls.empty());
  // A ball the lines cross is still one ball, in its place.
  t.Ball(400, 240, 0x2020D0);
  DrawLine(t.frame, 100, 100, 700, 380, 0xE8E8E8);
  const SeenBalls seen = t.Seen();
  ASSERT_EQ(seen.balls.size(), 1u);
  EXPECT_NEAR(seen.balls[0].x, 400, 0.6);
  EXPECT_NEAR(seen.balls[0].y, 240, 0.6);
}

TEST(AllBalls, ABallHalfHiddenAtAPocket) {
  // A ball on the top-middle pocket's point of the 8-ball table, its upper half behind the cushions.
  const Image reference = assets::DrawTable(3).image;
  Image frame = reference;
  scene::DrawShadedBall(frame, 400, 76, 12.6, scene::EightBallLook(3));
  for (int y = 60; y < 72; ++y) {
    for (int x = 380; x <= 420; ++x) frame.Set(x, y, reference.At(x, y));
  }
  const SeenBalls seen = Detect(frame, reference, 3);
  ASSERT_EQ(seen.balls.size(), 1u);
  EXPECT_FALSE(seen.balls[0].whole);
  EXPECT_NEAR(seen.balls[0].x, 400, 0.75);
  EXPECT_NEAR(seen.balls[0].y, 76, 0.75);
}

TEST(AllBalls, APartlyHiddenBallCrossedByTheGuideLineFromTheCueBall) {
  // The guide line runs from the cue ball through a ball in the bottom-right pocket's mouth: one
  // blob, a whole ball, a line and a ball whose corner the cushions hide.
  const Image reference = assets::DrawTable(3).image;
  Image frame = reference;
  scene::DrawShadedBall(frame, 600, 300, 12.6, scene::kCueBall);
  scene::DrawShadedBall(frame, 743, 412, 12.6, scene::EightBallLook(5));
  const scene::ClothEdges cloth = scene::ClothOf(3);
  for (int y = 395; y <= 430; ++y) {
    for (int x = 725; x <= 760; ++x) {
      if (x > cloth.right || y > cloth.bottom) frame.Set(x, y, reference.At(x, y));
    }
  }
  DrawLine(frame, 612, 309, 760, 425, 0xE8E8E8);
  const SeenBalls seen = Detect(frame, reference, 3);
  ASSERT_EQ(seen.balls.size(), 2u);
  EXPECT_EQ(seen.cue, 0);
  EXPECT_TRUE(seen.balls[0].whole);
  EXPECT_FALSE(seen.balls[1].whole);
  EXPECT_NEAR(seen.balls[1].x, 743, 1.0);
  EXPECT_NEAR(seen.balls[1].y, 412, 1.0);
}

TEST(AllBalls, BoxesAndSizesOutOfTheOrdinary) {
  FlatTable t;
  t.Ball(300, 200, 0x2020D0);
  BallScanWork work;
  SeenBalls seen;
  seen.balls.resize(3);
  seen.cue = 2;
  // A box off the picture, an empty one, absurd radii: nothing, and what was there is gone.
  for (const PixelBox box : {PixelBox{900, 0, 50, 50}, PixelBox{-100, -100, 50, 50}, PixelBox{0, 0, 0, 0}}) {
    FindAllBalls(t.frame, t.reference, box, 12.6f, work, seen);
    EXPECT_TRUE(seen.balls.empty());
    EXPECT_EQ(seen.cue, -1);
  }
  for (const float r : {0.0f, -3.0f, 1e9f, std::numeric_limits<float>::quiet_NaN()}) {
    FindAllBalls(t.frame, t.reference, {0, 0, 800, 464}, r, work, seen);
    EXPECT_TRUE(seen.balls.empty());
  }
  // A frame smaller than the picture: only what both hold is compared.
  Image small(310, 210);
  for (int y = 0; y < 210; ++y) {
    for (int x = 0; x < 310; ++x) small.Set(x, y, t.frame.At(x, y));
  }
  FindAllBalls(small, t.reference, {0, 0, 800, 464}, 12.6f, work, seen);
  ASSERT_EQ(seen.balls.size(), 1u);
  EXPECT_NEAR(seen.balls[0].x, 300, 0.6);
  // The box around the pocket points of every layout, cut to the picture.
  for (int layout = 1; layout <= 4; ++layout) {
    const float r = kBallRadiusTable[layout];
    const PixelBox box = ClothBox(Pockets(layout), r, kPictureWidth[layout], kPictureHeight[layout]);
    const int grow = static_cast<int>(std::ceil(2 * r)) + 4;
    EXPECT_EQ(box.left, kPocketBaseX[layout][1] - grow) << layout;
    EXPECT_EQ(box.top, kPocketBaseY[layout][2] - grow) << layout;
    EXPECT_EQ(box.left + box.width - 1, kPocketBaseX[layout][3] + grow) << layout;
    EXPECT_EQ(box.top + box.height, std::min(kPocketBaseY[layout][5] + grow + 1, kPictureHeight[layout])) << layout;
  }
  EXPECT_TRUE(ClothBox(PocketTable{}, 12.6f, 800, 464).width > 0);  // all zero: a box at the corner
}

}  // namespace
}  // namespace vyr::testing
