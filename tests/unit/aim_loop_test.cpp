#include <gtest/gtest.h>

#include "unit/aim_desk.h"

namespace vyr::testing {
namespace {

constexpr int kAuto = 0, kRight = 1, kHotKey = 2;

// An engaged aim on the ball at (300, 250) of the 8-ball table, set up as a solve leaves it.
struct EngagedDesk : AimDesk {
  explicit EngagedDesk(std::uint8_t tableLayout = 3, int mode = kHotKey) : AimDesk(tableLayout) {
    app.settings.option1 = mode;
    PutBall(300, 250);
    PointAt(300, 250);
    sim.Run([&] { SolveAim(app); });
    drawing.clear();
  }
  void AimTick() { sim.Deliver(TimerTick{TimerId::AimLoop}); }
  float r() const { return app.detection.ballRadius; }
};

TEST(AimLoop, PocketChoiceKeepsTheRoundedLimit) {
  struct Case {
    const char* name;
    ScreenPoint first, second;  // aim points of entries 1 and 2, relative to the cursor
    int chosen;
  };
  const Case cases[] = {
      {"5.39 then 5.10 keeps the first", {5, 2}, {5, 1}, 1},
      {"5.66 then 5.83 takes the second", {4, 4}, {5, 3}, 2},
      {"both 5.0 keeps the first", {5, 0}, {3, 4}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngagedDesk d;
    const ScreenPoint cursor{305, 262};
    for (std::size_t i = 0; i <= 6; ++i) {
      d.app.aim.aimX[i] = 700;
      d.app.aim.aimY[i] = 60;
    }
    d.app.aim.aimX[1] = static_cast<std::int16_t>(cursor.x + c.first.x);
    d.app.aim.aimY[1] = static_cast<std::int16_t>(cursor.y + c.first.y);
    d.app.aim.aimX[2] = static_cast<std::int16_t>(cursor.x + c.second.x);
    d.app.aim.aimY[2] = static_cast<std::int16_t>(cursor.y + c.second.y);
    d.app.aim.selectedPocket = 6;  // recomputed first, on the far side of the ball
    d.PointAt(cursor.x, cursor.y);
    d.AimTick();
    EXPECT_EQ(d.app.aim.selectedPocket, c.chosen);
    EXPECT_TRUE(d.app.aim.aimEngaged);
  }
}

TEST(AimLoop, NothingNearerThan1000ChoosesTheCombinationTarget) {
  EngagedDesk d;
  for (std::size_t i = 0; i <= 6; ++i) {
    d.app.aim.aimX[i] = 30000;
    d.app.aim.aimY[i] = 30000;
  }
  d.app.aim.selectedPocket = 0;
  d.app.tracking.pocketTable.x[0] = 300;  // on the ball: its aim point cannot be recomputed
  d.app.tracking.pocketTable.y[0] = 250;
  d.app.aim.combinationTarget = true;     // as a shot leaves it
  d.PointAt(310, 255);
  d.AimTick();
  EXPECT_EQ(d.app.aim.selectedPocket, 0);
  // The combination target is marked by a yellow circle of its own.
  EXPECT_NE(std::find(d.drawing.begin(), d.drawing.end(), CircleOp(300, 250, d.r(), kYellow)), d.drawing.end());
}

TEST(AimLoop, WithoutACombinationTargetEntryZeroIsNeverChosenNorDrawn) {
  EngagedDesk d;
  const AimState before = d.app.aim;
  ASSERT_FALSE(before.combinationTarget);
  // The cursor right on aim point 0 (made for the window's corner): the nearest pocket entry is
  // chosen instead, and nothing yellow is drawn.
  d.PointAt(before.aimX[0], before.aimY[0]);
  d.AimTick();
  EXPECT_NE(d.app.aim.selectedPocket, 0);
  for (const OverlayOp& op : d.drawing) EXPECT_NE(op.colour, kYellow) << "no yellow ring or line";
  // Nothing nearer than 1000 (the selected pocket lies on the ball, so its far-off aim point is
  // not made again): the selection stays where it was.
  for (std::size_t i = 0; i <= 6; ++i) {
    d.app.aim.aimX[i] = 30000;
    d.app.aim.aimY[i] = 30000;
  }
  d.app.aim.selectedPocket = 3;
  d.app.tracking.pocketTable.x[3] = 300;
  d.app.tracking.pocketTable.y[3] = 250;
  d.PointAt(310, 255);
  d.AimTick();
  EXPECT_EQ(d.app.aim.selectedPocket, 3);
}

TEST(AimLoop, MovingNearAnotherAimPointSelectsIt) {
  EngagedDesk d;
  const AimState before = d.app.aim;
  ASSERT_EQ(before.selectedPocket, 5);  // the bottom-middle pocket is the nearest
  // Pocket 4 (56, 412): its aim point lies up and to the right of the ball.
  const std::size_t other = 4;
  d.PointAt(before.aimX[other] + 1, before.aimY[other]);
  d.AimTick();
  const AimState& a = d.app.aim;
  EXPECT_EQ(a.selectedPocket, 4);
  EXPECT_EQ(d.CursorInWindow(), (ScreenPoint{a.aimX[other], a.aimY[other]}));
  EXPECT_EQ(a.lastAimPoint, (Point16{a.aimX[other], a.aimY[other]}));
  const PocketTable& p = d.app.tracking.pocketTable;
  // A red line for the old choice, then a cyan one for the new.
  ASSERT_GE(d.drawing.size(), 3u);
  EXPECT_EQ(d.drawing[0], ClearOp());
  EXPECT_EQ(d.drawing[1], LineOp(p.x[5], p.y[5], a.aimX[5], a.aimY[5], kRed));
  EXPECT_EQ(d.drawing[2], LineOp(p.x[4], p.y[4], a.aimX[4], a.aimY[4], kCyan));
  // Then the circles: six pockets and their aim points in red; no combination point before a shot.
  EXPECT_EQ(d.drawing.size(), 3u + 12u);
  EXPECT_EQ(d.drawing.back(), CircleOp(a.aimX[6], a.aimY[6], d.r(), kRed));
  // After a shot, the combination point in yellow as well.
  ResetAim(d.app);
  d.drawing.clear();
  d.AimTick();
  EXPECT_EQ(d.drawing.back(), CircleOp(a.aimX[0], a.aimY[0], d.r(), kYellow));
}

TEST(AimLoop, EndsAtExactlyThreeRadii) {
  for (const int dx : {47, 48}) {
    EngagedDesk d(4);
    ASSERT_FLOAT_EQ(d.r(), 16.0f);
    d.app.aim.aimOffset = {3, 3};
    d.app.tracking.pocketShift = {5, 0};
    d.PointAt(300 + dx, 250);
    d.AimTick();
    if (dx < 48) {
      EXPECT_TRUE(d.app.aim.aimEngaged);
      EXPECT_EQ(d.app.aim.aimOffset, (Point16{3, 3}));
    } else {
      EXPECT_FALSE(d.app.aim.aimEngaged);
      EXPECT_EQ(d.app.aim.aimOffset, (Point16{0, 0}));
      EXPECT_EQ(d.app.tracking.pocketShift, (PocketShift{0, 0}));
      EXPECT_EQ(d.app.tracking.pocketTable.x[0], d.app.aim.lastAimPoint.x);
    }
  }
}

TEST(AimLoop, OutsideTheTableTheOverlayIsBlankAndTheAimStays) {
  EngagedDesk d;
  const ScreenPoint outside[] = {{20, 200}, {300, 30}, {780, 200}, {300, 440}};
  for (const ScreenPoint& p : outside) {
    d.drawing.clear();
    d.PointAt(p.x, p.y);
    d.AimTick();
    EXPECT_EQ(d.drawing, std::vector<OverlayOp>{ClearOp()});
    EXPECT_TRUE(d.app.aim.aimEngaged);
  }
  // Back inside, far from the ball: the aim ends.
  d.PointAt(600, 300);
  d.AimTick();
  EXPECT_FALSE(d.app.aim.aimEngaged);
}

TEST(AimLoop, TheCursorSnapsOntoTheAimPoint) {
  EngagedDesk d;
  const AimState& a = d.app.aim;
  const auto s = static_cast<std::size_t>(a.selectedPocket);
  d.app.aim.aimOffset = {1, -1};
  d.app.settings.check3 = 0;  // no placement during the re-aim; the snap alone must not move either
  d.PointAt(a.aimX[s] + 3, a.aimY[s] + 4);
  d.AimTick();
  EXPECT_TRUE(d.sim.CursorMoves().size() == 1u);  // only the solve's own placement
  d.app.settings.check3 = 1;
  d.PointAt(a.aimX[s] + 3, a.aimY[s] + 4);
  const std::size_t movesBefore = d.sim.CursorMoves().size();
  d.AimTick();
  // Re-aim and snap both put the cursor on the aim point plus the offset.
  EXPECT_EQ(d.sim.CursorMoves().size(), movesBefore + 2);
  EXPECT_EQ(d.CursorInWindow(), (ScreenPoint{a.aimX[s] + 1, a.aimY[s] - 1}));
}

TEST(AimLoop, ReboundLines) {
  EngagedDesk d;
  d.PutBall(500, 300);
  d.PointAt(500, 300);
  d.sim.Run([&] { SolveAim(d.app); });
  ASSERT_EQ(d.app.aim.previousBall, (ScreenPoint{300, 250}));
  d.app.aim.reboundMode = true;
  d.drawing.clear();
  d.PointAt(700, 60);  // far away: in rebound mode this ends nothing
  d.AimTick();
  // Current ball C (500, 300), previous Q (300, 250); cushion lines x 56 and 743, y 81 and 412.
  const std::vector<OverlayOp> expected = {
      LineOp(500, 300, 300, -88, kYellow),  LineOp(500, 300, 300, 574, kYellow),
      LineOp(500, 300, -188, 250, kYellow), LineOp(500, 300, 1186, 250, kYellow),
      LineOp(300, 250, 500, -138, kYellow), LineOp(300, 250, 500, 524, kYellow),
      LineOp(300, 250, -388, 300, kYellow), LineOp(300, 250, 986, 300, kYellow),
      LineOp(300, 250, 500, 300, kMagenta),
  };
  EXPECT_EQ(d.drawing, expected);
  EXPECT_TRUE(d.app.aim.aimEngaged);
  // Without guide lines the rebound mode does nothing: the tick runs as usual and ends the aim.
  d.app.settings.check2 = 0;
  d.drawing.clear();
  d.AimTick();
  EXPECT_EQ(d.drawing.front(), ClearOp());
  EXPECT_FALSE(d.app.aim.aimEngaged);
}

TEST(AimLoop, RightButtonAndHotKeyModesReEngageOnTheLastBall) {
  for (const int mode : {kRight, kHotKey}) {
    EngagedDesk d(3, mode);
    ResetAim(d.app);  // the shot
    ASSERT_FALSE(d.app.aim.aimEngaged);
    const int captures = d.sim.CaptureCount();
    d.PointAt(310, 255);  // back near the ball
    d.AimTick();
    EXPECT_TRUE(d.app.aim.aimEngaged);
    // Without a new search: one small copy of the ball's middle, to see that it still stands there.
    EXPECT_EQ(d.sim.CaptureCount(), captures + 1);
    EXPECT_LT(d.sim.CapturedBoxes().back().width, 2 * kBallRadiusTable[3]);
    // Idle and far from it: the reset runs again.
    ResetAim(d.app);
    d.app.tracking.pocketTable.x[0] = 0;
    d.PointAt(600, 300);
    d.AimTick();
    EXPECT_EQ(d.app.tracking.pocketTable.x[0], d.app.aim.lastAimPoint.x);
  }
}

TEST(AimLoop, AnAimEndsWhenItsBallHasGone) {
  // A shot of the other player moves or pots the ball while its aim waits: the next tick ends the
  // aim, takes its drawing away, leaves the cursor, and no tick takes it up again on the empty spot.
  struct Case {
    const char* name;
    int mode;
    int dx, dy;  // where the ball went; (0, 0) with `potted`: into a pocket
    bool potted;
    bool ends;
  };
  const Case cases[] = {
      {"potted, hot-key mode", kHotKey, 0, 0, true, true},
      {"potted, automatic mode", kAuto, 0, 0, true, true},
      {"potted, right-button mode", kRight, 0, 0, true, true},
      {"moved by two pixels (a flat ball: a shaded one shows one pixel too)", kHotKey, 2, 0, false, true},
      {"moved by half a ball", kHotKey, 6, 3, false, true},
      {"still there", kHotKey, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngagedDesk d(3, c.mode);
    ASSERT_TRUE(d.app.aim.aimEngaged);
    d.PointAt(305, 252);  // by the ball, as while aiming
    d.ClearBalls();
    if (!c.potted) d.PutBall(300 + c.dx, 250 + c.dy);
    d.drawing.clear();
    const std::size_t moves = d.sim.CursorMoves().size();
    d.AimTick();
    EXPECT_EQ(d.app.aim.aimEngaged, !c.ends);
    if (!c.ends) continue;
    EXPECT_EQ(d.sim.CursorMoves().size(), moves);
    EXPECT_EQ(d.drawing, (std::vector<OverlayOp>{ClearOp(), ClearOp()}));
    EXPECT_TRUE(d.app.overlay.DrawnBox().Empty());  // nothing left on the overlay
    // Later ticks by the empty spot take nothing up (the automatic mode looks again, and finds
    // the ball where it went, or nothing).
    for (int tick = 0; tick < 3; ++tick) d.AimTick();
    if (c.potted) {
      EXPECT_FALSE(d.app.aim.aimEngaged);
      EXPECT_EQ(d.sim.CursorMoves().size(), moves);
    }
  }
}

TEST(AimLoop, VyrsOwnDrawingOverTheBallDoesNotEndItsAim) {
  // Where copies see the overlay, the aim's own ring and line lie over the ball's edge and middle:
  // those pixels are left out of the look, and the aim goes on.
  // The screen shows a tick's drawing only once the tick is over, as a window system does: the look
  // at a tick's start sees the last tick's ring and line.
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "presented late" : "presented at once");
    EngagedDesk d(3, kHotKey);
    d.sim.SetCopiesSeeOverlay(true);
    d.sim.SetPresentsShowLate(late);
    d.PointAt(305, 252);
    for (int tick = 0; tick < 4; ++tick) {
      d.AimTick();
      EXPECT_TRUE(d.app.aim.aimEngaged) << tick;
    }
  }
}

TEST(AimLoop, AutomaticModeSolvesWhileIdleOverTheTable) {
  AimDesk d(3);
  d.app.settings.option1 = kAuto;
  d.PutBall(300, 250);
  d.PointAt(500, 300);  // empty cloth
  for (int tick = 1; tick <= 3; ++tick) {
    d.sim.Deliver(TimerTick{TimerId::AimLoop});
    EXPECT_EQ(d.sim.CaptureCount(), tick);
    EXPECT_FALSE(d.app.aim.aimEngaged);
  }
  d.PointAt(302, 251);
  d.sim.Deliver(TimerTick{TimerId::AimLoop});
  EXPECT_TRUE(d.app.aim.aimEngaged);
  EXPECT_EQ(d.app.aim.currentBall, (ScreenPoint{300, 250}));
  // Engaged now: the next tick re-aims without searching (a small copy of the ball's middle).
  d.sim.Deliver(TimerTick{TimerId::AimLoop});
  EXPECT_EQ(d.sim.CaptureCount(), 5);
  EXPECT_LT(d.sim.CapturedBoxes().back().width, 2 * kBallRadiusTable[3]);
}

TEST(AimLoop, ATickDueInsideTheSolverIsDropped) {
  AimDesk d(3);
  d.app.settings.option1 = kAuto;
  d.PutBall(300, 250);
  d.PointAt(302, 251);
  // Two more aim-loop ticks and a tracker tick arrive while the ball finder yields.
  d.sim.AtYield(1, TimerTick{TimerId::AimLoop});
  d.sim.AtYield(3, TimerTick{TimerId::AimLoop});
  int capturesMidway = 0;
  d.sim.AtYield(2, [&] { capturesMidway = d.sim.CaptureCount(); });
  d.sim.Deliver(TimerTick{TimerId::AimLoop});
  EXPECT_EQ(d.sim.CaptureCount(), 1);  // one search only
  EXPECT_EQ(capturesMidway, 1);
  EXPECT_TRUE(d.app.aim.aimEngaged);
  EXPECT_EQ(d.app.aim.aimLoopDepth, 0);
  // The next tick after the solve runs as usual.
  d.drawing.clear();
  d.sim.Deliver(TimerTick{TimerId::AimLoop});
  EXPECT_FALSE(d.drawing.empty());
}

}  // namespace
}  // namespace vyr::testing

