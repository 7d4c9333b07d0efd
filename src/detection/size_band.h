#pragma once

// Which shapes have the size of a ball of the layout. A ball is measured where its edge with the
// table lies: the distance from its centre at which the pixels stop differing from the empty
// table. A hard-edged ball's edge lies at its radius; an anti-aliased one's up to half a pixel
// beyond, as far as its blend reaches. The game's balls are the layout's size; another build of
// the game, or another skin, may draw them a little smaller or larger.

namespace vyr {

// Balls from this share of the layout's radius to this one are balls of the layout.
inline constexpr double kSmallestBall = 0.92, kLargestBall = 1.08;
// How far beyond its radius a ball's edge may lie: a blend over a pixel, centred on the radius.
inline constexpr double kEdgeBlendReach = 0.5;
// What a measure of the edge from whole pixels may be off by.
inline constexpr double kEdgeMeasureSlack = 0.25;

struct EdgeBand {
  double low = 0, high = 0;
  constexpr bool Holds(double edgeRadius) const { return edgeRadius >= low && edgeRadius <= high; }
};

// The edge radii of the balls of a layout whose ball radius is `radius`.
constexpr EdgeBand BallEdgeBand(double radius) {
  return {kSmallestBall * radius - kEdgeMeasureSlack, kLargestBall * radius + kEdgeBlendReach + kEdgeMeasureSlack};
}

// Measured instead where the edge is halfway between the ball's colour and the table's, a ball's
// edge lies at its radius however wide its blend: the radii of the balls of a layout measured so.
constexpr EdgeBand BallHalfwayBand(double radius) {
  return {kSmallestBall * radius - kEdgeMeasureSlack, kLargestBall * radius + kEdgeMeasureSlack};
}

}  // namespace vyr
