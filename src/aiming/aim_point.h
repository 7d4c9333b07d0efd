#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include "common/numeric.h"

namespace vyr {

// One coordinate of the ghost-ball aim point: two radii beyond the ball on the line from the
// pocket through the ball, rounded to the nearest integer (halves to even). Nothing when the
// distance is zero or the result does not fit in 16 bits.
inline std::optional<std::int16_t> AimCoordinate(double ball, double pocket, double twoR, double distance) {
  if (distance == 0.0) return std::nullopt;
  return Round16(ball + twoR * (ball - pocket) / distance);
}

inline double Distance(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

}  // namespace vyr
