// The ball finder copies only the box of the game window that its search can reach, and never
// reads a pixel of the capture buffer that its own call did not copy.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "table_scenes.h"
#include "unit/desk.h"
#include "unit/table_pictures.h"

namespace vyr::testing {
namespace {

constexpr int kAuto = 0, kHotKey = 2;

// The game window at (left, top) of the simulated desktop, layout 1, with its reference picture.
struct FinderDesk : Desk {
  FinderDesk(int left = 100, int top = 50, Image content = BusyTable(800, 600)) : table(std::move(content)) {
    started = Start();
    app.detection.pic[1] = BusyTable(800, 462);
    for (int y = 0; y < 462; ++y) std::memcpy(table.Row(y), app.detection.pic[1].Row(y), 800 * sizeof(Colour));
    game = AddGame({left, top, left + 800, top + 600}, table);
    Place(left, top);
    app.tracking.tableType = 1;
    app.detection.ResizeCapture(800, 600);
  }
  // Where a tracker tick would see the game window.
  void Place(int left, int top) {
    app.tracking.gameWindowRect = {static_cast<std::int16_t>(left), static_cast<std::int16_t>(top), 800, 600};
  }
  void Show() { sim.GetWindow(game).content = table; }
  ScreenPoint Find(ScreenPoint p, int mode = kHotKey) {
    app.settings.option1 = mode;
    point = p;
    return FindBall(app, point);
  }

