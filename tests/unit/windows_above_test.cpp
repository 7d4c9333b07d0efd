// Other windows in front of the game window: which parts of it they hide, and a trigger under one
// finds no ball there.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "unit/desk.h"
#include "unit/table_pictures.h"

namespace vyr::testing {
namespace {

constexpr int kLeft = 100, kTop = 50, kWidth = 800, kHeight = 600;
constexpr ScreenRect kGameRect{kLeft, kTop, kLeft + kWidth, kTop + kHeight};

// Another window of the desktop: where it lies in the z-order and how it shows.
struct Other {
  std::uint32_t process = kOtherProcess;
  ScreenRect rect;
  bool belowGame = false;
  bool minimised = false;
  bool passThrough = false;
  Image content = {};
};

// The game window as the tracker last found it, among other windows, in the order given (each
// later one above the earlier ones, those below the game first).
struct Scene {
  void Build(const std::vector<Other>& others, Image gameContent = {}) {
    for (const Other& o : others) {
      if (o.belowGame) Add(o);
    }
    game = d.AddGame(kGameRect, std::move(gameContent));
    for (const Other& o : others) {
      if (!o.belowGame) Add(o);
    }
    d.app.tracking.gameProcessId = kGameProcess;
    d.app.tracking.gameWindow = game;
    d.app.tracking.gameWindowRect = {kLeft, kTop, kWidth, kHeight};
  }
  void Add(const Other& o) {
    const WindowId id = d.sim.AddWindow("other", o.process, o.rect, o.content);
    d.sim.GetWindow(id).passThrough = o.passThrough;
    if (o.minimised) d.sim.MinimiseWindow(id);
  }

