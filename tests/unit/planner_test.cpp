#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "aiming/planner.h"
#include "tracking/tracking.h"

namespace vyr::testing {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kR = 12.6;  // the standard 8-ball table

// The standard 8-ball table: pockets (56, 81) (400, 72) (743, 81) (56, 412) (400, 418) (743, 412).
PlanTable EightBall() {
  PlanTable t;
  for (std::size_t i = 1; i <= 6; ++i) t.pockets[i] = {static_cast<double>(kPocketBaseX[3][i]), static_cast<double>(kPocketBaseY[3][i])};
  t.left = 56;
  t.right = 743;
  t.top = 81;
  t.bottom = 412;
  t.radius = kR;
  return t;
}

std::optional<PlannedShot> Find(const std::vector<PlannedShot>& shots, int pocket, Cushion cushion = Cushion::None) {
  const auto it = std::find_if(shots.begin(), shots.end(),
                               [&](const PlannedShot& s) { return s.pocket == pocket && s.cushion == cushion; });
  if (it == shots.end()) return std::nullopt;
  return *it;
}

// A cue ball placed so that the shot at `target` is cut by exactly `degrees`, `distance` from G.
Vec2 CueForCut(Vec2 ball, Vec2 target, double degrees, double distance) {
  const Vec2 g = GhostBall(ball, target, 2 * kR);
  const double d = std::hypot(target.x - ball.x, target.y - ball.y);
  const double nx = (target.x - ball.x) / d, ny = (target.y - ball.y) / d;
  const double a = degrees * kPi / 180.0;
  const double vx = nx * std::cos(a) - ny * std::sin(a), vy = nx * std::sin(a) + ny * std::cos(a);
  return {g.x - distance * vx, g.y - distance * vy};
}

TEST(Planner, AStraightShot) {
  // Cue ball, object ball and the bottom-middle pocket in one line: a full-ball hit.
  const PlanTable t = EightBall();
  const auto shots = PlanShots(t, {400, 300}, {400, 150}, {});
  const std::optional<PlannedShot> s = Find(shots, 5);
  ASSERT_TRUE(s);
  EXPECT_NEAR(s->aim.x, 400, 1e-9);
  EXPECT_NEAR(s->aim.y, 300 - 2 * kR, 1e-9);  // two radii behind the ball, away from the pocket
  EXPECT_NEAR(s->cutAngle, 0, 1e-6);
  EXPECT_TRUE(s->possible);
  EXPECT_TRUE(s->clear);
  EXPECT_FALSE(s->scratch);
  EXPECT_EQ(s->tangentFrom, s->tangentTo);  // the cue ball stops where it strikes
  // (150 - 25.2) / 25.2 diameters to G, 118 / 25.2 to the pocket, no cut.
  EXPECT_NEAR(s->difficulty, (150 - 2 * kR) / (2 * kR) * (118 / (2 * kR)), 1e-9);
  // The shot straight back up, at the top-middle pocket, is a cut of 180 degrees.
  EXPECT_NEAR(Find(shots, 2)->cutAngle, 180, 1e-6);
  EXPECT_FALSE(Find(shots, 2)->possible);
  EXPECT_EQ(shots.front().pocket, 5);
}

TEST(Planner, TheLimitIs80Degrees) {
  const PlanTable t = EightBall();
  const Vec2 ball{300, 250}, pocket = t.pockets[4];
  struct Case {
    double cut;
    bool possible;
  };
  for (const Case c : {Case{0, true}, Case{45, true}, Case{79.9, true}, Case{80.1, false}, Case{-79.5, true},
                       Case{-80.5, false}, Case{120, false}}) {
    SCOPED_TRACE(c.cut);
    const auto shots = PlanShots(t, ball, CueForCut(ball, pocket, c.cut, 100), {});
    const std::optional<PlannedShot> s = Find(shots, 4);
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->cutAngle, std::fabs(c.cut), 1e-6);
    EXPECT_EQ(s->possible, c.possible);
  }
}

