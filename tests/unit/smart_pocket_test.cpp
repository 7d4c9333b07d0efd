#include <gtest/gtest.h>

#include <algorithm>

#include "detection/all_balls.h"
#include "unit/aim_desk.h"

namespace vyr::testing {
namespace {

constexpr Colour kObjectColour = 0x0000FF;  // red: the object ball and the other balls
constexpr float kR = 12.6f;

// The 8-ball table with a red object ball, a white cue ball and red balls in the way.
struct SmartDesk : AimDesk {
  explicit SmartDesk(bool smart) : AimDesk(3) { app.settings.smartPocket = smart ? 1 : 0; }
  void Ball(int x, int y, Colour colour = kObjectColour) {
    DrawBall(table, x, y, static_cast<double>(kR), colour);
    sim.GetWindow(game).content = table;
  }
  void Cue(int x, int y) { Ball(x, y, 0xFFFFFF); }
  void Solve(int x, int y) {
    PointAt(x, y);
    sim.Run([&] { SolveAim(app); });
  }
  void AimTick() { sim.Deliver(TimerTick{TimerId::AimLoop}); }
  bool Drew(const OverlayOp& op) const { return std::find(drawing.begin(), drawing.end(), op) != drawing.end(); }
  int Count(Colour colour) const {
    return static_cast<int>(std::count_if(drawing.begin(), drawing.end(), [&](const OverlayOp& op) { return op.colour == colour; }));
  }
  const BankAim* Bank(int pocket, Cushion cushion) const {
    for (const BankAim& b : app.aim.smart.banks) {
      if (b.pocket == pocket && b.cushion == cushion) return &b;
    }
    return nullptr;
  }
};

// The object ball at (150, 150): the nearest pocket, top-left, lies behind it for a cue ball at
// (90, 110); the bottom-middle pocket is the easiest shot that can be made.
void NearestBehind(SmartDesk& d) {
  d.Ball(150, 150);
  d.Cue(90, 110);
}

TEST(SmartPocket, OffKeepsTheNearestPocketAndCopiesNothingMore) {
  SmartDesk d(false);
  NearestBehind(d);
  d.Solve(150, 150);
  EXPECT_EQ(d.app.aim.selectedPocket, 1);
  EXPECT_EQ(d.sim.CaptureCount(), 1);  // the ball finder's own copy only
  EXPECT_FALSE(d.app.aim.smart.ready);
  for (const Colour c : {kShotOpen, kShotClosed, kCuePath, kTangent, kScratch}) EXPECT_EQ(d.Count(c), 0);
  EXPECT_EQ(d.CursorInWindow(), (ScreenPoint{d.app.aim.aimX[1], d.app.aim.aimY[1]}));
}

TEST(SmartPocket, OnChoosesAFarPocketWhenTheNearestIsBehindTheBall) {
  SmartDesk d(true);
  NearestBehind(d);
  d.Solve(152, 149);
  const AimState& a = d.app.aim;
  ASSERT_TRUE(a.smart.ready);
  EXPECT_EQ(a.smart.cue, (Vec2{90, 110}));
  EXPECT_TRUE(a.smart.others.empty());
  EXPECT_EQ(a.selectedPocket, 5);
  EXPECT_EQ(a.smart.selectedCushion, Cushion::None);
  EXPECT_EQ(d.CursorInWindow(), (ScreenPoint{a.aimX[5], a.aimY[5]}));
  EXPECT_EQ(a.lastAimPoint, (Point16{a.aimX[5], a.aimY[5]}));
  // One more copy: the cloth area, for every ball.
  ASSERT_EQ(d.sim.CaptureCount(), 2);
  EXPECT_EQ(d.sim.CapturedBoxes().back(), ClothBox(d.app.tracking.pocketTable, kR, 800, 464));

  // The aim points of the pockets behind the ball in one colour, those that can be made in another.
  EXPECT_TRUE(d.Drew(CircleOp(a.aimX[1], a.aimY[1], kR, kShotClosed)));
  EXPECT_TRUE(d.Drew(CircleOp(a.aimX[4], a.aimY[4], kR, kShotClosed)));
  for (const std::size_t i : {2u, 3u, 5u, 6u}) EXPECT_TRUE(d.Drew(CircleOp(a.aimX[i], a.aimY[i], kR, kShotOpen))) << i;
  EXPECT_EQ(d.Count(kRed), 1);  // the ball's own circle
  EXPECT_TRUE(d.Drew(LineOp(400, 418, a.aimX[5], a.aimY[5], kCyan)));
  // The cue ball, its path to the aim point and on past the contact.
  EXPECT_TRUE(d.Drew(CircleOp(90, 110, kR, kCuePath)));
  EXPECT_TRUE(d.Drew(LineOp(90, 110, a.aimX[5], a.aimY[5], kCuePath)));
  // Past the contact, off the cushions: every leg of the cue ball's path, and nothing more.
  const PlannedShot& chosen = a.smart.shots.front();
  ASSERT_EQ(chosen.pocket, 5);
  const CuePath& path = chosen.cuePath;
  ASSERT_GE(path.points.size(), 3u);  // at least one cushion on this table
  for (std::size_t i = 1; i < path.points.size(); ++i) {
    const Vec2 p = path.points[i - 1], q = path.points[i];
    EXPECT_TRUE(d.Drew(LineOp(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(q.x),
                              static_cast<float>(q.y), kTangent)))
        << i;
  }
  EXPECT_EQ(d.Count(kTangent), static_cast<int>(path.points.size()) - 1 + (path.end == CuePathEnd::Ball ? 1 : 0));
  EXPECT_EQ(d.Count(kScratch), path.end == CuePathEnd::Pocket ? 1 : 0);
  EXPECT_EQ(d.drawing.back(), ShowOp());
}

TEST(SmartPocket, WithoutAPlanTheAimIsTodays) {
  struct Case {
    const char* name;
    void (*set)(SmartDesk&);
  };
  const Case cases[] = {
      {"no cue ball", [](SmartDesk& d) { d.Ball(150, 150); }},
      {"two white balls", [](SmartDesk& d) {
         NearestBehind(d);
         d.Cue(500, 300);
       }},
      {"pointing at the cue ball", [](SmartDesk& d) {
         d.Ball(90, 110);
         d.Cue(150, 150);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmartDesk on(true), off(false);
    c.set(on);
    c.set(off);
    on.Solve(150, 150);
    off.Solve(150, 150);
    EXPECT_FALSE(on.app.aim.smart.ready);
    EXPECT_EQ(on.app.aim.selectedPocket, off.app.aim.selectedPocket);
    EXPECT_EQ(on.drawing, off.drawing);
    EXPECT_EQ(on.sim.Cursor(), off.sim.Cursor());
  }
}

// The object ball in the middle, the cue ball below it, a ball on the path to each top pocket:
// every straight shot is blocked or behind the ball, and a bank off the top cushion is open.
void AllStraightShotsBlocked(SmartDesk& d) {
  d.Ball(400, 250);
  d.Cue(400, 330);
  d.Ball(331, 216);
  d.Ball(468, 216);
  d.Ball(400, 150);
}

TEST(SmartPocket, ABankShotWhenNoStraightShotCanBeMade) {
  SmartDesk d(true);
  AllStraightShotsBlocked(d);
  d.Solve(400, 250);
  const AimState& a = d.app.aim;
  ASSERT_TRUE(a.smart.ready);
  EXPECT_EQ(a.smart.others.size(), 3u);
  ASSERT_EQ(a.smart.selectedCushion, Cushion::Top);
  EXPECT_EQ(a.selectedPocket, 6);
  const BankAim* bank = d.Bank(6, Cushion::Top);
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(d.CursorInWindow(), (ScreenPoint{bank->aim.x, bank->aim.y}));
  EXPECT_EQ(a.lastAimPoint, bank->aim);
  // The bank path: from the pocket to the cushion point, and on to the aim point.
  const float kx = static_cast<float>(bank->cushionPoint.x), ky = static_cast<float>(bank->cushionPoint.y);
  EXPECT_FLOAT_EQ(ky, 81.0f);
  EXPECT_TRUE(d.Drew(LineOp(743, 412, kx, ky, kCyan)));
  EXPECT_TRUE(d.Drew(LineOp(kx, ky, bank->aim.x, bank->aim.y, kCyan)));
  // The open bank aim points, and all six pockets closed.
  EXPECT_TRUE(d.Drew(CircleOp(bank->aim.x, bank->aim.y, kR, kShotOpen)));
  EXPECT_NE(d.Bank(4, Cushion::Top), nullptr);
  EXPECT_EQ(d.Count(kShotClosed), 6);
  // The reset keeps the bank's aim point as the combination target.
  d.sim.Run([&] { ResetAim(d.app); });
  EXPECT_EQ(d.app.tracking.pocketTable.x[0], bank->aim.x);
  EXPECT_EQ(d.app.tracking.pocketTable.y[0], bank->aim.y);
}

TEST(SmartPocket, TheCursorChoosesBankPointsAndPockets) {
  SmartDesk d(true);
  AllStraightShotsBlocked(d);
  d.Solve(400, 250);
  const BankAim other = *d.Bank(4, Cushion::Top);

  // Next to the other bank's aim point: that bank is chosen, and the cursor snaps onto it.
  d.PointAt(other.aim.x + 1, other.aim.y);
  d.drawing.clear();
  d.AimTick();
  EXPECT_EQ(d.app.aim.selectedPocket, 4);
  EXPECT_EQ(d.app.aim.smart.selectedCushion, Cushion::Top);
  EXPECT_EQ(d.CursorInWindow(), (ScreenPoint{other.aim.x, other.aim.y}));
  EXPECT_EQ(d.app.aim.lastAimPoint, other.aim);
  // The previous bank's path in red, the new one's in cyan; the pockets and aim points coloured.
  const BankAim first = *d.Bank(6, Cushion::Top);
  EXPECT_TRUE(d.Drew(LineOp(743, 412, static_cast<float>(first.cushionPoint.x), 81, kRed)));
  EXPECT_TRUE(d.Drew(LineOp(56, 412, static_cast<float>(other.cushionPoint.x), 81, kCyan)));
  EXPECT_EQ(d.Count(kShotClosed), 12);
  EXPECT_EQ(d.Count(kRed), 2);

  // Next to the top-middle pocket's aim point: the straight shot, blocked by the ball in its way.
  const AimState& a = d.app.aim;
  d.PointAt(a.aimX[2], a.aimY[2] + 1);
  d.drawing.clear();
  d.AimTick();
  EXPECT_EQ(a.selectedPocket, 2);
  EXPECT_EQ(a.smart.selectedCushion, Cushion::None);
  EXPECT_EQ(d.CursorInWindow(), (ScreenPoint{a.aimX[2], a.aimY[2]}));
  EXPECT_TRUE(d.Drew(LineOp(400, 72, a.aimX[2], a.aimY[2], kCyan)));
  EXPECT_TRUE(d.Drew(CircleOp(400, 150, kR, kShotClosed)));  // the ball in the way
}

TEST(SmartPocket, HotKeysPutTheCursorOnTheBankAimPoint) {
  SmartDesk d(true);
  AllStraightShotsBlocked(d);
  d.app.settings.option2 = 1;  // fine-tune the aim point by a pixel
  d.Solve(400, 250);
  const BankAim bank = *d.Bank(6, Cushion::Top);
  d.drawing.clear();
  d.sim.PressKey(0x77);  // F8: one pixel to the right
  EXPECT_EQ(d.CursorInWindow(), (ScreenPoint{bank.aim.x + 1, bank.aim.y}));
  EXPECT_TRUE(d.Drew(LineOp(static_cast<float>(bank.cushionPoint.x), 81, bank.aim.x, bank.aim.y, kCyan)));
}

TEST(SmartPocket, SwitchedOffDuringAnAimTheAimIsTodays) {
  SmartDesk d(true);
  AllStraightShotsBlocked(d);
  d.Solve(400, 250);
  ASSERT_EQ(d.app.aim.smart.selectedCushion, Cushion::Top);
  d.app.settings.smartPocket = 0;
  d.PointAt(402, 252);
  d.drawing.clear();
  d.AimTick();
  const AimState& a = d.app.aim;
  EXPECT_EQ(a.smart.selectedCushion, Cushion::None);
  const auto s = static_cast<std::size_t>(a.selectedPocket);
  EXPECT_EQ(a.lastAimPoint, (Point16{a.aimX[s], a.aimY[s]}));
  for (const Colour c : {kShotOpen, kShotClosed, kCuePath, kTangent, kScratch}) EXPECT_EQ(d.Count(c), 0);
}

TEST(SmartPocket, AScratchComesLastAndIsDrawnWhenThePlayerChoosesIt) {
  // Into the top-left pocket from (200, 210) with the cue ball at (350, 240): the cue ball runs on
  // into the bottom-left pocket. The first choice is a shot that keeps the cue ball on the table.
  SmartDesk d(true);
  d.Ball(200, 210);
  d.Cue(350, 240);
  d.Solve(200, 210);
  const AimState& a = d.app.aim;
  const PlannedShot* scratch = nullptr;
  for (const PlannedShot& s : a.smart.shots) {
    if (s.pocket == 1 && s.cushion == Cushion::None) scratch = &s;
  }
  ASSERT_TRUE(scratch != nullptr);
  ASSERT_TRUE(scratch->Open());
  ASSERT_TRUE(scratch->scratch);
  EXPECT_EQ(scratch->scratchPocket, 4);
  EXPECT_NE(a.selectedPocket, 1);
  EXPECT_EQ(d.Count(kScratch), 0);
  // The player chooses it: it is drawn with the mark on the pocket the cue ball follows into.
  d.PointAt(a.aimX[1], a.aimY[1] + 1);
  d.drawing.clear();
  d.AimTick();
  EXPECT_EQ(a.selectedPocket, 1);
  EXPECT_TRUE(d.Drew(CircleOp(56, 412, 1.5f * kR, kScratch)));
}

}  // namespace
}  // namespace vyr::testing
