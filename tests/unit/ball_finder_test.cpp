#include <gtest/gtest.h>

#include "unit/aim_desk.h"
#include "unit/desk.h"
#include "unit/table_pictures.h"

namespace vyr::testing {
namespace {

constexpr int kAuto = 0, kRight = 1, kHotKey = 2;

// The game window at (left, top) showing a table of the given layout, with its reference picture.
class Finder : public ::testing::Test {
 protected:
  void ShowTable(std::uint8_t layout, ScreenRect window, int pictureWidth, int pictureHeight) {
    ASSERT_TRUE(d.Start());
    reference = BusyTable(pictureWidth, pictureHeight);
    screen = BusyTable(window.right - window.left, window.bottom - window.top);
    // The game draws its table exactly as the reference; beyond it, something else.
    for (int y = 0; y < std::min(pictureHeight, screen.Height()); ++y) {
      for (int x = 0; x < std::min(pictureWidth, screen.Width()); ++x) screen.Set(x, y, reference.At(x, y));
    }
    d.app.detection.pic[layout] = reference;
    game = d.AddGame(window, screen);
    d.app.tracking.tableType = layout;
    d.app.tracking.gameWindowRect = {static_cast<std::int16_t>(window.left), static_cast<std::int16_t>(window.top),
                                     static_cast<std::int16_t>(window.right - window.left),
                                     static_cast<std::int16_t>(window.bottom - window.top)};
    d.app.detection.ResizeCapture(window.right - window.left, window.bottom - window.top);
  }
  void Show() { d.sim.GetWindow(game).content = screen; }

  struct Outcome {
    ScreenPoint centre;
    bool found;
    float radius;
    int yields;
  };
  Outcome Find(ScreenPoint p, int mode) {
    d.app.settings.option1 = mode;
    const int before = d.sim.YieldCount();
    point = p;
    const ScreenPoint c = FindBall(d.app, point);
    return {c, d.app.detection.ballFound, d.app.detection.ballRadius, d.sim.YieldCount() - before};
  }

