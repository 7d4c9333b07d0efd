// Snooker's order for F10 (目标球 自动): reds while reds are on the table, a colour after a red
// dropped in the player's last shot, the lowest-valued colour once no red is left. Vyr sees the
// player's shot as a release of the left button over the table, then follows the table until it
// is still again and counts the reds.

#include "app/app.h"
#include "detection/all_balls.h"

namespace vyr {
namespace {

constexpr int kMostLooks = 15;  // tracker ticks, two seconds each: a shot is followed half a minute at most

bool SnookerOrderInUse(const App& app) {
  return (app.tracking.tableType == 1 || app.tracking.tableType == 2) && PlayerGroup(app) == TargetGroup::SnookerOrder;
}

int Reds(const SeenBalls& seen) {
  int reds = 0;
  for (const SeenBall& b : seen.balls) reds += b.kind == BallKind::Red ? 1 : 0;
  return reds;
}

std::vector<Vec2> Centres(const SeenBalls& seen) {
  std::vector<Vec2> centres;
  for (const SeenBall& b : seen.balls) centres.push_back({b.x, b.y});
  return centres;
}

}  // namespace

void SnookerShotPlayed(App& app) {
  SnookerTurn& turn = app.aim.snookerTurn;
  if (!SnookerOrderInUse(app)) {
    turn = SnookerTurn{};
    return;
  }
  const GameWindowRect& w = app.tracking.gameWindowRect;
  const ScreenPoint cursor = app.platform.CursorPos();
  const bool overTheGame = cursor.x >= w.left && cursor.y >= w.top && cursor.x - w.left < w.width && cursor.y - w.top < w.height;
  if (!overTheGame || !LookAtTable(app)) return;  // a click elsewhere is no shot
  turn.watching = true;
  turn.redsBefore = Reds(app.detection.tableScan.seen);
  turn.lastLook.clear();
  turn.looks = 0;
  turn.redPotted = false;
}

void WatchSnookerShot(App& app) {
  SnookerTurn& turn = app.aim.snookerTurn;
  if (!turn.watching) return;
  if (!SnookerOrderInUse(app) || ++turn.looks > kMostLooks) {
    turn.watching = false;
    return;
  }
  if (!LookAtTable(app)) return;
  const SeenBalls& seen = app.detection.tableScan.seen;
  std::vector<Vec2> now = Centres(seen);
  if (!turn.lastLook.empty() && SameBalls(now, turn.lastLook)) {
    turn.redPotted = Reds(seen) < turn.redsBefore;
    turn.watching = false;
    return;
  }
  turn.lastLook = std::move(now);
}

}  // namespace vyr
