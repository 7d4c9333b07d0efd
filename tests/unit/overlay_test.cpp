#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "unit/desk.h"

namespace vyr::testing {
namespace {

int CountColour(const Image& image, Colour colour) {
  int n = 0;
  for (const Colour c : image.Pixels()) n += c == colour ? 1 : 0;
  return n;
}

class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d.AddGame({100, 50, 900, 650}, Image(800, 600, 0x336633));
    d.app.overlay.Place(100, 50, 800, 600);
  }
  Desk d;
};

TEST_F(OverlayTest, StartsHiddenAndSeeThrough) {
  EXPECT_FALSE(d.sim.OverlayShown());
  EXPECT_EQ(CountColour(d.sim.OverlaySurface(), kSeeThrough), 800 * 600);
  EXPECT_EQ(d.sim.OverlayRect(), (ScreenRect{100, 50, 900, 650}));
}

TEST_F(OverlayTest, ClearMakesEverythingSeeThroughAgain) {
  d.app.overlay.Line(0, 0, 799, 599, kCyan);
  d.app.overlay.Circle(400, 300, 50, kRed);
  d.app.overlay.Show();
  d.app.overlay.Clear();
  EXPECT_EQ(CountColour(d.sim.OverlaySurface(), kSeeThrough), 800 * 600);
  // The player sees the game unchanged through the whole overlay.
  EXPECT_EQ(d.sim.ScreenWithOverlay(), d.sim.Screen());
}

TEST_F(OverlayTest, LineJoinsItsEndsInOnePixelWidth) {
  d.app.overlay.Line(10, 20, 110, 20, kCyan);
  const Image& s = d.sim.OverlaySurface();
  for (int x = 10; x <= 110; ++x) EXPECT_EQ(s.At(x, 20), kCyan) << x;
  EXPECT_EQ(s.At(9, 20), kSeeThrough);
  EXPECT_EQ(s.At(111, 20), kSeeThrough);
  EXPECT_EQ(s.At(50, 19), kSeeThrough);
  EXPECT_EQ(s.At(50, 21), kSeeThrough);
  EXPECT_EQ(CountColour(s, kCyan), 101);
  // A diagonal goes through both ends and is connected: one pixel per column.
  d.app.overlay.Clear();
  d.app.overlay.Line(300, 300, 200.4f, 250.4f, kYellow);
  EXPECT_EQ(s.At(300, 300), kYellow);
  EXPECT_EQ(s.At(200, 250), kYellow);
  EXPECT_EQ(CountColour(s, kYellow), 101);
}

TEST_F(OverlayTest, CircleIsARingNotADisc) {
  d.app.overlay.Circle(400, 58, 10.2f, kRed);
  const Image& s = d.sim.OverlaySurface();
  // The table shows through the inside.
  EXPECT_EQ(s.At(400, 58), kSeeThrough);
  EXPECT_EQ(s.At(405, 58), kSeeThrough);
  // The ring lies at the radius all round.
  int onRing = 0;
  for (int y = 0; y < s.Height(); ++y) {
    for (int x = 0; x < s.Width(); ++x) {
      if (s.At(x, y) != kRed) continue;
      ++onRing;
      const double r = std::hypot(x - 400.0, y - 58.0);
      EXPECT_NEAR(r, 10.2, 0.8) << x << "," << y;
    }
  }
  EXPECT_GT(onRing, 50);
  EXPECT_EQ(s.At(410, 58), kRed);
  EXPECT_EQ(s.At(390, 58), kRed);
  EXPECT_EQ(s.At(400, 48), kRed);
  EXPECT_EQ(s.At(400, 68), kRed);
}

TEST_F(OverlayTest, OnlyTheSeeThroughColourIsInvisible) {
  d.app.overlay.Show();
  d.app.overlay.Line(10, 10, 60, 10, kSeeThrough);
  EXPECT_EQ(d.sim.ScreenWithOverlay(), d.sim.Screen());
  // One bit away from the key colour shows.
  d.app.overlay.Line(10, 12, 60, 12, kSeeThrough ^ 1u);
  const Image seen = d.sim.ScreenWithOverlay();
  EXPECT_EQ(seen.At(110, 62), kSeeThrough ^ 1u);
  EXPECT_EQ(seen.At(110, 60), 0x336633u);
}

TEST_F(OverlayTest, DrawingsWhileHiddenAppearWhenShown) {
  d.app.overlay.Line(0, 5, 20, 5, kMagenta);
  EXPECT_EQ(d.sim.ScreenWithOverlay().At(105, 55), 0x336633u);
  d.app.overlay.Show();
  EXPECT_EQ(d.sim.ScreenWithOverlay().At(105, 55), kMagenta);
}

