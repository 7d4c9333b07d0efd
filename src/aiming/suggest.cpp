#include "aiming/suggest.h"

namespace vyr {

std::vector<SuggestedShot> SuggestShots(const PlanTable&, const SeenBalls&, int, TargetGroup, int) { return {}; }

CuePath FollowCueBall(const PlanTable&, const PlannedShot& shot, Vec2, const std::vector<Vec2>&) {
  CuePath path;
  path.points = {shot.aim, shot.aim};
  return path;
}

}  // namespace vyr
