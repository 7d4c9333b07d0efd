#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "aiming/aim_point.h"
#include "aiming/suggest.h"
#include "detection/all_balls.h"
#include "overlay/digits.h"
#include "unit/aim_desk.h"

namespace vyr::testing {
namespace {

constexpr int F2 = 0x71, F8 = 0x77, F10 = 0x79;
constexpr Colour kObjectColour = 0x0000FF;
constexpr float kR = 12.6f;

// The 8-ball table with a white cue ball in the middle and four red balls: three near pockets,
// one far from every pocket.
struct ShotsDesk : AimDesk {
  ShotsDesk() : AimDesk(3) { app.learning.layout = layout; }  // as the tracker's tick leaves it
  void Ball(int x, int y, Colour colour = kObjectColour) {
    DrawBall(table, x, y, static_cast<double>(kR), colour);
    sim.GetWindow(game).content = table;
  }
  void Cue(int x, int y) { Ball(x, y, 0xFFFFFF); }
  void Lay() {
    Cue(400, 250);
    Ball(150, 130);
    Ball(650, 360);
    Ball(560, 130);
    Ball(120, 300);
  }
  // What the ranking says of this table, from a copy of the window as F10 takes it.
  std::vector<SuggestedShot> Expected(TargetGroup group = TargetGroup::All) {
    const Image& reference = app.detection.pic[layout];
    const PixelBox box = ClothBox(app.tracking.pocketTable, kR, reference.Width(), reference.Height());
    BallScanWork work;
    FindAllBalls(table, reference, box, kR, work, seen, layout);
    return SuggestShots(PlanTableFor(app.tracking.pocketTable, static_cast<double>(kR)), seen, layout, group, 3);
  }
  Vec2 Object(const SuggestedShot& shot) const {
    const SeenBall& b = seen.balls[static_cast<std::size_t>(shot.ball)];
    return {b.x, b.y};
  }
  void F10() { sim.PressKey(vyr::testing::F10); }
  // The looks at the whole table (the copies of the cloth area; the aim loop's copy of a ball's
  // middle and the ball finder's box are smaller).
  int Looks() const {
    return static_cast<int>(std::count_if(sim.CapturedBoxes().begin(), sim.CapturedBoxes().end(),
                                          [](const PixelBox& b) { return b.width > 300; }));
  }
  // Where F10 puts the cursor for the shot, as vyr-cli suggest reports it.
  Point16 CursorFor(const SuggestedShot& shot) const {
    Vec2 cue;
    std::vector<Vec2> others;
    for (std::size_t i = 0; i < seen.balls.size(); ++i) {
      if (static_cast<int>(i) == seen.cue) {
        cue = {seen.balls[i].x, seen.balls[i].y};
      } else if (static_cast<int>(i) != shot.ball) {
        others.push_back({seen.balls[i].x, seen.balls[i].y});
      }
    }
    return SuggestedAimPoint(app.tracking.pocketTable, kR, Object(shot), shot.shot, cue, others);
  }
  int Count(Colour colour) const {
    return static_cast<int>(std::count_if(drawing.begin(), drawing.end(), [&](const OverlayOp& op) { return op.colour == colour; }));
  }
  bool Drew(const OverlayOp& op) const { return std::find(drawing.begin(), drawing.end(), op) != drawing.end(); }

