// F10: which ball to play. Vyr looks at the whole table, plans every object ball of the player's
// group with the cue ball, and engages the aim on the easiest shot that can be made, as the smart
// pocket choice draws a chosen shot, with small numbers 1, 2, 3 beside the object balls of the
// three easiest. F10 again, while that aim lasts, moves to the next of the three.

#include <algorithm>
#include <cmath>

#include "aiming/aim_point.h"
#include "app/app.h"
#include "common/numeric.h"
#include "detection/all_balls.h"
#include "overlay/digits.h"

namespace vyr {
namespace {

constexpr int kShotsShown = 3;

bool ValidLayout(int layout) { return layout >= 1 && layout <= 4; }

bool Overlaps(const PixelBox& box, Vec2 centre, double radius) {
  const double nx = std::clamp(centre.x, static_cast<double>(box.left), static_cast<double>(box.left + box.width));
  const double ny = std::clamp(centre.y, static_cast<double>(box.top), static_cast<double>(box.top + box.height));
  return std::hypot(nx - centre.x, ny - centre.y) < radius;
}

// A box of `width` x `height` beside the disc of `reach` round `ball`: right of it, left, above,
// below, then the corners, and again a little further out, the first that lies within `table` and
// clear of every disc and box given; with none clear, the nearest of those that meet the fewest.
PixelBox ClearPlaceBeside(Vec2 ball, double reach, int width, int height, const std::vector<std::pair<Vec2, double>>& discs,
                          const std::vector<PixelBox>& boxes, PixelBox table) {
  const double w = width, h = height;
  PixelBox best;
  int fewest = -1;
  for (const double out : {reach, reach + 6, reach + 12, reach + 18}) {
    const double o = 0.7 * out;
    const Vec2 corners[] = {{ball.x + out, ball.y - h / 2},     {ball.x - out - w, ball.y - h / 2},
                            {ball.x - w / 2, ball.y - out - h}, {ball.x - w / 2, ball.y + out},
                            {ball.x + o, ball.y - o - h},       {ball.x + o, ball.y + o},
                            {ball.x - o - w, ball.y - o - h},   {ball.x - o - w, ball.y + o}};
    for (const Vec2& c : corners) {
      const PixelBox box{static_cast<int>(std::lround(c.x)), static_cast<int>(std::lround(c.y)), width, height};
      int meets = IntersectBox(box, table) == box ? 0 : 100;
      for (const auto& [centre, radius] : discs) meets += Overlaps(box, centre, radius) ? 1 : 0;
      for (const PixelBox& other : boxes) meets += IntersectBox(box, other).Empty() ? 0 : 1;
      if (meets == 0) return box;
      if (fewest < 0 || meets < fewest) {
        fewest = meets;
        best = box;
      }
    }
  }
  return best;
}

// Engages the aim on the shot shown, from the table seen when the shots were found.
void EngageShown(App& app) {
  SmartAim& s = app.aim.smart;
  const Vec2 object = s.suggestedObjects[s.shownSuggestion];
  s.others.clear();
  for (std::size_t i = 0; i < s.suggestedBalls.size(); ++i) {
    if (!(s.suggestedBalls[i] == object)) s.others.push_back(s.suggestedBalls[i]);
  }
  s.selectedCushion = Cushion::None;
  // The ball's centre in whole pixels, as the aim holds every ball it aims at.
  EngageAim(app, static_cast<std::int64_t>(RoundHalfEven(object.x)), static_cast<std::int64_t>(RoundHalfEven(object.y)),
            AimStart::Suggested);
}

// True when F10's aim is the aim under way: F10 again shows its next shot.
bool SuggestionEngaged(const App& app) {
  const AimState& a = app.aim;
  const SmartAim& s = a.smart;
  if (!a.aimEngaged || !s.suggested || !s.ready || s.shownSuggestion >= s.suggestedObjects.size()) return false;
  const Vec2 object = s.suggestedObjects[s.shownSuggestion];
  return a.currentBall.x == RoundHalfEven(object.x) && a.currentBall.y == RoundHalfEven(object.y);
}

}  // namespace

bool LookAtTable(App& app, std::optional<float> radius) {
  const TrackingState& t = app.tracking;
  if (!ValidLayout(t.tableType)) return false;
  const Image& reference = app.detection.pic[t.tableType];
  if (reference.Empty()) return false;
  const float r = radius.value_or(t.ballRadiusTable[t.tableType]);
  const OverlayOutOfCopies gameOnly(app.overlay);
  TableScan& scan = app.detection.tableScan;
  if (scan.shot.Width() != reference.Width() || scan.shot.Height() != reference.Height()) {
    scan.shot = Image(reference.Width(), reference.Height());
  }
  const PixelBox box = ClipBox(ClothBox(t.pocketTable, r, reference.Width(), reference.Height()),
                               std::max<int>(t.gameWindowRect.width, 0), std::max<int>(t.gameWindowRect.height, 0));
  if (box.Empty() || !app.platform.CaptureScreenBox(t.gameWindowRect.left, t.gameWindowRect.top, scan.shot, box)) {
    return false;
  }
  FindAllBalls(scan.shot, reference, box, r, scan.work, scan.seen, t.tableType);
  return true;
}

TargetGroup PlayerGroup(const App& app) {
  const SettingsControls& s = app.settings;
  if (app.tracking.tableType == 1 || app.tracking.tableType == 2) {
    constexpr TargetGroup kSnooker[4] = {TargetGroup::SnookerOrder, TargetGroup::All, TargetGroup::Reds, TargetGroup::Colours};
    return s.groupSnooker >= 0 && s.groupSnooker < 4 ? kSnooker[s.groupSnooker] : TargetGroup::SnookerOrder;
  }
  return s.group8 == 1 ? TargetGroup::Solids : s.group8 == 2 ? TargetGroup::Stripes : TargetGroup::All;
}

void ShowBestShots(App& app) {
  AimState& a = app.aim;
  const TrackingState& t = app.tracking;
  if (SayIfTableUnknown(app) || !ValidLayout(t.tableType)) return;
  // As a solve: none inside another (a storm of keys, a tick inside the ball finder's yields).
  if (a.solveDepth > 0) return;
  const UnderWay underWay(a.solveDepth);
  SmartAim& s = a.smart;
  // F10 again while its aim lasts shows the next shot, while the table shows the same balls: a
  // shot played in between (a ball moved or potted) makes it look anew from the first.
  const bool again = SuggestionEngaged(app);

  const float r = app.tracking.ballRadiusTable[t.tableType];
  // The copy must hold the game's pixels only: where copies see the overlay, it leaves the screen
  // until the new aim is drawn (or, without a shot, shows again what it showed).
  const OverlayOutOfCopies gameOnly(app.overlay);
  TableScan& scan = app.detection.tableScan;
  std::vector<SuggestedShot> shots;
  if (LookAtTable(app)) {
    TargetGroup group = PlayerGroup(app);
    if (group == TargetGroup::SnookerOrder) group = SnookerGroupNow(scan.seen, a.snookerTurn.redPotted);
    shots = SuggestShots(PlanTableFor(t.pocketTable, static_cast<double>(r)), scan.seen, t.tableType, group, kShotsShown);
  }
  if (shots.empty() || scan.seen.cue < 0) {
    SayNoShot(app);
    return;
  }
  const Vec2 cue{scan.seen.balls[static_cast<std::size_t>(scan.seen.cue)].x,
                 scan.seen.balls[static_cast<std::size_t>(scan.seen.cue)].y};
  std::vector<Vec2> balls;
  for (std::size_t i = 0; i < scan.seen.balls.size(); ++i) {
    if (static_cast<int>(i) != scan.seen.cue) balls.push_back({scan.seen.balls[i].x, scan.seen.balls[i].y});
  }
  if (again && SameBalls({cue}, {s.cue}) && SameBalls(balls, s.suggestedBalls)) {
    s.shownSuggestion = (s.shownSuggestion + 1) % s.suggestedObjects.size();
    EngageShown(app);
    return;
  }

  // A new plan from what was seen: the cue ball, every ball, the shots and their object balls.
  s = SmartAim{};
  s.ready = true;
  s.suggested = true;
  s.cue = cue;
  s.suggestedBalls = std::move(balls);
  for (const SuggestedShot& shot : shots) {
    const SeenBall& ball = scan.seen.balls[static_cast<std::size_t>(shot.ball)];
    s.suggestedObjects.push_back({ball.x, ball.y});
  }
  s.suggestions = std::move(shots);
  app.detection.ballRadius = r;  // as a ball found sets it: the aim loop takes it up
  EngageShown(app);
}

int SuggestedChoice(App& app, int nearest) {
  SmartAim& s = app.aim.smart;
  s.selectedCushion = Cushion::None;
  if (!s.suggested || s.shownSuggestion >= s.suggestions.size()) return nearest;
  const PlannedShot& shot = s.suggestions[s.shownSuggestion].shot;
  if (shot.cushion == Cushion::None) return shot.pocket;
  // A bank shot is chosen when the plan for the ball's whole-pixel centre offers it too.
  for (const BankAim& bank : s.banks) {
    if (bank.pocket == shot.pocket && bank.cushion == shot.cushion) {
      s.selectedCushion = shot.cushion;
      return shot.pocket;
    }
  }
  return shot.pocket;
}

Point16 SuggestedAimPoint(const PocketTable& pockets, float radius, Vec2 object, const PlannedShot& shot, Vec2 cue,
                          const std::vector<Vec2>& others) {
  const double bx = RoundHalfEven(object.x), by = RoundHalfEven(object.y);
  if (shot.cushion != Cushion::None) {
    for (const PlannedShot& bank : PlanShots(PlanTableFor(pockets, static_cast<double>(radius)), {bx, by}, cue, others)) {
      if (bank.pocket != shot.pocket || bank.cushion != shot.cushion || !bank.Open()) continue;
      const auto x = Round16(bank.aim.x), y = Round16(bank.aim.y);
      if (x && y) return {*x, *y};
    }
  }
  // The solver's own aim point of the pocket (2r formed as r * 2 in single precision).
  const auto s = static_cast<std::size_t>(shot.pocket);
  const double twoR = static_cast<double>(radius * 2.0f);
  const double d = Distance(bx - pockets.x[s], by - pockets.y[s]);
  return {AimCoordinate(bx, pockets.x[s], twoR, d).value_or(0), AimCoordinate(by, pockets.y[s], twoR, d).value_or(0)};
}

void DrawShotNumbers(App& app) {
  const AimState& a = app.aim;
  const SmartAim& s = a.smart;
  if (!a.aimEngaged || !s.suggested || !s.ready) return;
  const PocketTable& p = app.tracking.pocketTable;
  const float r = app.detection.ballRadius;
  const double rd = static_cast<double>(r);
  // Large enough to read: 14 pixels at least, two-pixel strokes, on a dark badge.
  const float height = std::max(kShotNumberHeight, std::round(1.1f * r));
  constexpr int kStroke = 2, kPad = 3;
  const int badgeWidth = static_cast<int>(std::ceil(DigitWidth(height))) + 1 + 2 * kPad;
  const int badgeHeight = static_cast<int>(std::ceil(height)) + 1 + 2 * kPad;
  // What the badge stays clear of: every ball, every ring of the aim, the badges placed before,
  // and the table's edge (it stays where a ball's centre can be).
  std::vector<std::pair<Vec2, double>> discs;
  for (const Vec2& ball : s.suggestedBalls) discs.push_back({ball, rd + 2});
  discs.push_back({s.cue, rd + 2});
  for (std::size_t i = 1; i <= 6; ++i) {
    discs.push_back({{static_cast<double>(p.x[i]), static_cast<double>(p.y[i])}, rd + 1});
    discs.push_back({{static_cast<double>(a.aimX[i]), static_cast<double>(a.aimY[i])}, rd + 1});
  }
  if (a.combinationTarget) discs.push_back({{static_cast<double>(a.aimX[0]), static_cast<double>(a.aimY[0])}, rd + 1});
  for (const BankAim& bank : s.banks) discs.push_back({{static_cast<double>(bank.aim.x), static_cast<double>(bank.aim.y)}, rd + 1});
  // The rings of the shot drawn: where its cue ball stops against a ball, or the pocket it falls in.
  if (const PlannedShot* shot = SelectedShot(app); shot != nullptr && !shot->cuePath.points.empty()) {
    if (shot->cuePath.end == CuePathEnd::Ball) discs.push_back({shot->cuePath.points.back(), rd + 1});
    if (shot->cuePath.end == CuePathEnd::Pocket && shot->cuePath.pocket >= 1 && shot->cuePath.pocket <= 6) {
      const auto k = static_cast<std::size_t>(shot->cuePath.pocket);
      discs.push_back({{static_cast<double>(p.x[k]), static_cast<double>(p.y[k])}, 1.5 * rd + 1});
    }
  }
  std::vector<PixelBox> placed;
  for (std::size_t i = 0; i < s.suggestedObjects.size() && i < 9; ++i) {
    const Vec2 ball = s.suggestedObjects[i];
    const PixelBox badge = ClearPlaceBeside(ball, rd + 3, badgeWidth, badgeHeight, discs, placed,
                                            {p.x[1], p.y[1], p.x[3] - p.x[1], p.y[4] - p.y[1]});
    placed.push_back(badge);
    app.overlay.Fill(badge.left, badge.top, badge.left + badge.width - 1, badge.top + badge.height - 1, kShotBadge);
    DrawDigit(app.overlay, static_cast<int>(i) + 1, static_cast<float>(badge.left + kPad),
              static_cast<float>(badge.top + kPad), height, kShotNumber, kStroke);
  }
}

}  // namespace vyr