  bool started = false;
  Image table;
  WindowId game = 0;
  ScreenPoint point;
};

TEST(CaptureBox, ASearchCopiesOnlyTheBoxItCanReach) {
  struct Case {
    const char* name;
    ScreenPoint point;  // window pixels
    PixelBox box;       // of the capture buffer
  };
  // 50 pixels left, up and down of the point, 74 to its right (a radius search 50 beyond a
  // centre 24 to the side of the point), clipped to the window.
  const Case cases[] = {
      {"a ball in the middle", {403, 198}, {353, 148, 125, 101}},
      {"empty cloth", {100, 300}, {50, 250, 125, 101}},
      {"near the top-left corner", {10, 20}, {0, 0, 85, 71}},
      {"near the bottom-right corner", {790, 595}, {740, 545, 60, 55}},
      {"outside, left of the window", {-40, 300}, {0, 250, 35, 101}},
      {"far outside", {-500, 300}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FinderDesk d;
    ASSERT_TRUE(d.started);
    DrawBall(d.table, 400, 200, 10.0);
    d.Show();
    d.Find({100 + c.point.x, 50 + c.point.y});
    EXPECT_EQ(d.sim.CapturedBoxes(), std::vector<PixelBox>{c.box});
    // The capture buffer keeps the window's size, every pixel where the window has it.
    EXPECT_EQ(d.app.detection.picT.Width(), 800);
    EXPECT_EQ(d.app.detection.picT.Height(), 600);
  }
}

// A desktop that copies from a picture of the game window: the box asked for, or the whole
// window (as a finder that copied the whole window would have it; the picture never changes, so
// the whole window is copied once).
class FrameDesktop final : public SimDesktop {
 public:
  FrameDesktop(Image picture, bool whole) : frame_(std::move(picture)), whole_(whole) {}
  bool CaptureScreenBox(int, int, Image& into, PixelBox box) override {
    ++copies;
    if (whole_ && copies > 1) return true;
    const PixelBox b = whole_ ? PixelBox{0, 0, into.Width(), into.Height()} : ClipBox(box, into.Width(), into.Height());
    for (int y = b.top; y < b.top + b.height; ++y) {
      for (int x = b.left; x < b.left + b.width; ++x) into.Set(x, y, frame_.Contains(x, y) ? frame_.At(x, y) : 0);
    }
    written.push_back(b);
    return true;
  }
  int copies = 0;
  std::vector<PixelBox> written;

 private:
  Image frame_;
  bool whole_;
};

struct Answer {
  ScreenPoint centre;
  bool found;
  float radius;
  bool operator==(const Answer&) const = default;
};

// Runs the finder on a picture of the game window at (100, 50).
class FrameFinder {
 public:
  FrameFinder(int layout, const Image& table, const Image& window, bool whole)
      : desk_(window, whole), app_(desk_), layout_(static_cast<std::uint8_t>(layout)), whole_(whole) {
    desk_.Attach(app_);
    for (int i = 0; i < 5; ++i) app_.tracking.ballRadiusTable[static_cast<std::size_t>(i)] = kBallRadiusTable[i];
    app_.detection.pic[layout_] = table;
    app_.tracking.tableType = layout_;
    app_.tracking.gameWindowRect = {100, 50, static_cast<std::int16_t>(window.Width()),
                                    static_cast<std::int16_t>(window.Height())};
    app_.detection.ResizeCapture(window.Width(), window.Height());
    // Until a call copies them, the buffer's pixels show the empty table: a read of a pixel the
    // call did not copy would see no ball there.
    stale_ = Image(window.Width(), window.Height());
    for (int y = 0; y < stale_.Height(); ++y) {
      for (int x = 0; x < stale_.Width(); ++x) stale_.Set(x, y, table.Contains(x, y) ? table.At(x, y) : 0x202020);
    }
    app_.detection.picT = stale_;
  }
  Answer Find(int x, int y, int mode) {
    if (!whole_) {
      // The boxes copied by the last call show the empty table again.
      for (const PixelBox& b : desk_.written) {
        for (int row = b.top; row < b.top + b.height; ++row) {
          std::memcpy(app_.detection.picT.Row(row) + b.left, stale_.Row(row) + b.left,
                      static_cast<std::size_t>(b.width) * sizeof(Colour));
        }
      }
      desk_.written.clear();
    }
    app_.detection.ballRadius = 1.5f;
    app_.settings.option1 = mode;
    point_ = {100 + x, 50 + y};
    const ScreenPoint c = FindBall(app_, point_);
    return {c, app_.detection.ballFound, app_.detection.ballRadius};
  }
  int Copies() const { return desk_.copies; }

 private:
  FrameDesktop desk_;
  App app_;
  std::uint8_t layout_;
  bool whole_;
  Image stale_;
  ScreenPoint point_;
};

// Exactly the answers of a copy of the whole window, for every point when nothing moves, with one
// box per call: every pixel the searches read lies inside it.
TEST(CaptureBox, SameAnswersAsACopyOfTheWholeWindow) {
  struct Window {
    std::string name;
    int layout;
    Image table, window;
    std::vector<scene::PlacedBall> balls;
  };
  std::vector<Window> windows;
  {
    scene::SceneMaker maker(1, 3);
    const scene::TableScene isolated = maker.Isolated(6);
    windows.push_back({"isolated balls", 1, maker.Table(), isolated.window, isolated.balls});
    const scene::TableScene pair = maker.Pair(30);
    windows.push_back({"touching pair", 1, maker.Table(), pair.window, pair.balls});
    // Balls cut by the window's left and top edges, one by the picture's bottom edge, and the
    // worked example: a disc of radius 10 at (400, 200).
    Image edges = isolated.window;
    scene::DrawShadedBall(edges, 3.4, 240.6, maker.Radius(), scene::SnookerLook(3));
    scene::DrawShadedBall(edges, 520.2, 4.7, maker.Radius(), scene::SnookerLook(17));
    scene::DrawShadedBall(edges, 300.5, 458.5, maker.Radius(), scene::SnookerLook(0));
    DrawBall(edges, 400, 200, 10.0);
    windows.push_back({"edges and the worked example", 1, maker.Table(), edges,
                       {{3.4, 240.6, {}}, {520.2, 4.7, {}}, {300.5, 458.5, {}}, {400, 200, {}}}});
  }
  {
    scene::SceneMaker maker(4, 5);
    const scene::TableScene cluster = maker.Cluster(5);
    windows.push_back({"cluster on the large table", 4, maker.Table(), cluster.window, cluster.balls});
  }
  int compared = 0;
  for (const Window& w : windows) {
    SCOPED_TRACE(w.name);
    FrameFinder boxes(w.layout, w.table, w.window, false), whole(w.layout, w.table, w.window, true);
    std::vector<ScreenPoint> points;
    // A coarse grid over the table and beyond the window's sides; rows along the window's bottom
    // edge, above and below it (the panel under the table differs from the picture everywhere,
    // and each point there is slow to search); the worked example's point.
    const int tableHeight = w.table.Height();
    for (int y = -70; y < tableHeight + 40; y += 37) {
      for (int x = -70; x < w.window.Width() + 70; x += 37) points.push_back({x, y});
    }
    for (const int y : {w.window.Height() - 8, w.window.Height() + 6, w.window.Height() + 60}) {
      for (int x = -70; x < w.window.Width() + 70; x += 37) points.push_back({x, y});
    }
    points.push_back({403, 198});
    // Every fifth pixel on and around each ball.
    const double r = static_cast<double>(kBallRadiusTable[w.layout]);
    for (const scene::PlacedBall& b : w.balls) {
      for (int y = static_cast<int>(b.y - r - 3); y <= b.y + r + 3; y += 5) {
        for (int x = static_cast<int>(b.x - r - 3); x <= b.x + r + 3; x += 5) points.push_back({x, y});
      }
    }
    for (const ScreenPoint& p : points) {
      for (const int mode : {kHotKey, kAuto}) {
        const int copies = boxes.Copies();
        const Answer a = boxes.Find(p.x, p.y, mode), b = whole.Find(p.x, p.y, mode);
        ASSERT_EQ(a, b) << "point (" << p.x << ", " << p.y << ") mode " << mode;
        ASSERT_EQ(boxes.Copies(), copies + 1) << "point (" << p.x << ", " << p.y << ") mode " << mode;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 2000);
}

TEST(CaptureBox, APointMovedOutOfTheBoxGetsItsPixelsCopied) {
  FinderDesk d(0, 0);
  ASSERT_TRUE(d.started);
  DrawBall(d.table, 400, 200, 10.0);
  DrawBall(d.table, 600, 300, 10.0);
  d.Show();
  // The aim loop writes a new cursor position while the search yields.
  d.sim.AtYield(d.sim.YieldCount() + 5, [&] { d.point = {600, 300}; });
  d.app.settings.option1 = kHotKey;
  d.point = {403, 198};
  const ScreenPoint c = FindBall(d.app, d.point);
  EXPECT_TRUE(d.app.detection.ballFound);
  EXPECT_EQ(c.y, 300);
  // The box round the first point, then the one round the second.
  EXPECT_EQ(d.sim.CapturedBoxes(), (std::vector<PixelBox>{{353, 148, 125, 101}, {550, 250, 125, 101}}));
}

TEST(CaptureBox, AWindowMovedDuringAYieldIsCopiedAfreshAtItsNewCorner) {
  FinderDesk d(100, 50);
  ASSERT_TRUE(d.started);
  DrawBall(d.table, 400, 200, 10.0);
  d.Show();
  Image moved = d.table;
  DrawRect(moved, 340, 140, 360, 160, 0x0000FF);  // the game draws something new as well
  d.sim.AtYield(d.sim.YieldCount() + 2, [&] {
    // The window moves 30 right and 20 down; the tracker sees it and the cursor goes along.
    d.sim.MoveWindow(d.game, {130, 70, 930, 670});
    d.sim.GetWindow(d.game).content = moved;
    d.Place(130, 70);
    d.point = {d.point.x + 30, d.point.y + 20};
  });
  const ScreenPoint c = d.Find({503, 248});
  EXPECT_TRUE(d.app.detection.ballFound);
  EXPECT_EQ(c, (ScreenPoint{530, 270}));
  // The second copy was taken at the new corner: the buffer shows what the window shows now.
  ASSERT_EQ(d.sim.CapturedBoxes().size(), 2u);
  const PixelBox box = d.sim.CapturedBoxes()[1];
  EXPECT_EQ(box, (PixelBox{353, 148, 125, 101}));
  for (int y = box.top; y < box.top + box.height; ++y) {
    for (int x = box.left; x < box.left + box.width; ++x) ASSERT_EQ(d.app.detection.picT.At(x, y), moved.At(x, y));
  }
}

TEST(CaptureBox, ANestedSearchOverTheBoxMakesTheOuterOneCopyAgain) {
  struct Case {
    const char* name;
    ScreenPoint nested;  // window pixels
    std::size_t boxes;   // copies in all
  };
  const Case cases[] = {
      {"far away: the outer box stays whole", {100, 500}, 2},
      {"overlapping: the outer search copies its box again", {450, 230}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FinderDesk d(0, 0);
    ASSERT_TRUE(d.started);
    Image later = d.table;
    DrawBall(d.table, 400, 200, 10.0);
    DrawBall(later, 430, 200, 10.0);
    d.Show();
    d.sim.AtYield(d.sim.YieldCount() + 1, [&] {
      // Between the two copies the ball rolls on: the nested copy holds it elsewhere.
      const Image before = d.sim.GetWindow(d.game).content;
      d.sim.GetWindow(d.game).content = later;
      const ScreenPoint there = c.nested;
      FindBall(d.app, there);
      d.sim.GetWindow(d.game).content = before;
    });
    const ScreenPoint centre = d.Find({403, 198});
    EXPECT_EQ(d.sim.CapturedBoxes().size(), c.boxes);
    // The outer search reads only its own copies: the ball where it was at those copies.
    EXPECT_TRUE(d.app.detection.ballFound);
    EXPECT_EQ(centre, (ScreenPoint{400, 200}));
  }
}

TEST(CaptureBox, PixelsCutOffTheBufferAreCopiedAgain) {
  FinderDesk d(0, 0);
  ASSERT_TRUE(d.started);
  DrawBall(d.table, 400, 200, 10.0);
  d.Show();
  // Two tracker ticks during one yield: the window was smaller for a moment.
  d.sim.AtYield(d.sim.YieldCount() + 1, [&] {
    d.app.detection.ResizeCapture(380, 600);
    d.app.detection.ResizeCapture(800, 600);
  });
  const ScreenPoint centre = d.Find({403, 198});
  EXPECT_TRUE(d.app.detection.ballFound);
  EXPECT_EQ(centre, (ScreenPoint{400, 200}));
  EXPECT_EQ(d.sim.CapturedBoxes().size(), 2u);
}

// A screen that cannot be copied shows nothing: no ball, and the radius stays.
TEST(CaptureBox, AScreenThatCannotBeCopiedShowsNoBall) {
  class Failing final : public SimDesktop {
   public:
    bool CaptureScreenBox(int, int, Image&, PixelBox) override { return false; }
  };
  Failing desk;
  App app(desk);
  desk.Attach(app);
  for (int i = 0; i < 5; ++i) app.tracking.ballRadiusTable[static_cast<std::size_t>(i)] = kBallRadiusTable[i];
  app.detection.pic[1] = BusyTable(800, 462);
  app.tracking.tableType = 1;
  app.tracking.gameWindowRect = {0, 0, 800, 600};
  app.detection.ResizeCapture(800, 600);
  // What an earlier copy left in the buffer: a ball under the point.
  app.detection.picT = BusyTable(800, 600);
  for (int y = 0; y < 462; ++y) std::memcpy(app.detection.picT.Row(y), app.detection.pic[1].Row(y), 800 * sizeof(Colour));
  DrawBall(app.detection.picT, 400, 200, 10.0);
  app.detection.ballRadius = 3.0f;
  app.settings.option1 = kHotKey;
  const ScreenPoint point{403, 198};
  FindBall(app, point);
  EXPECT_FALSE(app.detection.ballFound);
  EXPECT_FLOAT_EQ(app.detection.ballRadius, 3.0f);
}

}  // namespace
}  // namespace vyr::testing
