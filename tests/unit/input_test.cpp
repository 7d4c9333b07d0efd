#include <gtest/gtest.h>

#include "learning/learning.h"
#include "unit/aim_desk.h"

namespace vyr::testing {
namespace {

constexpr int kAuto = 0, kRight = 1, kHotKey = 2;
constexpr int F2 = 0x71, F3 = 0x72, F4 = 0x73, F5 = 0x74, F6 = 0x75, F7 = 0x76, F8 = 0x77, F9 = 0x78;

struct InputDesk : AimDesk {
  InputDesk() : AimDesk(3) { PutBall(300, 250); }
  void Engage() {
    PointAt(300, 250);
    sim.Run([&] { SolveAim(app); });
    drawing.clear();
  }
  ScreenPoint SelectedAimPoint() const {
    const auto s = static_cast<std::size_t>(app.aim.selectedPocket);
    return {app.aim.aimX[s], app.aim.aimY[s]};
  }
  OverlayOp AimLine() const {
    const auto s = static_cast<std::size_t>(app.aim.selectedPocket);
    return LineOp(app.tracking.pocketTable.x[s], app.tracking.pocketTable.y[s], app.aim.aimX[s], app.aim.aimY[s],
                  kCyan);
  }
};

TEST(HotKeys, F3ToF8DoNothingWithoutAnAim) {
  for (const int key : {F3, F4, F5, F6, F7, F8}) {
    InputDesk d;
    d.app.tracking.pocketTable.x[0] = 11;
    d.sim.PressKey(key);
    EXPECT_TRUE(d.drawing.empty()) << key;
    EXPECT_TRUE(d.sim.CursorMoves().empty()) << key;
    EXPECT_EQ(d.app.tracking.pocketShift, (PocketShift{0, 0}));
    EXPECT_EQ(d.app.aim.aimOffset, (Point16{0, 0}));
    EXPECT_FALSE(d.app.aim.reboundMode);
    EXPECT_EQ(d.app.tracking.pocketTable.x[0], 11);  // no reset either
  }
}

TEST(HotKeys, F2SolvesOnlyInTheHotKeyMode) {
  struct Case {
    int mode;
    bool engaged;
    bool solves;
  };
  for (const Case& c : {Case{kHotKey, false, true}, Case{kHotKey, true, true}, Case{kAuto, false, false},
                        Case{kRight, false, false}, Case{kRight, true, false}}) {
    InputDesk d;
    d.app.settings.option1 = c.mode;
    if (c.engaged) d.Engage();
    d.PointAt(300, 250);
    const int captures = d.sim.CaptureCount();
    d.sim.PressKey(F2);
    EXPECT_EQ(d.sim.CaptureCount() - captures, c.solves ? 1 : 0) << c.mode << c.engaged;
    if (c.engaged) {
      // An engaged aim also gets its aim line again and the cursor back, after the solve.
      EXPECT_EQ(d.drawing.back(), d.AimLine());
      EXPECT_EQ(d.CursorInWindow(), d.SelectedAimPoint());
    } else if (!c.solves) {
      EXPECT_TRUE(d.drawing.empty());
    }
  }
}

TEST(HotKeys, SolvesArrivingInsideASolveAreDropped) {
  // A held F2 (or a storm of presses) delivers the next hot key in every yield of the ball finder;
  // a right-button solve and an aim-loop tick may come in between. Only the first solve searches.
  for (const int mode : {kHotKey, kRight, kAuto}) {
    InputDesk d;
    d.app.settings.option1 = mode;
    d.PointAt(302, 251);
    for (int yield = 1; yield <= 40; ++yield) {
      d.sim.AtYield(yield, HotKeyPressed{1});
      if (yield % 7 == 0) d.sim.AtYield(yield, WorkPosted{PostedWork::Solve});
      if (yield % 5 == 0) d.sim.AtYield(yield, TimerTick{TimerId::AimLoop});
    }
    d.sim.Run([&] { SolveAim(d.app); });
    EXPECT_EQ(d.sim.CaptureCount(), 1) << mode;
    EXPECT_EQ(d.app.aim.solveDepth, 0) << mode;
    EXPECT_TRUE(d.app.aim.aimEngaged) << mode;
    EXPECT_EQ(d.app.aim.currentBall, (ScreenPoint{300, 250})) << mode;
    EXPECT_EQ(d.app.aim.previousBall, (ScreenPoint{0, 0})) << mode;  // one ball found, once
    // Once it has returned, the next F2 solves again.
    if (mode == kHotKey) {
      d.sim.PressKey(F2);
      EXPECT_EQ(d.sim.CaptureCount(), 2);
    }
  }
}

TEST(HotKeys, FineTuneSteps) {
  struct Case {
    const char* name;
    int fineTune;
    std::vector<int> keys;
    PocketShift shift;
    Point16 offset;
  };
  const Case cases[] = {
      {"F5 in mode 1", 0, {F5}, {-5, 0}, {0, 0}},
      {"F6 F7 F7 in mode 1", 0, {F6, F7, F7}, {0, 5}, {0, 0}},
      {"F8 twice in mode 2", 1, {F8, F8}, {0, 0}, {2, 0}},
      {"F5 F6 in mode 2", 1, {F5, F6}, {0, 0}, {-1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputDesk d;
    d.app.settings.option2 = c.fineTune;
    d.Engage();
    const PocketTable pocketsBefore = d.app.tracking.pocketTable;
    for (const int key : c.keys) d.sim.PressKey(key);
    EXPECT_EQ(d.app.tracking.pocketShift, c.shift);
    EXPECT_EQ(d.app.aim.aimOffset, c.offset);
    // The pockets move only with the next tick that recognises the table.
    EXPECT_EQ(d.app.tracking.pocketTable.x, pocketsBefore.x);
    // Each press draws the aim line and puts the cursor on the aim point plus the offset.
    EXPECT_EQ(d.drawing, std::vector<OverlayOp>(c.keys.size(), d.AimLine()));
    const ScreenPoint aim = d.SelectedAimPoint();
    EXPECT_EQ(d.CursorInWindow(), (ScreenPoint{aim.x + c.offset.x, aim.y + c.offset.y}));
  }
}

TEST(HotKeys, F3TogglesReboundsAndF4ResetsThenDrawsTheLineAgain) {
  InputDesk d;
  d.Engage();
  d.sim.PressKey(F3);
  EXPECT_TRUE(d.app.aim.reboundMode);
  d.sim.PressKey(F3);
  EXPECT_FALSE(d.app.aim.reboundMode);
  d.drawing.clear();
  d.sim.PressKey(F4);
  EXPECT_FALSE(d.app.aim.aimEngaged);
  EXPECT_EQ(d.drawing, (std::vector<OverlayOp>{ClearOp(), d.AimLine()}));
  EXPECT_EQ(d.CursorInWindow(), d.SelectedAimPoint());
  EXPECT_EQ(d.app.tracking.pocketTable.x[0], d.SelectedAimPoint().x);
}

TEST(HotKeys, F9HidesShowsHides) {
  InputDesk d;
  std::vector<bool> seen;
  for (int i = 0; i < 3; ++i) {
    d.sim.PressKey(F9);
    seen.push_back(d.sim.MainWindowVisible());
  }
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(d.drawing.empty());  // no aim: nothing else
}

TEST(HotKeys, F9BringsBackAMinimisedWindow) {
  // Vyr's window has no taskbar button: minimised, F9 is the only way back to it.
  InputDesk d;
  d.sim.Deliver(ControlClicked{ControlId::Label2});
  ASSERT_TRUE(d.sim.MainWindowMinimised());
  d.sim.PressKey(F9);  // hides
  d.sim.PressKey(F9);  // shows, restored
  EXPECT_TRUE(d.sim.MainWindowVisible());
  EXPECT_FALSE(d.sim.MainWindowMinimised());
}

TEST(MouseHook, LeftReleaseAlwaysResetsAfterTheHookReturns) {
  InputDesk d;
  d.Engage();
  const Point16 aim = d.app.aim.lastAimPoint;
  // The hook itself only posts: nothing has changed when it returns.
  d.sim.Deliver(MouseButtonReleased{MouseButton::Left});
  EXPECT_TRUE(d.app.aim.aimEngaged);
  d.sim.Pump();
  EXPECT_FALSE(d.app.aim.aimEngaged);
  EXPECT_EQ(d.app.tracking.pocketTable.x[0], aim.x);
  // Also with no aim engaged, in every mode.
  for (const int mode : {kAuto, kRight, kHotKey}) {
    d.app.settings.option1 = mode;
    d.app.tracking.pocketTable.x[0] = 0;
    d.drawing.clear();
    d.sim.ReleaseButton(MouseButton::Left);
    EXPECT_EQ(d.app.tracking.pocketTable.x[0], aim.x);
    EXPECT_EQ(d.drawing, std::vector<OverlayOp>{ClearOp()});
  }
}

TEST(MouseHook, RightReleaseSolvesOnlyInTheRightButtonModeWithoutAnAim) {
  struct Case {
    int mode;
    bool engaged;
    bool solves;
  };
  for (const Case& c : {Case{kRight, false, true}, Case{kRight, true, false}, Case{kAuto, false, false},
                        Case{kHotKey, false, false}}) {
    InputDesk d;
    d.app.settings.option1 = c.mode;
    if (c.engaged) d.Engage();
    d.PointAt(300, 250);
    const int captures = d.sim.CaptureCount();
    d.sim.ReleaseButton(MouseButton::Right);
    EXPECT_EQ(d.sim.CaptureCount() - captures, c.solves ? 1 : 0) << c.mode << c.engaged;
    if (c.solves) {
      EXPECT_TRUE(d.app.aim.aimEngaged);
    }
  }
}

TEST(CueBall, TheCueBallStartsNoAimInAnyMode) {
  // A white ball is the cue ball: no trigger aims at it and the cursor never moves; F2 and the
  // right button say so on the second line for two seconds, the automatic mode waits on it.
  struct Case {
    int mode;
    bool says;
  };
  for (const Case& c : {Case{kAuto, false}, Case{kRight, true}, Case{kHotKey, true}}) {
    SCOPED_TRACE(c.mode);
    AimDesk d(3);
    DrawBall(d.table, 300, 250, static_cast<double>(kBallRadiusTable[3]), 0xFFFFFF);
    d.sim.GetWindow(d.game).content = d.table;
    d.app.settings.option1 = c.mode;
    d.PointAt(302, 251);
    const std::size_t moves = d.sim.CursorMoves().size();
    const auto trigger = [&] {
      if (c.mode == kAuto) d.sim.Deliver(TimerTick{TimerId::AimLoop});
      if (c.mode == kRight) d.sim.ReleaseButton(MouseButton::Right);
      if (c.mode == kHotKey) d.sim.PressKey(F2);
    };
    trigger();
    EXPECT_FALSE(d.app.aim.aimEngaged);
    EXPECT_EQ(d.sim.CursorMoves().size(), moves);
    EXPECT_EQ(d.sim.TableText() == kCueBallUnderCursor, c.says);
    d.sim.AdvanceTime(1500);  // three ticks: the automatic mode goes on looking, and waits
    EXPECT_FALSE(d.app.aim.aimEngaged);
    EXPECT_EQ(d.sim.CursorMoves().size(), moves);
    EXPECT_EQ(d.sim.TableText() == kCueBallUnderCursor, c.says);  // for two seconds
    // A ball of another colour beside it is aimed at as ever.
    DrawBall(d.table, 400, 250, static_cast<double>(kBallRadiusTable[3]));
    d.sim.GetWindow(d.game).content = d.table;
    d.PointAt(402, 251);
    trigger();
    EXPECT_TRUE(d.app.aim.aimEngaged);
    EXPECT_EQ(d.app.aim.currentBall, (ScreenPoint{400, 250}));
  }
}

TEST(MouseHook, AHotKeyOrAReleaseCanArriveInsideABallSearch) {
  InputDesk d;
  d.app.settings.option1 = kHotKey;
  d.PointAt(302, 251);
  // The shot is made while the search yields: the reset runs there, then the solver engages
  // a new aim over the cleared state.
  d.sim.AtYield(2, MouseButtonReleased{MouseButton::Left});
  d.sim.PressKey(F2);
  EXPECT_TRUE(d.app.aim.aimEngaged);
  EXPECT_EQ(d.app.aim.currentBall, (ScreenPoint{300, 250}));
}

TEST(Input, AfterShutDownKeysAreFreeAndClicksChangeNothing) {
  InputDesk d;
  d.Engage();
  d.sim.Deliver(ControlClicked{ControlId::Label3});
  ASSERT_TRUE(d.sim.Ended());
  EXPECT_TRUE(d.sim.HotKeys().empty());
  EXPECT_FALSE(d.sim.HookInstalled());
  d.drawing.clear();
  d.sim.ReleaseButton(MouseButton::Left);
  d.sim.PressKey(F4);
  EXPECT_TRUE(d.drawing.empty());
  EXPECT_TRUE(d.app.aim.aimEngaged);
}

TEST(Input, KeysHeldElsewhereStayUnboundAndTheRestWork) {
  Desk d;
  d.sim.HoldKeyElsewhere(F9);
  d.sim.SetHookFails(true);
  ASSERT_TRUE(d.Start());
  EXPECT_EQ(d.sim.HotKeys().size(), 8u);
  EXPECT_EQ(d.app.shell.mouseHookHandle, 0u);
  d.sim.PressKey(F9);
  EXPECT_TRUE(d.sim.MainWindowVisible());
  // Shutdown passes over the missing hook and still ends.
  d.sim.Deliver(CloseRequested{});
  EXPECT_TRUE(d.sim.Ended());
}

}  // namespace
}  // namespace vyr::testing
