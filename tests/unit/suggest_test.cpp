#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "aiming/suggest.h"
#include "tracking/tracking.h"

namespace vyr::testing {
namespace {

constexpr double kR = 12.6;

// The standard 8-ball table: pockets (56, 81) (400, 72) (743, 81) (56, 412) (400, 418) (743, 412).
PlanTable EightBall() { return PlanTableFor(BasePocketTable(3), kR); }

SeenBall Ball(double x, double y, BallKind kind) {
  SeenBall b;
  b.x = x;
  b.y = y;
  b.kind = kind;
  b.cue = kind == BallKind::Cue;
  return b;
}

SeenBalls Table(std::vector<SeenBall> balls) {
  SeenBalls seen;
  seen.balls = std::move(balls);
  for (std::size_t i = 0; i < seen.balls.size(); ++i) {
    if (seen.balls[i].cue) seen.cue = seen.cue == -1 ? static_cast<int>(i) : -2;
  }
  if (seen.cue < -1) seen.cue = -1;
  return seen;
}

std::set<BallKind> KindsOf(const SeenBalls& seen, const std::vector<SuggestedShot>& shots) {
  std::set<BallKind> kinds;
  for (const SuggestedShot& s : shots) kinds.insert(seen.balls[static_cast<std::size_t>(s.ball)].kind);
  return kinds;
}

// Balls spread over the table, each with a shot into some pocket from the cue ball in the middle.
const std::vector<SeenBall> kSpread = {
    Ball(400, 246, BallKind::Cue),    Ball(150, 150, BallKind::Solid),  Ball(650, 150, BallKind::Solid),
    Ball(150, 340, BallKind::Stripe), Ball(650, 340, BallKind::Stripe), Ball(300, 320, BallKind::Eight),
    Ball(520, 180, BallKind::Solid),  Ball(260, 190, BallKind::Stripe),
};

TEST(SuggestShots, OnlyThePlayersGroupAndTheBlackWhenTheGroupIsGone) {
  struct Case {
    const char* name;
    std::vector<BallKind> removed;  // kinds taken off the spread table
    int layout;
    TargetGroup group;
    std::set<BallKind> expected;
  };
  const Case cases[] = {
      {"all: both groups, no black", {}, 3, TargetGroup::All, {BallKind::Solid, BallKind::Stripe}},
      {"solids", {}, 3, TargetGroup::Solids, {BallKind::Solid}},
      {"stripes", {}, 4, TargetGroup::Stripes, {BallKind::Stripe}},
      {"solids gone: the black", {BallKind::Solid}, 3, TargetGroup::Solids, {BallKind::Eight}},
      {"stripes gone, solids left: the black", {BallKind::Stripe}, 3, TargetGroup::Stripes, {BallKind::Eight}},
      {"both gone: the black for all", {BallKind::Solid, BallKind::Stripe}, 3, TargetGroup::All, {BallKind::Eight}},
      {"a snooker group on an 8-ball table: all", {}, 3, TargetGroup::Reds, {BallKind::Solid, BallKind::Stripe}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SeenBall> balls;
    for (const SeenBall& b : kSpread) {
      if (std::find(c.removed.begin(), c.removed.end(), b.kind) == c.removed.end()) balls.push_back(b);
    }
    const SeenBalls seen = Table(balls);
    const auto shots = SuggestShots(EightBall(), seen, c.layout, c.group, 20);
    EXPECT_EQ(KindsOf(seen, shots), c.expected);
  }
}

TEST(SuggestShots, SnookerGroups) {
  const SeenBalls seen = Table({Ball(400, 246, BallKind::Cue), Ball(150, 150, BallKind::Red), Ball(650, 150, BallKind::Red),
                                Ball(150, 340, BallKind::Coloured), Ball(650, 340, BallKind::Coloured)});
  EXPECT_EQ(KindsOf(seen, SuggestShots(EightBall(), seen, 1, TargetGroup::All, 9)),
            (std::set<BallKind>{BallKind::Red, BallKind::Coloured}));
  EXPECT_EQ(KindsOf(seen, SuggestShots(EightBall(), seen, 2, TargetGroup::Reds, 9)), std::set<BallKind>{BallKind::Red});
  EXPECT_EQ(KindsOf(seen, SuggestShots(EightBall(), seen, 1, TargetGroup::Colours, 9)),
            std::set<BallKind>{BallKind::Coloured});
  // No red left: nothing for a player on the reds (the black is an 8-ball rule).
  const SeenBalls noReds = Table({Ball(400, 246, BallKind::Cue), Ball(150, 340, BallKind::Coloured)});
  EXPECT_TRUE(SuggestShots(EightBall(), noReds, 1, TargetGroup::Reds, 3).empty());
}

TEST(SuggestShots, NoCueBallTwoWhiteBallsOrNoCount) {
  std::vector<SeenBall> noCue(kSpread.begin() + 1, kSpread.end());
  EXPECT_TRUE(SuggestShots(EightBall(), Table(noCue), 3, TargetGroup::All, 3).empty());
  std::vector<SeenBall> twoWhite = kSpread;
  twoWhite.push_back(Ball(600, 250, BallKind::Cue));
  EXPECT_TRUE(SuggestShots(EightBall(), Table(twoWhite), 3, TargetGroup::All, 3).empty());
  EXPECT_TRUE(SuggestShots(EightBall(), Table(kSpread), 3, TargetGroup::All, 0).empty());
  EXPECT_TRUE(SuggestShots(EightBall(), Table({Ball(400, 246, BallKind::Cue)}), 3, TargetGroup::All, 3).empty());
}

TEST(SuggestShots, EasiestFirstOneShotABallOnlyOpenOnes) {
  // Ball 1 sits a ball's width from the top-left pocket on the cue ball's line: the easiest.
  // Ball 2 lies behind ball 3 on every way to the pockets it could take straight.
  const SeenBalls seen = Table({Ball(300, 200, BallKind::Cue), Ball(90, 105, BallKind::Solid), Ball(500, 300, BallKind::Solid),
                                Ball(620, 250, BallKind::Stripe), Ball(230, 330, BallKind::Stripe)});
  const auto all = SuggestShots(EightBall(), seen, 3, TargetGroup::All, 10);
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all.front().ball, 1);
  EXPECT_EQ(all.front().shot.pocket, 1);
  std::set<int> balls;
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_TRUE(all[i].shot.Open());
    EXPECT_TRUE(balls.insert(all[i].ball).second) << "ball " << all[i].ball << " twice";
    if (i > 0) {
      EXPECT_LE(all[i - 1].shot.difficulty, all[i].shot.difficulty);
    }
    // The ball's own easiest open shot.
    std::vector<Vec2> others;
    for (std::size_t j = 0; j < seen.balls.size(); ++j) {
      if (static_cast<int>(j) != all[i].ball && static_cast<int>(j) != seen.cue) others.push_back({seen.balls[j].x, seen.balls[j].y});
    }
    const auto& b = seen.balls[static_cast<std::size_t>(all[i].ball)];
    EXPECT_DOUBLE_EQ(PlanShots(EightBall(), {b.x, b.y}, {300, 200}, others).front().difficulty, all[i].shot.difficulty);
    ASSERT_GE(all[i].shot.cuePath.points.size(), 2u);
    EXPECT_EQ(all[i].shot.cuePath.points.front(), all[i].shot.aim);
  }
  // K of them: the first K.
  const auto two = SuggestShots(EightBall(), seen, 3, TargetGroup::All, 2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].ball, all[0].ball);
  EXPECT_EQ(two[1].ball, all[1].ball);
}

