#pragma once

// Small whole-number drawing helpers shared by the table pictures and the icon.

#include <algorithm>
#include <cstdint>

#include "image/image.h"

namespace vyr::assets {

// The colour with each channel scaled by permille / 1000 and held within 0 to 255.
inline Colour Scale(Colour c, int permille) {
  const auto channel = [permille](unsigned v) {
    return static_cast<unsigned>(std::clamp(static_cast<int>(v) * permille / 1000, 0, 255));
  };
  return Rgb(channel(RedOf(c)), channel(GreenOf(c)), channel(BlueOf(c)));
}

// a moved towards b by weight / 256 (0 gives a, 256 gives b).
inline Colour Mix(Colour a, Colour b, int weight) {
  const auto channel = [weight](unsigned from, unsigned to) {
    const int f = static_cast<int>(from);
    const int t = static_cast<int>(to);
    return static_cast<unsigned>(f + (t - f) * weight / 256);
  };
  return Rgb(channel(RedOf(a), RedOf(b)), channel(GreenOf(a), GreenOf(b)), channel(BlueOf(a), BlueOf(b)));
}

// Squared distance between two points.
inline std::int64_t Dist2(std::int64_t dx, std::int64_t dy) { return dx * dx + dy * dy; }

// A point of a convex polygon's outline, in half pixels: (2x, 2y) for the point (x, y).
struct HalfPoint {
  std::int64_t x, y;
};

// Whether the centre of pixel (x, y) lies inside or on the convex polygon `points` (either winding).
template <std::size_t N>
bool CentreInside(const HalfPoint (&points)[N], int x, int y) {
  const std::int64_t px = 2 * static_cast<std::int64_t>(x) + 1;
  const std::int64_t py = 2 * static_cast<std::int64_t>(y) + 1;
  bool anyPositive = false;
  bool anyNegative = false;
  for (std::size_t i = 0; i < N; ++i) {
    const HalfPoint& a = points[i];
    const HalfPoint& b = points[(i + 1) % N];
    const std::int64_t cross = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
    anyPositive = anyPositive || cross > 0;
    anyNegative = anyNegative || cross < 0;
  }
  return !(anyPositive && anyNegative);
}

}  // namespace vyr::assets