TEST_F(OverlayTest, PlacementKeepsWhatWasDrawnAndClipsOutside) {
  d.app.overlay.Circle(10, 10, 5, kRed);
  d.app.overlay.Line(-500, -300, 5000, 3000, kCyan);  // reaches far beyond both edges
  d.app.overlay.Place(200, 80, 1024, 700);
  const Image& s = d.sim.OverlaySurface();
  EXPECT_EQ(s.Width(), 1024);
  EXPECT_EQ(s.Height(), 700);
  EXPECT_EQ(s.At(15, 10), kRed);
  EXPECT_EQ(s.At(1000, 650), kSeeThrough);  // the new part is see-through
  EXPECT_EQ(d.sim.OverlayRect(), (ScreenRect{200, 80, 1224, 780}));
  // Absurd sizes are held within reason instead of asking for gigabytes.
  d.app.overlay.Place(-32768, -32768, 32767, 100000);
  EXPECT_LE(d.sim.OverlaySurface().Width(), Overlay::kMaxSide);
  EXPECT_LE(d.sim.OverlaySurface().Height(), Overlay::kMaxSide);
  d.app.overlay.Place(0, 0, -5, -5);
  EXPECT_TRUE(d.sim.OverlaySurface().Empty());
  d.app.overlay.Circle(3, 3, 2, kRed);  // drawing on an empty surface is harmless
}

TEST(OverlayRaster, DegenerateShapes) {
  Image s(20, 20, kSeeThrough);
  DrawCircle(s, 5, 5, 0.2f, kRed);
  EXPECT_EQ(s.At(5, 5), kRed);
  DrawCircle(s, 5, 5, -3.0f, kYellow);
  DrawCircle(s, 5, 5, std::nanf(""), kYellow);
  EXPECT_EQ(std::count(s.Pixels().begin(), s.Pixels().end(), kYellow), 0);
  DrawLine(s, 7, 7, 7, 7, kCyan);
  EXPECT_EQ(s.At(7, 7), kCyan);
  DrawLine(s, 1e30f, 1e30f, -1e30f, -1e30f, kCyan);  // terminates, clips
}

}  // namespace
}  // namespace vyr::testing

namespace vyr::testing {
namespace {

// The part of a picture inside a box.
std::int64_t Area(PixelBox b) { return static_cast<std::int64_t>(b.width) * b.height; }

TEST(OverlayPainting, OnlyWhatChangedIsRepaintedAndTheWindowShowsTheSurface) {
  Desk d;
  d.app.overlay.Place(100, 50, 1024, 600);
  const int placed = d.sim.OverlayPresents();
  struct Step {
    const char* name;
    std::function<void(Overlay&)> draw;
    std::int64_t maxArea;  // the largest area that may be repainted for it
  };
  const Step steps[] = {
      {"a clear of a clear surface", [](Overlay& o) { o.Clear(); }, 0},
      {"a short line", [](Overlay& o) { o.Line(200, 100, 240, 130, kCyan); }, 43 * 33},
      {"a circle", [](Overlay& o) { o.Circle(500, 300, 16, kRed); }, 35 * 35},
      {"a line partly off the surface", [](Overlay& o) { o.Line(-50, 590, 30, 620, kYellow); }, 32 * 12},
      {"the clear after them", [](Overlay& o) { o.Clear(); }, 520 * 505},
      {"a second clear", [](Overlay& o) { o.Clear(); }, 0},
      {"a ring round the corner", [](Overlay& o) { o.Circle(1020, 3, 10, kRed); }, 15 * 15},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const std::size_t before = d.sim.OverlayPresentedBoxes().size();
    step.draw(d.app.overlay);
    std::int64_t area = 0;
    for (std::size_t i = before; i < d.sim.OverlayPresentedBoxes().size(); ++i) {
      area += Area(d.sim.OverlayPresentedBoxes()[i]);
    }
    EXPECT_LE(area, step.maxArea);
    // The window repaints only the boxes it is given: it shows exactly the surface all the same.
    EXPECT_EQ(d.sim.OverlaySurface(), d.app.overlay.Surface());
  }
  EXPECT_GT(d.sim.OverlayPresents(), placed);
}

TEST(OverlayPainting, ATrackerTickThatChangesNothingRepaintsNothing) {
  Desk d;
  ASSERT_TRUE(d.Start());
  Image table(800, 600, 0x336633);
  table.Set(kMainProbe.dx, kMainProbe.dy, kMainProbeColour[3]);
  const WindowId game = d.AddGame({100, 50, 900, 650}, table);
  d.Tick();
  const int presents = d.sim.OverlayPresents();
  d.Tick();
  d.Tick();
  EXPECT_EQ(d.sim.OverlayPresents(), presents);
  // Nor do the ticks of a game that is not running, once the overlay is clear.
  d.app.overlay.Line(10, 10, 20, 20, kCyan);
  d.sim.CloseWindow(game);
  d.Tick();
  const int cleared = d.sim.OverlayPresents();
  d.Tick();
  d.Tick();
  EXPECT_EQ(d.sim.OverlayPresents(), cleared);
}

}  // namespace
}  // namespace vyr::testing