namespace vyr::testing {
namespace {

// The probe pixels that make the tracker recognise a layout in a picture of the game window.
void MarkLayout(Image& window, std::uint8_t layout) {
  window.Set(kMainProbe.dx, kMainProbe.dy, kMainProbeColour[layout]);
  if (layout == 4) window.Set(kSecondProbe.dx, kSecondProbe.dy, kSecondProbeColour);
}

TEST(AimLoop, AnAimEndsWhenTheTableGoesOrChanges) {
  struct Case {
    const char* name;
    int mode;
    bool minimise;             // else: the game closes and a table of another layout opens
    bool keepsTarget;          // the combination target of the last aim stays
  };
  const Case cases[] = {
      {"Closed then another layout, hot-key mode", kHotKey, false, false},
      {"Closed then another layout, right-button mode", kRight, false, false},
      {"Minimised: the same table, out of sight", kHotKey, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngagedDesk d(3, c.mode);
    MarkLayout(d.table, 3);
    d.sim.GetWindow(d.game).content = d.table;
    d.Tick();
    ASSERT_EQ(d.app.tracking.tableType, 3);
    ASSERT_TRUE(d.app.aim.aimEngaged);
    const Point16 aimPoint = d.app.aim.lastAimPoint;

    if (c.minimise) {
      d.sim.MinimiseWindow(d.game);
      d.Tick();
    } else {
      d.sim.CloseWindow(d.game);
      d.Tick();
      Image other = BusyTable(1024, 768, 7);
      MarkLayout(other, 4);
      d.game = d.AddGame({AimDesk::kLeft, AimDesk::kTop, AimDesk::kLeft + 1024, AimDesk::kTop + 768}, other);
      d.Tick();
      ASSERT_EQ(d.app.tracking.tableType, 4);
    }
    EXPECT_FALSE(d.app.aim.aimEngaged);
    const Point16 target{d.app.tracking.pocketTable.x[0], d.app.tracking.pocketTable.y[0]};
    EXPECT_EQ(target, c.keepsTarget ? aimPoint : Point16{});
    if (c.minimise) continue;

    // Near the old ball's place, on the new table: F2 and the aim loop neither aim at the old
    // ball nor move the cursor.
    d.PointAt(302, 251);
    const std::size_t moves = d.sim.CursorMoves().size();
    d.drawing.clear();
    d.sim.PressKey(0x71);
    d.AimTick();
    d.AimTick();
    EXPECT_FALSE(d.app.aim.aimEngaged);
    EXPECT_EQ(d.sim.CursorMoves().size(), moves);
    for (const OverlayOp& op : d.drawing) EXPECT_EQ(op.kind, OverlayOp::Kind::Clear);
  }
}

}  // namespace
}  // namespace vyr::testing
