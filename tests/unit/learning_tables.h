#pragma once

// Tables for the learner's tests, as a game might draw them, and scenes of shaded balls on them
// (drawn as the practice table draws its balls).

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ball_art.h"
#include "image/image.h"
#include "learning/table_learner.h"
#include "tracking/tracking.h"

namespace vyr::testing {

// The probe pixels of the layout, so that the tracker recognises the table and a learned picture
// of it passes for a capture of it.
inline void MarkProbes(Image& table, int layout) {
  table.Set(kMainProbe.dx, kMainProbe.dy, kMainProbeColour[layout]);
  table.Set(kFrameProbe.dx, kFrameProbe.dy, kFrameProbeColour);
  if (layout == 4) table.Set(kSecondProbe.dx, kSecondProbe.dy, kSecondProbeColour);
}

inline std::uint32_t Scramble(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

// A table whose artwork is exactly symmetric about both axes of the pocket rectangle, with
// colours that change from pixel to pixel (so that an exact comparison means something).
inline Image SymmetricTable(int layout) {
  const LearnGeometry g = LearnGeometryOf(layout);
  Image table(g.width, g.height);
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      const std::uint32_t dx = static_cast<std::uint32_t>(std::abs(2 * x - g.mirrorX));
      const std::uint32_t dy = static_cast<std::uint32_t>(std::abs(2 * y - g.mirrorY));
      const std::uint32_t h = Scramble(dx * 7919u + dy * 104729u);
      table.Set(x, y, Rgb(20 + (dx + dy) % 17, 90 + (dx * dx + 3 * dy * dy) / 2011 % 60 + h % 3, 40 + h % 23));
    }
  }
  MarkProbes(table, layout);
  return table;
}

// A cloth with a texture: every pixel its own shade.
inline Image TexturedTable(int layout, std::uint32_t seed = 7) {
  const LearnGeometry g = LearnGeometryOf(layout);
  Image table(g.width, g.height);
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      const std::uint32_t h = Scramble(static_cast<std::uint32_t>(y * g.width + x) ^ seed);
      table.Set(x, y, Rgb(20 + h % 30, 90 + (h >> 8) % 50, 40 + (h >> 16) % 30));
    }
  }
  MarkProbes(table, layout);
  return table;
}

// A plain cloth lit from the upper left: it darkens towards the lower right.
inline Image CornerLitTable(int layout) {
  const LearnGeometry g = LearnGeometryOf(layout);
  Image table(g.width, g.height);
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      const int light = 200 - (x + y) * 140 / (g.width + g.height);
      table.Set(x, y, Rgb(static_cast<unsigned>(light / 5), static_cast<unsigned>(light), static_cast<unsigned>(light / 3)));
    }
  }
  MarkProbes(table, layout);
  return table;
}

// A small sign on the cloth that has no mirror image.
inline void DrawLogo(Image& table, int left, int top) {
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 16; ++x) table.Set(left + x, top + y, (x + y) % 5 == 0 ? 0xF0F0F0 : 0x2040C0);
  }
}

struct PlacedBall {
  double x, y;
  scene::BallLook look;
};

// Balls at places that change from seed to seed, on the cloth between the pocket points, never
// overlapping each other nor the circle `avoid` (radius 0: nothing to avoid).
inline std::vector<PlacedBall> RandomBalls(int layout, int count, std::uint32_t seed, double avoidX = 0,
                                           double avoidY = 0, double avoidR = 0) {
  const double r = static_cast<double>(kBallRadiusTable[layout]);
  const int left = kPocketBaseX[layout][1] + 20, right = kPocketBaseX[layout][3] - 20;
  const int top = kPocketBaseY[layout][2] + 20, bottom = kPocketBaseY[layout][5] - 20;
  std::vector<PlacedBall> balls;
  std::uint32_t state = seed * 2654435761u + 12345u;
  for (int tries = 0; static_cast<int>(balls.size()) < count && tries < 10000; ++tries) {
    state = Scramble(state + 0x9E3779B9u);
    const double x = left + static_cast<double>(state % static_cast<std::uint32_t>(right - left));
    state = Scramble(state + 0x9E3779B9u);
    const double y = top + static_cast<double>(state % static_cast<std::uint32_t>(bottom - top));
    bool free = avoidR <= 0 || (x - avoidX) * (x - avoidX) + (y - avoidY) * (y - avoidY) > (avoidR + r + 2) * (avoidR + r + 2);
    for (const PlacedBall& b : balls) free = free && (x - b.x) * (x - b.x) + (y - b.y) * (y - b.y) > 4 * (r + 1) * (r + 1);
    if (free) balls.push_back({x, y, scene::EightBallLook(static_cast<int>(balls.size()) % 16)});
  }
  return balls;
}

inline Image Scene(const Image& table, int layout, const std::vector<PlacedBall>& balls) {
  Image frame = table;
  for (const PlacedBall& b : balls) scene::DrawShadedBall(frame, b.x, b.y, static_cast<double>(kBallRadiusTable[layout]), b.look);
  return frame;
}

// Dark balls of four colours that never come out alike, even in their highlights.
inline scene::BallLook DarkBall(int i) {
  static constexpr Colour kColours[4] = {0x602020, 0x206020, 0x202060, 0x404040};
  return {kColours[i % 4], false, 0};
}

}  // namespace vyr::testing
