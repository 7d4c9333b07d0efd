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

struct SuggestedShot {
  int ball = -1;  // index into SeenBalls::balls
  PlannedShot shot;
};

// The `count` easiest possible and clear shots on the table for `group` on `layout` (1 to 4),
// one per ball, those that keep the cue ball on the table before those that scratch, each group
// easiest first. Empty without exactly one cue ball.
std::vector<SuggestedShot> SuggestShots(const PlanTable& table, const SeenBalls& seen, int layout, TargetGroup group,
                                        int count);

}  // namespace vyr