  SeenBalls seen;
};

// The aim of F10 is engaged on the shot: on its object ball (whole pixels), its pocket and
// cushion chosen, the cursor on its aim point.
void ExpectEngagedOn(ShotsDesk& d, const SuggestedShot& expected, bool cursorPlaced = true) {
  const AimState& a = d.app.aim;
  const Vec2 object = d.Object(expected);
  ASSERT_TRUE(a.aimEngaged);
  EXPECT_EQ(a.currentBall, (ScreenPoint{static_cast<int>(std::lround(object.x)), static_cast<int>(std::lround(object.y))}));
  EXPECT_EQ(a.selectedPocket, expected.shot.pocket);
  EXPECT_EQ(a.smart.selectedCushion, expected.shot.cushion);
  if (!cursorPlaced) return;
  const ScreenPoint cursor = d.CursorInWindow();
  EXPECT_LE(std::abs(cursor.x - expected.shot.aim.x), 1.0) << cursor.x << " " << expected.shot.aim.x;
  EXPECT_LE(std::abs(cursor.y - expected.shot.aim.y), 1.0) << cursor.y << " " << expected.shot.aim.y;
  if (expected.shot.cushion == Cushion::None) {
    // A straight shot: the solver's own aim point of that pocket, from the ball's whole-pixel centre.
    const auto& p = d.app.tracking.pocketTable;
    const auto s = static_cast<std::size_t>(expected.shot.pocket);
    const double bx = a.currentBall.x, by = a.currentBall.y;
    const double dist = Distance(bx - p.x[s], by - p.y[s]);
    EXPECT_EQ(cursor.x, *AimCoordinate(bx, p.x[s], 2.0 * static_cast<double>(kR), dist));
    EXPECT_EQ(cursor.y, *AimCoordinate(by, p.y[s], 2.0 * static_cast<double>(kR), dist));
  }
  EXPECT_EQ(a.lastAimPoint, (Point16{static_cast<std::int16_t>(cursor.x), static_cast<std::int16_t>(cursor.y)}));
  // Exactly where vyr-cli suggest says F10 puts it.
  EXPECT_EQ(a.lastAimPoint, d.CursorFor(expected));
}

// The lines of the numbers 1, 2 and 3: two, five and five segments.
constexpr int kNumberLines = 2 * (2 + 5 + 5);  // the segments of 1, 2 and 3, two pixels wide

TEST(BestShots, F10EngagesTheAimOnTheEasiestShotInEveryMode) {
  for (const int mode : {0, 1, 2}) {
    for (const int smart : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << " smart pocket " << smart);
      ShotsDesk d;
      d.app.settings.option1 = mode;
      d.app.settings.smartPocket = smart;
      d.Lay();
      const auto expected = d.Expected();
      ASSERT_EQ(expected.size(), 3u);
      d.PointAt(700, 150);  // empty cloth
      d.F10();
      ExpectEngagedOn(d, expected[0]);
      EXPECT_EQ(d.sim.CaptureCount(), 1);  // one look at the cloth area
      EXPECT_EQ(d.sim.CapturedBoxes().back(), ClothBox(d.app.tracking.pocketTable, kR, 800, 464));
      // Drawn as the smart pocket choice draws a chosen shot: the cue ball and its path, the
      // chosen line; and the three numbers.
      const Point16 aim = d.app.aim.lastAimPoint;
      EXPECT_TRUE(d.Drew(CircleOp(400, 250, kR, kCuePath)));
      EXPECT_TRUE(d.Drew(LineOp(400, 250, aim.x, aim.y, kCuePath)));
      EXPECT_GE(d.Count(kTangent), 1);
      EXPECT_EQ(d.Count(kShotNumber), kNumberLines);
      EXPECT_EQ(d.Count(kRed), 1);  // the ring of the ball aimed at
      EXPECT_EQ(d.drawing.back(), ShowOp());
    }
  }
}

TEST(BestShots, NumbersAreReadableAndStandClearBesideTheirBalls) {
  ShotsDesk d;
  d.Lay();
  const auto expected = d.Expected();
  ASSERT_EQ(expected.size(), 3u);
  d.F10();
  std::vector<OverlayOp> badges, rings;
  for (const OverlayOp& op : d.drawing) {
    if (op.kind == OverlayOp::Kind::Fill && op.colour == kShotBadge) badges.push_back(op);
    if (op.kind == OverlayOp::Kind::Circle) rings.push_back(op);
  }
  ASSERT_EQ(badges.size(), 3u);
  const PocketTable& p = d.app.tracking.pocketTable;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("number " + std::to_string(i + 1));
    const Vec2 ball = d.Object(expected[i]);
    const OverlayOp& badge = badges[i];
    // Beside its ball, on the table, and clear of every ball and every ring drawn.
    const double nx = std::clamp(ball.x, static_cast<double>(badge.x1), static_cast<double>(badge.x2));
    const double ny = std::clamp(ball.y, static_cast<double>(badge.y1), static_cast<double>(badge.y2));
    EXPECT_LT(std::hypot(nx - ball.x, ny - ball.y), 3 * kR);
    EXPECT_TRUE(badge.x1 >= p.x[1] && badge.x2 <= p.x[3] && badge.y1 >= p.y[1] && badge.y2 <= p.y[4]);
    for (const SeenBall& b : d.seen.balls) {
      const double bx = std::clamp(b.x, static_cast<double>(badge.x1), static_cast<double>(badge.x2));
      const double by = std::clamp(b.y, static_cast<double>(badge.y1), static_cast<double>(badge.y2));
      EXPECT_GE(std::hypot(bx - b.x, by - b.y), kR) << "over the ball at " << b.x << "," << b.y;
    }
    for (const OverlayOp& ring : rings) {
      const double rx = std::clamp(static_cast<double>(ring.x1), static_cast<double>(badge.x1), static_cast<double>(badge.x2));
      const double ry = std::clamp(static_cast<double>(ring.y1), static_cast<double>(badge.y1), static_cast<double>(badge.y2));
      EXPECT_GE(std::hypot(rx - ring.x1, ry - ring.y1), ring.radius) << "over the ring at " << ring.x1 << "," << ring.y1;
    }
    // The number's strokes inside its badge, 14 pixels tall at least.
    float top = 1e9f, bottom = -1e9f;
    int lines = 0;
    for (const OverlayOp& op : d.drawing) {
      if (op.colour != kShotNumber) continue;
      const bool inside = op.x1 >= badge.x1 && op.x2 <= badge.x2 && op.y1 >= badge.y1 && op.y2 <= badge.y2;
      if (!inside) continue;
      ++lines;
      top = std::min({top, op.y1, op.y2});
      bottom = std::max({bottom, op.y1, op.y2});
    }
    EXPECT_EQ(lines, 2 * (i == 0 ? 2 : 5));
    EXPECT_GE(bottom - top, kShotNumberHeight - 1);
  }
}

