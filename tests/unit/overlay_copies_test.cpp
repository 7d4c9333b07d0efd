// Vyr's own drawing never reaches its screen copies: where the system leaves the overlay out of
// copies nothing is done; where copies see it (Wine, older Windows), the overlay leaves the screen
// for the copies of a solve and shows again, at once, when the solve ends.

#include <gtest/gtest.h>

#include "unit/aim_desk.h"

namespace vyr::testing {

// A desktop whose screen copies see the overlay, the 8-ball table with a white cue ball.
struct CopyDesk : AimDesk {
  explicit CopyDesk(bool smart = false) : AimDesk(3) {
    sim.SetCopiesSeeOverlay(true);
    app.settings.smartPocket = smart ? 1 : 0;
    Ball(90, 110, 0xFFFFFF);
  }
  void Ball(int x, int y, Colour colour = 0x0000FF) {
    DrawBall(table, x, y, static_cast<double>(kBallRadiusTable[3]), colour);
    sim.GetWindow(game).content = table;
  }
  // F2 with the cursor at window point (x, y); the cursor where the aim put it.
  ScreenPoint F2(int x, int y) {
    PointAt(x, y);
    sim.Run([&] { HotKeyWindowProc(app, 1); });
    return CursorInWindow();
  }
  // What the same F2 gives on a fresh Vyr that has drawn nothing yet.
  static ScreenPoint Fresh(const std::function<void(CopyDesk&)>& balls, int x, int y, bool smart) {
    CopyDesk d(smart);
    balls(d);
    return d.F2(x, y);
  }
};

namespace {

TEST(OverlayOutOfCopies, F2AgainOnTheSameBallAimsExactlyAsTheFirst) {
  for (const bool smart : {false, true}) {
    SCOPED_TRACE(smart ? "smart pocket on" : "smart pocket off");
    const auto balls = [](CopyDesk& d) { d.Ball(300, 250); };
    const ScreenPoint expected = CopyDesk::Fresh(balls, 302, 249, smart);
    CopyDesk d(smart);
    balls(d);
    EXPECT_EQ(d.F2(302, 249), expected);
    ASSERT_TRUE(d.sim.OverlayShown());
    // The ring round the ball and the aim line through it are on the screen: the same F2 again.
    EXPECT_NE(d.sim.ScreenWithOverlay().At(AimDesk::kLeft + 300 + 13, AimDesk::kTop + 250), d.table.At(313, 250));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(d.F2(302, 249), expected) << "F2 number " << i + 2;
      EXPECT_EQ(d.app.aim.currentBall, (ScreenPoint{300, 250}));
    }
    // Every F2 that copied took the overlay off the screen first, and it is back after the solve.
    EXPECT_GE(d.sim.OverlayBlanks(), 3);
    EXPECT_FALSE(d.sim.OverlayBlankNow());
    EXPECT_NE(d.sim.ScreenWithOverlay(), d.sim.Screen());
  }
}

TEST(OverlayOutOfCopies, F2OnABallTouchingTheOneJustAimed) {
  const auto balls = [](CopyDesk& d) {
    d.Ball(300, 250);
    d.Ball(325, 250);
  };
  const ScreenPoint second = CopyDesk::Fresh(balls, 330, 252, false);
  CopyDesk d;
  balls(d);
  d.F2(297, 249);
  ASSERT_EQ(d.app.aim.currentBall, (ScreenPoint{300, 250}));
  EXPECT_EQ(d.F2(330, 252), second);
  EXPECT_EQ(d.app.aim.currentBall, (ScreenPoint{325, 250}));
}

TEST(OverlayOutOfCopies, F2OnTheAimPointFindsNothingOfVyrsThere) {
  // With the smart pocket choice on, the cue ball's path ends on the aim point, under the cursor.
  CopyDesk d(true);
  d.Ball(300, 250);
  const ScreenPoint aim = d.F2(302, 249);
  ASSERT_TRUE(d.app.aim.smart.ready);
  const Image shown = d.sim.ScreenWithOverlay();
  ASSERT_NE(shown.At(AimDesk::kLeft + aim.x, AimDesk::kTop + aim.y), d.table.At(aim.x, aim.y));
  // Empty cloth under the cursor: no ball, the aim stays and the overlay shows again what it showed.
  EXPECT_EQ(d.F2(aim.x, aim.y), aim);
  EXPECT_FALSE(d.app.detection.ballFound);
  EXPECT_EQ(d.app.aim.currentBall, (ScreenPoint{300, 250}));
  EXPECT_EQ(d.sim.ScreenWithOverlay(), shown);
}

TEST(OverlayOutOfCopies, TheSmartPocketChoicesCopyHoldsTheGamesPixelsOnly) {
  // The solve draws the ball's ring before it looks at the whole table; the second solve finds
  // the whole plan drawn.
  CopyDesk d(true);
  d.Ball(300, 250);
  d.Ball(420, 320);
  for (int i = 0; i < 2; ++i) {
    d.F2(300, 250);
    ASSERT_TRUE(d.app.aim.smart.ready);
    EXPECT_EQ(d.app.aim.smart.cue, (Vec2{90, 110}));
    ASSERT_EQ(d.app.aim.smart.others.size(), 1u);
    EXPECT_EQ(d.app.aim.smart.others[0], (Vec2{420, 320}));
    const Image& copy = d.app.detection.tableScan.shot;
    const PixelBox box = d.sim.CapturedBoxes().back();
    long long differing = 0;
    for (int y = box.top; y < box.top + box.height; ++y) {
      for (int x = box.left; x < box.left + box.width; ++x) differing += copy.At(x, y) != d.table.At(x, y) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << "solve " << i + 1;
  }
}

TEST(OverlayOutOfCopies, TheAutomaticModeCopiesAfterItsClearHasReachedTheScreen) {
  // The aim loop clears the overlay and solves in the same tick; the clear reaches the screen
  // only when the program next looks at its queue (as under Wine).
  CopyDesk d;
  d.sim.SetPresentsShowLate(true);
  d.app.settings.option1 = 0;
  d.Ball(300, 250);
  d.Ball(500, 300);
  d.app.overlay.Show();
  d.app.overlay.Line(470, 298, 530, 298, kCyan);  // a line across the ball, as a plan draws one
  d.app.overlay.Circle(500, 300, 13.0f, kRed);
  d.sim.Pump();
  d.PointAt(505, 303);
  d.sim.Deliver(TimerTick{TimerId::AimLoop});
  EXPECT_TRUE(d.app.aim.aimEngaged);
  EXPECT_EQ(d.app.aim.currentBall, (ScreenPoint{500, 300}));
}

TEST(OverlayOutOfCopies, NothingLeavesTheScreenWhereTheSystemLeavesTheOverlayOut) {
  AimDesk d(3);  // copies never see the overlay
  d.PutBall(300, 250);
  d.PointAt(300, 250);
  d.sim.Run([&] { SolveAim(d.app); });
  d.PointAt(300, 250);
  d.sim.Run([&] { SolveAim(d.app); });
  EXPECT_EQ(d.app.aim.currentBall, (ScreenPoint{300, 250}));
  EXPECT_EQ(d.sim.OverlayBlanks(), 0);
}

TEST(OverlayOutOfCopies, ADrawingMadeDuringTheSearchShowsOnlyAfterIt) {
  CopyDesk d;
  d.Ball(300, 250);
  d.F2(302, 249);
  // In the middle of the next search, a tick draws: the screen stays blank until the solve ends.
  bool blankDuringSearch = false;
  d.sim.AtCapture(d.sim.CaptureCount() + 1, [&] {
    d.app.overlay.Line(250, 250, 350, 250, kMagenta);
    blankDuringSearch = d.sim.OverlayBlankNow() && d.sim.ScreenWithOverlay() == d.sim.Screen();
  });
  d.F2(302, 249);
  EXPECT_TRUE(blankDuringSearch);
  EXPECT_FALSE(d.sim.OverlayBlankNow());
  EXPECT_EQ(d.app.aim.currentBall, (ScreenPoint{300, 250}));
}

TEST(OverlayOutOfCopies, SeenInCopiesAtNamesThePixelsTheOverlayShowsToCopies) {
  CopyDesk d;
  Overlay& o = d.app.overlay;
  const int left = AimDesk::kLeft, top = AimDesk::kTop;
  o.Line(10, 20, 40, 20, kCyan);
  EXPECT_FALSE(o.SeenInCopiesAt(left + 20, top + 20)) << "not shown yet";
  o.Show();
  EXPECT_TRUE(o.SeenInCopiesAt(left + 20, top + 20));
  EXPECT_FALSE(o.SeenInCopiesAt(left + 20, top + 21)) << "a see-through pixel";
  EXPECT_FALSE(o.SeenInCopiesAt(left - 5, top + 20)) << "outside the overlay";
  {
    const OverlayOutOfCopies copying(o);
    EXPECT_FALSE(o.SeenInCopiesAt(left + 20, top + 20)) << "blank for a copy";
  }
  EXPECT_TRUE(o.SeenInCopiesAt(left + 20, top + 20));
  o.Clear();
  EXPECT_FALSE(o.SeenInCopiesAt(left + 20, top + 20));
  o.Line(10, 20, 40, 20, kCyan);
  d.sim.SetCopiesSeeOverlay(false);
  EXPECT_FALSE(o.SeenInCopiesAt(left + 20, top + 20)) << "left out of copies by the system";
}

}  // namespace
}  // namespace vyr::testing
