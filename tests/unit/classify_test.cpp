#include <gtest/gtest.h>

#include "unit/desk.h"

namespace vyr::testing {
namespace {

// A game window at (100, 50) whose picture holds the three probe colours where the tracker looks.
Image ProbePicture(Colour main, Colour second = 0x123456, Colour frame = 0x7C5B0F) {
  Image picture(1024, 768, 0x224422);
  picture.Set(400, 30, main);
  picture.Set(36, 150, second);
  picture.Set(10, 15, frame);
  return picture;
}

struct Pockets {
  std::array<std::int16_t, 6> x, y;
};

Pockets PocketsOf(const App& app) {
  Pockets p{};
  for (int i = 1; i <= 6; ++i) {
    p.x[static_cast<std::size_t>(i - 1)] = app.tracking.pocketTable.x[static_cast<std::size_t>(i)];
    p.y[static_cast<std::size_t>(i - 1)] = app.tracking.pocketTable.y[static_cast<std::size_t>(i)];
  }
  return p;
}

class Classify : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(d.Start()); }
  void ShowGame(const Image& picture) {
    if (game == 0) {
      game = d.AddGame({100, 50, 1124, 818}, picture);
    } else {
      d.sim.GetWindow(game).content = picture;
    }
  }
  Desk d;
  WindowId game = 0;
};

