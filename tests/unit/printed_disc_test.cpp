// A disc printed on the cloth is told from a ball by what shows inside its rim.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ball_art.h"
#include "cloth_art.h"
#include "learning/printed_disc.h"
#include "learning/resting_balls.h"
#include "learning/table_learner.h"
#include "make_assets.h"
#include "table_scene.h"
#include "tracking/tracking.h"
#include "unit/learning_tables.h"

namespace vyr::testing {
namespace {

constexpr double kX = 300.4, kY = 220.7;

// `picture` with a disc of `radius` round (kX, kY) `by` levels lighter in every channel.
Image WithLighterDisc(const Image& picture, double radius, int by) {
  Image out = picture;
  for (int y = static_cast<int>(kY - radius) - 1; y <= static_cast<int>(kY + radius) + 1; ++y) {
    for (int x = static_cast<int>(kX - radius) - 1; x <= static_cast<int>(kX + radius) + 1; ++x) {
      if (std::hypot(x - kX, y - kY) > radius) continue;
      const Colour c = out.At(x, y);
      const auto up = [by](unsigned v) { return static_cast<unsigned>(std::clamp(static_cast<int>(v) + by, 0, 255)); };
      out.Set(x, y, Rgb(up(RedOf(c)), up(GreenOf(c)), up(BlueOf(c))));
    }
  }
  return out;
}

// Votes as scenes leave them where they showed `picture` three times.
std::vector<std::uint32_t> VotesOf(const Image& picture) {
  std::vector<std::uint32_t> votes;
  for (const Colour c : picture.Pixels()) votes.push_back(3u << 24 | (c & 0xFFFFFFu));
  return votes;
}

class EachTable : public ::testing::TestWithParam<int> {};

TEST_P(EachTable, APrintThroughWhichTheClothShowsIsPrinted) {
  const int layout = GetParam();
  const double r = static_cast<double>(kBallRadiusTable[layout]);
  const Image builtIn = assets::DrawTable(layout).image;
  const Image cloth = scene::Shaded(builtIn, layout);
  // Lighter or darker, over the built-in picture's steps.
  EXPECT_TRUE(PrintedDisc(WithLighterDisc(cloth, r, 12), SampleMask(), kX, kY, r, builtIn, {}));
  EXPECT_TRUE(PrintedDisc(WithLighterDisc(cloth, r, -9), SampleMask(), kX, kY, r, builtIn, {}));
  // The round logo of the learner's artworks, wherever it lies.
  const Image logo = scene::WithRoundLogo(builtIn, layout);
  const scene::ClothRect c = scene::ClothRectOf(layout);
  const double lx = c.left + 7 * (c.right - c.left) / 10 + 3.0 / 8, ly = c.top + 3 * (c.bottom - c.top) / 10 + 5.0 / 8;
  EXPECT_TRUE(PrintedDisc(logo, SampleMask(), lx, ly, r, builtIn, {}));
  // Over a cloth no built-in picture knows, where scenes have shown it.
  const Image felt = TexturedTable(layout);
  EXPECT_TRUE(PrintedDisc(WithLighterDisc(felt, r, 10), SampleMask(), kX, kY, r, Image(), VotesOf(felt)));
}

TEST_P(EachTable, ABallIsNoPrint) {
  const int layout = GetParam();
  const double r = static_cast<double>(kBallRadiusTable[layout]);
  const Image builtIn = assets::DrawTable(layout).image;
  for (const Image& cloth : {scene::Shaded(builtIn, layout), scene::Textured(builtIn, layout), scene::LitFromSide(builtIn, layout)}) {
    for (int i = 0; i < 22; ++i) {
      Image frame = cloth;
      scene::DrawShadedBall(frame, kX, kY, r, layout <= 2 ? scene::SnookerLook(i) : scene::EightBallLook(i % 16));
      EXPECT_FALSE(PrintedDisc(frame, SampleMask(), kX, kY, r, builtIn, {})) << "ball " << i;
      EXPECT_FALSE(PrintedDisc(frame, SampleMask(), kX, kY, r, builtIn, VotesOf(cloth))) << "ball " << i << ", the cloth known";
    }
    // One colour, as another build of the game may draw a ball: nothing of the cloth inside.
    Image flat = cloth;
    scene::DrawBall(flat, kX, kY, r, scene::BallLook{0x5AC8E6, false, 0}, scene::BallDrawing{true, scene::BallEdge::Covered});
    EXPECT_FALSE(PrintedDisc(flat, SampleMask(), kX, kY, r, builtIn, {}));
  }
}

TEST(PrintedDisc, NoBallOfAGeneratedTableIsPrinted) {
  // Racks of touching balls (snooker's reds all alike), pairs, balls against cushions and in a
  // pocket's jaw, on every cloth.
  for (int layout = 1; layout <= 4; ++layout) {
    const LearnGeometry g = LearnGeometryOf(layout);
    const Image builtIn = assets::DrawTable(layout).image;
    for (const Image& cloth : {scene::Shaded(builtIn, layout), scene::Textured(builtIn, layout), scene::LitFromSide(builtIn, layout)}) {
      for (std::uint32_t seed = 1; seed <= 2; ++seed) {
        scene::TableRecipe recipe;
        recipe.seed = seed;
        recipe.rack = 15;
        recipe.balls = 22;
        const scene::TableShot shot = scene::GenerateTable(cloth, layout, recipe);
        RestingBallWork work;
        for (const RestingBall& b : FindRestingBalls(shot.frame, g.ballCentres, g.ballRadius, SampleMask(), work)) {
          EXPECT_FALSE(PrintedDisc(shot.frame, SampleMask(), b.x, b.y, g.ballRadius, builtIn, {}))
              << "layout " << layout << " seed " << seed << ": ball at (" << b.x << ", " << b.y << ")";
        }
      }
    }
  }
}

TEST(PrintedDisc, WithNothingKnownOrHiddenNothingIsPrinted) {
  const int layout = 3;
  const double r = static_cast<double>(kBallRadiusTable[layout]);
  const Image builtIn = assets::DrawTable(layout).image;
  const Image print = WithLighterDisc(scene::Shaded(builtIn, layout), r, 12);
  EXPECT_FALSE(PrintedDisc(print, SampleMask(), kX, kY, r, Image(), {}));
  SampleMask hidden(print.Width(), print.Height());
  hidden.AddBox({static_cast<int>(kX) - 20, static_cast<int>(kY) - 20, 40, 40});
  EXPECT_FALSE(PrintedDisc(print, hidden, kX, kY, r, builtIn, {}));
  // Off the picture, or an absurd place or size.
  EXPECT_FALSE(PrintedDisc(print, SampleMask(), -50, -50, r, builtIn, {}));
  EXPECT_FALSE(PrintedDisc(print, SampleMask(), std::nan(""), kY, r, builtIn, {}));
  EXPECT_FALSE(PrintedDisc(print, SampleMask(), kX, kY, 0.5, builtIn, {}));
}

INSTANTIATE_TEST_SUITE_P(Layouts, EachTable, ::testing::Values(1, 2, 3, 4),
                         [](const ::testing::TestParamInfo<int>& layout) { return "Layout" + std::to_string(layout.param); });

}  // namespace
}  // namespace vyr::testing
