#pragma once

// The ball under a point where balls touch: the searches along the point's row and column walk
// from one ball into the next, so the region of differing pixels is looked at as a whole. Plain
// geometry on a yes/no picture: which pixels match the empty table.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

#include "detection/size_band.h"

namespace vyr {

// Whether the window pixel (x, y) matches the reference picture of the empty table.
using MatchesTable = std::function<bool(std::int64_t x, std::int64_t y)>;

struct TouchingBall {
  double x = 0, y = 0;    // the centre, window pixels, fractional
  double edgeRadius = 0;  // the mean distance from the centre to its edge with the table (size_band.h)
};

// How far from the point the search reads, in pixels, for balls of the layout's radius: the
// square of pixels that can hold the ball under the point (a diameter and a few pixels), and the
// body of a neighbour touching that ball (a radius and a diameter, and the rounding to a pixel).
// Among balls up to 8 % larger it reads that much farther.
constexpr double TouchingBallReach(double radius) { return std::max(3 * radius + 1, 2 * radius + 5); }

// The ball of the layout under the window point (px, py), `radius` the layout's ball radius, when
// the pixels around the point show balls (drawn with anti-aliased edges or hard ones, of the
// sizes that BallEdgeBand takes) that may touch one another; nothing when no such ball holds the
// point. Reads pixels only within TouchingBallReach(radius) of the point.
std::optional<TouchingBall> FindTouchingBall(std::int64_t px, std::int64_t py, double radius,
                                             const MatchesTable& matches);

// Where the edge of a ball of radius r drawn as the game draws it lies: its anti-aliased edge
// pixels differ from the table a little beyond r.
inline constexpr double kEdgeBeyondRadius = 0.4;

}  // namespace vyr