  Desk d;
  Image reference, screen;
  WindowId game = 0;
  ScreenPoint point;
};

TEST_F(Finder, WorkedExample) {
  ShowTable(1, {0, 0, 800, 600}, 800, 462);
  DrawBall(screen, 400, 200, 10.0);
  Show();
  for (const int mode : {kRight, kHotKey, kAuto}) {
    d.app.detection.ballRadius = 0.0f;
    const Outcome o = Find({403, 198}, mode);
    EXPECT_TRUE(o.found) << mode;
    EXPECT_EQ(o.centre, (ScreenPoint{400, 200})) << mode;
    EXPECT_FLOAT_EQ(o.radius, 10.2f) << mode;
    // Left 2, right 3, up 1, down 2 and the radius 5: a yield before every probe but the first two
    // of each search.
    EXPECT_EQ(o.yields, 13) << mode;
  }
}

TEST_F(Finder, EmptyTableOrNothingOfEitherPicture) {
  ShowTable(1, {0, 0, 800, 600}, 800, 462);
  const ScreenPoint points[] = {{100, 100}, {-5, 100}, {100, -5}, {2000, 100}, {100, 700}, {900, 50}};
  for (const ScreenPoint& p : points) {
    d.app.detection.ballRadius = 7.5f;
    const int captures = d.sim.CaptureCount();
    const Outcome o = Find(p, kHotKey);
    EXPECT_FALSE(o.found) << p.x << "," << p.y;
    EXPECT_EQ(o.centre, p);
    EXPECT_EQ(o.yields, 0);
    EXPECT_FLOAT_EQ(o.radius, 7.5f);
    EXPECT_EQ(d.sim.CaptureCount(), captures + 1);  // one screen copy per call, always
  }
}

TEST_F(Finder, SingleDifferingPixel) {
  ShowTable(1, {0, 0, 800, 600}, 800, 462);
  screen.Set(300, 300, kBallColour);
  Show();
  d.app.detection.ballRadius = 3.25f;
  const Outcome o = Find({300, 300}, kHotKey);
  EXPECT_FALSE(o.found);
  EXPECT_FLOAT_EQ(o.radius, 3.25f);
  EXPECT_EQ(o.centre, (ScreenPoint{0, 0}));  // nothing computed yet
  EXPECT_EQ(o.yields, 8);  // inward from 9 down to 1
}

TEST_F(Finder, EvenLengthRun) {
  ShowTable(1, {0, 0, 800, 600}, 800, 462);
  DrawRect(screen, 390, 190, 409, 209);
  Show();
  // x 400: dL 11, dR 10, D 1, X0 400; x 401: dL 12, dR 9, D 3, X0 399.
  EXPECT_EQ(Find({400, 200}, kHotKey).centre.x, 400);
  EXPECT_EQ(Find({401, 200}, kHotKey).centre.x, 399);
  EXPECT_EQ(Find({399, 200}, kHotKey).centre.x, 399);  // D = -1: a half rounds to the even 0
}

TEST_F(Finder, RegionBeyondTheSearchLimit) {
  ShowTable(1, {0, 0, 800, 600}, 800, 462);
  DrawRect(screen, 100, 195, 700, 205);  // 600 wide: the left search runs out at 50
  Show();
  d.app.detection.ballRadius = 2.0f;
  const Outcome o = Find({400, 200}, kHotKey);
  EXPECT_FALSE(o.found);
  EXPECT_FLOAT_EQ(o.radius, 2.0f);
  EXPECT_EQ(o.yields, 39);  // 11 without a yield, then 12 to 50
}

TEST_F(Finder, BallCutByTheWindowEdge) {
  ShowTable(1, {100, 50, 900, 650}, 800, 462);
  DrawBall(screen, 3, 200, 10.0);   // cut by the left edge
  DrawBall(screen, 300, 4, 10.0);   // cut by the top edge
  Show();
  const Outcome left = Find({105, 250}, kHotKey);
  EXPECT_TRUE(left.found);
  EXPECT_EQ(left.centre, (ScreenPoint{107, 250}));
  const Outcome top = Find({400, 54}, kHotKey);
  EXPECT_TRUE(top.found);
  EXPECT_EQ(top.centre.x, 400);
}

TEST_F(Finder, NothingMatchesBeyondThePicture) {
  ShowTable(1, {0, 0, 800, 600}, 800, 462);
  DrawBall(screen, 400, 530, 10.0);
  DrawBall(screen, 200, 455, 10.0);  // reaches below the picture
  Show();
  EXPECT_FALSE(Find({400, 530}, kHotKey).found);
  EXPECT_FALSE(Find({200, 455}, kHotKey).found);
}

struct BandCase {
  std::uint8_t layout;
  int width, height;
  double ballRadius;
  bool acceptedInAuto;
  friend void PrintTo(const BandCase& c, std::ostream* os) {
    *os << "layout " << int{c.layout} << ", ball radius " << c.ballRadius;
  }
};

class SizeBands : public Finder, public ::testing::WithParamInterface<BandCase> {};

TEST_P(SizeBands, ApplyOnlyInTheAutomaticMode) {
  const BandCase& c = GetParam();
  ShowTable(c.layout, {0, 0, c.width, 768}, c.width, c.height);
  DrawBall(screen, 400, 300, c.ballRadius);
  Show();
  d.app.detection.ballRadius = 7.25f;  // from an earlier ball
  const Outcome automatic = Find({401, 302}, kAuto);
  EXPECT_EQ(automatic.found, c.acceptedInAuto);
  const float table = kBallRadiusTable[c.layout];
  // A ball found sets the layout's radius; a region turned down leaves the radius as it was.
  EXPECT_FLOAT_EQ(automatic.radius, c.acceptedInAuto ? table : 7.25f);
  for (const int mode : {kRight, kHotKey}) {
    const Outcome other = Find({401, 302}, mode);
    EXPECT_TRUE(other.found);
    EXPECT_EQ(other.centre, (ScreenPoint{400, 300}));
    EXPECT_FLOAT_EQ(other.radius, table);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachLayout, SizeBands,
    ::testing::Values(BandCase{1, 800, 462, 10.2, true}, BandCase{1, 800, 462, 12.5, false},
                      BandCase{1, 800, 462, 8.0, false}, BandCase{2, 1024, 587, 13.2, true},
                      BandCase{2, 1024, 587, 17.0, false}, BandCase{3, 800, 464, 12.6, true},
                      BandCase{3, 800, 464, 14.6, false}, BandCase{4, 1024, 588, 16.0, true},
                      BandCase{4, 1024, 588, 18.5, false}, BandCase{4, 1024, 588, 14.0, false},
                      // 92.5 % and 108 % of the layout's radius are balls too; 88 % is not.
                      BandCase{4, 1024, 588, 14.8, true}, BandCase{1, 800, 462, 11.0, true},
                      BandCase{2, 1024, 587, 11.6, false}));

TEST(RadiusArithmetic, StepsAreKeptInSinglePrecision) {
  float r = 10.0f;
  for (int i = 0; i < 10; ++i) r = StepRadius(r, 0.1);
  EXPECT_EQ(static_cast<double>(r), 11.000003814697266);
  EXPECT_GT(r, 11.0f);
}

TEST_F(Finder, RadiusSearchThatRunsOutLeavesTheRadiusAsItWas) {
  ShowTable(1, {0, 0, 800, 600}, 800, 462);
  // The edges are found round the point, but the centre's row runs on to the right.
  DrawRect(screen, 390, 190, 410, 230);
  DrawRect(screen, 400, 205, 799, 215);
  Show();
  d.app.detection.ballRadius = 10.2f;
  const Outcome o = Find({400, 200}, kHotKey);
  EXPECT_FALSE(o.found);
  // The search measures in a value of its own: the radius of the last ball found stays.
  EXPECT_FLOAT_EQ(o.radius, 10.2f);
}

// F2 over something that is not a ball, in the hot-key mode of the 8-ball table, with the last
// ball 90 pixels away: the failed search must leave the radius alone, so that the next aim-loop
// tick ends the aim by distance (90 > 3r = 37.8) instead of re-aiming with a radius of 50.
TEST(FailedSearch, LeavesTheRadiusForTheAimLoop) {
  constexpr int F2 = 0x71;
  AimDesk d(3);
  ASSERT_TRUE(d.started);
  d.PutBall(300, 250);
  d.PointAt(300, 250);
  d.sim.PressKey(F2);
  ASSERT_TRUE(d.app.aim.aimEngaged);
  ASSERT_FLOAT_EQ(d.app.detection.ballRadius, 12.6f);
  ResetAim(d.app);  // the shot
  d.app.aim.aimOffset = {2, 0};  // fine-tuned during that aim
  // A region the searches measure across, but whose centre row runs on to the right for more
  // than fifty pixels: the old radius search ran out at 50.1.
  DrawRect(d.table, 380, 235, 400, 275);
  DrawRect(d.table, 390, 250, 460, 256);
  d.sim.GetWindow(d.game).content = d.table;
  d.PointAt(390, 245);  // 90 pixels right of the ball's centre (and 5 up)
  const AimState before = d.app.aim;
  const std::size_t moves = d.sim.CursorMoves().size();
  d.drawing.clear();
  d.sim.PressKey(F2);
  EXPECT_FALSE(d.app.detection.ballFound);
  EXPECT_FLOAT_EQ(d.app.detection.ballRadius, 12.6f);
  d.sim.Deliver(TimerTick{TimerId::AimLoop});
  // The aim ends by distance, as with the right radius: the reset, the offset back to nothing.
  EXPECT_FALSE(d.app.aim.aimEngaged);
  EXPECT_EQ(d.app.aim.aimOffset, (Point16{0, 0}));
  // No aim point was computed and the cursor stayed where the player put it.
  EXPECT_EQ(d.app.aim.aimX, before.aimX);
  EXPECT_EQ(d.app.aim.aimY, before.aimY);
  EXPECT_EQ(d.app.aim.selectedPocket, before.selectedPocket);
  EXPECT_EQ(d.sim.CursorMoves().size(), moves);
  for (const OverlayOp& op : d.drawing) {
    if (op.kind == OverlayOp::Kind::Circle) {
      EXPECT_FLOAT_EQ(op.radius, 12.6f);
    }
  }
}

TEST_F(Finder, LayoutLostDuringAYieldEndsWithoutABall) {
  ShowTable(1, {0, 0, 800, 600}, 800, 462);
  DrawBall(screen, 400, 200, 10.0);
  Show();
  // A tracker tick in the middle of the search no longer recognises the table.
  d.sim.AtYield(d.sim.YieldCount() + 2, [&] { d.app.tracking.tableType = 0; });
  const Outcome o = Find({403, 198}, kHotKey);
  EXPECT_FALSE(o.found);
  EXPECT_EQ(o.yields, 2);  // ended at the probe right after
  // A layout outside 1 to 4 ends it the same way, and never reads beyond the pictures.
  d.sim.AtYield(d.sim.YieldCount() + 1, [&] { d.app.tracking.tableType = 9; });
  d.app.tracking.tableType = 1;
  EXPECT_FALSE(Find({403, 198}, kHotKey).found);
}

TEST_F(Finder, NestedCallDecidesItsOwnOutcomeThenTheOuterGoesOn) {
  ShowTable(1, {0, 0, 800, 600}, 800, 462);
  DrawBall(screen, 400, 200, 10.0);
  Show();
  bool nestedFound = true;
  float nestedRadius = -1;
  int capturesInside = 0;
  d.sim.AtYield(d.sim.YieldCount() + 1, [&] {
    const int before = d.sim.CaptureCount();
    const ScreenPoint cloth{100, 100};
    FindBall(d.app, cloth);
    capturesInside = d.sim.CaptureCount() - before;
    nestedFound = d.app.detection.ballFound;
    nestedRadius = d.app.detection.ballRadius;
  });
  d.app.detection.ballRadius = 4.0f;
  const Outcome o = Find({403, 198}, kHotKey);
  EXPECT_FALSE(nestedFound);
  EXPECT_FLOAT_EQ(nestedRadius, 4.0f);
  EXPECT_EQ(capturesInside, 1);
  // The outer call's own verdict stands at its end.
  EXPECT_TRUE(o.found);
  EXPECT_EQ(o.centre, (ScreenPoint{400, 200}));
  EXPECT_FLOAT_EQ(o.radius, 10.2f);
}

TEST_F(Finder, ThePointIsReadAnewAtEveryProbe) {
  ShowTable(1, {0, 0, 800, 600}, 800, 462);
  DrawBall(screen, 400, 200, 10.0);
  DrawBall(screen, 600, 300, 10.0);
  Show();
  // The aim loop writes a new cursor position while the search yields: the rest follows it.
  d.sim.AtYield(d.sim.YieldCount() + 5, [&] { point = {600, 300}; });
  d.app.settings.option1 = kHotKey;
  point = {403, 198};
  const ScreenPoint c = FindBall(d.app, point);
  EXPECT_TRUE(d.app.detection.ballFound);
  EXPECT_EQ(c.y, 300);
}

}  // namespace
}  // namespace vyr::testing
