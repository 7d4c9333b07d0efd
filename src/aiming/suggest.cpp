#include "aiming/suggest.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vyr {
namespace {

constexpr double kPocketReach = 1.5;    // radii from a pocket point: the cue ball falls in (as the scratch rule)
constexpr int kMostCushions = 2;        // the path is followed off this many cushions
constexpr double kTableLengths = 3.0;   // and for this many of the table's lengths in all

Vec2 Minus(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
double Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
double Length(Vec2 a) { return std::sqrt(Dot(a, a)); }
Vec2 Along(Vec2 p, Vec2 d, double t) { return {p.x + t * d.x, p.y + t * d.y}; }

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
  std::stable_sort(suggested.begin(), suggested.end(), [](const SuggestedShot& a, const SuggestedShot& b) {
    return a.shot.difficulty < b.shot.difficulty;
  });
  if (static_cast<int>(suggested.size()) > count) suggested.resize(static_cast<std::size_t>(count));
  for (SuggestedShot& s : suggested) {
    others.clear();
    for (int j = 0; j < n; ++j) {
      if (j != s.ball && j != seen.cue) others.push_back({seen.balls[static_cast<std::size_t>(j)].x, seen.balls[static_cast<std::size_t>(j)].y});
    }
    s.cuePath = FollowCueBall(table, s.shot, cue, others);
  }
  return suggested;
}

CuePath FollowCueBall(const PlanTable& table, const PlannedShot& shot, Vec2 cue, const std::vector<Vec2>& others) {
  CuePath path;
  Vec2 p = shot.aim;
  path.points.push_back(p);
  const double r = table.radius;

  // The tangent line: the cue ball's way in, less its share along the object ball's way out.
  const Vec2 in = Minus(shot.aim, cue), out = Minus(shot.target, shot.aim);
  const double inLength = Length(in), outLength = Length(out);
  Vec2 d{};
  if (inLength > 0 && outLength > 0) {
    const Vec2 v{in.x / inLength, in.y / inLength}, n{out.x / outLength, out.y / outLength};
    const double share = Dot(v, n);
    d = {v.x - share * n.x, v.y - share * n.y};
  }
  const double size = Length(d);
  if (!(size > 1e-9) || !(r > 0)) {  // a full-ball hit stops the cue ball on the spot
    path.points.push_back(p);
    return path;
  }
  d = {d.x / size, d.y / size};

  double left = kTableLengths * std::max(table.right - table.left, table.bottom - table.top);
  for (int cushions = 0;; ++cushions) {
    // The first cushion line ahead (at once when the ball already lies on or beyond it).
    double tx = std::numeric_limits<double>::infinity(), ty = tx;
    if (d.x > 0) tx = (table.right - p.x) / d.x;
    if (d.x < 0) tx = (table.left - p.x) / d.x;
    if (d.y > 0) ty = (table.bottom - p.y) / d.y;
    if (d.y < 0) ty = (table.top - p.y) / d.y;
    const double wall = std::max(0.0, std::min(tx, ty));
    const double limit = std::min(wall, left);

    // The first ball it strikes on the way.
    const double none = std::numeric_limits<double>::infinity();
    double ball = none;
    for (const Vec2& q : others) {
      const Vec2 w = Minus(q, p);
      const double ahead = Dot(w, d);
      const double side2 = Dot(w, w) - ahead * ahead;
      if (ahead <= 0 || side2 >= 4 * r * r) continue;
      const double strike = ahead - std::sqrt(4 * r * r - side2);
      if (strike >= 0 && strike <= limit) ball = std::min(ball, strike);
    }
    // A pocket it passes close enough to fall into: it ends where it comes nearest the pocket point.
    double pocket = none;
    for (std::size_t k = 1; k <= 6; ++k) {
      const double nearest = std::clamp(Dot(Minus(table.pockets[k], p), d), 0.0, limit);
      if (Length(Minus(table.pockets[k], Along(p, d, nearest))) < kPocketReach * r) pocket = std::min(pocket, nearest);
    }
    const bool toBall = ball < none && ball <= pocket, toPocket = !toBall && pocket < none;
    const double reach = toBall ? ball : toPocket ? pocket : limit;
    p = Along(p, d, reach);
    path.points.push_back(p);
    left -= reach;
    if (toBall || toPocket || left <= 0) {
      path.end = toBall ? CuePathEnd::Ball : toPocket ? CuePathEnd::Pocket : CuePathEnd::Length;
      return path;
    }
    // Off the cushion: angle in equals angle out.
    if (cushions == kMostCushions) return path;  // a third cushion: followed no further
    if (tx <= ty) d.x = -d.x;
    if (ty <= tx) d.y = -d.y;
  }
}

}  // namespace vyr
