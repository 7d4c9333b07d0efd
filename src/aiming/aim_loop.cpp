#include <cmath>

#include "aiming/aim_point.h"
#include "app/app.h"

namespace vyr {
namespace {

void DrawReboundLines(App& app) {
  const AimState& a = app.aim;
  const PocketTable& p = app.tracking.pocketTable;
  const auto line = [&](const ScreenPoint& from, std::int64_t x, std::int64_t y, Colour colour) {
    app.overlay.Line(static_cast<float>(from.x), static_cast<float>(from.y), static_cast<float>(x),
                     static_cast<float>(y), colour);
  };
  // Each end is the other ball mirrored in one cushion line: the direction of a one-cushion bank.
  const ScreenPoint& c = a.currentBall;
  const ScreenPoint& q = a.previousBall;
  const std::int64_t top = p.y[1], bottom = p.y[4], leftX = p.x[1], rightX = p.x[3];
  line(c, q.x, 2 * top - q.y, kYellow);
  line(c, q.x, 2 * bottom - q.y, kYellow);
  line(c, 2 * leftX - q.x, q.y, kYellow);
  line(c, 2 * rightX - q.x, q.y, kYellow);
  line(q, c.x, 2 * top - c.y, kYellow);
  line(q, c.x, 2 * bottom - c.y, kYellow);
  line(q, 2 * leftX - c.x, c.y, kYellow);
  line(q, 2 * rightX - c.x, c.y, kYellow);
  line(q, c.x, c.y, kMagenta);
}

void ReAim(App& app, std::int64_t cx, std::int64_t cy, float r) {
  AimState& a = app.aim;
  const PocketTable& p = app.tracking.pocketTable;
  const bool guides = app.settings.check2 == 1;

  // The selected pocket's aim point from the current ball (2r formed as r + r).
  std::size_t s = static_cast<std::size_t>(a.selectedPocket);
  const double twoR = static_cast<double>(r + r);
  const double d = Distance(static_cast<double>(a.currentBall.x) - p.x[s], static_cast<double>(a.currentBall.y) - p.y[s]);
  if (const auto x = AimCoordinate(a.currentBall.x, p.x[s], twoR, d)) a.aimX[s] = *x;
  if (const auto y = AimCoordinate(a.currentBall.y, p.y[s], twoR, d)) a.aimY[s] = *y;
  PlanAgain(app);  // the smart pocket choice's shots, from the balls seen at the solve

  // The pocket by the cursor: the limit holds the rounded distance of the choice so far. Entry 0
  // takes part only once a shot has made it the combination target; until then the selection
  // stays where it is when no aim point is near.
  int choice = a.combinationTarget ? 0 : a.selectedPocket;
  double limit = 1000;
  for (std::size_t i = a.combinationTarget ? 0 : 1; i <= 6; ++i) {
    const double e = Distance(static_cast<double>(cx - a.aimX[i]), static_cast<double>(cy - a.aimY[i]));
    if (e < limit) {
      limit = RoundHalfEven(e);
      choice = static_cast<int>(i);
    }
  }

  const Cushion bank = ChooseBankByCursor(app, cx, cy, limit, choice);  // bank aim points, with a plan

  if (guides) DrawAimLine(app, kRed);
  a.selectedPocket = static_cast<std::int16_t>(choice);
  a.smart.selectedCushion = bank;
  s = static_cast<std::size_t>(choice);
  if (guides) DrawAimLine(app, kCyan);
  if (s == 0 && guides) app.overlay.Circle(p.x[0], p.y[0], r, kYellow);
  if (app.settings.check3 == 1) PutCursorOnSelectedAim(app);
  a.lastAimPoint = SelectedAimPoint(app);
  a.lastAimPointSet = true;
  if (guides) {
    for (std::size_t i = 1; i <= 6; ++i) {
      const Colour colour = PocketColour(app, static_cast<int>(i));
      app.overlay.Circle(p.x[i], p.y[i], r, colour);
      app.overlay.Circle(a.aimX[i], a.aimY[i], r, colour);
    }
    if (a.combinationTarget) app.overlay.Circle(a.aimX[0], a.aimY[0], r, kYellow);
    DrawPlan(app);
    DrawShotNumbers(app);
  }
  a.aimEngaged = true;
}

}  // namespace

void AimLoopTick(App& app) {
  AimState& a = app.aim;
  // A tick that falls due while an earlier one is still inside the ball finder is dropped: the
  // earlier tick owns the capture and the aim until it returns, and the next tick comes 500 ms on.
  if (a.aimLoopDepth > 0) return;
  const UnderWay underWay(a.aimLoopDepth);

  if (app.settings.check2 == 1 && a.reboundMode) {
    DrawReboundLines(app);
    return;
  }
  a.cursorPoint = app.platform.CursorPos();
  const GameWindowRect& w = app.tracking.gameWindowRect;
  const std::int64_t cx = std::int64_t{a.cursorPoint.x} - w.left;
  const std::int64_t cy = std::int64_t{a.cursorPoint.y} - w.top;
  const PocketTable& p = app.tracking.pocketTable;
  const float r = app.detection.ballRadius;
  const double rd = static_cast<double>(r);
  const bool insideTable = p.x[1] - rd < static_cast<double>(cx) && static_cast<double>(cx) < p.x[3] + rd &&
                           p.y[2] - rd < static_cast<double>(cy) && static_cast<double>(cy) < p.y[5] + rd;
  const bool solves = app.settings.option1 == 0 && !a.aimEngaged;
  // A ball found on a table the game no longer shows is no ball to aim at again.
  const bool ballKept = a.aimEngaged || a.ballOnThisTable;
  const float d = ToSingle(Distance(static_cast<double>(cx - a.currentBall.x), static_cast<double>(cy - a.currentBall.y)));
  // Whether a shot has moved or potted the ball since its aim found it: looked at before this tick
  // clears Vyr's drawing, so that what the screen still shows of it is left out of the look.
  const bool gone = insideTable && !solves && ballKept && d < 3.0f * r && !BallStillThere(app);
  app.overlay.Clear();
  if (!insideTable) return;

  if (solves) {
    SolveAim(app);
    return;
  }
  if (!ballKept) return;
  if (gone) {
    EndAimForGoneBall(app);
    return;
  }
  if (d < 3.0f * r) {
    ReAim(app, cx, cy, r);
  } else {
    ResetAim(app);
    a.aimOffset = {};
    app.tracking.pocketShift = {};
  }

  // The snap: near enough to the selected aim point, the cursor goes onto it.
  const Point16 aim = SelectedAimPoint(app);
  const float e = ToSingle(Distance(static_cast<double>(cx - aim.x), static_cast<double>(cy - aim.y)));
  if (e < r) {
    if (app.settings.check3 == 1) PutCursorOnSelectedAim(app);
    a.lastAimPoint = aim;
    a.lastAimPointSet = true;
  }
}

}  // namespace vyr
