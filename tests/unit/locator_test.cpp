#include <gtest/gtest.h>

#include "unit/desk.h"

namespace vyr::testing {
namespace {

bool AllSeeThrough(const Image& image) {
  return std::all_of(image.Pixels().begin(), image.Pixels().end(), [](Colour c) { return c == kSeeThrough; });
}

class Locator : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(d.Start()); }
  Desk d;
};

TEST_F(Locator, GameNotRunning) {
  d.app.tracking.gameWindowRect = {1, 2, 3, 4};
  d.sim.SetTimerEnabled(TimerId::AimLoop, true);
  d.app.overlay.Place(0, 0, 20, 20);
  d.app.overlay.Line(0, 0, 19, 19, kRed);
  ASSERT_FALSE(AllSeeThrough(d.sim.OverlaySurface()));
  EXPECT_EQ(LocateGame(d.app), LocateOutcome::NotRunning);
  EXPECT_EQ(d.sim.StatusText(), "状态：游戏未启动");
  EXPECT_FALSE(d.sim.TimerEnabled(TimerId::AimLoop));
  EXPECT_TRUE(AllSeeThrough(d.sim.OverlaySurface()));
  EXPECT_EQ(d.app.tracking.gameWindowRect, (GameWindowRect{1, 2, 3, 4}));
  EXPECT_EQ(d.app.tracking.gameProcessId, 0u);
}

TEST_F(Locator, GameMinimised) {
  const WindowId game = d.AddGame({100, 50, 900, 650});
  d.Tick();
  EXPECT_EQ(d.app.tracking.gameWindowRect, (GameWindowRect{100, 50, 800, 600}));
  d.sim.MinimiseWindow(game);
  d.app.overlay.Line(0, 0, 19, 19, kRed);
  ASSERT_FALSE(AllSeeThrough(d.sim.OverlaySurface()));
  EXPECT_EQ(LocateGame(d.app), LocateOutcome::Minimised);
  EXPECT_EQ(d.sim.StatusText(), "状态：游戏处于最小化");
  EXPECT_FALSE(d.sim.TimerEnabled(TimerId::AimLoop));
  EXPECT_TRUE(AllSeeThrough(d.sim.OverlaySurface()));
  // The enumeration did not run: the rectangle is the one from before.
  EXPECT_EQ(d.app.tracking.gameWindowRect, (GameWindowRect{100, 50, 800, 600}));
}

TEST_F(Locator, FollowsTheGameWindow) {
  const WindowId game = d.AddGame({100, 50, 900, 650});
  EXPECT_EQ(LocateGame(d.app), LocateOutcome::Located);
  EXPECT_TRUE(d.sim.TimerEnabled(TimerId::AimLoop));
  EXPECT_EQ(d.app.tracking.gameProcessId, kGameProcess);
  EXPECT_EQ(d.app.tracking.windowFoundMark, "");
  EXPECT_EQ(d.app.tracking.gameWindowRect, (GameWindowRect{100, 50, 800, 600}));
  d.sim.MoveWindow(game, {300, 120, 1324, 888});
  d.sim.AdvanceTime(2000);
  EXPECT_EQ(d.app.tracking.gameWindowRect, (GameWindowRect{300, 120, 1024, 768}));
  // Closed: the last rectangle stays and the aim loop stops.
  d.sim.CloseWindow(game);
  d.sim.AdvanceTime(2000);
  EXPECT_EQ(d.sim.StatusText(), "状态：游戏未启动");
  EXPECT_EQ(d.app.tracking.gameWindowRect, (GameWindowRect{300, 120, 1024, 768}));
  EXPECT_FALSE(d.sim.TimerEnabled(TimerId::AimLoop));
}

TEST_F(Locator, TheOverlayGoesBackOnTopOfAGameWindowThatIsNewOrHasComeBack) {
  // Each step, and whether the tick that sees it raises the overlay.
  WindowId game = d.AddGame({100, 50, 900, 650});
  int raises = d.sim.OverlayRaises();
  const auto tick = [&](const char* what, bool raised) {
    d.Tick();
    EXPECT_EQ(d.sim.OverlayRaises(), raises + (raised ? 1 : 0)) << what;
    raises = d.sim.OverlayRaises();
  };
  tick("the game found", true);
  tick("the same window again", false);
  d.sim.MoveWindow(game, {120, 60, 920, 660});
  tick("the same window, moved", false);
  d.sim.MinimiseWindow(game);
  tick("minimised", false);
  d.sim.RestoreWindow(game);
  tick("restored", true);
  // The game's process ended abruptly and started again: another process, another window.
  d.sim.CloseWindow(game);
  game = d.sim.AddWindow(std::string(kGameWindowTitle), kGameProcess + 1, {120, 60, 920, 660});
  tick("started again", true);
  // Another window of the same process (a new table), without a tick in between that missed it.
  d.sim.CloseWindow(game);
  game = d.sim.AddWindow(std::string(kGameWindowTitle), kGameProcess + 1, {120, 60, 920, 660});
  tick("another window of the process", true);
  tick("and again the same", false);
  d.sim.CloseWindow(game);
  tick("closed", false);
  d.AddGame({100, 50, 900, 650});
  tick("opened again", true);
}

