#include <algorithm>
#include <cmath>
#include <limits>

#include "aiming/planner.h"

// The cue ball's path after the contact, struck without spin: pure geometry on the pocket points,
// the cushion lines and the other balls' centres.

namespace vyr {
namespace {

constexpr double kPocketReach = 1.5;    // radii from a pocket point: the cue ball falls in
constexpr int kMostCushions = 2;        // the path is followed off this many cushions
constexpr double kTableLengths = 3.0;   // and for this many of the table's lengths in all

Vec2 Minus(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
double Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
double Length(Vec2 a) { return std::sqrt(Dot(a, a)); }
Vec2 Along(Vec2 p, Vec2 d, double t) { return {p.x + t * d.x, p.y + t * d.y}; }

}  // namespace

CuePath FollowCueBall(const PlanTable& table, Vec2 aim, Vec2 target, Vec2 cue, const std::vector<Vec2>& others) {
  CuePath path;
  Vec2 p = aim;
  path.points.push_back(p);
  const double r = table.radius;

  // The tangent line: the cue ball's way in, less its share along the object ball's way out.
  const Vec2 in = Minus(aim, cue), out = Minus(target, aim);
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
    int pocketFallen = 0;
    for (std::size_t k = 1; k <= 6; ++k) {
      const double nearest = std::clamp(Dot(Minus(table.pockets[k], p), d), 0.0, limit);
      if (Length(Minus(table.pockets[k], Along(p, d, nearest))) < kPocketReach * r && nearest < pocket) {
        pocket = nearest;
        pocketFallen = static_cast<int>(k);
      }
    }
    const bool toBall = ball < none && ball <= pocket, toPocket = !toBall && pocket < none;
    const double reach = toBall ? ball : toPocket ? pocket : limit;
    p = Along(p, d, reach);
    path.points.push_back(p);
    left -= reach;
    if (toBall || toPocket || left <= 0) {
      path.end = toBall ? CuePathEnd::Ball : toPocket ? CuePathEnd::Pocket : CuePathEnd::Length;
      path.pocket = toPocket ? pocketFallen : 0;
      return path;
    }
    // Off the cushion: angle in equals angle out.
    if (cushions == kMostCushions) return path;  // a third cushion: followed no further
    if (tx <= ty) d.x = -d.x;
    if (ty <= tx) d.y = -d.y;
  }
}

}  // namespace vyr
