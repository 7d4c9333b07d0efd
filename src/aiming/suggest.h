#pragma once

// Which ball to play: every object ball of the player's group planned with the cue ball, the
// possible and clear shots kept, easiest first; and the path of the cue ball after the contact,
// struck without spin, off the cushions.

#include <vector>

#include "aiming/planner.h"
#include "detection/all_balls.h"

namespace vyr {

// The balls the player may play. 8-ball: All, Solids, Stripes (the black only when the group has
// no ball left on the table). Snooker: All (any ball), Reds, Colours.
enum class TargetGroup { All, Solids, Stripes, Reds, Colours };

// How the cue ball's path ends: it meets a ball, reaches a pocket, or has run its length.
enum class CuePathEnd { Ball, Pocket, Length };

struct CuePath {
  std::vector<Vec2> points;  // the contact point (the ghost-ball point), each cushion point, the end point
  CuePathEnd end = CuePathEnd::Length;
};

struct SuggestedShot {
  int ball = -1;  // index into SeenBalls::balls
  PlannedShot shot;
  CuePath cuePath;
};

// The `count` easiest possible and clear shots on the table for `group` on `layout` (1 to 4),
// easiest first. Empty without exactly one cue ball.
std::vector<SuggestedShot> SuggestShots(const PlanTable& table, const SeenBalls& seen, int layout, TargetGroup group,
                                        int count);

// The cue ball's path after the contact of `shot` played from `cue`: along the tangent line, off
// up to two cushion lines (angle in equals angle out), until it meets one of `others`, reaches a
// pocket, or has run three table lengths.
CuePath FollowCueBall(const PlanTable& table, const PlannedShot& shot, Vec2 cue, const std::vector<Vec2>& others);

}  // namespace vyr