// A table of the cue ball and `count` object balls at random places on the cloth of the standard
// 8-ball table, none touching another (the same places for a seed on every compiler).
SeenBalls RandomTable(std::uint32_t seed, int count) {
  std::uint32_t state = seed * 2654435761u + 1;
  const auto next = [&](double low, double high) {
    state = state * 1664525u + 1013904223u;
    return low + (high - low) * static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
  };
  std::vector<SeenBall> balls;
  while (static_cast<int>(balls.size()) <= count) {
    const Vec2 p{next(56 + kR, 743 - kR), next(81 + kR, 412 - kR)};
    const bool apart = std::all_of(balls.begin(), balls.end(), [&](const SeenBall& b) { return std::hypot(b.x - p.x, b.y - p.y) > 2.2 * kR; });
    if (!apart) continue;
    balls.push_back(Ball(p.x, p.y, balls.empty() ? BallKind::Cue : balls.size() % 2 ? BallKind::Solid : BallKind::Stripe));
  }
  return Table(balls);
}

TEST(SuggestShots, AShotThatScratchesComesAfterEveryOneThatDoesNot) {
  // On generated tables: a shot scratches exactly when its cue ball's path ends in a pocket, and
  // among the shots offered (F10's, and each ball's own for 智能选袋) every one that scratches
  // comes after every one that does not; within each group the easier first.
  int tablesWithBoth = 0;
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const SeenBalls seen = RandomTable(seed, 9);
    const auto offered = SuggestShots(EightBall(), seen, 3, TargetGroup::All, 99);
    bool clean = false, scratched = false;
    for (std::size_t i = 0; i < offered.size(); ++i) {
      const PlannedShot& s = offered[i].shot;
      EXPECT_EQ(s.scratch, s.cuePath.end == CuePathEnd::Pocket);
      EXPECT_EQ(s.scratchPocket, s.scratch ? s.cuePath.pocket : 0);
      clean = clean || !s.scratch;
      scratched = scratched || s.scratch;
      if (i > 0) {
        const PlannedShot& before = offered[i - 1].shot;
        EXPECT_TRUE(!before.scratch || s.scratch) << "a scratch before a clean shot at " << i;
        if (before.scratch == s.scratch) {
          EXPECT_LE(before.difficulty, s.difficulty) << i;
        }
      }
    }
    tablesWithBoth += clean && scratched ? 1 : 0;
    // Each ball's own shots: the open ones that scratch after the open ones that do not.
    for (int b = 1; b < static_cast<int>(seen.balls.size()); ++b) {
      std::vector<Vec2> others;
      for (int j = 1; j < static_cast<int>(seen.balls.size()); ++j) {
        if (j != b) others.push_back({seen.balls[static_cast<std::size_t>(j)].x, seen.balls[static_cast<std::size_t>(j)].y});
      }
      const auto& ball = seen.balls[static_cast<std::size_t>(b)];
      const auto shots = PlanShots(EightBall(), {ball.x, ball.y}, {seen.balls[0].x, seen.balls[0].y}, others);
      for (std::size_t i = 1; i < shots.size(); ++i) {
        if (shots[i].Open() && shots[i - 1].Open()) {
          EXPECT_TRUE(!shots[i - 1].scratch || shots[i].scratch) << "ball " << b << ", shot " << i;
        }
      }
    }
  }
  EXPECT_GE(tablesWithBoth, 10);  // the order was put to the test
}

