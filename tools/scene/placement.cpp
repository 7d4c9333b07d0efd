/*
 * Finds random whole-pixel places for balls that keep clear of one another. PlaceAtRandom draws
 * each centre through Random::Between from a box such as CentreBox gives, and tests it with
 * KeepApart against the balls already placed. The layout follows from the order of the draws, so
 * one draw more or fewer changes what comes after it.
 */
#include "placement.h"

#include <algorithm>
#include <cmath>

namespace vyr::scene {
namespace {

// Tries for one ball before the whole layout starts again, and layouts tried before giving up.
constexpr int kTriesPerBall = 2000;
constexpr int kLayoutTries = 50;

}  // namespace

int Random::Between(int low, int high) {
  if (high <= low) return low;
  // Rejection sampling: of the 2^32 outputs, the last (2^32 mod range) would favour small values.
  const std::uint64_t range = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low) + 1;
  // For a range of 6 the remainder is 4, so limit is 4294967292 and the four highest outputs are
  // drawn again; the full int range leaves no remainder and rejects nothing.
  const std::uint64_t outputs = std::uint64_t{1} << 32;
  const std::uint64_t limit = outputs - outputs % range;
  std::uint64_t value = 0;
  do {
    value = static_cast<std::uint32_t>(engine_());
  } while (value >= limit);
  return static_cast<int>(static_cast<std::int64_t>(low) + static_cast<std::int64_t>(value % range));
}

double Random::Uniform(double low, double high) {
  // 53 bits from two outputs, as a fraction of 2^53 in [0, 1).
  const std::uint64_t a = static_cast<std::uint32_t>(engine_()) >> 5;  // 27 bits
  const std::uint64_t b = static_cast<std::uint32_t>(engine_()) >> 6;  // 26 bits
  const double unit = static_cast<double>((a << 26) | b) / 9007199254740992.0;
  return low + (high - low) * unit;
}

PixelRect CentreBox(const TableGeometry& table, PixelRect visible) {
  const double inset = table.radius + kFieldMargin;
  const auto inner = [&](PixelRect r) {
    // Rounding goes inwards on both sides: with an inset of 12.5, edges 100 and 200 give 113 and
    // 187.
    return PixelRect{static_cast<int>(std::ceil(r.left + inset)), static_cast<int>(std::ceil(r.top + inset)),
                     static_cast<int>(std::floor(r.right - inset)), static_cast<int>(std::floor(r.bottom - inset))};
  };
  const PixelRect a = inner(table.field), b = inner(visible);
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool KeepApart(const BallCentre& a, const BallCentre& b, double radius) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  const double least = 2.0 * radius + kBallGap;
  return dx * dx + dy * dy >= least * least;
}

std::optional<std::vector<BallCentre>> PlaceAtRandom(PixelRect box, double radius, int count, Random& random) {
  std::vector<BallCentre> balls;
  // No balls wanted is a success with an empty list, even in an empty box.
  if (count <= 0) return balls;
  if (box.Empty()) return std::nullopt;
  balls.reserve(static_cast<std::size_t>(count));
  for (int layout = 0; layout < kLayoutTries; ++layout) {
    balls.clear();
    while (static_cast<int>(balls.size()) < count) {
      bool placed = false;
      for (int t = 0; t < kTriesPerBall && !placed; ++t) {
        const BallCentre c{static_cast<double>(random.Between(box.left, box.right)),
                           static_cast<double>(random.Between(box.top, box.bottom))};
        if (std::all_of(balls.begin(), balls.end(), [&](const BallCentre& b) { return KeepApart(b, c, radius); })) {
          balls.push_back(c);
          placed = true;
        }
      }
      // One ball without a place ends this layout; the next starts from nothing, since the balls
      // already down may be what blocks it.
      if (!placed) break;
    }
    if (static_cast<int>(balls.size()) == count) return balls;
  }
  return std::nullopt;
}

}  // namespace vyr::scene
