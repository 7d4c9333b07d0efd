/*
 * Runs start, shutdown and main-window placement against a simulated desktop, and calls the pure
 * layout functions directly. Most tests build a Desk, set screen, DPI, stored place or game window
 * on its sim before Start reads them, then deliver events or advance simulated time and read the
 * effects back from sim and app. The sim logs installs and removals as strings in call order,
 * which lets tests compare whole sequences. The first tracker tick is due 2000 ms after Start, so
 * tests that need it earlier deliver the TimerTick themselves.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/window_place.h"
#include "unit/desk.h"

namespace vyr::testing {
namespace {

// Compares the whole call log in order, so an added, missing or swapped step fails as well as a
// wrong one. The sim must not advance time here: a tracker tick would replace the initial status
// text.
TEST(Startup, RunsTheSequenceAndShowsTheMainPanel) {
  Desk d;
  ASSERT_TRUE(d.Start());
  EXPECT_TRUE(d.sim.MessageBoxes().empty());
  EXPECT_EQ(d.sim.MainWindowSize(), std::make_pair(400, 250));
  EXPECT_TRUE(d.sim.MainWindowCentred());
  EXPECT_TRUE(d.sim.MainWindowVisible());
  // The main panel is shown, the settings panel stays outside the client area.
  EXPECT_EQ(d.sim.PanelPosition(Panel::Main), std::make_pair(0, 0));
  // The client area is 400 wide, so a panel whose left edge is at 428 is entirely out of view.
  EXPECT_EQ(d.sim.PanelPosition(Panel::Settings), std::make_pair(428, 0));
  EXPECT_TRUE(d.sim.OpenSettingsLabelPrepared());
  EXPECT_EQ(d.app.shell.statusText, "状态：");
  EXPECT_FLOAT_EQ(d.app.tracking.ballRadiusTable[0], 0.0f);
  EXPECT_FLOAT_EQ(d.app.tracking.ballRadiusTable[1], 10.2f);
  EXPECT_FLOAT_EQ(d.app.tracking.ballRadiusTable[4], 16.0f);
  // The tracker's first tick comes 2000 ms later; the aim loop waits for the tracker.
  EXPECT_TRUE(d.sim.TimerEnabled(TimerId::Tracker));
  // A running aim loop at this point would work on tracking data that no tracker tick has filled
  // in yet.
  EXPECT_FALSE(d.sim.TimerEnabled(TimerId::AimLoop));
  // The tables folder is readied first (what earlier saves left half-written goes); then the hook,
  // then the nine keys, F2 to F10; the first binding subclasses the main window.
  const std::vector<std::string> expected = {"prepare table folder", "hook",       "subclass",   "register 1",
                                             "register 2",           "register 3", "register 4", "register 5",
                                             "register 6",           "register 7", "register 8", "register 9"};
  EXPECT_EQ(d.sim.Calls(), expected);
  // Key id n is bound to virtual key 0x70 + n: id 1 gives 0x71 (F2) and id 8 gives 0x78 (F9).
  EXPECT_EQ(d.sim.HotKeys().at(1), 0x71);
  EXPECT_EQ(d.sim.HotKeys().at(8), 0x78);
}

// Splits the two seconds into 1999 + 1 ms to pin the exact boundary: a tick one millisecond early
// changes the first status, one millisecond late leaves the second unchanged. No game window was
// added, so the tick reports that the game is not running.
TEST(Startup, FirstTickComesAfterTwoSeconds) {
  Desk d;
  ASSERT_TRUE(d.Start());
  d.sim.AdvanceTime(1999);
  EXPECT_EQ(d.app.shell.statusText, "状态：");
  d.sim.AdvanceTime(1);
  EXPECT_EQ(d.sim.StatusText(), "状态：游戏未启动");
}

// One refused start: the two conditions fed to the sim, and the single message box they must
// produce.
struct RefusalCase {
  const char* name;
  bool anotherCopy;
  int bitsPerPixel;
  const char* title;
  const char* text;
  MessageBoxStyle style;
  // GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown
  // as the raw bytes of the struct.
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class StartupRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Both conditions are set before Start, which must return false and leave "end" as the only logged
// call. That one-entry log is what shows that no hook, key or table folder was touched before the
// checks had passed.
TEST_P(StartupRefusal, ShowsItsMessageAndEndsBeforeInstallingAnything) {
  const RefusalCase& c = GetParam();
  Desk d;
  d.sim.SetAnotherCopyRunning(c.anotherCopy);
  d.sim.SetBitsPerPixel(c.bitsPerPixel);
  EXPECT_FALSE(d.Start());
  EXPECT_TRUE(d.sim.Ended());
  // Stops the test here if no box was shown, since the next lines index element 0.
  ASSERT_EQ(d.sim.MessageBoxes().size(), 1u);
  EXPECT_EQ(d.sim.MessageBoxes()[0].title, c.title);
  EXPECT_EQ(d.sim.MessageBoxes()[0].text, c.text);
  EXPECT_EQ(d.sim.MessageBoxes()[0].style, c.style);
  // Nothing was installed, bound or shown.
  EXPECT_EQ(d.sim.Calls(), std::vector<std::string>{"end"});
  EXPECT_FALSE(d.sim.HookInstalled());
  EXPECT_TRUE(d.sim.HotKeys().empty());
  EXPECT_FALSE(d.sim.TimerEnabled(TimerId::Tracker));
  EXPECT_FALSE(d.sim.MainWindowShown());
  // And nothing more is handled.
  d.sim.AdvanceTime(10000);
  // 10000 ms is well past the 2000 ms at which a started program would have replaced this text.
  EXPECT_EQ(d.sim.StatusText(), "状态：");
}

constexpr const char* kDepthText = "检测到你的系统颜色不是32位，必须将颜色位数设置为32位才能使用。";

// The case with a second copy and 16 bits expects the second-copy message, which fixes the order
// of the checks: the running copy is reported before the colour depth. Depth 320 starts with the
// digits of 32 and must still be refused, so the depth has to match as a whole. The lambda turns
// each name into part of the test's name, so names must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Checks, StartupRefusal,
    ::testing::Values(
        RefusalCase{"SecondCopy", true, 32, "Orlenta", "已经有一个瞄准器在运行。", MessageBoxStyle::ExclamationOk},
        RefusalCase{"SecondCopyOnAnyDesktop", true, 16, "Orlenta", "已经有一个瞄准器在运行。",
                    MessageBoxStyle::ExclamationOk},
        RefusalCase{"Depth16", false, 16, "发现问题：", kDepthText, MessageBoxStyle::QuestionYesNo},
        RefusalCase{"Depth24", false, 24, "发现问题：", kDepthText, MessageBoxStyle::QuestionYesNo},
        RefusalCase{"Depth320", false, 320, "发现问题：", kDepthText, MessageBoxStyle::QuestionYesNo}),
    [](const ::testing::TestParamInfo<RefusalCase>& c) { return std::string(c.param.name); });

// Both ways out, the exit label and a close request, must give the same teardown. The hook goes
// first, then the window procedure is restored, then the nine keys are released, and "end" is
// last.
TEST(ShutDown, GivesBackHookKeysAndProcedureInOrderThenEnds) {
  for (const Event& closing : {Event{ControlClicked{ControlId::Label3}}, Event{CloseRequested{}}}) {
    Desk d;
    ASSERT_TRUE(d.Start());
    d.sim.Deliver(closing);
    EXPECT_TRUE(d.sim.Ended());
    EXPECT_FALSE(d.sim.HookInstalled());
    EXPECT_TRUE(d.sim.HotKeys().empty());
    EXPECT_FALSE(d.sim.Subclassed());
    const std::vector<std::string> tail = {"unhook",       "restore",      "unregister 1", "unregister 2",
                                           "unregister 3", "unregister 4", "unregister 5", "unregister 6",
                                           "unregister 7", "unregister 8", "unregister 9", "end"};
    const auto& calls = d.sim.Calls();
    // Guards the iterator arithmetic below: stepping back the 12 entries of tail from the end of a
    // shorter log would be undefined behaviour. Only the tail is compared because the log still
    // begins with the startup calls.
    ASSERT_GE(calls.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(calls.end() - static_cast<std::ptrdiff_t>(tail.size()), calls.end()), tail);
    // Nothing runs after the end: no tick, no key.
    d.sim.AdvanceTime(5000);
    // Closing came before the first tick was due, so the initial text still standing after 5000 ms
    // shows that the tracker never ran.
    EXPECT_EQ(d.sim.StatusText(), "状态：");
  }
}

TEST(ShutDown, EndsInTheMiddleOfABallSearch) {
  Desk d;
  ASSERT_TRUE(d.Start());
  // The exit area is clicked while the ball finder yields: the search goes no further.
  d.app.tracking.tableType = 1;
  // Time is never advanced, so no tracker tick runs; the table type, window rectangle, capture
  // size and reference picture it would depend on are written by hand.
  d.app.tracking.gameWindowRect = {0, 0, 800, 600};
  d.app.detection.ResizeCapture(800, 600);
  d.app.detection.pic[1] = Image(800, 462, 0x203040);
  // The game shows 0x102030 on every pixel against the reference 0x203040, so no search can stop
  // early on matching pixels and the finder is sure to reach its third yield.
  d.AddGame({0, 0, 800, 600}, Image(800, 462, 0x102030));  // differs everywhere: every search runs out
  d.sim.SetCursor(400, 200);
  // The click is queued for the third yield. Run must then return false, and the yield count must
  // stay at 3: a fourth yield, or a cursor move, would mean the solver went on after the program
  // had ended.
  d.sim.AtYield(3, ControlClicked{ControlId::Label3});
  const bool finished = d.sim.Run([&] { SolveAim(d.app); });
  EXPECT_FALSE(finished);
  EXPECT_TRUE(d.sim.Ended());
  EXPECT_EQ(d.sim.YieldCount(), 3);
  EXPECT_TRUE(d.sim.CursorMoves().empty());
}

// A stored place is clamped so that the whole 400 x 250 window lies on the 1280 x 1024 screen:
// "5000,5000" becomes (880, 774) and "-120,-40" becomes (0, 0). Text that does not parse, or a
// number out of range, counts as no stored place and the window is centred.
TEST(MainWindow, ShowsWhereThePlayerLeftItOnAVisibleScreen) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;  // Vyr's own "WindowPlace"
    bool centred;
    std::pair<int, int> place;
  };
  const Case cases[] = {
      {"the first start", std::nullopt, true, {}},
      {"where it was left", "300,200", false, {300, 200}},
      {"beyond the right and bottom edges", "5000,5000", false, {1280 - 400, 1024 - 250}},
      {"partly above and left of the screen", "-120,-40", false, {0, 0}},
      {"not a place", "left,top", true, {}},
      {"a number far out of range", "99999999999,5", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desk d;
    // Must be written before Start, which reads it; an empty optional leaves the key absent, as on
    // a first run.
    if (c.stored) d.sim.OwnStore()["WindowPlace"] = *c.stored;
    ASSERT_TRUE(d.Start());
    EXPECT_TRUE(d.sim.MainWindowShown());
    EXPECT_EQ(d.sim.MainWindowCentred(), c.centred);
    // Centred cases carry only an empty placeholder for the place, so there is nothing to compare.
    if (!c.centred) {
      EXPECT_EQ(d.sim.MainWindowPlace(), c.place);
    }
    EXPECT_TRUE(d.sim.Store().empty());  // nothing in the settings panel's section
  }
}

// The clamp has to use the scaled size. At 96 DPI a window at (870, 760) ends at (1270, 1010) and
// stays; at 144 DPI it is 600 x 375 and would end at (1470, 1135), so it moves to (680, 649).
TEST(MainWindow, TheStoredPlaceHoldsAtEveryScale) {
  // The place is the window's top-left corner in physical pixels; the window there is as large as
  // the monitor's DPI makes it, and is kept wholly on the screen at that size.
  struct Case {
    int dpi;
    const char* stored;
    std::pair<int, int> place;
  };
  const Case cases[] = {
      {96, "300,200", {300, 200}},       {144, "300,200", {300, 200}},
      {96, "870,760", {870, 760}},       {144, "870,760", {1280 - 600, 1024 - 375}},
      {120, "1000,900", {1280 - 500, 1024 - 313}}, {192, "100,100", {100, 100}},
      {192, "600,700", {1280 - 800, 1024 - 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dpi << " DPI, stored " << c.stored);
    Desk d;
    d.sim.SetDpi(c.dpi);
    d.sim.OwnStore()["WindowPlace"] = c.stored;
    ASSERT_TRUE(d.Start());
    EXPECT_EQ(d.sim.MainWindowPlace(), c.place);
    ASSERT_FALSE(d.sim.WorkAreaRequests().empty());
    const ScreenRect asked = d.sim.WorkAreaRequests().back();
    // The work area is asked for with a rectangle of the scaled size, not the 400 x 250 layout
    // size, since that is what the window will occupy on the monitor.
    EXPECT_EQ(asked.right - asked.left, ScaleToDpi(400, c.dpi));
    EXPECT_EQ(asked.bottom - asked.top, ScaleToDpi(250, c.dpi));
    // The size the window is given stays in layout pixels: the window scales it for its monitor.
    EXPECT_EQ(d.sim.MainWindowSize(), std::make_pair(400, 250));
  }
}

TEST(MainWindow, ADpiNoWindowsOffersCountsAs96) {
  // 100 % to 500 % as they are; 0, 1, 65535, 2^31 - 1 and a negative DWORD read as unsigned are not.
  for (const long long dpi : {96LL, 120LL, 144LL, 192LL, 288LL, 480LL}) EXPECT_EQ(UsableDpi(dpi), dpi);
  // 95 and 481 lie just outside the accepted range of 96 to 480. The list is long long because
  // 4294967295 does not fit in a 32-bit int.
  for (const long long dpi : {0LL, 1LL, 72LL, 95LL, 481LL, 960LL, 9600LL, 65535LL, 2147483647LL, 4294967295LL, -1LL}) {
    EXPECT_EQ(UsableDpi(dpi), 96) << dpi;
  }
}

// The result is the largest DPI, up to the given one, at which both scaled sides fit. For 480 DPI
// in 1280 x 1024, 307 gives a width of 1279.2, rounded to 1279, while 308 would give 1283. A floor
// of 24 holds even where the window still does not fit.
TEST(MainWindow, TheScaleShrinksToFitTheWorkArea) {
  struct Case {
    int dpi;
    long long workWidth, workHeight;
    int fitting;
  };
  const Case cases[] = {
      {144, 1280, 1024, 144},  // 600 x 375: room enough
      {480, 1280, 1024, 307},  // 2000 x 1250 would not fit: 1279 x 799 does
      {480, 3840, 2120, 480},  // a 4K monitor less its taskbar at 500 %
      {192, 1280, 480, 184},   // the height decides: 250 x 184 / 96 = 479
      {96, 300, 200, 72},      // a work area smaller than the window at 100 %
      {96, 10, 10, 24},        // but never below a quarter
      {144, 0, 0, 144},        // a work area of no size says nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dpi << " DPI in " << c.workWidth << " x " << c.workHeight);
    const int fitting = FittingDpi(c.dpi, c.workWidth, c.workHeight, kMainWindowWidth, kMainWindowHeight);
    EXPECT_EQ(fitting, c.fitting);
    // The two exempt rows cannot satisfy the size check: at the floor of 24 the window is 100 x 63
    // in a 10 x 10 area, and an empty work area leaves the DPI unchanged without fitting anything.
    if (c.fitting > 24 && c.workWidth > 0) {
      EXPECT_LE(ScaleToDpi(400, fitting), c.workWidth);
      EXPECT_LE(ScaleToDpi(250, fitting), c.workHeight);
    }
  }
}

// Calls PlaceMainWindow directly, with no Desk, so the result depends on the arguments alone. A
// window clear of the game keeps its wanted place; otherwise the cases show right, below, left and
// above being taken in that order.
TEST(MainWindow, ItNeverLandsOverTheGamesWindow) {
  const ScreenRect screen{0, 0, 1280, 1024};
  struct Case {
    const char* name;
    ScreenPoint wanted;
    int dpi;
    std::optional<ScreenRect> game;
    ScreenRect work;
    MainWindowPlacement placed;
  };
  // The normal gap is 16 pixels: a game ending at x = 820 puts the window at 836. With less room
  // it shrinks: below a game ending at 768 the window starts at 1024 - 250 = 774, a gap of 6. In
  // the 307 DPI case, 424 rows are free below the game; 163 DPI gives a height of 424.5, rounded
  // to 424, and 164 would give 427. The width is then 679, and aligning the right edges puts the
  // left at 800 - 679 = 121.
  const Case cases[] = {
      {"no game", {440, 387}, 96, std::nullopt, screen, {{440, 387, 840, 637}, 96}},
      {"beside the game already", {850, 40}, 96, ScreenRect{20, 20, 820, 620}, screen, {{850, 40, 1250, 290}, 96}},
      {"over the game: right of it", {100, 100}, 96, ScreenRect{20, 20, 820, 620}, screen, {{836, 20, 1236, 270}, 96}},
      {"no room right: below, right edges in line", {100, 100}, 96, ScreenRect{200, 20, 1000, 620}, screen,
       {{600, 636, 1000, 886}, 96}},
      {"no room right nor below: left of it", {300, 100}, 96, ScreenRect{440, 300, 1240, 900}, screen,
       {{24, 300, 424, 550}, 96}},
      {"only above", {300, 600}, 96, ScreenRect{0, 400, 1280, 1024}, screen, {{880, 134, 1280, 384}, 96}},
      {"less room than the gap: nearer", {0, 0}, 96, ScreenRect{0, 0, 1024, 768}, screen, {{624, 774, 1024, 1024}, 96}},
      {"no room at all for the gap: touching the game", {0, 0}, 96, ScreenRect{0, 0, 1024, 774}, screen,
       {{624, 774, 1024, 1024}, 96}},
      {"too large beside the game at 480 DPI: the largest scale with room", {0, 0}, 307, ScreenRect{0, 0, 800, 600},
       screen, {{121, 600, 800, 1024}, 163}},
      {"a taskbar at the bottom", {100, 100}, 96, ScreenRect{0, 0, 800, 600}, ScreenRect{0, 0, 1280, 984},
       {{816, 0, 1216, 250}, 96}},
      {"no room anywhere: 96 DPI where it covers the least", {500, 300}, 144, ScreenRect{0, 0, 1280, 1000}, screen,
       {{0, 774, 400, 1024}, 96}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MainWindowPlacement placed = PlaceMainWindow(c.wanted, c.dpi, 400, 250, c.game, c.work);
    EXPECT_EQ(placed, c.placed) << placed.rect.left << "," << placed.rect.top << " " << placed.rect.right << ","
                                << placed.rect.bottom << " at " << placed.dpi;
  }
}

// The same rules through a real start. The centred window would cover (440, 387) to (840, 637),
// which overlaps the game's 820 x 620 corner, so it is moved and no longer counts as centred. The
// place "850,700" starts right of x = 820 and is kept.
TEST(MainWindow, ShownBesideTheGameWhereItWouldLieOverIt) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    bool centred;
    std::pair<int, int> place;
  };
  // The game at (20, 20), 800 x 600, open when Vyr starts.
  const Case cases[] = {
      {"the first start: the middle of the screen is on the game", std::nullopt, false, {836, 20}},
      {"left where the game is now", "300,200", false, {836, 20}},
      {"left beside it", "850,700", false, {850, 700}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desk d;
    d.AddGame({20, 20, 820, 620});
    if (c.stored) d.sim.OwnStore()["WindowPlace"] = *c.stored;
    ASSERT_TRUE(d.Start());
    EXPECT_EQ(d.sim.MainWindowCentred(), c.centred);
    EXPECT_EQ(d.sim.MainWindowPlace(), c.place);
    // 0 means that no reduced scale was imposed; the window keeps its monitor's DPI.
    EXPECT_EQ(d.sim.MainWindowDpiLimit(), 0);
  }
  // At a scale too large for the screen beside the game, the window is laid out smaller.
  Desk d;
  // At 307 DPI the window would be 1279 x 799, too large beside this game. It is limited to 163
  // DPI and sits flush under the game, from y = 600 to 1024.
  d.sim.SetDpi(307);
  d.AddGame({0, 0, 800, 600});
  ASSERT_TRUE(d.Start());
  EXPECT_EQ(d.sim.MainWindowDpiLimit(), 163);
  EXPECT_EQ(d.sim.MainWindowPlace(), std::make_pair(121, 600));
}

// The tracker tick that first sees the game moves the window aside, at most once, and not at all
// if the player has already dragged it.
TEST(MainWindow, AGameOpenedLaterUnderTheWindowGetsItBesideOnceUnlessThePlayerPlacedIt) {
  struct Case {
    const char* name;
    bool dragged;
    bool moves;
  };
  for (const Case& c : {Case{"first start, the game opened after it", false, true},
                        Case{"dragged by the player before", true, false}}) {
    SCOPED_TRACE(c.name);
    Desk d;
    ASSERT_TRUE(d.Start());
    ASSERT_TRUE(d.sim.MainWindowCentred());
    const ScreenRect centred{440, 387, 840, 637};
    // The centre of the 1280 x 1024 screen: (1280 - 400) / 2 = 440 and (1024 - 250) / 2 = 387. The
    // rectangle is given to the sim explicitly so the tracker has an overlap to measure.
    d.sim.SetMainWindowRect(centred);
    // This event is how a drag by the player reaches the program; setting the rectangle on the sim
    // alone does not count as one.
    if (c.dragged) d.sim.Deliver(MainWindowMoved{centred.left, centred.top});
    const std::pair<int, int> before = d.sim.MainWindowPlace();
    d.AddGame({300, 200, 900, 650});  // under the window, with room below it
    d.sim.Deliver(TimerTick{TimerId::Tracker});
    if (!c.moves) {
      EXPECT_EQ(d.sim.MainWindowPlace(), before);
      continue;
    }
    const auto [x, y] = d.sim.MainWindowPlace();
    // Two rectangles are apart when one ends at or before the other's start on either axis. Only
    // separation is required here; the exact spot is covered by the PlaceMainWindow cases.
    const bool apart = x >= 900 || x + 400 <= 300 || y >= 650 || y + 250 <= 200;
    EXPECT_TRUE(apart) << x << "," << y;
    // Once: a later tick leaves it where it is, wherever the player takes it.
    d.sim.SetMainWindowRect(ScreenRect{500, 300, 900, 550});
    const std::pair<int, int> placed = d.sim.MainWindowPlace();
    d.sim.Deliver(TimerTick{TimerId::Tracker});
    EXPECT_EQ(d.sim.MainWindowPlace(), placed);
  }
}

// Sizes come from the difference of two scaled edges, not from scaling the length itself, so
// neighbouring controls neither gap nor overlap through rounding.
TEST(MainWindow, EveryControlOfTheTableScalesWithTheDpi) {
  EXPECT_EQ(ScaleToDpi(250, 96), 250);
  EXPECT_EQ(ScaleToDpi(250, 120), 313);  // 312.5: halves away from zero
  EXPECT_EQ(ScaleToDpi(-500, 144), -750);
  EXPECT_EQ(ScaleToDpi(-1, 144), -2);     // -1.5
  EXPECT_EQ(ScaleToDpi(13, 192), 26);
  for (const int dpi : {96, 120, 144, 192}) {
    SCOPED_TRACE(::testing::Message() << dpi << " DPI");
    for (const ControlInfo& info : MainWindowControls()) {
      const ControlPlace p = ScaledPlace(info, dpi);
      // Each edge is the layout's edge scaled, so that controls meeting at 96 DPI meet at every DPI.
      EXPECT_EQ(p.x, ScaleToDpi(info.x, dpi)) << info.name;
      EXPECT_EQ(p.y, ScaleToDpi(info.y, dpi)) << info.name;
      EXPECT_EQ(p.y + p.height, ScaleToDpi(info.y + info.height, dpi)) << info.name;
      if (info.width == 0) {
        EXPECT_EQ(p.width, 0) << info.name << ": follows its text";
      } else {
        // A width can therefore differ by a pixel from the scaled width. At 120 DPI a control at x
        // = 78, width 14, has edges 97.5, rounded to 98, and 115, so it is 17 wide, while 14
        // scaled alone would give 18.
        EXPECT_EQ(p.x + p.width, ScaleToDpi(info.x + info.width, dpi)) << info.name;
      }
      if (dpi == 96) {
        EXPECT_EQ(p, (ControlPlace{info.x, info.y, info.width, info.height})) << info.name;
      }
      // Within half a pixel of the exact scaled length.
      EXPECT_NEAR(p.height, info.height * dpi / 96.0, 1.0) << info.name;
    }
  }
  // Two buttons one above the other at 96 DPI stay apart by the scaled gap.
  const ControlPlace save = ScaledPlace(*FindControl(ControlId::Command1), 144);
  const ControlPlace close = ScaledPlace(*FindControl(ControlId::Command2), 144);
  // 164 scales to 246 and 161 to 241.5, rounded to 242, so the gap is 4. Scaling the 3-pixel gap
  // by itself would give 5, which is why the expected value is built from the edges.
  EXPECT_EQ(close.y - (save.y + save.height), ScaleToDpi(164, 144) - ScaleToDpi(161, 144));
}

TEST(MainWindow, TheGroupListsHoldTheirChoices) {
  // Copies the items into owned strings so whole lists can be compared; the comparison covers
  // their order as well as their text.
  const auto items = [](ControlId id) {
    std::vector<std::string> all;
    for (const std::string_view item : ComboItems(id)) all.emplace_back(item);
    return all;
  };
  EXPECT_EQ(items(ControlId::ComboGroup8), (std::vector<std::string>{"全部", "全色", "花色"}));
  EXPECT_EQ(items(ControlId::ComboGroupSnooker), (std::vector<std::string>{"自动", "全部", "红球", "彩球"}));
  EXPECT_EQ(items(ControlId::Combo1), (std::vector<std::string>{"斯诺克小", "斯诺克大", "8，9球小", "8，9球大"}));
  EXPECT_TRUE(items(ControlId::Check4).empty());
  // Lists of fixed choices: no field to type into.
  EXPECT_EQ(FindControl(ControlId::ComboGroup8)->kind, ControlKind::ChoiceList);
  EXPECT_EQ(FindControl(ControlId::ComboGroupSnooker)->kind, ControlKind::ChoiceList);
}

TEST(MainWindow, TheGroupControlsFitBesideTheOthersAtEveryScale) {
  // The settings panel's own children (the frames count as a whole), a label as wide as its text
  // (a Chinese character 12 pixels, anything else 6).
  const auto widthOf = [](const ControlInfo& info) {
    if (info.width != 0) return info.width;
    int width = 0;
    for (std::size_t i = 0; i < info.caption.size();) {
      // A UTF-8 lead byte of 0xE0 or more is taken as a three-byte character. So "8/9 球" measures
      // 4 x 6 + 12 = 36. Captions must hold only ASCII and three-byte characters for this count to
      // be right.
      const bool wide = static_cast<unsigned char>(info.caption[i]) >= 0xE0;
      width += wide ? 12 : 6;
      i += wide ? 3 : 1;
    }
    return width;
  };
  const ControlId added[] = {ControlId::LabelGroup, ControlId::LabelGroup8, ControlId::ComboGroup8,
                             ControlId::LabelGroupSnooker, ControlId::ComboGroupSnooker};
  for (const int dpi : {96, 120, 144, 192}) {
    SCOPED_TRACE(::testing::Message() << dpi << " DPI");
    const int windowWidth = ScaleToDpi(kMainWindowWidth, dpi), windowHeight = ScaleToDpi(kMainWindowHeight, dpi);
    for (const ControlId id : added) {
      const ControlInfo& mine = *FindControl(id);
      // Passes the measured width, because a label's own width of 0 would make it an empty box
      // that overlaps nothing.
      const ControlPlace a = ScaledPlace(mine.x, mine.y, widthOf(mine), mine.height, dpi);
      // Inside the window's frame line.
      EXPECT_GT(a.x, 0) << mine.name;
      EXPECT_LT(a.x + a.width, windowWidth) << mine.name;
      EXPECT_LT(a.y + a.height, windowHeight) << mine.name;
      for (const ControlInfo& other : MainWindowControls()) {
        // Positions are relative to the parent, so only children of the same frame can be
        // compared. The added controls are in this table too, and are thereby checked against each
        // other.
        if (other.parent != ControlId::Frame1 || other.id == id) continue;
        const ControlPlace b = ScaledPlace(other.x, other.y, widthOf(other), other.height, dpi);
        const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
        EXPECT_TRUE(apart) << mine.name << " and " << other.name;
      }
    }
  }
}

// The second Desk receives a copy of the first one's store, which stands for a new run on the same
// machine. At (640, 12) the window fits the screen, so no clamping hides an error in saving or
// reading.
TEST(MainWindow, AMoveIsRememberedForTheNextStart) {
  Desk d;
  ASSERT_TRUE(d.Start());
  d.sim.Deliver(MainWindowMoved{640, 12});
  EXPECT_EQ(d.sim.OwnStore().at("WindowPlace"), "640,12");
  Desk next;
  next.sim.OwnStore() = d.sim.OwnStore();
  ASSERT_TRUE(next.Start());
  EXPECT_FALSE(next.sim.MainWindowCentred());
  EXPECT_EQ(next.sim.MainWindowPlace(), std::make_pair(640, 12));
}

TEST(MainWindow, MinimiseKeepsTrackingAndKeys) {
  Desk d;
  ASSERT_TRUE(d.Start());
  d.sim.Deliver(ControlClicked{ControlId::Label2});
  EXPECT_TRUE(d.sim.MainWindowMinimised());
  // The first tracker tick falls due exactly here, so the changed status shows that minimising did
  // not stop the timer.
  d.sim.AdvanceTime(2000);
  EXPECT_EQ(d.sim.StatusText(), "状态：游戏未启动");
  EXPECT_EQ(d.sim.HotKeys().size(), 9u);
  EXPECT_EQ(d.sim.HotKeys().at(9), 0x79);  // F10
}

TEST(MainWindow, DragStartsOnlyFromThePanelSurfaceWithTheLeftButton) {
  struct Case {
    Panel panel;
    PanelMouse what;
    MouseButtons buttons;
    bool drags;
  };
  // The settings panel starts a drag on a press of the left button, and the main panel on a move
  // with the left button held alone. Each panel ignores the other's trigger, and any extra button
  // held on the main panel prevents the drag.
  const Case cases[] = {
      {Panel::Settings, PanelMouse::ButtonDown, {true, false, false}, true},
      {Panel::Settings, PanelMouse::ButtonDown, {false, true, false}, false},
      {Panel::Settings, PanelMouse::ButtonDown, {false, false, true}, false},
      {Panel::Settings, PanelMouse::Move, {true, false, false}, false},
      {Panel::Main, PanelMouse::Move, {true, false, false}, true},
      {Panel::Main, PanelMouse::Move, {true, true, false}, false},
      {Panel::Main, PanelMouse::Move, {true, false, true}, false},
      {Panel::Main, PanelMouse::Move, {false, true, false}, false},
      {Panel::Main, PanelMouse::Move, {false, false, false}, false},
      {Panel::Main, PanelMouse::ButtonDown, {true, false, false}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartsWindowDrag(c.panel, c.what, c.buttons), c.drags)
        << "panel " << static_cast<int>(c.panel) << " event " << static_cast<int>(c.what) << " buttons "
        << c.buttons.left << c.buttons.right << c.buttons.middle;
  }
}

// Rows are looked up by id, so their order here is free; the order of the real table is checked
// separately at the end.
TEST(MainWindow, ControlTableHoldsTheNamedControls) {
  struct Expected {
    ControlId id;
    ControlId parent;
    int x, y, w, h;
    const char* caption;
    const char* tooltip;
  };
  const Expected expected[] = {
      {ControlId::Label1, ControlId::Picture2, 108, 60, 0, 12, "状态：", ""},
      {ControlId::LabelTable, ControlId::Picture2, 108, 78, 0, 12, "", ""},
      {ControlId::Command3, ControlId::Frame1, 242, 28, 96, 26, "重新学习球台", ""},
      {ControlId::Check4, ControlId::Frame1, 36, 33, 80, 16, "智能选袋", ""},
      {ControlId::Label2, ControlId::Picture2, 308, 4, 29, 13, "", "最小化"},
      {ControlId::Label3, ControlId::Picture2, 368, 4, 29, 13, "", "退出瞄准器"},
      {ControlId::LabelTm, ControlId::Picture2, 4, 224, 68, 15, "", "打开设置"},
      {ControlId::Frame1, ControlId::None, 428, 0, 405, 249, "设置", ""},
      {ControlId::Picture2, ControlId::None, 432, 0, 400, 250, "", ""},
      {ControlId::LabelGroup, ControlId::Frame1, 344, 30, 0, 12, "目标球", ""},
      {ControlId::LabelGroup8, ControlId::Frame1, 344, 46, 0, 12, "8/9 球", ""},
      {ControlId::ComboGroup8, ControlId::Frame1, 344, 60, 52, 20, "全部", "8，9球的目标球"},
      {ControlId::LabelGroupSnooker, ControlId::Frame1, 344, 84, 0, 12, "斯诺克", ""},
      {ControlId::ComboGroupSnooker, ControlId::Frame1, 344, 98, 52, 20, "自动", "斯诺克的目标球"},
      {ControlId::LabelMode, ControlId::Picture2, 108, 96, 0, 12, "", ""},
      {ControlId::LabelHints, ControlId::Picture2, 20, 180, 0, 12, "", ""},
      {ControlId::LabelHelp, ControlId::Picture2, 78, 224, 14, 15, "?", "使用说明"},
  };
  for (const Expected& e : expected) {
    const ControlInfo* info = FindControl(e.id);
    ASSERT_NE(info, nullptr) << static_cast<int>(e.id);
    EXPECT_EQ(info->parent, e.parent);
    EXPECT_EQ(std::make_pair(info->x, info->y), std::make_pair(e.x, e.y)) << info->name;
    EXPECT_EQ(std::make_pair(info->width, info->height), std::make_pair(e.w, e.h)) << info->name;
    EXPECT_EQ(info->caption, e.caption);
    EXPECT_EQ(info->tooltip, e.tooltip);
  }
  // Containers come before what they contain, so a window can be made for each in order.
  std::vector<ControlId> seen;
  // A control is added to seen only after its own check, so a parent listed later, or a control
  // naming itself as parent, fails.
  for (const ControlInfo& info : MainWindowControls()) {
    if (info.parent != ControlId::None) {
      EXPECT_NE(std::find(seen.begin(), seen.end(), info.parent), seen.end()) << info.name;
    }
    seen.push_back(info.id);
  }
}

}  // namespace
}  // namespace vyr::testing