TEST_F(Classify, EachLayoutColour) {
  struct Case {
    Colour main, second;
    std::uint8_t layout;
    const char* status;
    Pockets pockets;
  };
  const Case cases[] = {
      {0x1A394E, 0, 1, "状态：斯诺克原始窗口", {{35, 400, 765, 35, 400, 765}, {58, 50, 58, 430, 438, 430}}},
      {0x4F598D, 0, 2, "状态：斯诺克放大窗口", {{44, 513, 981, 44, 513, 981}, {67, 58, 67, 544, 553, 544}}},
      {0x415C94, 0, 3, "状态：8,9球原始窗口", {{56, 400, 743, 56, 400, 743}, {81, 72, 81, 412, 418, 412}}},
      {0x161310, 0x265A9A, 4, "状态：8,9球放大窗口", {{72, 512, 952, 72, 512, 952}, {95, 83, 95, 520, 530, 520}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    ShowGame(ProbePicture(c.main, c.second));
    d.Tick();
    EXPECT_EQ(d.app.tracking.tableType, c.layout);
    EXPECT_EQ(d.sim.StatusText(), c.status);
    EXPECT_EQ(PocketsOf(d.app).x, c.pockets.x);
    EXPECT_EQ(PocketsOf(d.app).y, c.pockets.y);
  }
}

TEST_F(Classify, PocketShiftMovesEveryPocket) {
  d.app.tracking.pocketShift = {5, -5};
  ShowGame(ProbePicture(0x4F598D));
  d.Tick();
  const Pockets p = PocketsOf(d.app);
  EXPECT_EQ(p.x, (std::array<std::int16_t, 6>{49, 518, 986, 49, 518, 986}));
  EXPECT_EQ(p.y, (std::array<std::int16_t, 6>{62, 53, 62, 539, 548, 539}));
  // Entry 0 is the reset's, never the tracker's.
  EXPECT_EQ(d.app.tracking.pocketTable.x[0], 0);
}

TEST_F(Classify, NoChangeColoursKeepEverything) {
  ShowGame(ProbePicture(0x415C94));
  d.Tick();
  ASSERT_EQ(d.app.tracking.tableType, 3);
  const Pockets before = PocketsOf(d.app);
  // The near-black main probe without the rail colour, and the three "no change" colours.
  for (const Image& picture : {ProbePicture(0x415D92), ProbePicture(0x425C94), ProbePicture(0x1F1716),
                               ProbePicture(0x161310, 0x265A9B)}) {
    d.app.tracking.pocketShift = {10, 10};  // would show if the pockets were rebuilt
    ShowGame(picture);
    d.app.overlay.Place(0, 0, 1, 1);
    d.Tick();
    EXPECT_EQ(d.app.tracking.tableType, 3);
    EXPECT_EQ(d.sim.StatusText(), "状态：8,9球原始窗口");
    EXPECT_EQ(PocketsOf(d.app).x, before.x);
    // The overlay is placed again all the same.
    EXPECT_EQ(d.sim.OverlayRect().left, 100);
    EXPECT_EQ(d.sim.OverlayRect().right, 1124);
  }
}

TEST_F(Classify, VyrsOwnDrawingOverAProbeChangesNothing) {
  // Where screen copies see the overlay, a line of Vyr's across a probe point is no colour of the
  // game's: the tick keeps the layout, the status and the pockets, and places the overlay.
  d.sim.SetCopiesSeeOverlay(true);
  ShowGame(ProbePicture(0x415C94));
  d.Tick();
  ASSERT_EQ(d.app.tracking.tableType, 3);
  d.app.overlay.Show();
  for (const ProbePoint probe : {kMainProbe, kSecondProbe, kFrameProbe}) {
    SCOPED_TRACE(::testing::Message() << probe.dx << ", " << probe.dy);
    d.app.overlay.Line(static_cast<float>(probe.dx - 5), static_cast<float>(probe.dy), static_cast<float>(probe.dx + 5),
                       static_cast<float>(probe.dy), kYellow);
    d.app.tracking.pocketShift = {10, 10};  // would show if the pockets were rebuilt
    ShowGame(ProbePicture(0x4F598D));       // and a new layout would be taken
    d.Tick();
    EXPECT_EQ(d.app.tracking.tableType, 3);
    EXPECT_EQ(d.sim.StatusText(), "状态：8,9球原始窗口");
    EXPECT_EQ(d.app.tracking.pocketTable.x[1], 56);
    d.app.overlay.Clear();
    d.app.tracking.pocketShift = {};
    ShowGame(ProbePicture(0x415C94));
    d.Tick();
  }
  // Off the probes, the tick reads the game as always.
  d.app.overlay.Line(200, 200, 300, 200, kYellow);
  ShowGame(ProbePicture(0x4F598D));
  d.Tick();
  EXPECT_EQ(d.app.tracking.tableType, 2);
}

TEST_F(Classify, UnknownOrCoveredTableTakesTheManualChoice) {
  struct Case {
    Colour frame;
    int combo;
    const char* status;
    std::uint8_t layout;
  };
  const Case cases[] = {
      {0x7C5B0F, 3, "状态：未知类型。请设置", 4},
      {0x7C5B0F, -1, "状态：未知类型。请设置", 0},
      {0x7C5B0E, -1, "状态：游戏窗口被遮住。请设置", 0},
      {0x000000, 0, "状态：游戏窗口被遮住。请设置", 1},
  };
  ShowGame(ProbePicture(0x1A394E));
  d.Tick();
  const Pockets snooker = PocketsOf(d.app);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    d.sim.Deliver(ComboSelectionChanged{c.combo});
    ShowGame(ProbePicture(0x102030, 0, c.frame));
    d.Tick();
    EXPECT_EQ(d.sim.StatusText(), c.status);
    EXPECT_EQ(d.app.tracking.tableType, c.layout);
    EXPECT_EQ(PocketsOf(d.app).x, snooker.x);  // the pockets of the last recognised layout stay
  }
}

TEST_F(Classify, ManualChoiceBeforeAnyLayoutLeavesThePocketsAtZero) {
  d.sim.Deliver(ComboSelectionChanged{2});
  ShowGame(ProbePicture(0x102030));
  d.Tick();
  EXPECT_EQ(d.app.tracking.tableType, 3);
  EXPECT_EQ(PocketsOf(d.app).y, (std::array<std::int16_t, 6>{}));
  // Only the radius term remains: 0 x 15 + 0 + 30 twips.
  EXPECT_DOUBLE_EQ(d.app.tracking.overlayTwips.height, 30.0);
}

TEST_F(Classify, AWindowOffTheScreenIsNeitherCoveredNorUnknown) {
  struct Case {
    const char* name;
    ScreenRect rect;
    const char* status;
  };
  const Case cases[] = {
      // The main probe beyond the screen's right edge, the frame probe on it: most of the window off.
      {"far right", {1000, 50, 2024, 818}, "状态：游戏窗口在屏幕外。请移回"},
      {"wholly off the screen", {5000, 50, 6024, 818}, "状态：游戏窗口在屏幕外。请移回"},
      // Moved up: the probes lie above the screen, though most of the window shows.
      {"above the top edge", {100, -40, 1124, 728}, "状态：游戏窗口在屏幕外。请移回"},
      // At the very end of the 16-bit range the probe points do not fit: off the screen as well.
      {"at the end of the 16-bit range", {32000, 32000, 33024, 32768}, "状态：游戏窗口在屏幕外。请移回"},
      // The probes on the screen: recognised, however much of the window lies below the screen.
      {"mostly below the bottom edge", {100, 900, 1124, 1668}, "状态：斯诺克原始窗口"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desk desk;
    ASSERT_TRUE(desk.Start());
    desk.AddGame(c.rect, ProbePicture(0x1A394E));
    desk.Tick();
    EXPECT_EQ(desk.sim.StatusText(), c.status);
  }
  // A little off the screen, both probes on it, the table unknown: as the probes say.
  game = d.AddGame({-5, 50, 1019, 818}, ProbePicture(0x102030));
  d.Tick();
  EXPECT_EQ(d.sim.StatusText(), "状态：未知类型。请设置");
}

TEST_F(Classify, CoveredAtTheFrameProbe) {
  ShowGame(ProbePicture(0x102030));
  d.sim.AddWindow("notepad", kOtherProcess, {0, 0, 300, 300});  // over the game's top-left corner
  d.Tick();
  EXPECT_EQ(d.sim.StatusText(), "状态：游戏窗口被遮住。请设置");
}

TEST(OverlayPlacement, TwipsAndPixels) {
  struct Case {
    GameWindowRect rect;
    float radius;
    std::int16_t y5;
    OverlayTwips twips;
    ScreenRect pixels;
  };
  const Case cases[] = {
      {{100, 50, 800, 600}, 10.2f, 438, {1500, 750, 12000, 6753}, {100, 50, 900, 500}},
      {{100, 50, 800, 600}, 0.0f, 438, {1500, 750, 12000, 6600}, {100, 50, 900, 490}},
      {{-8, -8, 1040, 600}, 16.0f, 530, {-120, -120, 15600, 8220}, {-8, -8, 1032, 540}},
      {{0, 0, 800, 600}, 0.0f, 0, {0, 0, 12000, 30}, {0, 0, 800, 2}},
  };
  for (const Case& c : cases) {
    const OverlayTwips t = OverlayPlacementTwips(c.rect, c.radius, c.y5);
    EXPECT_DOUBLE_EQ(t.left, c.twips.left);
    EXPECT_DOUBLE_EQ(t.top, c.twips.top);
    EXPECT_DOUBLE_EQ(t.width, c.twips.width);
    EXPECT_DOUBLE_EQ(t.height, c.twips.height);
    const ScreenRect p{TwipsToPixels(t.left), TwipsToPixels(t.top), TwipsToPixels(t.left) + TwipsToPixels(t.width),
                       TwipsToPixels(t.top) + TwipsToPixels(t.height)};
    EXPECT_EQ(p, c.pixels);
  }
  // Half a pixel goes to the even neighbour.
  EXPECT_EQ(TwipsToPixels(7.5), 0);
  EXPECT_EQ(TwipsToPixels(22.5), 2);
  EXPECT_EQ(TwipsToPixels(-7.5), 0);
}

TEST_F(Classify, PlacesTheCaptureBufferAndTheOverlay) {
  ShowGame(ProbePicture(0x1A394E));
  d.sim.MoveWindow(game, {100, 50, 900, 650});
  d.app.detection.ballRadius = 10.2f;
  d.Tick();
  EXPECT_EQ(d.app.detection.picT.Width(), 800);
  EXPECT_EQ(d.app.detection.picT.Height(), 600);
  EXPECT_DOUBLE_EQ(d.app.tracking.overlayTwips.left, 1500);
  EXPECT_DOUBLE_EQ(d.app.tracking.overlayTwips.top, 750);
  EXPECT_DOUBLE_EQ(d.app.tracking.overlayTwips.width, 12000);
  EXPECT_DOUBLE_EQ(d.app.tracking.overlayTwips.height, 6753);
  EXPECT_EQ(d.sim.OverlayRect(), (ScreenRect{100, 50, 900, 500}));
}

TEST(ProbeVerdictTest, ReadsOnlyTheProbesItNeeds) {
  struct Case {
    Colour main, second, frame;
    ProbeVerdict::Kind kind;
    bool readsSecond, readsFrame;
  };
  const Case cases[] = {
      {0x1A394E, 1, 2, ProbeVerdict::Kind::Layout, false, false},
      {0x161310, 0x265A9A, 2, ProbeVerdict::Kind::Layout, true, false},
      {0x161310, 0x000000, 2, ProbeVerdict::Kind::NoChange, true, false},
      {0x1F1716, 1, 2, ProbeVerdict::Kind::NoChange, false, false},
      {kInvalidColour, 1, 0x7C5B0F, ProbeVerdict::Kind::NotRecognised, false, true},
  };
  for (const Case& c : cases) {
    int reads = 0;
    const ProbeVerdict v = JudgeProbes([&](int dx, int dy) {
      ++reads;
      if (dx == 400 && dy == 30) return c.main;
      if (dx == 36 && dy == 150) return c.second;
      if (dx == 10 && dy == 15) return c.frame;
      ADD_FAILURE() << "unexpected probe " << dx << "," << dy;
      return Colour{0};
    });
    EXPECT_EQ(v.kind, c.kind);
    EXPECT_EQ(v.second.has_value(), c.readsSecond);
    EXPECT_EQ(v.frame.has_value(), c.readsFrame);
    EXPECT_LE(reads, 2);
  }
}

}  // namespace
}  // namespace vyr::testing