  Desk d;
  WindowId game = 0;
};

TEST(WindowsAboveGame, TheBoxesOfTheWindowsInFrontOfTheGameWindow) {
  struct Case {
    const char* name;
    std::vector<Other> others;
    std::vector<PixelBox> boxes;  // window pixels, top of the z-order first
  };
  const Case cases[] = {
      {"nothing else", {}, {}},
      {"a chat window over the cloth", {{kOtherProcess, {300, 200, 480, 320}}}, {{200, 150, 180, 120}}},
      {"the same window beneath the game", {{kOtherProcess, {300, 200, 480, 320}, true}}, {}},
      {"a pop-up of the game itself", {{kGameProcess, {400, 300, 600, 400}}}, {{300, 250, 200, 100}}},
      {"a window partly off the game", {{kOtherProcess, {-50, 600, 200, 800}}}, {{0, 550, 100, 50}}},
      {"a window beside the game", {{kOtherProcess, {900, 0, 1200, 300}}}, {}},
      {"a minimised window", {{kOtherProcess, {300, 200, 480, 320}, false, true}}, {}},
      {"an overlay that lets the clicks through", {{kOtherProcess, {0, 0, 1280, 1024}, false, false, true}}, {}},
      {"two windows, the later one on top",
       {{kOtherProcess, {300, 200, 480, 320}}, {kOtherProcess + 1, {150, 100, 250, 150}}, {kOtherProcess, {0, 0, 50, 50}, true}},
       {{50, 50, 100, 50}, {200, 150, 180, 120}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.Build(c.others);
    EXPECT_EQ(WindowsAboveGame(s.d.app, kWidth, kHeight), c.boxes);
  }
}

TEST(WindowsAboveGame, NothingWhenTheGameWindowIsNotWhereTheTrackerFoundIt) {
  Scene s;
  s.Build({{kOtherProcess, {300, 200, 480, 320}}});
  ASSERT_EQ(WindowsAboveGame(s.d.app, kWidth, kHeight).size(), 1u);
  // Clipped to the picture the caller asks about.
  EXPECT_EQ(WindowsAboveGame(s.d.app, 250, 200), (std::vector<PixelBox>{{200, 150, 50, 50}}));
  // The game moved since the last tick: which windows are in front of it is not known.
  s.d.sim.MoveWindow(s.game, {kLeft + 10, kTop, kLeft + 10 + kWidth, kTop + kHeight});
  EXPECT_TRUE(WindowsAboveGame(s.d.app, kWidth, kHeight).empty());
  // No game at all.
  s.d.sim.MoveWindow(s.game, kGameRect);
  ASSERT_EQ(WindowsAboveGame(s.d.app, kWidth, kHeight).size(), 1u);
  s.d.app.tracking.gameProcessId = 0;
  EXPECT_TRUE(WindowsAboveGame(s.d.app, kWidth, kHeight).empty());
  // The game closed since the last tick.
  s.d.app.tracking.gameProcessId = kGameProcess;
  s.d.sim.CloseWindow(s.game);
  EXPECT_TRUE(WindowsAboveGame(s.d.app, kWidth, kHeight).empty());
}

TEST(WindowsAboveGame, TheTrackerTickNamesTheGameWindow) {
  // The game's process shows a pop-up over its table window; the tracker takes the table window's
  // rectangle (it holds "800"), and the pop-up is in front of it.
  Scene s;
  s.Build({{kGameProcess, {350, 250, 650, 450}}, {kOtherProcess, {1000, 700, 1100, 800}}});
  s.d.app.tracking = {};
  ASSERT_EQ(LocateGame(s.d.app), LocateOutcome::Located);
  EXPECT_EQ(s.d.app.tracking.gameWindow, s.game);
  EXPECT_EQ(WindowsAboveGame(s.d.app, kWidth, kHeight), (std::vector<PixelBox>{{250, 200, 300, 200}}));
}

// Where the desktop's z-order lags the screen (Wine), the desktop may come to list the game in
// front of a window that the screen still shows over it.
TEST(WindowsAboveGame, AWindowSeenInFrontStaysThereWhereTheOrderLagsTheScreen) {
  const std::vector<PixelBox> chatBox = {{200, 150, 180, 120}};
  for (const bool lags : {true, false}) {
    SCOPED_TRACE(lags ? "the order lags the screen" : "the order is the screen's");
    Scene s;
    s.Build({{kOtherProcess, {300, 200, 480, 320}}});
    s.d.sim.SetWindowOrderLags(lags);
    ASSERT_EQ(WindowsAboveGame(s.d.app, kWidth, kHeight), chatBox);
    s.d.sim.ListOnTop(s.game);
    ASSERT_TRUE(s.d.sim.ShownWindowsAbove(s.game).empty());
    // Without the order to tell it, only what was seen says the chat window is still in front.
    EXPECT_EQ(WindowsAboveGame(s.d.app, kWidth, kHeight), lags ? chatBox : std::vector<PixelBox>{});
    EXPECT_EQ(WindowsAboveGame(s.d.app, kWidth, kHeight), lags ? chatBox : std::vector<PixelBox>{});
  }
  // A window that lay beneath the game from the start is never taken for one in front of it.
  Scene s;
  s.Build({{kOtherProcess, {300, 200, 480, 320}, true}});
  s.d.sim.SetWindowOrderLags(true);
  EXPECT_TRUE(WindowsAboveGame(s.d.app, kWidth, kHeight).empty());
}

TEST(WindowsAboveGame, AWindowKeptInFrontGoesWhenItMovesHidesClosesOrTheGameComesForward) {
  struct Case {
    const char* name;
    std::function<void(Scene&, WindowId)> change;  // after the desktop lifted the game in its order
    bool kept;
  };
  const ScreenRect chat{300, 200, 480, 320};
  const Case cases[] = {
      {"nothing changes", [](Scene&, WindowId) {}, true},
      {"the window moves a little",
       [](Scene& s, WindowId w) { s.d.sim.MoveWindow(w, {310, 200, 490, 320}); }, false},
      {"the window is minimised", [](Scene& s, WindowId w) { s.d.sim.MinimiseWindow(w); }, false},
      {"the window closes", [](Scene& s, WindowId w) { s.d.sim.CloseWindow(w); }, false},
      // Clicked, the game comes in front of the window (a window manager raises it).
      {"the game is clicked and gets the keyboard",
       [](Scene& s, WindowId) {
         s.d.sim.Deliver(MouseButtonReleased{MouseButton::Left});
         s.d.sim.Pump();
         s.d.sim.SetForegroundWindow(s.game);
       },
       false},
      // Wine without a window manager gives the keyboard to the window under the pointer when a key
      // is pressed there (F2 over the game), and raises nothing on the screen.
      {"the game gets the keyboard without a click", [](Scene& s, WindowId) { s.d.sim.SetForegroundWindow(s.game); }, true},
      {"another program gets the keyboard", [](Scene& s, WindowId w) { s.d.sim.SetForegroundWindow(w); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.Build({{kOtherProcess, chat}});
    s.d.sim.SetWindowOrderLags(true);
    const WindowId window = s.d.sim.TopLevelWindows().front();
    ASSERT_EQ(WindowsAboveGame(s.d.app, kWidth, kHeight).size(), 1u);
    s.d.sim.ListOnTop(s.game);
    ASSERT_EQ(WindowsAboveGame(s.d.app, kWidth, kHeight).size(), 1u);
    c.change(s, window);
    EXPECT_EQ(WindowsAboveGame(s.d.app, kWidth, kHeight).size(), c.kept ? 1u : 0u);
  }
  // The game had the keyboard all along, the chat window came up in front of it without taking
  // it: that the game has the keyboard says nothing about the order.
  Scene s;
  s.Build({});
  s.d.sim.SetWindowOrderLags(true);
  s.d.sim.SetForegroundWindow(s.game);
  s.Add({kOtherProcess, chat});
  const WindowId window = s.d.sim.TopLevelWindows().front();
  ASSERT_EQ(WindowsAboveGame(s.d.app, kWidth, kHeight).size(), 1u);
  s.d.sim.ListOnTop(s.game);
  EXPECT_EQ(WindowsAboveGame(s.d.app, kWidth, kHeight).size(), 1u);
  // Another program takes the keyboard, then a click gives it back to the game: now it has come
  // forward.
  s.d.sim.SetForegroundWindow(window);
  EXPECT_EQ(WindowsAboveGame(s.d.app, kWidth, kHeight).size(), 1u);
  s.d.sim.Deliver(MouseButtonReleased{MouseButton::Left});
  s.d.sim.Pump();
  s.d.sim.SetForegroundWindow(s.game);
  EXPECT_TRUE(WindowsAboveGame(s.d.app, kWidth, kHeight).empty());
}

TEST(WindowsAboveGame, TheTrackerTickSeesAWindowInFrontBeforeTheOrderLosesIt) {
  // The chat window comes up in front of the game; ticks look at the desktop, nothing else does;
  // then the desktop lifts the game in its order (Vyr drew over the table).
  Scene s;
  s.Build({});
  s.d.sim.SetWindowOrderLags(true);
  s.d.app.tracking = {};
  s.Add({kOtherProcess, {300, 200, 480, 320}});
  s.d.Tick();
  ASSERT_EQ(s.d.app.tracking.gameWindow, s.game);
  s.d.sim.ListOnTop(s.game);
  EXPECT_EQ(WindowsAboveGame(s.d.app, kWidth, kHeight), (std::vector<PixelBox>{{200, 150, 180, 120}}));
}

// The finder on the game window with a table of layout 1 and two balls on it, at (300, 200) and
// (500, 250); another window may lie over (440, 190) to (560, 310), showing there what the game
// shows (a replay, a stream of the game, a second table): only its being in front of the game
// tells it from the game.
struct BallScene : Scene {
  explicit BallScene(Other over) {
    started = d.Start();
    const Image reference = BusyTable(kWidth, 462);
    Image table = BusyTable(kWidth, kHeight);
    for (int y = 0; y < 462; ++y) {
      for (int x = 0; x < kWidth; ++x) table.Set(x, y, reference.At(x, y));
    }
    DrawBall(table, 300, 200, 10.0);
    DrawBall(table, 500, 250, 10.0);
    over.content = Image(over.rect.right - over.rect.left, over.rect.bottom - over.rect.top);
    for (int y = 0; y < over.content.Height(); ++y) {
      for (int x = 0; x < over.content.Width(); ++x) {
        over.content.Set(x, y, table.At(over.rect.left - kLeft + x, over.rect.top - kTop + y));
      }
    }
    Build({over}, table);
    d.app.detection.pic[1] = reference;
    d.app.tracking.tableType = 1;
    d.app.detection.ResizeCapture(kWidth, kHeight);
  }
  // FindBall at a window point in the hot-key mode: found, the centre in window pixels, yields.
  struct Outcome {
    bool found;
    ScreenPoint centre;
    int yields;
  };
  Outcome Find(int x, int y) {
    d.app.settings.option1 = 2;
    d.app.detection.ballRadius = 7.5f;
    point = {kLeft + x, kTop + y};
    const int before = d.sim.YieldCount();
    const ScreenPoint c = FindBall(d.app, point);
    return {d.app.detection.ballFound, {c.x - kLeft, c.y - kTop}, d.sim.YieldCount() - before};
  }

  bool started = false;
  ScreenPoint point;
};

TEST(WindowsAboveGame, ATriggerUnderAnotherWindowFindsNoBall) {
  const ScreenRect over{kLeft + 440, kTop + 190, kLeft + 560, kTop + 310};
  struct Case {
    const char* name;
    Other window;
    bool found;  // at (501, 249), the ball under the window's rectangle
  };
  const Case cases[] = {
      {"another program's window in front", {kOtherProcess, over}, false},
      {"a pop-up of the game in front", {kGameProcess, over}, false},
      {"the window beneath the game", {kOtherProcess, over, true}, true},
      {"an overlay that lets the clicks through", {kOtherProcess, over, false, false, true}, true},
      {"a minimised window", {kOtherProcess, over, false, true}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BallScene s(c.window);
    ASSERT_TRUE(s.started);
    const BallScene::Outcome under = s.Find(501, 249);
    EXPECT_EQ(under.found, c.found);
    if (c.found) {
      EXPECT_EQ(under.centre, (ScreenPoint{500, 250}));
    } else {
      // Nothing searched: the point is given back, nothing yields, the radius is as it was.
      EXPECT_EQ(under.centre, (ScreenPoint{501, 249}));
      EXPECT_EQ(under.yields, 0);
      EXPECT_FLOAT_EQ(s.d.app.detection.ballRadius, 7.5f);
    }
    // The ball beside the window is found as ever.
    const BallScene::Outcome beside = s.Find(302, 198);
    EXPECT_TRUE(beside.found);
    EXPECT_EQ(beside.centre, (ScreenPoint{300, 200}));
  }
}

TEST(WindowsAboveGame, ATriggerUnderAWindowTheOrderNoLongerListsInFrontFindsNoBall) {
  BallScene s({kOtherProcess, {kLeft + 440, kTop + 190, kLeft + 560, kTop + 310}});
  ASSERT_TRUE(s.started);
  s.d.sim.SetWindowOrderLags(true);
  ASSERT_FALSE(s.Find(501, 249).found);
  s.d.sim.ListOnTop(s.game);
  const BallScene::Outcome under = s.Find(501, 249);
  EXPECT_FALSE(under.found);
  EXPECT_EQ(under.yields, 0);
  EXPECT_TRUE(s.Find(302, 198).found);
}

}  // namespace
}  // namespace vyr::testing