TEST(BestShots, F10AgainMovesToTheNextShotThenBackToTheFirst) {
  ShotsDesk d;
  d.Lay();
  const auto expected = d.Expected();
  ASSERT_EQ(expected.size(), 3u);
  for (const std::size_t shown : {0u, 1u, 2u, 0u, 1u}) {
    SCOPED_TRACE(shown);
    d.drawing.clear();
    d.F10();
    ExpectEngagedOn(d, expected[shown]);
    EXPECT_EQ(d.Count(kShotNumber), kNumberLines);  // the three numbers stay
  }
  // Each press looks at the table: the same balls, so it moves on among the shots of the first.
  EXPECT_EQ(d.Looks(), 5);
}

TEST(BestShots, F10AgainAfterABallMovedOrWasPottedLooksAnewFromTheFirst) {
  ShotsDesk d;
  d.Lay();
  const auto expected = d.Expected();
  ASSERT_EQ(expected.size(), 3u);
  d.F10();
  ExpectEngagedOn(d, expected[0]);
  // Shot 1's ball potted (another player's shot): F10 shows the new table's first shot, and none
  // of its numbers stands on the empty spot.
  const Vec2 potted = d.Object(expected[0]);
  DrawBall(d.table, static_cast<int>(potted.x), static_cast<int>(potted.y), static_cast<double>(kR) + 1.5, 0);
  for (int y = 0; y < d.table.Height(); ++y) {
    for (int x = 0; x < d.table.Width(); ++x) {
      if (std::hypot(x - potted.x, y - potted.y) <= kR + 1.5) d.table.Set(x, y, d.app.detection.pic[3].At(x, y));
    }
  }
  d.sim.GetWindow(d.game).content = d.table;
  const auto after = d.Expected();
  ASSERT_FALSE(after.empty());
  d.drawing.clear();
  d.F10();
  ExpectEngagedOn(d, after[0]);
  EXPECT_NE(d.app.aim.currentBall, (ScreenPoint{static_cast<int>(std::lround(potted.x)), static_cast<int>(std::lround(potted.y))}));
  for (const OverlayOp& op : d.drawing) {
    if (op.colour == kShotNumber) {
      EXPECT_GT(std::hypot(op.x1 - potted.x, op.y1 - potted.y), 1.5 * kR) << "a number by the potted ball";
    }
  }
}

