/*
 * Works out the ways to pot one object ball: straight into a pocket, or off one cushion by aiming
 * at the pocket's mirror image. PlanShots runs a Planner, which builds the candidates, measures
 * each for cut angle, blocking balls, difficulty and the cue ball's path afterwards, and sorts
 * them with OfferedBefore. Blocked or too thin shots stay in the list, so callers must check
 * Open(). Nothing is kept between calls.
 */
#include "aiming/planner.h"

#include <algorithm>
#include <cmath>

namespace vyr {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The cosine is taken at no more than this angle, so the division by its square stays finite as a
// cut nears 90 degrees.
constexpr double kHeldCutDegrees = 89.0;

Vec2 Minus(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
double Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
double Length(Vec2 a) { return std::sqrt(Dot(a, a)); }

// Both travels count in ball diameters. With travels of 200 and 300, a diameter of 20 and a 60
// degree cut: 10 * 15 / 0.25 = 600. Past the held angle the last factor keeps growing, so thinner
// cuts still rank as harder.
double DifficultyOf(double cueTravel, double objectTravel, double cutDegrees, double diameter) {
  const double held = std::min(cutDegrees, kHeldCutDegrees);
  const double c = std::cos(held * kPi / 180.0);
  return (cueTravel / diameter) * (objectTravel / diameter) / (c * c) * std::max(1.0, cutDegrees / kHeldCutDegrees);
}

// The pockets along a cushion line, in order along it, and which coordinate runs along it.
struct CushionLine {
  Cushion cushion;
  bool horizontal;            // a line y = at (top, bottom), else x = at
  double at;
  std::vector<double> stops;  // the pockets' coordinates along the line, in order
  double inside;              // +1: the table lies at larger coordinates, -1: at smaller
};

// The stops are sorted because BetweenPockets tests neighbouring pairs.
std::array<CushionLine, 4> CushionLines(const PlanTable& t) {
  const auto& p = t.pockets;
  const auto sorted = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  return {{
      {Cushion::Top, true, t.top, sorted({p[1].x, p[2].x, p[3].x}), +1},
      {Cushion::Bottom, true, t.bottom, sorted({p[4].x, p[5].x, p[6].x}), -1},
      {Cushion::Left, false, t.left, sorted({p[1].y, p[4].y}), +1},
      {Cushion::Right, false, t.right, sorted({p[3].y, p[6].y}), -1},
  }};
}

double Across(const CushionLine& line, Vec2 p) { return line.horizontal ? p.y : p.x; }
double Along(const CushionLine& line, Vec2 p) { return line.horizontal ? p.x : p.y; }

// Holds references to the table and the other balls, so both must outlive it.
class Planner {
 public:
  Planner(const PlanTable& table, Vec2 object, Vec2 cue, const std::vector<Vec2>& others)
      : t_(table), b_(object), c_(cue), others_(others), r_(table.radius) {}

  std::vector<PlannedShot> Plan() {
    std::vector<PlannedShot> shots;
    const auto lines = CushionLines(t_);
    for (int pocket = 1; pocket <= 6; ++pocket) {
      const Vec2 p = t_.pockets[static_cast<std::size_t>(pocket)];
      // A ball exactly on the pocket point gives no direction to shoot in, and the cut angle would
      // divide by zero.
      if (Length(Minus(p, b_)) > 0) shots.push_back(Shot(pocket, Cushion::None, p, p));
      for (const CushionLine& line : lines) {
        // Ball and pocket strictly on the table's side of the line; the pocket's mirror beyond it.
        const double pocketIn = (Across(line, p) - line.at) * line.inside;
        // Positive on the table's side of the line: with the bottom line at 500 and a ball at y =
        // 300, (300 - 500) * -1 = 200.
        const double ballIn = (Across(line, b_) - line.at) * line.inside;
        if (pocketIn <= 0 || ballIn <= 0) continue;
        const Vec2 mirror = line.horizontal ? Vec2{p.x, 2 * line.at - p.y} : Vec2{2 * line.at - p.x, p.y};
        // Where the path from the ball to the mirror crosses the line.
        const double share = ballIn / (ballIn + pocketIn);
        // With the ball 200 and the pocket 600 from the line, share is 0.25: the crossing lies a
        // quarter of the way to the mirror.
        const Vec2 k{b_.x + share * (mirror.x - b_.x), b_.y + share * (mirror.y - b_.y)};
        if (!BetweenPockets(line, Along(line, k))) continue;
        shots.push_back(Shot(pocket, line.cushion, mirror, k));
      }
    }
    // Equal shots fall back to pocket, then cushion, so the order is the same on every run.
    std::stable_sort(shots.begin(), shots.end(), [](const PlannedShot& a, const PlannedShot& b) {
      if (OfferedBefore(a, b) != OfferedBefore(b, a)) return OfferedBefore(a, b);
      if (a.pocket != b.pocket) return a.pocket < b.pocket;
      return a.cushion < b.cushion;
    });
    return shots;
  }

 private:
  // With radius 10 and stops at 0 and 400, only crossings strictly between 20 and 380 pass, which
  // keeps banks off the pocket openings.
  bool BetweenPockets(const CushionLine& line, double along) const {
    const double margin = 2 * r_;
    for (std::size_t i = 0; i + 1 < line.stops.size(); ++i) {
      if (along > line.stops[i] + margin && along < line.stops[i + 1] - margin) return true;
    }
    return false;
  }

  // A shot at `target` (the pocket or its mirror), the object ball's path turning at `turn` (the
  // cushion point; the pocket itself for a straight shot).
  PlannedShot Shot(int pocket, Cushion cushion, Vec2 target, Vec2 turn) const {
    const Vec2 p = t_.pockets[static_cast<std::size_t>(pocket)];
    PlannedShot s;
    s.pocket = pocket;
    s.cushion = cushion;
    s.target = target;
    s.bankPoint = cushion == Cushion::None ? Vec2{} : turn;
    s.aim = GhostBall(b_, target, 2 * r_);

    const Vec2 cuePath = Minus(s.aim, c_);
    const Vec2 objectPath = Minus(target, b_);
    const double cueTravel = Length(cuePath), toTarget = Length(objectPath);
    // With the cue ball already on G the hit is full: no cut.
    s.cutAngle = cueTravel > 0 ? std::acos(std::clamp(Dot(cuePath, objectPath) / (cueTravel * toTarget), -1.0, 1.0)) * 180.0 / kPi
                               : 0.0;
    s.possible = s.cutAngle < kMaxCutDegrees;

    for (const Vec2& q : others_) {
      // The paths checked are cue ball to aim point, object ball to its turn and, for a bank,
      // cushion to pocket. A centre closer than two radii to one of them means contact.
      const bool inTheWay = DistanceToSegment(q, c_, s.aim) < 2 * r_ || DistanceToSegment(q, b_, turn) < 2 * r_ ||
                            (cushion != Cushion::None && DistanceToSegment(q, turn, p) < 2 * r_);
      if (inTheWay) s.blockedBy.push_back(q);
    }
    s.clear = s.blockedBy.empty();

    const double objectTravel = cushion == Cushion::None ? toTarget : Length(Minus(turn, b_)) + Length(Minus(p, turn));
    s.difficulty = DifficultyOf(cueTravel, objectTravel, s.cutAngle, 2 * r_);
    s.cuePath = FollowCueBall(t_, s.aim, s.target, c_, others_);
    // The tangent line: the first straight piece of that path.
    s.tangentFrom = s.cuePath.points.front();
    // After a full hit the path repeats its first point, so the tangent has no length.
    s.tangentTo = s.cuePath.points.size() > 1 ? s.cuePath.points[1] : s.tangentFrom;
    s.scratch = s.cuePath.end == CuePathEnd::Pocket;
    s.scratchPocket = s.scratch ? s.cuePath.pocket : 0;
    return s;
  }

  const PlanTable& t_;
  Vec2 b_, c_;
  const std::vector<Vec2>& others_;
  double r_;
};

}  // namespace

std::string_view CushionName(Cushion cushion) {
  switch (cushion) {
    case Cushion::Top: return "top";
    case Cushion::Bottom: return "bottom";
    case Cushion::Left: return "left";
    case Cushion::Right: return "right";
    case Cushion::None: break;
  }
  return "";
}

// Open shots come first, among them those that don't pot the cue ball, then the lower difficulty.
// Scratching isn't compared between shots that aren't open.
bool OfferedBefore(const PlannedShot& a, const PlannedShot& b) {
  if (a.Open() != b.Open()) return a.Open();
  if (a.Open() && a.scratch != b.scratch) return !a.scratch;
  return a.difficulty < b.difficulty;
}

// A ball at (100, 100) with its target at (100, 0) and twoR 20 gives (100, 120), on the side away
// from the target.
Vec2 GhostBall(Vec2 ball, Vec2 target, double twoR) {
  const double d = Length(Minus(ball, target));
  if (d <= 0) return ball;
  return {ball.x + twoR * (ball.x - target.x) / d, ball.y + twoR * (ball.y - target.y) / d};
}

double DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = Minus(b, a);
  const double length2 = Dot(ab, ab);
  // The clamp measures past either end to the end point itself; a segment of no length counts as a
  // point.
  const double t = length2 > 0 ? std::clamp(Dot(Minus(p, a), ab) / length2, 0.0, 1.0) : 0.0;
  return Length(Minus(p, {a.x + t * ab.x, a.y + t * ab.y}));
}

PlanTable PlanTableFor(const PocketTable& pockets, double radius) {
  PlanTable t;
  for (std::size_t i = 1; i <= 6; ++i) t.pockets[i] = {static_cast<double>(pockets.x[i]), static_cast<double>(pockets.y[i])};
  t.left = pockets.x[1];
  t.right = pockets.x[3];
  t.top = pockets.y[1];
  t.bottom = pockets.y[4];
  t.radius = radius;
  return t;
}

// `others` must leave out the cue ball and the object ball: each lies on its own path and would
// block every shot.
std::vector<PlannedShot> PlanShots(const PlanTable& table, Vec2 object, Vec2 cue, const std::vector<Vec2>& others) {
  return Planner(table, object, cue, others).Plan();
}

}  // namespace vyr
