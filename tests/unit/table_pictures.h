#pragma once

// Pictures for the ball finder's tests: a busy table (no two neighbours alike, so an exact
// comparison means something) and balls drawn into it as the game would.

#include <cstdint>

#include "image/image.h"

namespace vyr::testing {

// A ball of the player's colour, no cue ball: bright red-orange, a colour no pixel of a busy table has.
inline constexpr Colour kBallColour = 0x20A0F0;

// A picture in which every pixel has a colour of its own pattern and none is white.
inline Image BusyTable(int width, int height, std::uint32_t seed = 1) {
  Image picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^ seed;
      h ^= h >> 13;
      h *= 0x5bd1e995u;
      picture.Set(x, y, (h & 0x7F7F7F) + 0x101010);  // never white
    }
  }
  return picture;
}

// Every pixel whose distance from (cx, cy) is at most r, as a filled disc is drawn.
inline void DrawBall(Image& picture, int cx, int cy, double r, Colour colour = kBallColour) {
  const int reach = static_cast<int>(r) + 1;
  for (int y = cy - reach; y <= cy + reach; ++y) {
    for (int x = cx - reach; x <= cx + reach; ++x) {
      const double dx = x - cx, dy = y - cy;
      if (dx * dx + dy * dy <= r * r) picture.Plot(x, y, colour);
    }
  }
}

inline void DrawRect(Image& picture, int x0, int y0, int x1, int y1, Colour colour = kBallColour) {
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) picture.Plot(x, y, colour);
  }
}

}  // namespace vyr::testing