TEST(BestShots, BankShotsAreAimedAsVyrCliSuggestSays) {
  // The middle ball's straight shots are blocked or behind it; its easiest is off the top cushion.
  ShotsDesk d;
  d.Ball(400, 250);
  d.Cue(400, 330);
  d.Ball(331, 216, 0x00FF00);
  d.Ball(468, 216, 0x00FF00);
  d.Ball(400, 150, 0x00FF00);
  const auto expected = d.Expected();
  ASSERT_FALSE(expected.empty());
  bool bank = false;
  for (std::size_t shown = 0; shown < expected.size(); ++shown) {
    SCOPED_TRACE(shown);
    d.F10();
    ExpectEngagedOn(d, expected[shown]);
    bank = bank || expected[shown].shot.cushion != Cushion::None;
  }
  EXPECT_TRUE(bank);
}

TEST(BestShots, TheAimBehavesAsAnyOther) {
  ShotsDesk d;
  d.Lay();
  const auto expected = d.Expected();
  ASSERT_EQ(expected.size(), 3u);
  d.F10();
  d.F10();
  ExpectEngagedOn(d, expected[1]);

  // The aim loop keeps it, the shot and the numbers with it, while the cursor stays by the ball.
  d.drawing.clear();
  d.sim.Deliver(TimerTick{TimerId::AimLoop});
  ExpectEngagedOn(d, expected[1]);
  EXPECT_EQ(d.Count(kShotNumber), kNumberLines);

  // F8 in the fine-tune mode 2: the aim point a pixel to the right, the cursor with it.
  d.app.settings.option2 = 1;
  const ScreenPoint before = d.CursorInWindow();
  d.sim.PressKey(F8);
  EXPECT_EQ(d.CursorInWindow(), (ScreenPoint{before.x + 1, before.y}));

  // The left button ends it; F10 then looks at the table again and starts with the first shot.
  d.sim.ReleaseButton(MouseButton::Left);
  EXPECT_FALSE(d.app.aim.aimEngaged);
  d.app.aim.aimOffset = {};
  d.F10();
  EXPECT_EQ(d.Looks(), 3);
  ExpectEngagedOn(d, expected[0]);

  // Moving away ends it too.
  d.PointAt(700, 150);
  d.sim.Deliver(TimerTick{TimerId::AimLoop});
  EXPECT_FALSE(d.app.aim.aimEngaged);
  d.drawing.clear();
  d.F10();
  ExpectEngagedOn(d, expected[0]);
  EXPECT_EQ(d.Looks(), 4);

  // F2 on another ball in the hot-key mode: an aim of its own, without F10's numbers.
  d.PointAt(120, 300);
  d.drawing.clear();
  d.sim.PressKey(F2);
  EXPECT_EQ(d.app.aim.currentBall, (ScreenPoint{120, 300}));
  EXPECT_FALSE(d.app.aim.smart.suggested);
  EXPECT_EQ(d.Count(kShotNumber), 0);
}

TEST(BestShots, WithoutTheCursorOptionTheCursorStays) {
  ShotsDesk d;
  d.app.settings.check3 = 0;
  d.Lay();
  const auto expected = d.Expected();
  ASSERT_FALSE(expected.empty());
  d.PointAt(d.Object(expected[0]).x + 3, d.Object(expected[0]).y);
  const ScreenPoint cursor = d.sim.Cursor();
  d.F10();
  ExpectEngagedOn(d, expected[0], false);
  EXPECT_EQ(d.sim.Cursor(), cursor);
  EXPECT_TRUE(d.sim.CursorMoves().empty());
}

