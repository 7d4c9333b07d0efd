#include "aiming/suggest.h"

#include <algorithm>

namespace vyr {
namespace {



bool EightBallLayout(int layout) { return layout == 3 || layout == 4; }
bool SnookerLayout(int layout) { return layout == 1 || layout == 2; }

// Whether the ball may be played by a player of `group`. `groupLeft`: some ball of the player's
// 8-ball group is still on the table (the black waits until none is).
bool IsTarget(BallKind kind, int layout, TargetGroup group, bool groupLeft) {
  if (kind == BallKind::Cue) return false;
  if (EightBallLayout(layout)) {
    if (kind == BallKind::Eight) return !groupLeft;
    switch (group) {
      case TargetGroup::Solids: return kind == BallKind::Solid;
      case TargetGroup::Stripes: return kind == BallKind::Stripe;
      default: return kind == BallKind::Solid || kind == BallKind::Stripe || kind == BallKind::Unknown;
    }
  }
  if (SnookerLayout(layout)) {
    switch (group) {
      case TargetGroup::Reds: return kind == BallKind::Red;
      case TargetGroup::Colours: return kind == BallKind::Coloured;
      default: return true;
    }
  }
  return true;  // no layout: no kinds, every ball but the cue ball
}

// The group a player of this layout plays: a group of the other set counts as all balls.
TargetGroup GroupFor(int layout, TargetGroup group) {
  if (EightBallLayout(layout) && group != TargetGroup::Solids && group != TargetGroup::Stripes) return TargetGroup::All;
  if (SnookerLayout(layout) && group != TargetGroup::Reds && group != TargetGroup::Colours) return TargetGroup::All;
  return group;
}

}  // namespace

std::vector<SuggestedShot> SuggestShots(const PlanTable& table, const SeenBalls& seen, int layout, TargetGroup group,
                                        int count) {
  std::vector<SuggestedShot> suggested;
  const int n = static_cast<int>(seen.balls.size());
  if (count <= 0 || seen.cue < 0 || seen.cue >= n) return suggested;
  group = GroupFor(layout, group);
  bool groupLeft = false;
  for (const SeenBall& ball : seen.balls) {
    groupLeft = groupLeft || ((group == TargetGroup::All || group == TargetGroup::Solids) && ball.kind == BallKind::Solid) ||
                ((group == TargetGroup::All || group == TargetGroup::Stripes) && ball.kind == BallKind::Stripe);
  }
  const SeenBall& cueBall = seen.balls[static_cast<std::size_t>(seen.cue)];
  const Vec2 cue{cueBall.x, cueBall.y};
  std::vector<Vec2> others;
  others.reserve(seen.balls.size());
  for (int i = 0; i < n; ++i) {
    const SeenBall& ball = seen.balls[static_cast<std::size_t>(i)];
    if (i == seen.cue || !IsTarget(ball.kind, layout, group, groupLeft)) continue;
    others.clear();
    for (int j = 0; j < n; ++j) {
      if (j != i && j != seen.cue) others.push_back({seen.balls[static_cast<std::size_t>(j)].x, seen.balls[static_cast<std::size_t>(j)].y});
    }
    // The ball's easiest open shot: the planner puts it first.
    std::vector<PlannedShot> shots = PlanShots(table, {ball.x, ball.y}, cue, others);
    if (shots.empty() || !shots.front().Open()) continue;
    SuggestedShot s;
    s.ball = i;
    s.shot = std::move(shots.front());
    suggested.push_back(std::move(s));
  }
  std::stable_sort(suggested.begin(), suggested.end(),
                   [](const SuggestedShot& a, const SuggestedShot& b) { return OfferedBefore(a.shot, b.shot); });
  if (static_cast<int>(suggested.size()) > count) suggested.resize(static_cast<std::size_t>(count));
  return suggested;
}

}  // namespace vyr
