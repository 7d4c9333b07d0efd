#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "detection/all_balls.h"
#include "make_assets.h"
#include "table_geometry.h"
#include "table_scene.h"

namespace vyr::testing {
namespace {

// What a ball drawn with `look` is on a table of `layout`.
BallKind TrueKind(const scene::BallLook& look, int layout) {
  if (look.colour == scene::kCueBall.colour && !look.striped && look.number == 0) return BallKind::Cue;
  if (layout <= 2) return look.colour == scene::SnookerLook(1).colour ? BallKind::Red : BallKind::Coloured;
  if (look.number == 8) return BallKind::Eight;
  return look.striped ? BallKind::Stripe : BallKind::Solid;
}

SeenBalls Detect(const Image& frame, const Image& reference, int layout) {
  BallScanWork work;
  SeenBalls seen;
  const float r = kBallRadiusTable[layout];
  FindAllBalls(frame, reference, ClothBox(BasePocketTable(layout), r, reference.Width(), reference.Height()), r, work,
               seen, layout);
  return seen;
}

int Nearest(const SeenBalls& seen, double x, double y) {
  int best = -1;
  double bestDistance = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i < seen.balls.size(); ++i) {
    const double d = std::hypot(seen.balls[i].x - x, seen.balls[i].y - y);
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

const Image& Reference(int layout) {
  static Image pictures[5];
  if (pictures[layout].Empty()) pictures[layout] = assets::DrawTable(layout).image;
  return pictures[layout];
}

// Generated tables of every layout: racks of touching balls, pairs, balls against the cushions
// and in the pockets' mouths, the guide line and the cue stick over them. At least 99 in 100
// balls get their kind right, and every whole one of them here does.
class Kinds : public ::testing::TestWithParam<int> {};

TEST_P(Kinds, NinetyNineInAHundredRightOnGeneratedTables) {
  const int layout = GetParam();
  const Image& reference = Reference(layout);
  int balls = 0, right = 0;
  std::string wrong;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    const scene::TableRecipe recipe{22, seed % 3 != 0, seed % 2 == 0 ? 15 : 10, 2, 3, 1, seed % 2 == 1, seed};
    const scene::TableShot shot = scene::GenerateTable(reference, layout, recipe);
    const SeenBalls seen = Detect(shot.frame, reference, layout);
    for (const scene::TrueBall& truth : shot.balls) {
      const int i = Nearest(seen, truth.x, truth.y);
      ASSERT_GE(i, 0);
      ++balls;
      const BallKind kind = seen.balls[static_cast<std::size_t>(i)].kind;
      if (kind == TrueKind(truth.look, layout)) {
        ++right;
      } else {
        wrong += " seed " + std::to_string(seed) + " ball at " + std::to_string(truth.x) + "," + std::to_string(truth.y) +
                 (truth.partial ? " (partly hidden)" : "") + " seen as " + std::string(BallKindName(kind)) + ";";
      }
    }
  }
  EXPECT_GE(right * 100, balls * 99) << right << " of " << balls << ":" << wrong;
}

INSTANTIATE_TEST_SUITE_P(EachLayout, Kinds, ::testing::Values(1, 2, 3, 4));

// Snooker's colours tell their values (yellow 2 to black 7) by the mean colour the detector sees,
// shaded as the game draws them, on both snooker tables.
TEST(Kinds, SnookerColoursTellTheirValues) {
  for (const int layout : {1, 2}) {
    const Image& reference = Reference(layout);
    const double r = kBallRadiusTable[layout];
    const PocketTable p = BasePocketTable(layout);
    for (int n = 16; n <= 21; ++n) {
      SCOPED_TRACE("layout " + std::to_string(layout) + " ball " + std::to_string(n));
      Image frame = reference;
      const double cx = (p.x[1] + p.x[3]) / 2.0 + 0.4, cy = (p.y[1] + p.y[4]) / 2.0 - 0.3;
      scene::DrawShadedBall(frame, cx, cy, r, scene::LookOf(scene::BallSet::Snooker, n));
      const SeenBalls seen = Detect(frame, reference, layout);
      const int i = Nearest(seen, cx, cy);
      ASSERT_GE(i, 0);
      EXPECT_EQ(SnookerColourValue(seen.balls[static_cast<std::size_t>(i)].colour), n - 14);
    }
  }
}

// Every ball of both sets alone, and touching a ball of another kind on each side in turn.
TEST(Kinds, EveryBallOfBothSetsAloneAndTouching) {
  struct Case {
    int layout;
    int first, last;  // the balls of the set
  };
  for (const Case c : {Case{3, 0, 15}, Case{4, 0, 15}, Case{1, 0, 21}, Case{2, 0, 21}}) {
    const Image& reference = Reference(c.layout);
    const double r = kBallRadiusTable[c.layout];
    const scene::BallSet set = c.layout <= 2 ? scene::BallSet::Snooker : scene::BallSet::EightBall;
    const PocketTable p = BasePocketTable(c.layout);
    const double cx = (p.x[1] + p.x[3]) / 2.0 + 0.3, cy = (p.y[1] + p.y[4]) / 2.0 + 0.6;
    for (int n = c.first; n <= c.last; ++n) {
      for (int side = -1; side < 4; side += 2) {  // -1: alone; else a touching neighbour at side x 90 degrees
        SCOPED_TRACE("layout " + std::to_string(c.layout) + " ball " + std::to_string(n) + " side " + std::to_string(side));
        Image frame = reference;
        const scene::BallLook look = scene::LookOf(set, n);
        scene::DrawShadedBall(frame, cx, cy, r, look);
        if (side >= 0) {
          // The neighbour is of the kind most alike: a stripe beside a solid, white beside a stripe.
          const int other = n == 0 ? 9 : (set == scene::BallSet::EightBall ? (n + 8) % 16 : (n == 1 ? 16 : 1));
          const double a = side * 3.14159265358979323846 / 2 + 0.4;
          scene::DrawShadedBall(frame, cx + 2 * r * std::cos(a), cy + 2 * r * std::sin(a), r, scene::LookOf(set, other));
        }
        const SeenBalls seen = Detect(frame, reference, c.layout);
        const int i = Nearest(seen, cx, cy);
        ASSERT_GE(i, 0);
        EXPECT_EQ(BallKindName(seen.balls[static_cast<std::size_t>(i)].kind), BallKindName(TrueKind(look, c.layout)));
      }
    }
  }
}

// A stripe is a stripe whichever way its band runs; touching a solid of its colour, too.
TEST(Kinds, StripesWithTheBandTurned) {
  const Image& reference = Reference(3);
  const double r = kBallRadiusTable[3];
  for (int n = 9; n <= 15; ++n) {
    for (const double angle : {0.3, 0.8, 1.5707963267948966, 2.2, 2.9}) {
      SCOPED_TRACE("ball " + std::to_string(n) + " band at " + std::to_string(angle));
      Image frame = reference;
      scene::BallLook look = scene::EightBallLook(n);
      look.bandAngle = angle;
      scene::DrawShadedBall(frame, 300.4, 250.7, r, look);
      scene::DrawShadedBall(frame, 300.4 + 2 * r, 250.7, r, scene::EightBallLook(n - 8));
      // The band really turned: along it, seven tenths of a radius out, there is colour (below the
      // middle, where a level band would leave white at the larger angles).
      const Colour onBand = frame.At(static_cast<int>(std::lround(300.4 + 0.7 * r * std::cos(angle))),
                                     static_cast<int>(std::lround(250.7 + 0.7 * r * std::sin(angle))));
      EXPECT_FALSE(IsWhitish(onBand));
      const SeenBalls seen = Detect(frame, reference, 3);
      ASSERT_EQ(seen.balls.size(), 2u);
      const int i = Nearest(seen, 300.4, 250.7);
      EXPECT_EQ(BallKindName(seen.balls[static_cast<std::size_t>(i)].kind), "stripe");
      EXPECT_EQ(BallKindName(seen.balls[static_cast<std::size_t>(1 - i)].kind), "solid");
    }
  }
}

TEST(Kinds, NamesAndTablesWithoutALayout) {
  EXPECT_EQ(BallKindName(BallKind::Cue), "cue");
  EXPECT_EQ(BallKindName(BallKind::Solid), "solid");
  EXPECT_EQ(BallKindName(BallKind::Stripe), "stripe");
  EXPECT_EQ(BallKindName(BallKind::Eight), "eight");
  EXPECT_EQ(BallKindName(BallKind::Red), "red");
  EXPECT_EQ(BallKindName(BallKind::Coloured), "colour");
  EXPECT_EQ(BallKindName(BallKind::Unknown), "unknown");
  // Without a layout no kind is told, not even the cue ball's.
  const Image& reference = Reference(3);
  Image frame = reference;
  scene::DrawShadedBall(frame, 300, 200, 12.6, scene::kCueBall);
  BallScanWork work;
  SeenBalls seen;
  FindAllBalls(frame, reference, ClothBox(BasePocketTable(3), 12.6f, reference.Width(), reference.Height()), 12.6f, work,
               seen);
  ASSERT_EQ(seen.balls.size(), 1u);
  EXPECT_EQ(seen.balls[0].kind, BallKind::Unknown);
  EXPECT_EQ(seen.cue, 0);
}

}  // namespace
}  // namespace vyr::testing