TEST(BestShots, WithoutAShotTheSecondLineSaysSoAndNothingElseChanges) {
  struct Case {
    const char* name;
    void (*lay)(ShotsDesk&);
    ScreenPoint aimed;  // F2's aim is under way on this ball (none on the cue ball: it starts no aim)
    bool aims = true;
  };
  const Case cases[] = {
      {"no cue ball", [](ShotsDesk& d) { d.Ball(150, 130); }, {150, 130}},
      {"two white balls", [](ShotsDesk& d) {
         d.Lay();
         d.Cue(500, 300);
       }, {560, 130}},
      {"the cue ball alone", [](ShotsDesk& d) { d.Cue(400, 250); }, {400, 250}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShotsDesk d;
    c.lay(d);
    ASSERT_TRUE(d.Expected().empty());
    d.PointAt(c.aimed.x, c.aimed.y);
    d.sim.PressKey(F2);
    ASSERT_EQ(d.app.aim.aimEngaged, c.aims);
    const AimState before = d.app.aim;
    const ScreenPoint cursor = d.sim.Cursor();
    const Image overlay = d.app.overlay.Surface();
    d.drawing.clear();
    d.F10();
    EXPECT_EQ(d.sim.TableText(), "没有可打的球");
    EXPECT_TRUE(d.drawing.empty());
    EXPECT_EQ(d.app.overlay.Surface(), overlay);
    EXPECT_EQ(d.sim.Cursor(), cursor);
    EXPECT_EQ(d.app.aim.aimEngaged, c.aims);
    EXPECT_EQ(d.app.aim.currentBall, before.currentBall);
    EXPECT_EQ(d.app.aim.selectedPocket, before.selectedPocket);
    EXPECT_FALSE(d.app.aim.smart.suggested);
    // For two seconds.
    d.sim.AdvanceTime(1500);
    EXPECT_EQ(d.sim.TableText(), "没有可打的球");
    d.sim.AdvanceTime(1000);
    EXPECT_NE(d.sim.TableText(), "没有可打的球");
  }
}

TEST(BestShots, ATableVyrDoesNotKnowGetsNothingAndSaysWhatToDo) {
  // F10 and F2 on a game window whose table Vyr does not know: nothing is copied, drawn or aimed,
  // and the second line says for two seconds to choose the table in the settings.
  for (const int key : {F10, F2}) {
    SCOPED_TRACE(key == F10 ? "F10" : "F2");
    ShotsDesk d;
    d.Lay();
    d.app.tracking.tableType = 0;
    d.app.tracking.lastTickLocated = true;  // the game's window is there
    d.sim.PressKey(key);
    EXPECT_FALSE(d.app.aim.aimEngaged);
    EXPECT_EQ(d.sim.CaptureCount(), 0);
    EXPECT_TRUE(d.drawing.empty());
    EXPECT_EQ(d.sim.TableText(), kUnknownTable);
    d.sim.AdvanceTime(1500);
    EXPECT_EQ(d.sim.TableText(), kUnknownTable);
    d.sim.AdvanceTime(600);
    EXPECT_NE(d.sim.TableText(), kUnknownTable);
  }
  // Without a game window the status line says so already: nothing more.
  ShotsDesk d;
  d.app.tracking.tableType = 0;
  d.app.tracking.lastTickLocated = false;
  d.F10();
  EXPECT_NE(d.sim.TableText(), kUnknownTable);
}

TEST(BestShots, VyrsOwnDrawingStaysOutOfTheLook) {
  // Where copies see the overlay (older Windows, Wine), the look at the table is taken with the
  // overlay off the screen: F10 after an aim drawn over the table finds the same shots.
  ShotsDesk d;
  d.sim.SetCopiesSeeOverlay(true);
  d.Lay();
  const auto expected = d.Expected();
  ASSERT_EQ(expected.size(), 3u);
  d.PointAt(560, 130);
  d.sim.PressKey(F2);  // rings and lines drawn over the table
  ASSERT_TRUE(d.app.aim.aimEngaged);
  const int blanks = d.sim.OverlayBlanks();
  d.PointAt(700, 150);
  d.sim.Deliver(TimerTick{TimerId::AimLoop});  // moved away: the aim ends, nothing drawn
  d.PointAt(560, 130);
  d.sim.PressKey(F2);
  ASSERT_TRUE(d.app.aim.aimEngaged);
  d.sim.AtCapture(d.sim.CaptureCount() + 1, [&] {
    // At the copy the overlay is off the screen.
    EXPECT_TRUE(d.sim.OverlayBlankNow());
  });
  d.F10();
  EXPECT_GT(d.sim.OverlayBlanks(), blanks);
  EXPECT_FALSE(d.sim.OverlayBlankNow());
  ASSERT_EQ(d.app.aim.smart.suggestions.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(d.app.aim.smart.suggestions[i].ball, expected[i].ball);
    EXPECT_EQ(d.app.aim.smart.suggestions[i].shot.pocket, expected[i].shot.pocket);
  }
  ExpectEngagedOn(d, expected[0]);
}

TEST(BestShots, NoNestingInAStorm) {
  ShotsDesk d;
  d.Lay();
  const auto expected = d.Expected();
  ASSERT_EQ(expected.size(), 3u);
  // F10 and F2 arriving in every yield of an F2 solve are dropped: the solve owns the aim.
  d.PointAt(560, 130);
  for (int yield = 1; yield <= 30; ++yield) {
    d.sim.AtYield(yield, HotKeyPressed{kHotKeyF10});
    if (yield % 3 == 0) d.sim.AtYield(yield, HotKeyPressed{1});
  }
  d.sim.PressKey(F2);
  EXPECT_EQ(d.app.aim.currentBall, (ScreenPoint{560, 130}));
  EXPECT_FALSE(d.app.aim.smart.suggested);
  EXPECT_EQ(d.sim.CaptureCount(), 1);  // the ball finder's copy only
  EXPECT_EQ(d.app.aim.solveDepth, 0);

  // Keys delivered inside F10's own look are dropped too.
  const int captures = d.sim.CaptureCount();
  d.sim.AtCapture(captures + 1, [&] {
    d.sim.Deliver(HotKeyPressed{kHotKeyF10});
    d.sim.Deliver(HotKeyPressed{1});
  });
  d.PointAt(700, 150);
  d.sim.Deliver(TimerTick{TimerId::AimLoop});
  d.F10();
  EXPECT_EQ(d.sim.CaptureCount(), captures + 1);
  ExpectEngagedOn(d, expected[0]);

  // A storm of presses: each looks once and moves on by one, nothing grows.
  const int looks = d.Looks();
  for (int i = 0; i < 31; ++i) d.F10();
  ExpectEngagedOn(d, expected[31 % 3]);
  EXPECT_EQ(d.Looks(), looks + 31);
  EXPECT_EQ(d.app.aim.smart.suggestions.size(), 3u);
  EXPECT_EQ(d.app.aim.solveDepth, 0);
}

TEST(BestShots, ThePlayersGroupFollowsTheLayout) {
  struct Case {
    int layout, group8, groupSnooker;
    TargetGroup expected;
  };
  const Case cases[] = {
      {3, 0, 2, TargetGroup::All},          {3, 1, 0, TargetGroup::Solids}, {4, 2, 1, TargetGroup::Stripes},
      {1, 2, 1, TargetGroup::All},          {1, 0, 2, TargetGroup::Reds},   {2, 1, 3, TargetGroup::Colours},
      {1, 0, 0, TargetGroup::SnookerOrder}, {4, 9, 0, TargetGroup::All},    {2, 0, -1, TargetGroup::SnookerOrder},
  };
  for (const Case& c : cases) {
    Desk d;
    d.app.tracking.tableType = static_cast<std::uint8_t>(c.layout);
    d.app.settings.group8 = c.group8;
    d.app.settings.groupSnooker = c.groupSnooker;
    EXPECT_EQ(PlayerGroup(d.app), c.expected) << c.layout << " " << c.group8 << " " << c.groupSnooker;
  }
}

TEST(BestShots, SnookersOrderFollowsThePlayersShots) {
  // 目标球 自动 on the snooker table: a red while reds are on; a colour after a shot that potted a
  // red (a release of the left button, then a look at the still table with a red fewer); the reds
  // again after a shot that potted none; the lowest-valued colour once no red is left.
  AimDesk d(1);
  d.app.learning.layout = 1;
  const float r = kBallRadiusTable[1];
  const auto ball = [&](int x, int y, Colour colour) {
    DrawBall(d.table, x, y, static_cast<double>(r), colour);
    d.sim.GetWindow(d.game).content = d.table;
  };
  const auto pot = [&](int x, int y) {
    for (int py = y - 12; py <= y + 12; ++py) {
      for (int px = x - 12; px <= x + 12; ++px) d.table.Set(px, py, d.app.detection.pic[1].At(px, py));
    }
    d.sim.GetWindow(d.game).content = d.table;
  };
  constexpr Colour kRedBall = 0x2020C8, kGreen = 0x3C8C1E, kBlue = 0xB04A1C;
  ball(400, 250, 0xFFFFFF);  // the cue ball
  ball(200, 150, kRedBall);
  ball(600, 330, kRedBall);
  ball(250, 330, kGreen);
  ball(560, 150, kBlue);
  ASSERT_EQ(d.app.settings.groupSnooker, 0);  // 自动, the default
  const auto objectOfF10 = [&] {
    d.PointAt(700, 120);  // empty cloth: the last aim ends
    d.sim.Deliver(TimerTick{TimerId::AimLoop});
    d.sim.PressKey(F10);
    return d.app.aim.aimEngaged ? d.app.aim.currentBall : ScreenPoint{-1, -1};
  };
  const auto shot = [&](const std::function<void()>& played) {
    d.PointAt(300, 200);
    d.sim.ReleaseButton(MouseButton::Left);  // the cue struck: the table as it was, seen
    played();
    WatchSnookerShot(d.app);  // the tracker's ticks: the table moving, then still
    WatchSnookerShot(d.app);
  };
  const auto isRed = [](ScreenPoint p) { return p == ScreenPoint{200, 150} || p == ScreenPoint{600, 330}; };
  EXPECT_TRUE(isRed(objectOfF10()));
  shot([&] { pot(200, 150); });
  EXPECT_FALSE(d.app.aim.snookerTurn.watching);
  EXPECT_TRUE(d.app.aim.snookerTurn.redPotted);
  const ScreenPoint colour = objectOfF10();
  EXPECT_TRUE(colour == (ScreenPoint{250, 330}) || colour == (ScreenPoint{560, 150})) << colour.x << "," << colour.y;
  shot([] {});  // nothing potted
  EXPECT_FALSE(d.app.aim.snookerTurn.redPotted);
  EXPECT_TRUE(isRed(objectOfF10()));
  shot([&] { pot(600, 330); });  // the last red
  shot([] {});
  EXPECT_EQ(objectOfF10(), (ScreenPoint{250, 330}));  // no red left: the green (3) before the blue (5)
  // A player on 全部 plays any ball, whatever the shots.
  d.app.settings.groupSnooker = 1;
  EXPECT_NE(objectOfF10(), (ScreenPoint{-1, -1}));
}

TEST(BestShots, DigitsAreSevenSegmentFigures) {
  // Each digit's segments as lines; the three F10 draws differ from one another.
  Desk d;
  std::vector<OverlayOp> journal;
  d.app.overlay.SetJournal(&journal);
  d.app.overlay.Place(0, 0, 40, 40);
  std::vector<Image> drawn;
  const int segments[10] = {6, 2, 5, 5, 4, 5, 6, 3, 7, 6};
  for (int digit = 0; digit <= 9; ++digit) {
    journal.clear();
    d.app.overlay.Clear();
    DrawDigit(d.app.overlay, digit, 10, 10, 10, kShotNumber);
    EXPECT_EQ(static_cast<int>(journal.size()), segments[digit] + 1) << digit;  // and the clear
    drawn.push_back(d.app.overlay.Surface());
  }
  for (int a = 0; a <= 9; ++a) {
    for (int b = a + 1; b <= 9; ++b) EXPECT_NE(drawn[static_cast<std::size_t>(a)], drawn[static_cast<std::size_t>(b)]) << a << b;
  }
  // "1": its right side only, from the top to the bottom of the figure.
  const Image& one = drawn[1];
  for (int y = 10; y <= 20; ++y) EXPECT_EQ(one.At(15, y), kShotNumber) << y;
  EXPECT_EQ(one.At(10, 15), kSeeThrough);
  for (const int nothing : {-1, 10, 42}) {
    journal.clear();
    DrawDigit(d.app.overlay, nothing, 10, 10, 10, kShotNumber);
    EXPECT_TRUE(journal.empty()) << nothing;
  }
}

}  // namespace
}  // namespace vyr::testing