// A shot whose object ball leaves G at `outDegrees` (0: to the right, 90: down) for a cue ball
// coming from `cue`.
PlannedShot ShotAt(Vec2 g, double outDegrees) {
  PlannedShot s;
  const double a = outDegrees * 3.14159265358979323846 / 180;
  s.aim = g;
  s.target = {g.x + 1000 * std::cos(a), g.y + 1000 * std::sin(a)};
  return s;
}

double PathLength(const CuePath& path) {
  double total = 0;
  for (std::size_t i = 1; i < path.points.size(); ++i) {
    total += std::hypot(path.points[i].x - path.points[i - 1].x, path.points[i].y - path.points[i - 1].y);
  }
  return total;
}

TEST(FollowCueBall, OffTheCushionsIntoABallOrAPocket) {
  const PlanTable t = EightBall();
  struct Case {
    const char* name;
    Vec2 cue, g;
    double outDegrees;
    std::vector<Vec2> others;
    CuePathEnd end;
    std::vector<Vec2> points;
  };
  const Case cases[] = {
      // In along +x, the object ball off at -45 degrees: the cue ball leaves at +45 (down and right)
      // and passes the bottom middle pocket (400, 418) close enough to fall in; it ends where it comes
      // nearest the pocket's point.
      {"into the middle pocket", {200, 300}, {300, 300}, -45, {}, CuePathEnd::Pocket, {{300, 300}, {409, 409}}},
      // From further left: off the bottom cushion, the top one, and it stops on the right one.
      {"two cushions and no more", {100, 300}, {200, 300}, -45, {}, CuePathEnd::Length,
       {{200, 300}, {312, 412}, {643, 81}, {743, 181}}},
      // Into the corner: off the bottom cushion, then straight into the top-right pocket.
      {"a cushion, then the corner pocket", {100, 250}, {262, 250}, -45, {}, CuePathEnd::Pocket,
       {{262, 250}, {424, 412}, {743, 93}}},
      // A ball on the first leg: it stops two radii short of it.
      {"a ball on the way", {200, 300}, {300, 300}, -45, {{356, 356}}, CuePathEnd::Ball,
       {{300, 300}, {356 - 2 * kR / std::sqrt(2.0), 356 - 2 * kR / std::sqrt(2.0)}}},
      // A full-ball hit: the cue ball stays on the spot.
      {"a full-ball hit", {200, 300}, {300, 300}, 0, {}, CuePathEnd::Length, {{300, 300}, {300, 300}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlannedShot shot = ShotAt(c.g, c.outDegrees);
    const CuePath path = FollowCueBall(t, shot.aim, shot.target, c.cue, c.others);
    EXPECT_EQ(path.end, c.end);
    if (!c.points.empty()) {
      ASSERT_EQ(path.points.size(), c.points.size());
      for (std::size_t i = 0; i < c.points.size(); ++i) {
        EXPECT_NEAR(path.points[i].x, c.points[i].x, 1e-6) << i;
        EXPECT_NEAR(path.points[i].y, c.points[i].y, 1e-6) << i;
      }
    }
    // Each turn lies on a cushion line, with the angle in equal to the angle out.
    for (std::size_t i = 1; i + 1 < path.points.size(); ++i) {
      const Vec2 a = path.points[i - 1], k = path.points[i], b = path.points[i + 1];
      const bool side = std::fabs(k.x - t.left) < 1e-6 || std::fabs(k.x - t.right) < 1e-6;
      const bool end = std::fabs(k.y - t.top) < 1e-6 || std::fabs(k.y - t.bottom) < 1e-6;
      ASSERT_TRUE(side || end) << k.x << ", " << k.y;
      const double in = side ? (k.y - a.y) / std::fabs(k.x - a.x) : (k.x - a.x) / std::fabs(k.y - a.y);
      const double out = side ? (b.y - k.y) / std::fabs(b.x - k.x) : (b.x - k.x) / std::fabs(b.y - k.y);
      EXPECT_NEAR(in, out, 1e-9);
    }
    EXPECT_LE(path.points.size(), 4u);  // the contact, two cushions, the end
    EXPECT_LE(PathLength(path), 3 * (t.right - t.left) + 1e-6);
  }
}

}  // namespace
}  // namespace vyr::testing
