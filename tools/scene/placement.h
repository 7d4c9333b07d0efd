#pragma once

// Balls at random places on the cloth, as if a shot had just been played: whole discs inside the
// table's field, never touching one another. The same seed gives the same places with every
// compiler and standard library: the numbers come from std::mt19937, whose output the standard
// fixes, through a mapping of our own (the std::uniform_*_distribution templates differ between
// libraries).

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "table_geometry.h"

namespace vyr::scene {

class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  // A whole number from `low` to `high`, both included, every one equally likely.
  int Between(int low, int high);
  // A number from `low` up to `high` (not included; `low` when they are equal), of 53 random bits:
  // the same on every system.
  double Uniform(double low, double high);

 private:
  std::mt19937 engine_;
};

// The pixels that random balls leave clear between the edge of the field and a disc (the disc's
// anti-aliased rim stays inside), and between two discs: at least one whole pixel of cloth lies
// between any two balls, so that each ball is a patch of its own on the screen.
inline constexpr double kFieldMargin = 2.0;
inline constexpr double kBallGap = 3.0;

// The box in which a random ball's centre may lie: the field inset by the radius and the margin,
// clipped to `visible` (the window) inset the same way. Empty when no ball fits.
PixelRect CentreBox(const TableGeometry& table, PixelRect visible);

// Whether two balls of this radius leave the random balls' gap between them.
bool KeepApart(const BallCentre& a, const BallCentre& b, double radius);

// `count` balls at whole-pixel centres inside `box`, each pair at least 2 * radius + kBallGap
// apart, drawn from `random`. Empty optional when they do not fit (after many tries).
std::optional<std::vector<BallCentre>> PlaceAtRandom(PixelRect box, double radius, int count, Random& random);

}  // namespace vyr::scene
