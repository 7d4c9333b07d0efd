#include "learning/printed_disc.h"

#include <algorithm>
#include <cmath>

namespace vyr {
namespace {

constexpr std::uint32_t kColourMask = 0xFFFFFFu;
// The disc's inside: pixels this far within its rim, clear of a print's ring, a ball's blended
// edge and the centre's uncertainty.
constexpr double kInsideMargin = 3.5;
// The steps of the table's picture: at least so many pairs of neighbours inside where it changes,
// and this share of them (and of those where it does not) showing the same step.
constexpr int kLeastSteps = 12;
constexpr double kSameSteps = 0.75;

}  // namespace

bool PrintedDisc(const Image& frame, const SampleMask& hidden, double x, double y, double radius, const Image& reference,
                 std::span<const std::uint32_t> votes) {
  if (frame.Empty() || !(radius > kInsideMargin + 1) || !std::isfinite(x) || !std::isfinite(y)) return false;
  const bool masked = hidden.Width() == frame.Width() && hidden.Height() == frame.Height() && !hidden.Empty();
  const double inner = radius - kInsideMargin;
  const int top = static_cast<int>(std::floor(y - inner)), bottom = static_cast<int>(std::ceil(y + inner));
  const int left = static_cast<int>(std::floor(x - inner)), right = static_cast<int>(std::ceil(x + inner));
  const int refWidth = !reference.Empty() ? reference.Width() : frame.Width();
  const bool voted = votes.size() == static_cast<std::size_t>(refWidth) * static_cast<std::size_t>(!reference.Empty() ? reference.Height() : frame.Height());
  const auto inside = [&](int px, int py) {
    return frame.Contains(px, py) && !(masked && hidden.Out(px, py)) && std::hypot(px - x, py - y) <= inner;
  };
  // The table's picture known at a pixel: what scenes showed there, else the built-in picture.
  const auto known = [&](int px, int py, Colour* c) {
    if (voted && px < refWidth) {
      const std::uint32_t v = votes[static_cast<std::size_t>(py) * static_cast<std::size_t>(refWidth) + static_cast<std::size_t>(px)];
      if ((v >> 24) >= 1) {
        *c = v & kColourMask;
        return true;
      }
    }
    if (reference.Contains(px, py)) {
      *c = reference.At(px, py) & kColourMask;
      return true;
    }
    return false;
  };

  // The steps of the table's picture, seen through the print.
  int steps = 0, sameSteps = 0, flats = 0, sameFlats = 0;
  for (int py = top; py <= bottom; ++py) {
    for (int px = left; px <= right; ++px) {
      if (!inside(px, py)) continue;
      for (const auto& [qx, qy] : {std::pair{px + 1, py}, std::pair{px, py + 1}}) {
        Colour ra = 0, rb = 0;
        if (!inside(qx, qy) || !known(px, py, &ra) || !known(qx, qy, &rb)) continue;
        const Colour fa = frame.At(px, py) & kColourMask, fb = frame.At(qx, qy) & kColourMask;
        bool same = true;
        for (int k = 0; k < 3; ++k) {
          const int shift = 8 * k;
          const int step = static_cast<int>((rb >> shift) & 0xFFu) - static_cast<int>((ra >> shift) & 0xFFu);
          const int shown = static_cast<int>((fb >> shift) & 0xFFu) - static_cast<int>((fa >> shift) & 0xFFu);
          same = same && step == shown;
        }
        if (ra != rb) {
          ++steps;
          sameSteps += same;
        } else {
          ++flats;
          sameFlats += same;
        }
      }
    }
  }
  return steps >= kLeastSteps && sameSteps >= kSameSteps * steps && sameFlats >= kSameSteps * flats;
}

}  // namespace vyr
