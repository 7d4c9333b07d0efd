#pragma once

// Whether a disc of a known radius lies round a point of a picture, judged by its rim alone, and
// where exactly its centre lies. Along rays from the point, the colour changes fastest where the
// ball's edge is: for a ball, at the radius on nearly every ray, whatever lies beyond (the cloth, a
// cushion, a touching ball, whose shading makes a seam) and however the edge is blended. A straight
// edge (a cushion, a cue, a line) meets only a few of the rays at that distance, texture none. The
// distances at which the rays meet the edge also tell how far the centre is off: a ray towards the
// true centre meets the edge later, one away from it sooner.

#include <array>
#include <optional>

#include "image/image.h"
#include "learning/sample_mask.h"

namespace vyr {

// The rays looked at round a point, and the share of those that show a rim (the others are hidden
// or off the picture) that must meet an edge at the radius.
inline constexpr int kRimRays = 32;
inline constexpr double kRimShare = 0.72;
// At least this share of the rays must show the rim at all.
inline constexpr double kRimShown = 0.6;
// The edges of a ball's rim lie on one circle: at most this far from it, as a root mean square
// (pixels). Edges that only happen to lie about a radius away (inside a rack, say) scatter more.
inline constexpr double kRimSpread = 0.45;
// A ball of nearly the cloth's colour on a textured cloth shows its rim only where its shading
// departs from the cloth: at least this share of the rays, on a circle this tight.
inline constexpr double kHalfRimShare = 0.5;
inline constexpr double kHalfRimSpread = 0.25;

struct RimFit {
  double x = 0, y = 0;  // the centre, to a fraction of a pixel
  int shown = 0;        // rays not hidden
  int edges = 0;        // rays that meet an edge within a pixel and a quarter of the radius
  double contrast = 0;  // the mean change of colour across the edge on those rays
  double spread = 0;    // how far those edges lie from the circle that fits them best
  bool Round() const {
    if (shown < kRimShown * kRimRays) return false;
    return (edges >= kRimShare * shown && spread <= kRimSpread) || (edges >= kHalfRimShare * shown && spread <= kHalfRimSpread);
  }
  // Round enough for a place that touching balls all round leave for a ball: half its rim shows.
  bool RoundAmongBalls() const { return shown >= kRimShown * kRimRays && edges >= kHalfRimShare * shown && spread <= kRimSpread; }
  // Of two fits of one disc, the better: more of its rim seen, then the tighter.
  bool Better(const RimFit& other) const { return edges != other.edges ? edges > other.edges : spread < other.spread; }
};

// Looks for the rim of a disc of `radius` round (x, y): `rounds` times the rays are followed from
// the centre found so far and the centre moved to where the edges say it lies (at most `reach`
// pixels from (x, y) in all). An edge changes the colour across a pixel by at least `least` (red,
// green and blue summed): more than the cloth's own texture does. Pixels left out by `hidden`
// (when it has the frame's size) show nothing. The fit of the last round; nothing when the edges
// are too few to place a centre.
std::optional<RimFit> FitRim(const Image& frame, const SampleMask& hidden, double x, double y, double radius, double least,
                             int rounds = 3, double reach = 6.0);

// The least change across a pixel that counts as an edge on this cloth: well above what its
// texture changes from pixel to pixel (measured on a sample of `area`), and never below a few
// levels.
double EdgeContrast(const Image& frame, const SampleMask& hidden, PixelBox area);

}  // namespace vyr
