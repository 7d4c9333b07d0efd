#pragma once

// The shot planner: pure geometry on ball centres, the pocket points, the ball radius and the
// cushion lines. For the object ball and the cue ball it works out every shot into each of the six
// pockets, straight in and off one cushion, says which are possible and clear, how hard each one
// is, and where the cue ball runs after the contact.
//
// Terms, all in window pixels (r the ball radius):
// - The ghost-ball point G of a shot: where the cue ball's centre must be when it strikes the
//   object ball B, two radii behind B on the line from the target through B. The target is the
//   pocket point for a straight shot, the pocket mirrored in the cushion line for a bank shot.
// - The cut angle: the angle between the cue ball's path (cue ball to G) and the object ball's
//   path (B towards its target), in degrees; 0 is a full-ball hit.
// - Possible: a cut under 80 degrees (a thinner cut does not send the object ball where it aims).
// - Clear: no other ball's centre (neither the cue ball nor the object ball) lies within 2r of the
//   cue ball's path (the segment cue ball to G) nor of the object ball's path (the segment B to the
//   pocket; a bank shot's two legs, B to the cushion point and the cushion point to the pocket).
// - The cushion lines, where a ball's centre meets a cushion: x = left (the top-left pocket's x),
//   x = right (the top-right pocket's x), y = top (the top-left pocket's y), y = bottom (the
//   bottom-left pocket's y).
// - A bank shot off a cushion is kept when the object ball meets that cushion's line between two
//   neighbouring pockets of that side (the top and bottom sides have two cushions each, parted by
//   the middle pocket), at least a ball's diameter from each of them along the line: the ball
//   strikes the straight nose of the cushion and not a pocket's jaws. A pocket on or beyond the
//   cushion line, or an object ball on or beyond it, gives no bank off that cushion.
// - The difficulty: (d(cue ball, G) / 2r) x (length of the object ball's path / 2r) / cos²(cut),
//   distances in ball diameters, so that a long shot, a long path to the pocket and a thin cut all
//   make it harder, alike on every layout. Past 89 degrees the cosine is held at cos 89° and the
//   value grows with the cut in proportion, so that it keeps growing with the cut everywhere.
// - The tangent line: after striking the object ball without spin the cue ball leaves G at right
//   angles to the object ball's path, on the side it came from (a full-ball hit stops it at G):
//   the first straight piece of the cue ball's path.
// - The cue ball's path: the tangent line followed off up to two cushion lines (angle in equals
//   angle out) until the cue ball meets a ball, comes within one and a half radii of a pocket point
//   (it falls in), or has run three table lengths. A scratch is a path that ends in a pocket.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tracking/tracking.h"

namespace vyr {

struct Vec2 {
  double x = 0, y = 0;
  bool operator==(const Vec2&) const = default;
};

enum class Cushion : std::uint8_t { None, Top, Bottom, Left, Right };

// "top", "bottom", "left", "right"; empty for None.
std::string_view CushionName(Cushion cushion);

inline constexpr double kMaxCutDegrees = 80.0;

// The table as the planner sees it.
struct PlanTable {
  std::array<Vec2, 7> pockets{};  // entries 1 to 6: the pocket points; entry 0 unused
  double left = 0, right = 0, top = 0, bottom = 0;  // the cushion lines
  double radius = 0;
};

// The table the planner sees in a pocket table (entries 1 to 6) and a ball radius: the cushion
// lines are x = PX[1], x = PX[3], y = PY[1] and y = PY[4], where a ball's centre meets a cushion.
PlanTable PlanTableFor(const PocketTable& pockets, double radius);

// How the cue ball's path ends: it meets a ball, reaches a pocket, or has run its length.
enum class CuePathEnd { Ball, Pocket, Length };

struct CuePath {
  std::vector<Vec2> points;  // the contact point (the ghost-ball point), each cushion point, the end point
  CuePathEnd end = CuePathEnd::Length;
  int pocket = 0;  // the pocket it ends in, 1 to 6 (end Pocket)
};

// The cue ball's path after it strikes the object ball from `cue` at the ghost-ball point `aim`,
// the object ball sent towards `target`, struck without spin: along the tangent line, off up to two
// cushion lines, until it meets one of `others`, reaches a pocket, or has run three table lengths.
CuePath FollowCueBall(const PlanTable& table, Vec2 aim, Vec2 target, Vec2 cue, const std::vector<Vec2>& others);

struct PlannedShot {
  int pocket = 0;                    // 1 to 6
  Cushion cushion = Cushion::None;   // None: straight in
  Vec2 target;                       // the pocket point, or its mirror image in the cushion line
  Vec2 aim;                          // the ghost-ball point G
  Vec2 bankPoint;                    // where the object ball meets the cushion line (bank shots)
  double cutAngle = 0;               // degrees
  bool possible = false;
  bool clear = false;
  std::vector<Vec2> blockedBy;       // the balls in the way, in the order given
  double difficulty = 0;
  Vec2 tangentFrom, tangentTo;
  CuePath cuePath;                   // where the cue ball goes after the contact
  bool scratch = false;              // its path ends in a pocket
  int scratchPocket = 0;             // that pocket, 1 to 6

  bool Open() const { return possible && clear; }
};

// Every shot of the object ball with the cue ball: one straight shot per pocket (none for a
// pocket on the object ball's centre) and the bank shots kept. The possible and clear shots come
// first, those whose cue ball stays on the table before those that scratch, then the rest; each
// group easiest first (then by pocket, straight before bank, and the cushions in the order top,
// bottom, left, right). `others` are the other balls on the table.
std::vector<PlannedShot> PlanShots(const PlanTable& table, Vec2 object, Vec2 cue, const std::vector<Vec2>& others);

// The order of the shots to offer: open before not, among the open ones a scratch after every shot
// that keeps the cue ball on the table, then the easier first.
bool OfferedBefore(const PlannedShot& a, const PlannedShot& b);

// The ghost-ball point for a ball and a target: two radii behind the ball, away from the target.
// Nothing useful when both coincide: the ball itself comes back.
Vec2 GhostBall(Vec2 ball, Vec2 target, double twoR);

// The distance from a point to a segment.
double DistanceToSegment(Vec2 p, Vec2 a, Vec2 b);

}  // namespace vyr
