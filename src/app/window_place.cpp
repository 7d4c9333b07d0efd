#include "app/window_place.h"

#include <algorithm>
#include <array>

#include "app/controls.h"

namespace vyr {
namespace {

// A rectangle in 64 bits, so that no sum of screen coordinates overflows.
struct Box {
  long long left = 0, top = 0, right = 0, bottom = 0;
};

Box BoxOf(const ScreenRect& r) { return {r.left, r.top, r.right, r.bottom}; }

ScreenRect RectOf(const Box& b) {
  return {static_cast<std::int32_t>(b.left), static_cast<std::int32_t>(b.top), static_cast<std::int32_t>(b.right),
          static_cast<std::int32_t>(b.bottom)};
}

long long Overlap(const Box& a, const Box& b) {
  const long long width = std::min(a.right, b.right) - std::max(a.left, b.left);
  const long long height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return width > 0 && height > 0 ? width * height : 0;
}

// A box of this size at (left, top), moved the least that puts it inside the work area (its
// top-left corner inside, where the box is larger than the area).
Box Inside(long long left, long long top, long long width, long long height, const Box& work) {
  left = std::clamp(left, work.left, std::max(work.left, work.right - width));
  top = std::clamp(top, work.top, std::max(work.top, work.bottom - height));
  return {left, top, left + width, top + height};
}

bool WithIn(const Box& b, const Box& work) {
  return b.left >= work.left && b.top >= work.top && b.right <= work.right && b.bottom <= work.bottom;
}

// Right of the game, below it (right edges in line), left of it, above it: the first with room in
// the work area, the gap left where there is room for it (less of it, or none, where there is not).
std::optional<Box> Beside(long long width, long long height, const Box& game, const Box& work) {
  const long long gap = kGapBesideGame;
  const std::array<Box, 4> candidates = {
      Inside(game.right + gap, game.top, width, height, work),
      Inside(game.right - width, game.bottom + gap, width, height, work),
      Inside(game.left - gap - width, game.top, width, height, work),
      Inside(game.right - width, game.top - gap - height, width, height, work),
  };
  // Moved into the work area, each keeps to its side of the game only where the area has room there.
  const std::array<bool, 4> onItsSide = {
      candidates[0].left >= game.right, candidates[1].top >= game.bottom,
      candidates[2].right <= game.left, candidates[3].bottom <= game.top,
  };
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (onItsSide[i] && WithIn(candidates[i], work)) return candidates[i];
  }
  return std::nullopt;
}

}  // namespace

MainWindowPlacement PlaceMainWindow(ScreenPoint wanted, int dpi, int layoutWidth, int layoutHeight,
                                    std::optional<ScreenRect> game, ScreenRect work) {
  const Box area = BoxOf(work);
  const auto size = [&](int at) {
    return std::pair<long long, long long>{ScaleToDpi(layoutWidth, at), ScaleToDpi(layoutHeight, at)};
  };
  const int least = std::min(dpi, kLayoutDpi);
  for (int at = dpi;; --at) {
    const auto [width, height] = size(at);
    const Box there = Inside(wanted.x, wanted.y, width, height, area);
    if (!game || Overlap(there, BoxOf(*game)) == 0) return {RectOf(there), at};
    if (const auto beside = Beside(width, height, BoxOf(*game), area)) return {RectOf(*beside), at};
    if (at <= least) break;
  }
  // No room beside the game: where the window covers the least of it, at the smallest size.
  const auto [width, height] = size(least);
  const Box g = BoxOf(*game);
  const std::array<Box, 5> candidates = {
      Inside(wanted.x, wanted.y, width, height, area), Inside(area.left, area.top, width, height, area),
      Inside(area.right - width, area.top, width, height, area), Inside(area.left, area.bottom - height, width, height, area),
      Inside(area.right - width, area.bottom - height, width, height, area),
  };
  const Box best = *std::min_element(candidates.begin(), candidates.end(),
                                     [&](const Box& a, const Box& b) { return Overlap(a, g) < Overlap(b, g); });
  return {RectOf(best), least};
}

}  // namespace vyr
