// The smart pocket choice: the aim sees every ball on the table, plans the shots of the ball
// aimed at with the cue ball, starts on the easiest one that can be made and shows the plan.

#include <algorithm>
#include <cmath>

#include "aiming/aim_point.h"
#include "app/app.h"
#include "detection/all_balls.h"

namespace vyr {
namespace {

// Reads the pocket table and ball radius as they stand at each call, so a plan reflects the
// tracking and detection values of that moment.
PlanTable PlanTableOf(const App& app) {
  return PlanTableFor(app.tracking.pocketTable, static_cast<double>(app.detection.ballRadius));
}

// The result points into s.banks, so it must not be kept across PlanAgain or SeeTheTable, which
// empty or replace that list. Null means the aim is a straight shot, and the callers below then
// use the pocket's own aim point.
const BankAim* SelectedBank(const App& app) {
  const SmartAim& s = app.aim.smart;
  if (!SmartAimActive(app) || s.selectedCushion == Cushion::None) return nullptr;
  for (const BankAim& bank : s.banks) {
    if (bank.pocket == app.aim.selectedPocket && bank.cushion == s.selectedCushion) return &bank;
  }
  return nullptr;
}


}  // namespace

// A cushion choice counts only while a stored bank backs it; otherwise the straight shot of the
// selected pocket is looked up. Null when the plan holds no such shot, for example with the ball
// on the pocket point.
const PlannedShot* SelectedShot(const App& app) {
  const SmartAim& s = app.aim.smart;
  const Cushion cushion = SelectedBank(app) != nullptr ? s.selectedCushion : Cushion::None;
  for (const PlannedShot& shot : s.shots) {
    if (shot.pocket == app.aim.selectedPocket && shot.cushion == cushion) return &shot;
  }
  return nullptr;
}

bool SeeTheTable(App& app) {
  SmartAim& s = app.aim.smart;
  // Reset before the checks, so that a look that fails leaves none of the earlier balls, shots or
  // cushion choice behind.
  s = SmartAim{};
  if (app.settings.smartPocket != 1) return false;
  const TrackingState& t = app.tracking;
  if (t.tableType < 1 || t.tableType > 4) return false;
  const float r = app.detection.ballRadius;
  // One copy of the cloth area, beside the ball finder's own capture buffer, for balls of the
  // size the finder measured.
  if (!LookAtTable(app, r)) return false;
  const TableScan& scan = app.detection.tableScan;
  if (scan.seen.cue < 0) return false;  // no cue ball, or two white ones: nothing to plan with

  // The object ball is the ball seen at the ball found; the cue ball cannot be it.
  const ScreenPoint& b = app.aim.currentBall;
  int object = -1;
  // Starting at one radius rejects a ball centred farther away. If none is near enough, object
  // stays -1 and every ball but the cue ball counts as an obstacle.
  double nearest = static_cast<double>(r);
  for (std::size_t i = 0; i < scan.seen.balls.size(); ++i) {
    const double d = Distance(scan.seen.balls[i].x - b.x, scan.seen.balls[i].y - b.y);
    if (d <= nearest) {
      nearest = d;
      object = static_cast<int>(i);
    }
  }
  if (object == scan.seen.cue) return false;
  for (std::size_t i = 0; i < scan.seen.balls.size(); ++i) {
    const SeenBall& ball = scan.seen.balls[i];
    if (static_cast<int>(i) == scan.seen.cue) {
      s.cue = {ball.x, ball.y};
    } else if (static_cast<int>(i) != object) {
      s.others.push_back({ball.x, ball.y});
    }
  }
  // Must be set before the call below, because PlanAgain returns with empty lists while ready is
  // false.
  s.ready = true;
  PlanAgain(app);
  return true;
}

bool SmartAimActive(const App& app) {
  const SmartAim& s = app.aim.smart;
  return s.ready && (app.settings.smartPocket == 1 || s.suggested);
}

// Plans for currentBall from the stored cue and others without a new look at the table, so
// currentBall has to be set first, as EngageAim does.
void PlanAgain(App& app) {
  SmartAim& s = app.aim.smart;
  s.shots.clear();
  s.banks.clear();
  if (!s.ready) return;
  const Vec2 object{static_cast<double>(app.aim.currentBall.x), static_cast<double>(app.aim.currentBall.y)};
  s.shots = PlanShots(PlanTableOf(app), object, s.cue, s.others);
  // A straight selection has no bank to lose. A cushion selection survives only if its bank is
  // stored again in the loop.
  bool selectedStays = s.selectedCushion == Cushion::None;
  for (const PlannedShot& shot : s.shots) {
    if (shot.cushion == Cushion::None) continue;
    const bool selected = shot.pocket == app.aim.selectedPocket && shot.cushion == s.selectedCushion;
    // The selected bank is kept even when closed, so replanning does not drop the player's choice
    // just because a ball now blocks it.
    if (!shot.Open() && !selected) continue;
    const auto x = Round16(shot.aim.x), y = Round16(shot.aim.y);
    if (!x || !y) continue;
    s.banks.push_back({static_cast<std::int16_t>(shot.pocket), shot.cushion, {*x, *y}, shot.bankPoint});
    selectedStays = selectedStays || selected;
  }
  if (!selectedStays) s.selectedCushion = Cushion::None;
}

// The choice is a pair: the pocket is returned and the cushion is written to selectedCushion,
// which stays None for a straight shot or the nearest-pocket fallback.
int FirstChoice(App& app, int nearest) {
  SmartAim& s = app.aim.smart;
  s.selectedCushion = Cushion::None;
  if (!SmartAimActive(app)) return nearest;
  for (const PlannedShot& shot : s.shots) {
    if (!shot.Open()) break;  // the open shots come first, easiest first
    if (shot.cushion == Cushion::None) return shot.pocket;
    // An open bank whose aim point could not be rounded was never stored, so it is passed over and
    // the next easiest shot is tried.
    for (const BankAim& bank : s.banks) {
      if (bank.pocket == shot.pocket && bank.cushion == shot.cushion) {
        s.selectedCushion = shot.cushion;
        return shot.pocket;
      }
    }
  }
  return nearest;
}

// Judges the straight shot alone: a pocket that is open only by way of a cushion still gets the
// closed colour.
Colour PocketColour(const App& app, int pocket) {
  if (!SmartAimActive(app)) return kRed;
  for (const PlannedShot& shot : app.aim.smart.shots) {
    if (shot.pocket == pocket && shot.cushion == Cushion::None) return shot.Open() ? kShotOpen : kShotClosed;
  }
  return kShotClosed;  // the ball lies on the pocket's point: no straight shot
}

// limit and choice carry the caller's best candidate in and change only when a bank is nearer;
// None means neither was touched.
Cushion ChooseBankByCursor(App& app, std::int64_t cx, std::int64_t cy, double& limit, int& choice) {
  Cushion chosen = Cushion::None;
  if (!SmartAimActive(app)) return chosen;
  for (const BankAim& bank : app.aim.smart.banks) {
    const double e = Distance(static_cast<double>(cx - bank.aim.x), static_cast<double>(cy - bank.aim.y));
    if (e < limit) {
      // The stored limit is the rounded distance: after a bank at 5.6 it is 6, so a later one at
      // 5.8 still replaces it.
      limit = RoundHalfEven(e);
      choice = bank.pocket;
      chosen = bank.cushion;
    }
  }
  return chosen;
}

Point16 SelectedAimPoint(const App& app) {
  if (const BankAim* bank = SelectedBank(app)) return bank->aim;
  const std::size_t s = static_cast<std::size_t>(app.aim.selectedPocket);
  return {app.aim.aimX[s], app.aim.aimY[s]};
}

void PutCursorOnSelectedAim(App& app) {
  const BankAim* bank = SelectedBank(app);
  if (bank == nullptr) {
    PutCursorOnAimPoint(app, static_cast<std::size_t>(app.aim.selectedPocket));
    return;
  }
  // The same 16-bit sums as for a pocket's aim point.
  const GameWindowRect& w = app.tracking.gameWindowRect;
  // The window offset is added first and that sum alone must fit: aim 32000 with left 1000 passes
  // 32767, so the cursor stays put even if aimOffset would bring it back in range.
  const auto x = Add16(bank->aim.x, w.left);
  const auto y = Add16(bank->aim.y, w.top);
  if (!x || !y) return;
  const auto xs = Add16(*x, app.aim.aimOffset.x);
  const auto ys = Add16(*y, app.aim.aimOffset.y);
  if (!xs || !ys) return;
  app.platform.SetCursorPos(*xs, *ys);
}

void DrawAimLine(App& app, Colour colour) {
  const PocketTable& p = app.tracking.pocketTable;
  const std::size_t s = static_cast<std::size_t>(app.aim.selectedPocket);
  if (const BankAim* bank = SelectedBank(app)) {
    const float kx = static_cast<float>(bank->cushionPoint.x), ky = static_cast<float>(bank->cushionPoint.y);
    app.overlay.Line(p.x[s], p.y[s], kx, ky, colour);
    // The aim point lies behind the object ball on the line from the cushion point, so this one
    // leg also runs through the ball.
    app.overlay.Line(kx, ky, bank->aim.x, bank->aim.y, colour);
    return;
  }
  app.overlay.Line(p.x[s], p.y[s], app.aim.aimX[s], app.aim.aimY[s], colour);
}

void DrawCuePath(App& app, const CuePath& path) {
  const auto at = [](double v) { return static_cast<float>(v); };
  for (std::size_t i = 1; i < path.points.size(); ++i) {
    const Vec2 a = path.points[i - 1], b = path.points[i];
    if (!(a == b)) app.overlay.Line(at(a.x), at(a.y), at(b.x), at(b.y), kTangent);
  }
  if (path.points.empty()) return;
  const Vec2 end = path.points.back();
  const float r = app.detection.ballRadius;
  if (path.end == CuePathEnd::Ball) app.overlay.Circle(at(end.x), at(end.y), r, kTangent);
  // The range check guards the table index below, since pocket is 0 unless the path ended in one.
  if (path.end == CuePathEnd::Pocket && path.pocket >= 1 && path.pocket <= 6) {
    const PocketTable& p = app.tracking.pocketTable;
    const auto k = static_cast<std::size_t>(path.pocket);
    app.overlay.Circle(p.x[k], p.y[k], 1.5f * r, kScratch);  // the pocket it falls into
  }
}

void DrawPlan(App& app) {
  if (!SmartAimActive(app)) return;
  const SmartAim& s = app.aim.smart;
  const float r = app.detection.ballRadius;
  const auto at = [](double v) { return static_cast<float>(v); };
  app.overlay.Circle(at(s.cue.x), at(s.cue.y), r, kCuePath);
  if (const PlannedShot* shot = SelectedShot(app)) {
    const Point16 aim = SelectedAimPoint(app);
    // Ends at the 16-bit aim point that the cursor is placed from, not at the plan's unrounded
    // one.
    app.overlay.Line(at(s.cue.x), at(s.cue.y), aim.x, aim.y, kCuePath);
    DrawCuePath(app, shot->cuePath);
    for (const Vec2& ball : shot->blockedBy) app.overlay.Circle(at(ball.x), at(ball.y), r, kShotClosed);
  }
  for (const BankAim& bank : s.banks) {
    bool open = false;
    for (const PlannedShot& shot : s.shots) {
      if (shot.pocket == bank.pocket && shot.cushion == bank.cushion) open = shot.Open();
    }
    // PlanAgain stores a closed bank only if it was selected at that time, so the closed colour
    // marks such a kept choice.
    app.overlay.Circle(bank.aim.x, bank.aim.y, r, open ? kShotOpen : kShotClosed);
  }
}

}  // namespace vyr
