#include "cloth_art.h"

#include <algorithm>
#include <cmath>

#include "detection/table_files.h"
#include "tracking/tracking.h"

namespace vyr::scene {
namespace {

bool IsGreen(Colour c) { return GreenOf(c) > RedOf(c) && GreenOf(c) > BlueOf(c); }

bool IsProbe(int x, int y) {
  return (x == kMainProbe.dx && y == kMainProbe.dy) || (x == kFrameProbe.dx && y == kFrameProbe.dy) ||
         (x == kSecondProbe.dx && y == kSecondProbe.dy);
}

// `c` with its green moved to `wanted` if that keeps it a green pixel in range; otherwise the
// nearest change the other way, or by one. Never `c` itself.
Colour OtherGreen(Colour c, int wanted) {
  const int r = static_cast<int>(RedOf(c)), g = static_cast<int>(GreenOf(c)), b = static_cast<int>(BlueOf(c));
  const int floor = std::max(r, b);
  const int step = wanted - g;
  for (const int candidate : {wanted, g - step, g + 1, g - 1}) {
    if (candidate != g && floor < candidate && candidate <= 255) {
      return Rgb(static_cast<unsigned>(r), static_cast<unsigned>(candidate), static_cast<unsigned>(b));
    }
  }
  return Rgb(static_cast<unsigned>(r == floor ? r - 1 : r), static_cast<unsigned>(g), static_cast<unsigned>(b == floor ? b - 1 : b));
}

std::uint32_t Noise(int x, int y, std::uint32_t seed) {
  std::uint32_t h = (static_cast<std::uint32_t>(x) * 0x9E3779B1u) ^ (static_cast<std::uint32_t>(y) * 0x85EBCA77u) ^
                    (seed * 0xC2B2AE3Du);
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  return h ^ (h >> 16);
}

template <class F>
void ForClothPixels(const Image& picture, int layout, F&& f) {
  const ClothRect c = ClothRectOf(layout);
  for (int y = std::max(c.top, 0); y <= std::min(c.bottom, picture.Height() - 1); ++y) {
    for (int x = std::max(c.left, 0); x <= std::min(c.right, picture.Width() - 1); ++x) {
      if (IsGreen(picture.At(x, y)) && !IsProbe(x, y)) f(x, y);
    }
  }
}

}  // namespace

ClothRect ClothRectOf(int layout) {
  if (layout < 1 || layout > 4) return {0, 0, -1, -1};
  const auto& px = kPocketBaseX[layout];
  const auto& py = kPocketBaseY[layout];
  const int inset = ((py[1] - py[2]) + (py[5] - py[4])) / 2;
  return {px[1] - inset, py[2], px[3] + inset, py[5]};
}

bool IsClothPixel(const Image& picture, int layout, int x, int y) {
  const ClothRect c = ClothRectOf(layout);
  if (x < c.left || x > c.right || y < c.top || y > c.bottom || x < 0 || y < 0 || x >= picture.Width() ||
      y >= picture.Height()) {
    return false;
  }
  return IsGreen(picture.At(x, y)) && !IsProbe(x, y);
}

Image Textured(const Image& picture, int layout, std::uint32_t seed, int strength) {
  Image out = picture;
  const std::uint32_t span = static_cast<std::uint32_t>(std::max(strength - 1, 1));
  ForClothPixels(picture, layout, [&](int x, int y) {
    const std::uint32_t n = Noise(x, y, seed);
    const int amount = 2 + static_cast<int>(n % span);
    const int delta = ((n >> 16) & 1u) != 0 ? amount : -amount;
    const Colour c = picture.At(x, y);
    out.Set(x, y, OtherGreen(c, static_cast<int>(GreenOf(c)) + delta));
  });
  return out;
}

Image LitFromSide(const Image& picture, int layout, std::string_view side, double bright, double dim) {
  Image out = picture;
  const ClothRect cloth = ClothRectOf(layout);
  const bool across = side == "left" || side == "right";
  const bool reversed = side == "right" || side == "bottom";
  ForClothPixels(picture, layout, [&](int x, int y) {
    double t = across ? static_cast<double>(x - cloth.left) / std::max(cloth.right - cloth.left, 1)
                      : static_cast<double>(y - cloth.top) / std::max(cloth.bottom - cloth.top, 1);
    if (reversed) t = 1 - t;
    const double factor = bright + (dim - bright) * t;
    const Colour c = picture.At(x, y);
    // Python's round() takes halves to the even neighbour.
    const auto scaled = [&](unsigned v) {
      return static_cast<unsigned>(std::min(255.0, std::nearbyint(static_cast<double>(v) * factor)));
    };
    Colour lit = Rgb(scaled(RedOf(c)), scaled(GreenOf(c)), scaled(BlueOf(c)));
    if (lit == (c & 0xFFFFFFu) || !IsGreen(lit)) lit = OtherGreen(c, static_cast<int>(GreenOf(c)) - 1);
    out.Set(x, y, lit);
  });
  return out;
}

}  // namespace vyr::scene
