#include <gtest/gtest.h>

#include <algorithm>

#include "aiming/aim_point.h"
#include "unit/aim_desk.h"

namespace vyr::testing {
namespace {

TEST(AimPointFormula, GhostBallTwoRadiiBeyondTheBall) {
  const double twoR = static_cast<double>(12.6f * 2.0f);
  const double d = Distance(200.0 - 56.0, 200.0 - 81.0);
  EXPECT_NEAR(d, 186.807, 0.001);
  EXPECT_EQ(AimCoordinate(200, 56, twoR, d), std::optional<std::int16_t>(219));
  EXPECT_EQ(AimCoordinate(200, 81, twoR, d), std::optional<std::int16_t>(216));
  EXPECT_EQ(AimCoordinate(200, 200, twoR, 0.0), std::nullopt);              // no direction
  EXPECT_EQ(AimCoordinate(32760, 0, 25.2, 1.0), std::nullopt);              // beyond 16 bits
  EXPECT_EQ(AimCoordinate(10, 9, 1.0, 2.0), std::optional<std::int16_t>(10));  // 10.5: half to even
  EXPECT_EQ(AimCoordinate(11, 10, 1.0, 2.0), std::optional<std::int16_t>(12));  // 11.5
}

TEST(Solver, MakesTheAimForTheNearestPocket) {
  AimDesk d(3);
  d.PutBall(200, 200);
  d.PointAt(203, 198);
  d.sim.Run([&] { SolveAim(d.app); });
  const AimState& a = d.app.aim;
  EXPECT_TRUE(a.aimEngaged);
  EXPECT_EQ(a.currentBall, (ScreenPoint{200, 200}));
  EXPECT_EQ(a.cursorPoint, (ScreenPoint{303, 248}));
  // Pocket 1 at (56, 81) is the nearest: its aim point is (219, 216).
  EXPECT_EQ(a.selectedPocket, 1);
  EXPECT_EQ((std::pair{a.aimX[1], a.aimY[1]}), (std::pair<std::int16_t, std::int16_t>{219, 216}));
  EXPECT_EQ(a.lastAimPoint, (Point16{219, 216}));
  EXPECT_EQ(d.CursorInWindow(), (ScreenPoint{219, 216}));
  EXPECT_TRUE(d.sim.OverlayShown());
  EXPECT_EQ(d.sim.OverlayRaises(), 1);

  // The drawing, in its order: ball, six aim points, the aim line. No shot has set a combination
  // target yet, so there is no yellow ring.
  const float r = 12.6f;
  std::vector<OverlayOp> expected = {ClearOp(), CircleOp(200, 200, r, kRed)};
  for (int i = 1; i <= 6; ++i) {
    expected.push_back(CircleOp(a.aimX[static_cast<std::size_t>(i)], a.aimY[static_cast<std::size_t>(i)], r, kRed));
  }
  expected.push_back(LineOp(56, 81, 219, 216, kCyan));
  expected.push_back(ShowOp());
  EXPECT_EQ(d.drawing, expected);
  // Entry 0 is still (0, 0): its aim point is made for the window's corner, two radii beyond
  // the ball, and is never chosen.
  EXPECT_GT(a.aimX[0], 200);
  EXPECT_GT(a.aimY[0], 200);
}

TEST(Solver, TheCombinationRingOnlyOnceAShotHasSetTheTarget) {
  const auto yellowRings = [](const std::vector<OverlayOp>& drawing) {
    return std::count_if(drawing.begin(), drawing.end(),
                         [](const OverlayOp& op) { return op.kind == OverlayOp::Kind::Circle && op.colour == kYellow; });
  };
  AimDesk d(3);
  d.PutBall(200, 200);
  d.PointAt(200, 200);
  ResetAim(d.app);  // a click before any aim (in Vyr's own window, say) sets no target
  d.sim.Run([&] { SolveAim(d.app); });
  EXPECT_EQ(yellowRings(d.drawing), 0);
  EXPECT_EQ(d.sim.ScreenWithOverlay().At(AimDesk::kLeft + d.app.aim.aimX[0], AimDesk::kTop + d.app.aim.aimY[0] - 13),
            d.table.At(d.app.aim.aimX[0], d.app.aim.aimY[0] - 13));

  ResetAim(d.app);  // the shot: its aim point becomes the target
  d.drawing.clear();
  d.PointAt(200, 200);
  d.sim.Run([&] { SolveAim(d.app); });
  EXPECT_EQ(yellowRings(d.drawing), 1);

  // Another table (the game closed) forgets the target, and the ring goes with it.
  EndAimForTableChange(d.app, true);
  d.drawing.clear();
  d.PointAt(200, 200);
  d.sim.Run([&] { SolveAim(d.app); });
  EXPECT_EQ(yellowRings(d.drawing), 0);
}

TEST(Solver, EqualDistancesChooseTheLowerPocket) {
  AimDesk d(1);
  // Halfway down the snooker table: pockets 2 and 5 are equally near.
  d.PutBall(400, 244);
  d.PointAt(400, 244);
  d.sim.Run([&] { SolveAim(d.app); });
  EXPECT_EQ(d.app.aim.selectedPocket, 2);
}

TEST(Solver, GuideLinesOff) {
  AimDesk d(3);
  d.app.settings.check2 = 0;
  d.PutBall(300, 250);
  d.PointAt(300, 250);
  d.app.overlay.Line(0, 0, 50, 50, kCyan);
  d.drawing.clear();
  d.sim.Run([&] { SolveAim(d.app); });
  EXPECT_EQ(d.drawing, std::vector<OverlayOp>{ClearOp()});  // cleared, nothing drawn or shown
  EXPECT_FALSE(d.sim.OverlayShown());
  EXPECT_EQ(d.sim.OverlayRaises(), 0);
  EXPECT_TRUE(d.app.aim.aimEngaged);
  const auto s = static_cast<std::size_t>(d.app.aim.selectedPocket);
  EXPECT_EQ(d.CursorInWindow(), (ScreenPoint{d.app.aim.aimX[s], d.app.aim.aimY[s]}));
}

TEST(Solver, CursorPlacementOffOrShifted) {
  struct Case {
    int check3;
    Point16 offset;
    bool moves;
  };
  for (const Case& c : {Case{0, {0, 0}, false}, Case{1, {3, -2}, true}, Case{1, {32767, 0}, false}}) {
    AimDesk d(3);
    d.app.settings.check3 = c.check3;
    d.app.aim.aimOffset = c.offset;
    d.PutBall(300, 250);
    d.PointAt(301, 251);
    d.sim.Run([&] { SolveAim(d.app); });
    const AimState& a = d.app.aim;
    const auto s = static_cast<std::size_t>(a.selectedPocket);
    EXPECT_EQ(a.lastAimPoint, (Point16{a.aimX[s], a.aimY[s]}));  // computed in full either way
    if (c.moves) {
      EXPECT_EQ(d.CursorInWindow(), (ScreenPoint{a.aimX[s] + c.offset.x, a.aimY[s] + c.offset.y}));
    } else {
      EXPECT_TRUE(d.sim.CursorMoves().empty());  // off, or the sum does not fit in 16 bits
    }
  }
}

TEST(Solver, NothingHappensWithoutALayoutOrABall) {
  for (const std::uint8_t layout : {std::uint8_t{0}, std::uint8_t{5}}) {
    AimDesk d(3);
    d.PutBall(300, 250);
    d.PointAt(300, 250);
    d.app.tracking.tableType = layout;
    d.sim.Run([&] { SolveAim(d.app); });
    EXPECT_TRUE(d.drawing.empty());
    EXPECT_EQ(d.sim.CaptureCount(), 0);
    EXPECT_FALSE(d.app.aim.aimEngaged);
  }
  // No ball under the cursor: the overlay keeps what it shows and the aim keeps its state.
  AimDesk d(3);
  d.app.aim.aimEngaged = true;
  d.PointAt(300, 250);
  d.sim.Run([&] { SolveAim(d.app); });
  EXPECT_TRUE(d.drawing.empty());
  EXPECT_TRUE(d.app.aim.aimEngaged);
  EXPECT_TRUE(d.sim.CursorMoves().empty());
}

TEST(Solver, TwoBallsInARow) {
  AimDesk d(3);
  d.PutBall(300, 250);
  d.PutBall(500, 300);
  d.PointAt(300, 250);
  d.sim.Run([&] { SolveAim(d.app); });
  d.PointAt(500, 300);
  d.sim.Run([&] { SolveAim(d.app); });
  EXPECT_EQ(d.app.aim.previousBall, (ScreenPoint{300, 250}));
  EXPECT_EQ(d.app.aim.currentBall, (ScreenPoint{500, 300}));
}

TEST(Solver, APocketOnTheBallKeepsItsAimPointAndIsChosen) {
  AimDesk d(3);
  d.PutBall(300, 250);
  d.app.tracking.pocketTable.x[4] = 300;
  d.app.tracking.pocketTable.y[4] = 250;
  d.app.aim.aimX[4] = 7;
  d.app.aim.aimY[4] = 8;
  d.PointAt(300, 250);
  d.sim.Run([&] { SolveAim(d.app); });
  EXPECT_EQ(d.app.aim.selectedPocket, 4);
  EXPECT_EQ((std::pair{d.app.aim.aimX[4], d.app.aim.aimY[4]}), (std::pair<std::int16_t, std::int16_t>{7, 8}));
  EXPECT_EQ(d.CursorInWindow(), (ScreenPoint{7, 8}));
  EXPECT_EQ(d.app.aim.lastAimPoint, (Point16{7, 8}));
}

TEST(Reset, KeepsTheAimPointAsTheCombinationTarget) {
  AimDesk d(3);
  ResetAim(d.app);  // before any aim: entry 0 stays at (0, 0), and is no target
  EXPECT_EQ(d.app.tracking.pocketTable.x[0], 0);
  EXPECT_EQ(d.app.tracking.pocketTable.y[0], 0);
  EXPECT_FALSE(d.app.aim.combinationTarget);

  d.PutBall(200, 200);
  d.PointAt(200, 200);
  d.sim.Run([&] { SolveAim(d.app); });
  ASSERT_EQ(d.app.aim.lastAimPoint, (Point16{219, 216}));
  d.app.aim.reboundMode = true;
  d.app.aim.aimOffset = {2, 1};
  const AimState before = d.app.aim;
  for (int i = 0; i < 2; ++i) {  // idempotent
    ResetAim(d.app);
    EXPECT_EQ(d.app.tracking.pocketTable.x[0], 219);
    EXPECT_EQ(d.app.tracking.pocketTable.y[0], 216);
    EXPECT_TRUE(d.app.aim.combinationTarget);
    EXPECT_FALSE(d.app.aim.aimEngaged);
    EXPECT_FALSE(d.app.aim.reboundMode);
    EXPECT_EQ(d.app.aim.aimOffset, (Point16{2, 1}));  // the offset stays for the next aim
    EXPECT_EQ(d.app.aim.selectedPocket, before.selectedPocket);
    EXPECT_EQ(d.app.aim.currentBall, before.currentBall);
    EXPECT_EQ(d.drawing.back(), ClearOp());
  }

  // The next solve aims a ball at the spot where the last one had to be struck.
  d.ClearBalls();
  d.PutBall(400, 300);
  d.PointAt(400, 300);
  d.drawing.clear();
  d.sim.Run([&] { SolveAim(d.app); });
  const double dist = Distance(400 - 219, 300 - 216);
  const auto x0 = AimCoordinate(400, 219, static_cast<double>(12.6f * 2.0f), dist);
  const auto y0 = AimCoordinate(300, 216, static_cast<double>(12.6f * 2.0f), dist);
  EXPECT_EQ(d.app.aim.aimX[0], *x0);
  EXPECT_EQ(d.app.aim.aimY[0], *y0);
  EXPECT_GT(d.app.aim.aimX[0], 400);  // beyond the ball, away from the target
  EXPECT_NE(std::find(d.drawing.begin(), d.drawing.end(), CircleOp(*x0, *y0, 12.6f, kYellow)), d.drawing.end());
}

}  // namespace
}  // namespace vyr::testing
