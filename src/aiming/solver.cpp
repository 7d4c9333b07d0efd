#include "aiming/aim_point.h"
#include "app/app.h"
#include "detection/all_balls.h"

namespace vyr {

void SolveAim(App& app) {
  AimState& a = app.aim;
  TrackingState& t = app.tracking;
  if (t.tableType == 0 || t.tableType > 4) return;
  // A solve that arrives while another is inside the ball finder (a hot key, a posted right-button
  // solve or an aim-loop tick handled in one of its yields) is dropped: the one under way owns the
  // capture, the radius and the aim until it returns, and a held key would otherwise nest solves
  // without end.
  if (a.solveDepth > 0) return;
  const UnderWay underWay(a.solveDepth);
  // The copies of this solve (the ball finder's, and the smart pocket choice's look at the whole
  // table) must hold the game's pixels only: where copies see the overlay, it leaves the screen
  // until the solve ends, and then shows what the solve drew (or, without a ball, what it showed).
  const OverlayOutOfCopies gameOnly(app.overlay);
  a.cursorPoint = app.platform.CursorPos();
  a.onCueBall = false;
  const ScreenPoint ball = FindBall(app, a.cursorPoint);
  if (!app.detection.ballFound) return;

  const std::int64_t left = t.gameWindowRect.left, top = t.gameWindowRect.top;
  // The cue ball is never the object ball: a ball the finder's copy shows white starts no aim.
  if (IsCueBallAt(app.detection.picT, static_cast<double>(ball.x - left), static_cast<double>(ball.y - top),
                  static_cast<double>(app.detection.ballRadius))) {
    a.onCueBall = true;
    return;
  }
  EngageAim(app, ball.x - left, ball.y - top, AimStart::Found);
}

void EngageAim(App& app, std::int64_t bx, std::int64_t by, AimStart start) {
  AimState& a = app.aim;
  TrackingState& t = app.tracking;
  // Each step stands alone: a step that cannot be done (a zero distance, a value beyond 16 bits)
  // keeps what it would have written, and the next step runs.
  const float r = app.detection.ballRadius;
  const double twoR = static_cast<double>(r * 2.0f);

  app.overlay.Clear();
  if (app.settings.check2 == 1) {
    app.overlay.Circle(static_cast<float>(bx), static_cast<float>(by), r, kRed);
  }
  a.previousBall = a.currentBall;
  a.currentBall = {static_cast<std::int32_t>(bx), static_cast<std::int32_t>(by)};
  a.ballOnThisTable = true;
  // The ball's middle as the copy it was found in shows it: the aim loop watches it.
  RememberBall(app, start == AimStart::Found ? app.detection.picT : app.detection.tableScan.shot, bx, by);
  a.aimEngaged = true;
  if (start == AimStart::Found) {
    // With the smart pocket choice on: every ball on the table, and the shots planned from them.
    SeeTheTable(app);
  } else {
    PlanAgain(app);  // F10 has seen the table: its plan, for this ball
  }

  const auto aimFor = [&](int i) {
    const double px = t.pocketTable.x[static_cast<std::size_t>(i)], py = t.pocketTable.y[static_cast<std::size_t>(i)];
    const double d = Distance(static_cast<double>(bx) - px, static_cast<double>(by) - py);
    if (const auto x = AimCoordinate(static_cast<double>(bx), px, twoR, d)) a.aimX[static_cast<std::size_t>(i)] = *x;
    if (const auto y = AimCoordinate(static_cast<double>(by), py, twoR, d)) a.aimY[static_cast<std::size_t>(i)] = *y;
    return d;
  };

  double best = 10000.0;
  int chosen = 0;
  for (int i = 1; i <= 6; ++i) {
    const double d = aimFor(i);
    if (app.settings.check2 == 1) {
      app.overlay.Circle(a.aimX[static_cast<std::size_t>(i)], a.aimY[static_cast<std::size_t>(i)], r,
                         PocketColour(app, i));
    }
    if (d < best) {  // only a strictly nearer pocket replaces the choice
      best = d;
      chosen = i;
    }
  }
  aimFor(0);  // the combination target takes no part in the choice
  // Its ring only once a shot has set it: before that, entry 0 is no place on the table.
  if (app.settings.check2 == 1 && a.combinationTarget) app.overlay.Circle(a.aimX[0], a.aimY[0], r, kYellow);

  // The nearest pocket, or with a plan the easiest shot that can be made, or F10's shot.
  a.selectedPocket = static_cast<std::int16_t>(start == AimStart::Found ? FirstChoice(app, chosen)
                                                                         : SuggestedChoice(app, chosen));
  if (app.settings.check2 == 1) {
    DrawAimLine(app, kCyan);
    DrawPlan(app);
    DrawShotNumbers(app);
  }
  if (app.settings.check3 == 1) PutCursorOnSelectedAim(app);
  a.lastAimPoint = SelectedAimPoint(app);
  a.lastAimPointSet = true;
  if (app.settings.check2 == 1) {
    app.overlay.Show();
    app.overlay.Raise();
  }
}

void PutCursorOnAimPoint(App& app, std::size_t entry) {
  const AimState& a = app.aim;
  const GameWindowRect& w = app.tracking.gameWindowRect;
  // Both sums are 16-bit; a position that does not fit is not applied.
  const auto x = Add16(a.aimX[entry], w.left);
  const auto y = Add16(a.aimY[entry], w.top);
  if (!x || !y) return;
  const auto xs = Add16(*x, a.aimOffset.x);
  const auto ys = Add16(*y, a.aimOffset.y);
  if (!xs || !ys) return;
  app.platform.SetCursorPos(*xs, *ys);
}

void ResetAim(App& app) {
  AimState& a = app.aim;
  a.reboundMode = false;
  app.tracking.pocketTable.x[0] = a.lastAimPoint.x;
  app.tracking.pocketTable.y[0] = a.lastAimPoint.y;
  // A reset before any aim copies no shot's aim point: there is still no combination target.
  a.combinationTarget = a.lastAimPointSet;
  app.overlay.Clear();
  a.aimEngaged = false;
}

void EndAimForTableChange(App& app, bool anotherTable) {
  AimState& a = app.aim;
  if (a.aimEngaged) ResetAim(app);
  if (!anotherTable) return;
  a.ballOnThisTable = false;
  a.lastAimPoint = {};
  a.lastAimPointSet = false;
  a.combinationTarget = false;
  app.tracking.pocketTable.x[0] = 0;
  app.tracking.pocketTable.y[0] = 0;
}

}  // namespace vyr