TEST_F(Locator, FirstWindowOfTheProcessWithAKnownSizeWins) {
  struct Case {
    const char* name;
    std::vector<ScreenRect> windows;  // of the game process, added bottom to top
    GameWindowRect expected;
  };
  const Case cases[] = {
      // The upper one is 1024 wide: it wins and the lower one does not overwrite it.
      {"UpperIs1024", {{10, 10, 610, 410}, {20, 30, 1044, 798}}, {20, 30, 1024, 768}},
      // Neither description holds "800" or "1024": the window with the game's title.
      {"NeitherKnown", {{10, 10, 610, 410}, {20, 30, 520, 330}}, {-30000, -30000, 10, 10}},
      // A window at left 800 whose size holds neither number is accepted.
      {"LeftEdge800", {{5, 5, 605, 405}, {800, 40, 1400, 440}}, {800, 40, 600, 400}},
      // 800 in the height counts as well.
      {"Height800", {{5, 5, 605, 405}, {30, 40, 630, 840}}, {30, 40, 600, 800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desk e;
    ASSERT_TRUE(e.Start());
    e.sim.AddWindow("something else", kOtherProcess, {0, 0, 800, 600});
    for (const ScreenRect& r : c.windows) e.sim.AddWindow("helper", kGameProcess, r);
    e.sim.AddWindow("covering", kOtherProcess, {0, 0, 1024, 768});
    e.AddGame({-30000, -30000, -29990, -29990});  // the titled window, tiny and far away
    // The titled window is the uppermost: its description is read first and holds neither number.
    SelectProcessWindow(e.app, kGameProcess);
    EXPECT_EQ(e.app.tracking.gameWindowRect, c.expected);
  }
}

TEST_F(Locator, AnUnusualSizeKeepsTheTitledWindowNotTheInputMethodWindow) {
  // The game's window is 801 x 600 (no "800" in it); below it lies the 1 x 1 input-method window
  // that the system gives every GUI thread, at (0, 0), visited last.
  d.sim.AddWindow("Default IME", kGameProcess, {0, 0, 1, 1});
  d.AddGame({100, 50, 901, 650});
  d.sim.AddWindow("something else", kOtherProcess, {0, 0, 300, 200});
  d.Tick();
  EXPECT_EQ(d.app.tracking.gameWindowRect, (GameWindowRect{100, 50, 801, 600}));
  EXPECT_EQ(d.sim.OverlayRect(), (ScreenRect{100, 50, 901, 50 + d.app.tracking.pocketTable.y[5] + 2}));
}

TEST_F(Locator, DescribesTheRectangle) {
  struct Case {
    ScreenRect rect;
    const char* description;
  };
  const Case cases[] = {
      {{100, 50, 900, 650}, " x:100 y:50 800 600 "},
      {{-8, -8, 1032, 592}, " x:-8 y:-8 1040 600 "},
      {{0, 0, 0, 0}, " x:0 y:0 0 0 "},
      // Edges beyond 16 bits are held at the ends of the range.
      {{-40000, 70000, 40000, 70010}, " x:-32768 y:32767 32767 10 "},
  };
  for (const Case& c : cases) {
    const WindowId w = d.sim.AddWindow("w", kOtherProcess, c.rect);
    EXPECT_EQ(ReadGameWindowRect(d.app, w), c.description);
    d.sim.CloseWindow(w);
  }
  // The (-8, -8) 1040 x 600 window holds neither "1024" nor "800": it is not accepted.
  d.AddGame({-8, -8, 1032, 592});
  SelectProcessWindow(d.app, kGameProcess);
  EXPECT_EQ(d.app.tracking.windowFoundMark, "");
  // A window that went away reads as all zero.
  EXPECT_EQ(ReadGameWindowRect(d.app, 0xDEAD), " x:0 y:0 0 0 ");
}

TEST_F(Locator, ScreenPixelOffTheScreenIsInvalid) {
  d.AddGame({0, 0, 800, 600}, Image(800, 600, 0x1A394E));
  EXPECT_EQ(ScreenPixel(d.app, 400, 30), 0x1A394Eu);
  EXPECT_EQ(ScreenPixel(d.app, 1280, 30), 0xFFFFFFFFu);
  EXPECT_EQ(ScreenPixel(d.app, -1, 30), 0xFFFFFFFFu);
  EXPECT_EQ(ScreenPixel(d.app, 10, 1024), 0xFFFFFFFFu);
}

TEST_F(Locator, RestoredUnlessTheLeftEdgeIsMinus32000) {
  EXPECT_TRUE(IsGameWindowRestored(d.app));  // no window: the failed lookup counts as restored
  const WindowId game = d.AddGame({-32000, 5, 800, 600});
  EXPECT_FALSE(IsGameWindowRestored(d.app));
  d.sim.MoveWindow(game, {5, -32000, 805, 600});
  EXPECT_TRUE(IsGameWindowRestored(d.app));  // only the left edge counts
}

}  // namespace
}  // namespace vyr::testing
