#pragma once

// Finding the balls on the table in one still scene without a picture of the empty table (the
// learner has no right one yet). A ball is a disc of the layout's radius with a closed edge: along
// nearly all of its rim the colour just inside differs from the colour just outside, by more than
// the cloth's own texture differs from itself. That holds for a ball of the cloth's colour too
// (its shading darkens one side and lights the other), for touching balls (the gaps between them
// and the shading at the point they touch), against a cushion and in a pocket's jaw (the part that
// shows). It does not hold for a straight edge (a cushion, a cue, a guide line), which crosses the
// rim twice, nor for texture. Round artwork of a ball's size is found as well; the learner decides
// what to do with it.

#include <cstdint>
#include <vector>

#include "image/image.h"
#include "learning/sample_mask.h"
#include "platform/platform.h"

namespace vyr {

struct RestingBall {
  double x = 0, y = 0;  // the centre, picture pixels (within a pixel)
  int rim = 0;          // how many of the rim's kRimDirections show an edge
};

// Directions around the rim that are looked at, and how many must show an edge.
inline constexpr int kRimDirections = 24;
inline constexpr int kRimEdgesNeeded = 16;

// The pixels the learner leaves out around a ball found at a centre: the ball, its blended edge
// and the centre's uncertainty.
constexpr double RestingBallMaskRadius(double radius) { return radius + 3.0; }

// Working space kept between scenes.
struct RestingBallWork {
  std::vector<std::uint32_t> cells;     // half-resolution picture: sums of 2 x 2 pixels, and a hidden bit
  std::vector<std::int32_t> edges;      // summed-area table of the cells with an edge
  std::vector<std::uint32_t> contrasts; // a sample of neighbouring cells' differences
  struct Candidate {
    int rim = 0, strength = 0, cell = 0;
  };
  std::vector<Candidate> candidates;
};

// The balls of radius `radius` (picture pixels) whose centres lie in one of `centres` (boxes of
// the frame: where a ball on the cloth may lie, and around each pocket's point for a ball in its
// jaw). Pixels left out by `hidden` show no edge. At most one ball within 1.3 radii of another.
std::vector<RestingBall> FindRestingBalls(const Image& frame, const std::vector<PixelBox>& centres, double radius,
                                          const SampleMask& hidden, RestingBallWork& work);

}  // namespace vyr
