/*
 * Draws balls at known places on table pictures of the four layouts, searches them and holds finds
 * against truth. Most tests take one path: a picture is drawn, Find searches it with the layout's
 * ball centres and radius, and ExpectExactly checks both directions, balls missed and finds with
 * no ball there. The last test instead counts what Find returns on bare cloths and under a hidden
 * box.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "cue.h"
#include "learning/resting_balls.h"
#include "learning/table_learner.h"
#include "table_scene.h"
#include "table_scenes.h"
#include "unit/learning_tables.h"

namespace vyr::testing {
namespace {

// A partial ball need not be found, but a find within a radius of it is still accepted. Scenes
// drawn by hand leave the flag out, so their balls must all be found.
struct Truth {
  double x, y;
  bool partial = false;
};

// Finds the balls of a frame over the learner's reach of the layout.
std::vector<RestingBall> Find(const Image& frame, int layout, const SampleMask& hidden = {}) {
  RestingBallWork work;
  const LearnGeometry g = LearnGeometryOf(layout);
  return FindRestingBalls(frame, g.ballCentres, g.ballRadius, hidden, work);
}

// Every true ball found within `within` pixels (a ball in a pocket's jaw a pixel more), and
// nothing found farther than a radius from every ball.
void ExpectExactly(const std::vector<RestingBall>& found, const std::vector<Truth>& truth, double radius, const std::string& what,
                   double within = 2.5) {
  std::string missed, wrong;
  for (const Truth& t : truth) {
    // With nothing found the distance stays at 1e9, so each ball that is not partial is listed as
    // missed.
    double best = 1e9;
    for (const RestingBall& f : found) best = std::min(best, std::hypot(f.x - t.x, f.y - t.y));
    if (!t.partial && best > within) {
      missed += " (" + std::to_string(t.x) + ", " + std::to_string(t.y) + ": " + std::to_string(best) + ")";
    }
  }
  // Partial balls count as truth here. With the default `within`, a nearest find 3 pixels from a
  // whole ball leaves that ball missed, yet is not itself wrong while the radius is at least 3.
  for (const RestingBall& f : found) {
    double best = 1e9;
    for (const Truth& t : truth) best = std::min(best, std::hypot(f.x - t.x, f.y - t.y));
    if (best > radius) wrong += " (" + std::to_string(f.x) + ", " + std::to_string(f.y) + " rim " + std::to_string(f.rim) + ")";
  }
  EXPECT_EQ(missed, "") << what << ": balls not found exactly, of " << truth.size();
  EXPECT_EQ(wrong, "") << what << ": found where there is no ball";
}

std::vector<Truth> TruthOf(const std::vector<scene::TrueBall>& balls) {
  std::vector<Truth> truth;
  for (const scene::TrueBall& b : balls) truth.push_back({b.x, b.y, b.partial});
  return truth;
}

// Tables a game draws: the built-in artwork, a textured cloth, a cloth lit from one corner.
std::vector<std::pair<std::string, Image>> Cloths(int layout) {
  return {{"built-in", scene::SceneMaker(layout, 1).Table()}, {"textured", TexturedTable(layout)}, {"corner-lit", CornerLitTable(layout)}};
}

TEST(RestingBalls, FindsEveryBallOfARealTableAndNothingElse) {
  // A rack, touching pairs, balls against the cushions and in a pocket's jaw, lone balls.
  for (int layout = 1; layout <= 4; ++layout) {
    for (const auto& [cloth, table] : Cloths(layout)) {
      for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        scene::TableRecipe recipe;
        recipe.seed = seed;
        recipe.rack = seed == 1 ? 15 : 6;
        recipe.balls = 18;
        const scene::TableShot shot = scene::GenerateTable(table, layout, recipe);
        ExpectExactly(Find(shot.frame, layout), TruthOf(shot.balls), kBallRadiusTable[layout],
                      "layout " + std::to_string(layout) + ", " + cloth + ", seed " + std::to_string(seed));
      }
    }
  }
}

// A triangle of `count` touching balls of one look (snooker's reds are all alike).
std::vector<Truth> DrawRack(Image& frame, int layout, int count, double tipX, double tipY, const scene::BallLook& look) {
  const double r = kBallRadiusTable[layout];
  std::vector<Truth> truth;
  // Row n, from 0, holds up to n + 1 balls: 15 fills five rows exactly, 22 fills six (21 balls)
  // and starts a seventh with one.
  for (int row = 0; static_cast<int>(truth.size()) < count; ++row) {
    for (int k = 0; k <= row && static_cast<int>(truth.size()) < count; ++k) {
      // Rows lie r * sqrt(3) apart and are shifted by r against each other, so centres in
      // neighbouring rows are sqrt(3r² + r²) = 2r apart, as within a row: the balls touch without
      // overlapping.
      truth.push_back({tipX + row * 2 * r * std::sqrt(3.0) / 2, tipY + (k - row / 2.0) * 2 * r});
    }
  }
  for (const Truth& t : truth) scene::DrawShadedBall(frame, t.x, t.y, r, look);
  return truth;
}

TEST(RestingBalls, FindsRacksOf15And22BallsOfOneColour) {
  for (const int layout : {1, 2, 3, 4}) {
    for (const int count : {15, 22}) {
      for (const auto& [cloth, table] : Cloths(layout)) {
        Image frame = table;
        const LearnGeometry g = LearnGeometryOf(layout);
        const double tipX = g.mirrorX / 2.0 + 20.3, tipY = g.mirrorY / 2.0 + 0.6;
        const std::vector<Truth> truth = DrawRack(frame, layout, count, tipX, tipY, scene::SnookerLook(1));
        ExpectExactly(Find(frame, layout), truth, kBallRadiusTable[layout],
                      "layout " + std::to_string(layout) + ", " + cloth + ", rack of " + std::to_string(count));
      }
    }
  }
}

TEST(RestingBalls, FindsABallOfNearlyTheClothsColour) {
  // Snooker's green ball on a cloth of its own green, plain and with a light texture.
  const scene::BallLook green = scene::SnookerLook(17);
  // The bytes 0x1E, 0x8C and 0x3C are 30, 140 and 60, the values the plain cloth is filled with
  // below. With another colour the test would no longer try this case, so it stops here.
  ASSERT_EQ(green.colour, 0x3C8C1Eu);
  for (const int layout : {1, 2}) {
    const LearnGeometry g = LearnGeometryOf(layout);
    for (const int texture : {0, 6}) {
      Image frame(g.width, g.height);
      for (int y = 0; y < g.height; ++y) {
        for (int x = 0; x < g.width; ++x) {
          // Texture 0 must stay out of the modulo, which would divide by zero. Texture 6 gives n
          // from 0 to 5, alike in all channels, so the cloth runs from (30, 140, 60) to (35, 145,
          // 65).
          const unsigned n = texture == 0 ? 0 : Scramble(static_cast<std::uint32_t>(y * g.width + x)) % static_cast<unsigned>(texture);
          frame.Set(x, y, Rgb(30 + n, 140 + n, 60 + n));
        }
      }
      std::vector<Truth> truth = {{g.mirrorX / 2.0 - 60.4, g.mirrorY / 2.0 + 10.2}, {g.mirrorX / 2.0 + 80.7, g.mirrorY / 2.0 - 30.5}};
      for (const Truth& t : truth) scene::DrawShadedBall(frame, t.x, t.y, kBallRadiusTable[layout], green);
      ExpectExactly(Find(frame, layout), truth, kBallRadiusTable[layout], "layout " + std::to_string(layout) + ", texture " + std::to_string(texture));
    }
  }
}

TEST(RestingBalls, TheCueAndItsGuideLineAreNoBalls) {
  for (int layout = 1; layout <= 4; ++layout) {
    for (const auto& [cloth, table] : Cloths(layout)) {
      Image frame = table;
      const LearnGeometry g = LearnGeometryOf(layout);
      const double r = kBallRadiusTable[layout];
      const scene::BallCentre ball{g.mirrorX / 2.0 + 0.3, g.mirrorY / 2.0 - 0.4};
      for (const double turn : {0.3, 2.1, 4.0}) {
        // A new copy for each direction, or the cues of earlier turns would still lie in the
        // picture.
        Image held = frame;
        scene::DrawShadedBall(held, ball.x, ball.y, r, scene::kCueBall);
        scene::DrawCue(held, scene::CueFor(ball, r, {ball.x + 150 * std::cos(turn), ball.y + 150 * std::sin(turn)}));
        // The ball is the one true entry, so a find along the cue farther than a radius from its
        // centre fails, and the ball must still be found with the cue drawn after it.
        ExpectExactly(Find(held, layout), {{ball.x, ball.y}}, r, "layout " + std::to_string(layout) + ", " + cloth);
      }
    }
  }
}

TEST(RestingBalls, AnEmptyTableOrAHiddenOneHasNoBalls) {
  for (int layout = 1; layout <= 4; ++layout) {
    for (const auto& [cloth, table] : Cloths(layout)) EXPECT_TRUE(Find(table, layout).empty()) << layout << " " << cloth;
    // A ball under a window is not seen.
    Image frame = TexturedTable(layout);
    const LearnGeometry g = LearnGeometryOf(layout);
    scene::DrawShadedBall(frame, 200.2, 200.7, kBallRadiusTable[layout], scene::EightBallLook(3));
    SampleMask hidden(g.width, g.height);
    hidden.AddBox({150, 150, 100, 100});
    EXPECT_TRUE(Find(frame, layout, hidden).empty()) << layout;
    // The same picture without the mask must give exactly one ball, which shows that the empty
    // result above comes from the mask and not from a ball that cannot be found.
    EXPECT_EQ(Find(frame, layout).size(), 1u) << layout;
  }
}

}  // namespace
}  // namespace vyr::testing