TEST(Planner, DifficultyGrowsWithTheCutEverywhere) {
  const PlanTable t = EightBall();
  const Vec2 ball{300, 250}, pocket = t.pockets[4];
  double last = 0;
  for (const double cut : {0.0, 30.0, 60.0, 79.0, 88.0, 95.0, 140.0, 179.0}) {
    const std::optional<PlannedShot> s = Find(PlanShots(t, ball, CueForCut(ball, pocket, cut, 100), {}), 4);
    EXPECT_GT(s->difficulty, last) << cut;
    last = s->difficulty;
  }
}

TEST(Planner, BallsInTheWay) {
  const PlanTable t = EightBall();
  const Vec2 ball{400, 300}, cue{400, 150};
  struct Case {
    const char* name;
    Vec2 other;
    bool clear;
  };
  const Case cases[] = {
      {"on the object ball's path", {400, 360}, false},
      {"just under 2r from the object ball's path", {400 + 2 * kR - 0.1, 360}, false},
      {"just beyond 2r from it", {400 + 2 * kR + 0.1, 360}, true},
      {"on the cue ball's path", {410, 220}, false},
      {"beside the pocket, off the path", {440, 418}, true},
      {"behind the cue ball", {400, 100}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PlannedShot> s = Find(PlanShots(t, ball, cue, {c.other}), 5);
    EXPECT_EQ(s->clear, c.clear);
    EXPECT_TRUE(s->possible);
    EXPECT_EQ(s->blockedBy, c.clear ? std::vector<Vec2>{} : std::vector<Vec2>{c.other});
  }
}

TEST(Planner, BankPointsAndTheirLimits) {
  const PlanTable t = EightBall();
  const Vec2 ball{300, 300}, cue{330, 380};
  const auto shots = PlanShots(t, ball, cue, {});
  // Pocket 5 (400, 418) off the top cushion: mirrored to (400, -256); the ball meets y = 81 at
  // 300 + 100 x 219 / 556.
  const std::optional<PlannedShot> top5 = Find(shots, 5, Cushion::Top);
  ASSERT_TRUE(top5);
  EXPECT_EQ(top5->target, (Vec2{400, -256}));
  EXPECT_NEAR(top5->bankPoint.x, 300 + 100.0 * 219 / 556, 1e-9);
  EXPECT_NEAR(top5->bankPoint.y, 81, 1e-9);
  const Vec2 g = GhostBall(ball, {400, -256}, 2 * kR);
  EXPECT_NEAR(top5->aim.x, g.x, 1e-9);
  EXPECT_NEAR(top5->aim.y, g.y, 1e-9);
  // Its object path is the two legs.
  const double legs = std::hypot(top5->bankPoint.x - 300, 81 - 300) + std::hypot(400 - top5->bankPoint.x, 418 - 81);
  const double cueToG = std::hypot(g.x - cue.x, g.y - cue.y);
  const double c = std::cos(top5->cutAngle * kPi / 180);
  EXPECT_NEAR(top5->difficulty, cueToG / (2 * kR) * legs / (2 * kR) / (c * c), 1e-9);

  // No bank off a cushion whose line the pocket lies on or beyond: pockets 1, 2 and 3 off the
  // top, 4, 5 and 6 off the bottom, 1 and 4 off the left, 3 and 6 off the right.
  for (const int p : {1, 2, 3}) EXPECT_EQ(Find(shots, p, Cushion::Top), std::nullopt) << p;
  for (const int p : {4, 5, 6}) EXPECT_EQ(Find(shots, p, Cushion::Bottom), std::nullopt) << p;
  for (const int p : {1, 4}) EXPECT_EQ(Find(shots, p, Cushion::Left), std::nullopt) << p;
  for (const int p : {3, 6}) EXPECT_EQ(Find(shots, p, Cushion::Right), std::nullopt) << p;
  // Every bank point lies on its line, a ball's diameter or more from the pockets of that side.
  for (const PlannedShot& s : shots) {
    if (s.cushion == Cushion::Top || s.cushion == Cushion::Bottom) {
      EXPECT_DOUBLE_EQ(s.bankPoint.y, s.cushion == Cushion::Top ? 81 : 412);
      for (const double x : {56.0, 400.0, 743.0}) EXPECT_GT(std::fabs(s.bankPoint.x - x), 2 * kR);
    } else if (s.cushion != Cushion::None) {
      EXPECT_DOUBLE_EQ(s.bankPoint.x, s.cushion == Cushion::Left ? 56 : 743);
      for (const double y : {81.0, 412.0}) EXPECT_GT(std::fabs(s.bankPoint.y - y), 2 * kR);
    }
  }
}

TEST(Planner, ABankIntoTheJawsIsDropped) {
  const PlanTable t = EightBall();
  // Straight up from (400, 300) to the mirror of the bottom-middle pocket: the ball would meet
  // the top cushion at x = 400, in the top-middle pocket's mouth.
  const auto shots = PlanShots(t, {400, 300}, {400, 380}, {});
  EXPECT_EQ(Find(shots, 5, Cushion::Top), std::nullopt);
  // From (370, 300) it meets the line at 381.8, 18 pixels from that pocket: still in the jaws.
  EXPECT_EQ(Find(PlanShots(t, {370, 300}, {370, 380}, {}), 5, Cushion::Top), std::nullopt);
  // From (330, 300) at 357.6, more than 2r from it: kept.
  const std::optional<PlannedShot> s = Find(PlanShots(t, {330, 300}, {330, 380}, {}), 5, Cushion::Top);
  ASSERT_TRUE(s);
  EXPECT_NEAR(s->bankPoint.x, 330 + 70.0 * 219 / 556, 1e-9);
}

TEST(Planner, EachLegOfABankIsTested) {
  const PlanTable t = EightBall();
  const Vec2 ball{300, 300}, cue{330, 380};
  const std::optional<PlannedShot> free = Find(PlanShots(t, ball, cue, {}), 5, Cushion::Top);
  ASSERT_TRUE(free);
  const Vec2 k = free->bankPoint;
  const Vec2 onFirstLeg{(ball.x + k.x) / 2 + 5, (ball.y + k.y) / 2};
  const Vec2 onSecondLeg{(k.x + 400) / 2 - 5, (k.y + 418) / 2};
  for (const Vec2 other : {onFirstLeg, onSecondLeg}) {
    const std::optional<PlannedShot> s = Find(PlanShots(t, ball, cue, {other}), 5, Cushion::Top);
    EXPECT_FALSE(s->clear);
    EXPECT_EQ(s->blockedBy, std::vector<Vec2>{other});
  }
}

TEST(Planner, TheTangentLineAndTheScratch) {
  const PlanTable t = EightBall();
  // A cut of 45 degrees into the bottom-left pocket from the right: the cue ball leaves G at
  // right angles to the object ball's path.
  const Vec2 ball{200, 300}, pocket = t.pockets[4];
  const Vec2 cue = CueForCut(ball, pocket, 45, 120);
  const std::optional<PlannedShot> s = Find(PlanShots(t, ball, cue, {}), 4);
  ASSERT_TRUE(s);
  const double ox = pocket.x - ball.x, oy = pocket.y - ball.y;
  const double tx = s->tangentTo.x - s->tangentFrom.x, ty = s->tangentTo.y - s->tangentFrom.y;
  EXPECT_EQ(s->tangentFrom, s->aim);
  EXPECT_NEAR(ox * tx + oy * ty, 0, 1e-6 * std::hypot(tx, ty) * std::hypot(ox, oy));
  // It ends where the cue ball's centre meets a cushion line.
  const bool onLine = std::fabs(s->tangentTo.x - 56) < 1e-9 || std::fabs(s->tangentTo.x - 743) < 1e-9 ||
                      std::fabs(s->tangentTo.y - 81) < 1e-9 || std::fabs(s->tangentTo.y - 412) < 1e-9;
  EXPECT_TRUE(onLine);
  // On the side the cue ball came from: the incoming path and the tangent point the same way.
  EXPECT_GT((s->aim.x - cue.x) * tx + (s->aim.y - cue.y) * ty, 0);

  // Aimed so that the tangent runs into the top-left pocket: the object ball (203.65, 246.5)
  // into the bottom-left pocket puts that pocket on the line through G at right angles to the
  // object ball's path, and a cue ball coming in at 45 degrees follows that line up to it.
  const Vec2 b2{203.65, 246.5};
  const Vec2 p4 = t.pockets[4];
  const double d = std::hypot(p4.x - b2.x, p4.y - b2.y);
  const Vec2 n{(p4.x - b2.x) / d, (p4.y - b2.y) / d};
  const Vec2 g = GhostBall(b2, p4, 2 * kR);
  const Vec2 toPocket1{t.pockets[1].x - g.x, t.pockets[1].y - g.y};
  const double len = std::hypot(toPocket1.x, toPocket1.y);
  const Vec2 u{toPocket1.x / len, toPocket1.y / len};
  ASSERT_NEAR(u.x * n.x + u.y * n.y, 0, 0.01);
  const Vec2 cue2{g.x - 80 * (u.x + n.x), g.y - 80 * (u.y + n.y)};
  const std::optional<PlannedShot> scratch = Find(PlanShots(t, b2, cue2, {}), 4);
  ASSERT_TRUE(scratch);
  EXPECT_TRUE(scratch->possible);
  EXPECT_TRUE(scratch->scratch);
  EXPECT_EQ(scratch->scratchPocket, 1);
  // A ball in the tangent's way stops the cue ball before the pocket: no scratch.
  const Vec2 between{(g.x + t.pockets[1].x) / 2, (g.y + t.pockets[1].y) / 2};
  const std::optional<PlannedShot> stopped = Find(PlanShots(t, b2, cue2, {between}), 4);
  EXPECT_FALSE(stopped->scratch);
  EXPECT_NEAR(std::hypot(stopped->tangentTo.x - between.x, stopped->tangentTo.y - between.y), 2 * kR, 1e-6);
}

TEST(Planner, OpenShotsFirstThoseThatScratchLastEachGroupEasiestFirst) {
  const PlanTable t = EightBall();
  const auto shots = PlanShots(t, {300, 250}, {330, 330}, {{250, 180}, {500, 300}});
  ASSERT_GT(shots.size(), 6u);
  // The groups in order: open and clean, open and scratching, the rest.
  const auto group = [](const PlannedShot& s) { return !s.Open() ? 2 : s.scratch ? 1 : 0; };
  std::set<int> groups;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    groups.insert(group(shots[i]));
    if (i == 0) continue;
    EXPECT_LE(group(shots[i - 1]), group(shots[i])) << i;
    if (group(shots[i]) == group(shots[i - 1])) {
      EXPECT_GE(shots[i].difficulty, shots[i - 1].difficulty) << i;
    }
  }
  EXPECT_TRUE(shots.front().Open());
  EXPECT_TRUE(groups.count(2));
}

TEST(Planner, ABallOnAPocketPointHasNoStraightShotThere) {
  const PlanTable t = EightBall();
  const auto shots = PlanShots(t, t.pockets[2], {400, 300}, {});
  EXPECT_EQ(Find(shots, 2), std::nullopt);
  EXPECT_NE(Find(shots, 1), std::nullopt);
  for (const PlannedShot& s : shots) {
    EXPECT_TRUE(std::isfinite(s.difficulty));
    EXPECT_TRUE(std::isfinite(s.cutAngle));
  }
}

TEST(Planner, CushionNames) {
  EXPECT_EQ(CushionName(Cushion::Top), "top");
  EXPECT_EQ(CushionName(Cushion::Bottom), "bottom");
  EXPECT_EQ(CushionName(Cushion::Left), "left");
  EXPECT_EQ(CushionName(Cushion::Right), "right");
  EXPECT_EQ(CushionName(Cushion::None), "");
}

}  // namespace
}  // namespace vyr::testing
