/*
 * Repaints the cloth of a table picture while leaving balls, cushions and probe pixels as they
 * were. ClothRectOf bounds the cloth, and a pixel inside counts when green is its strongest
 * channel; that test reads the untouched input while results go into a copy, so no change can
 * alter which later pixels qualify. Textured, LitFromSide and Shaded recolour pixel by pixel and
 * fall back on OtherGreen to force a difference. The logos and chalk marks start from Shaded and
 * are laid over it by Print, which averages 16 samples a pixel. WithArtwork picks one of these by
 * enum value.
 */
#include "cloth_art.h"

#include <algorithm>
#include <cmath>

#include "detection/table_files.h"
#include "tracking/tracking.h"

namespace vyr::scene {
namespace {

// Both comparisons are strict, so greys, white and a tie such as red 90, green 90 are not cloth.
// Recoloured cloth has to keep passing this test.
bool IsGreen(Colour c) { return GreenOf(c) > RedOf(c) && GreenOf(c) > BlueOf(c); }

bool IsProbe(int x, int y) {
  return (x == kMainProbe.dx && y == kMainProbe.dy) || (x == kFrameProbe.dx && y == kFrameProbe.dy) ||
         (x == kSecondProbe.dx && y == kSecondProbe.dy);
}

// `c` with its green moved to `wanted` if that keeps it a green pixel in range; otherwise the
// nearest change the other way, or by one. Never `c` itself.
Colour OtherGreen(Colour c, int wanted) {
  // For a green `c` with red 100, green 101, blue 50 and `wanted` 95, the step is -6: 95 fails
  // because it is not above 100, so the mirrored 107 is taken. With green 255 and `wanted` 260 the
  // result is 250.
  const int r = static_cast<int>(RedOf(c)), g = static_cast<int>(GreenOf(c)), b = static_cast<int>(BlueOf(c));
  const int floor = std::max(r, b);
  const int step = wanted - g;
  for (const int candidate : {wanted, g - step, g + 1, g - 1}) {
    if (candidate != g && floor < candidate && candidate <= 255) {
      return Rgb(static_cast<unsigned>(r), static_cast<unsigned>(candidate), static_cast<unsigned>(b));
    }
  }
  // Reached by a green pixel only when green is 255 and the larger other channel 254, where green
  // can neither rise nor fall. Lowering that channel instead, both if they tie, keeps the pixel
  // green and still changes it: 254, 255, 254 becomes 253, 255, 253.
  return Rgb(static_cast<unsigned>(r == floor ? r - 1 : r), static_cast<unsigned>(g), static_cast<unsigned>(b == floor ? b - 1 : b));
}

std::uint32_t Noise(int x, int y, std::uint32_t seed) {
  // Unsigned arithmetic wraps by definition, so the value depends on x, y and seed alone and is
  // the same on each run, in whatever order pixels are visited.
  std::uint32_t h = (static_cast<std::uint32_t>(x) * 0x9E3779B1u) ^ (static_cast<std::uint32_t>(y) * 0x85EBCA77u) ^
                    (seed * 0xC2B2AE3Du);
  // A multiplication carries only towards higher bits; the shifts bring the high bits back down,
  // which matters because Textured takes a remainder and a single bit of the result.
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  return h ^ (h >> 16);
}

template <class F>
void ForClothPixels(const Image& picture, int layout, F&& f) {
  // The rectangle's edges are inclusive and are clipped to the picture, so `f` gets only
  // coordinates that At can read. An empty rectangle runs neither loop.
  const ClothRect c = ClothRectOf(layout);
  for (int y = std::max(c.top, 0); y <= std::min(c.bottom, picture.Height() - 1); ++y) {
    for (int x = std::max(c.left, 0); x <= std::min(c.right, picture.Width() - 1); ++x) {
      if (IsGreen(picture.At(x, y)) && !IsProbe(x, y)) f(x, y);
    }
  }
}

// A print on the cloth, drawn with 16 samples a pixel at exact places: coordinates in eighths of a
// pixel (a pixel's samples lie at 8x - 3, 8x - 1, 8x + 1 and 8x + 3), so that the arithmetic is the
// same in every language. `paint(x8, y8, under, rgb)` gives a sample's colour (channels 0 to 255),
// false when the sample lies off the print; `box` holds the print, whole pixels, edges included.
template <class Paint>
void Print(const Image& picture, int layout, Image& out, ClothRect box, Paint&& paint) {
  const ClothRect c = ClothRectOf(layout);
  for (int y = std::max({box.top, c.top, 0}); y <= std::min({box.bottom, c.bottom, picture.Height() - 1}); ++y) {
    for (int x = std::max({box.left, c.left, 0}); x <= std::min({box.right, c.right, picture.Width() - 1}); ++x) {
      // Cloth is judged on the original picture, but the colour beneath comes from `out`, so that
      // a print lies over the shading and over prints made before it.
      if (!IsGreen(picture.At(x, y)) || IsProbe(x, y)) continue;
      const Colour under = out.At(x, y);
      const int beneath[3] = {static_cast<int>(RedOf(under)), static_cast<int>(GreenOf(under)), static_cast<int>(BlueOf(under))};
      int sum[3] = {0, 0, 0};
      bool any = false;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          int rgb[3] = {beneath[0], beneath[1], beneath[2]};
          // For x = 10 the samples lie at 77, 79, 81 and 83, evenly about the pixel's middle at
          // 80.
          const bool on = paint(static_cast<long long>(8 * x + 2 * sx - 3), static_cast<long long>(8 * y + 2 * sy - 3), beneath, rgb);
          any = any || on;
          for (int k = 0; k < 3; ++k) sum[k] += on ? rgb[k] : beneath[k];
        }
      }
      // With no sample on the print the average would only give back the colour already there.
      if (!any) continue;
      // Adding 8 before dividing by 16 rounds to the nearest level, halves up: 8 samples of 105
      // over a cloth of 100 sum to 1640, and 1648 / 16 gives 103.
      out.Set(x, y, Rgb(static_cast<unsigned>((sum[0] + 8) / 16), static_cast<unsigned>((sum[1] + 8) / 16),
                        static_cast<unsigned>((sum[2] + 8) / 16)));
    }
  }
}

int Lighter(int channel, int by) { return std::min(255, channel + by); }

}  // namespace

ClothRect ClothRectOf(int layout) {
  // Right and bottom below left and top make an empty rectangle: loops over it do nothing and
  // IsClothPixel answers false. The check has to come before the tables are indexed.
  if (layout < 1 || layout > 4) return {0, 0, -1, -1};
  const auto& px = kPocketBaseX[layout];
  const auto& py = kPocketBaseY[layout];
  // The mean of the top and bottom distances between corner and middle points. If these were 10
  // and 12 pixels, each end would move outwards by 11.
  const int inset = ((py[1] - py[2]) + (py[5] - py[4])) / 2;
  return {px[1] - inset, py[2], px[3] + inset, py[5]};
}

bool IsClothPixel(const Image& picture, int layout, int x, int y) {
  const ClothRect c = ClothRectOf(layout);
  // The picture's bounds are tested here, before At reads the pixel below. The rule must stay the
  // same as in ForClothPixels, or callers would disagree with the painters about what is cloth.
  if (x < c.left || x > c.right || y < c.top || y > c.bottom || x < 0 || y < 0 || x >= picture.Width() ||
      y >= picture.Height()) {
    return false;
  }
  return IsGreen(picture.At(x, y)) && !IsProbe(x, y);
}

Image Textured(const Image& picture, int layout, std::uint32_t seed, int strength) {
  Image out = picture;
  // A strength of 12 gives a span of 11 and amounts from 2 to 12. A strength of 2 or less gives a
  // span of 1, so the amount is then 2 and the remainder never divides by zero.
  const std::uint32_t span = static_cast<std::uint32_t>(std::max(strength - 1, 1));
  ForClothPixels(picture, layout, [&](int x, int y) {
    const std::uint32_t n = Noise(x, y, seed);
    const int amount = 2 + static_cast<int>(n % span);
    // The sign comes from bit 16, apart from the low bits that weigh most in the amount.
    // OtherGreen may still turn the direction round where the wanted level does not fit.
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
  // A `side` that is none of the four names sets neither flag and so lights the cloth as "top"
  // does.
  const bool reversed = side == "right" || side == "bottom";
  ForClothPixels(picture, layout, [&](int x, int y) {
    double t = across ? static_cast<double>(x - cloth.left) / std::max(cloth.right - cloth.left, 1)
                      : static_cast<double>(y - cloth.top) / std::max(cloth.bottom - cloth.top, 1);
    if (reversed) t = 1 - t;
    // With 1.25 and 0.70 the middle of the cloth gets 1.25 - 0.55 * 0.5 = 0.975, so a green of 120
    // becomes 117.
    const double factor = bright + (dim - bright) * t;
    const Colour c = picture.At(x, y);
    // Python's round() takes halves to the even neighbour.
    const auto scaled = [&](unsigned v) {
      // In the default rounding mode nearbyint does the same: 50 * 1.25 = 62.5 gives 62, where
      // std::round would give 63 and part from the Python pictures.
      return static_cast<unsigned>(std::min(255.0, std::nearbyint(static_cast<double>(v) * factor)));
    };
    Colour lit = Rgb(scaled(RedOf(c)), scaled(GreenOf(c)), scaled(BlueOf(c)));
    // Near a factor of 1 rounding can leave the colour as it was, and the cap can level two
    // channels: red 205 and green 210 at 1.25 both reach 255. Either would break the promise of a
    // changed pixel that is still green, so green moves by one instead.
    if (lit == (c & 0xFFFFFFu) || !IsGreen(lit)) lit = OtherGreen(c, static_cast<int>(GreenOf(c)) - 1);
    out.Set(x, y, lit);
  });
  return out;
}

Image Shaded(const Image& picture, int layout) {
  Image out = picture;
  ForClothPixels(picture, layout, [&](int x, int y) {
    const Colour c = picture.At(x, y);
    out.Set(x, y, OtherGreen(c, static_cast<int>(GreenOf(c)) + 1));
  });
  return out;
}

Image WithFaintLogo(const Image& picture, int layout, int lighter) {
  // Shading first makes the cloth outside the print differ from the input too.
  Image out = Shaded(picture, layout);
  const ClothRect c = ClothRectOf(layout);
  const long long w = c.right - c.left, h = c.bottom - c.top;
  // Centre (a half pixel off the grid) and half axes, in eighths: the ellipse with an anti-aliased
  // edge, and inside it a smaller one as much lighter again with a hard edge (each pixel by its
  // middle), as a picture pasted onto the cloth has.
  const long long cx = 8 * (c.left + 3 * w / 10) + 4, cy = 8 * (c.top + 62 * h / 100) + 4;
  // Multiplying before dividing keeps the precision: w = 700 gives a = 360 and b = 180 eighths, an
  // ellipse of 90 x 45 pixels.
  const long long a = 8 * 45 * w / 700, b = a / 2;
  const long long ia = 8 * 30 * w / 700, ib = ia / 2;
  // The extra pixel on each side makes up for the division dropping fractions, which could
  // otherwise cut off edge samples.
  const ClothRect box{static_cast<int>((cx - a) / 8 - 1), static_cast<int>((cy - b) / 8 - 1), static_cast<int>((cx + a) / 8 + 1),
                      static_cast<int>((cy + b) / 8 + 1)};
  Print(picture, layout, out, box, [&](long long x, long long y, const int beneath[3], int rgb[3]) {
    const long long dx = x - cx, dy = y - cy;
    // The ellipse equation multiplied out, so no division is needed. The products pass 32 bits
    // (360 and 180 squared give about 4.2 billion), hence long long.
    if (dx * dx * b * b + dy * dy * a * a > a * a * b * b) return false;
    // Snaps a sample to its pixel's middle: 77 to 83 all become 80. The 16 samples then agree,
    // which gives the inner ellipse its hard edge.
    const long long px = (x + 3) / 8 * 8 - cx, py = (y + 3) / 8 * 8 - cy;
    const bool inner = px * px * ib * ib + py * py * ia * ia <= ia * ia * ib * ib;
    for (int k = 0; k < 3; ++k) rgb[k] = Lighter(beneath[k], inner ? 2 * lighter : lighter);
    return true;
  });
  return out;
}

Image WithRoundLogo(const Image& picture, int layout) {
  Image out = Shaded(picture, layout);
  const ClothRect c = ClothRectOf(layout);
  const long long w = c.right - c.left, h = c.bottom - c.top;
  const long long cx = 8 * (c.left + 7 * w / 10) + 3, cy = 8 * (c.top + 3 * h / 10) + 5;
  // `ring` is the inner radius, 16 eighths or two pixels less: a ball radius of 12 gives 96 and
  // 80.
  const long long r = std::lround(8.0 * static_cast<double>(kBallRadiusTable[layout])), ring = r - 16;
  const ClothRect box{static_cast<int>((cx - r) / 8 - 1), static_cast<int>((cy - r) / 8 - 1), static_cast<int>((cx + r) / 8 + 1),
                      static_cast<int>((cy + r) / 8 + 1)};
  Print(picture, layout, out, box, [&](long long x, long long y, const int beneath[3], int rgb[3]) {
    const long long d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    if (d > r * r) return false;
    if (d >= ring * ring) {
      rgb[0] = 0xE6;
      rgb[1] = 0xDC;
      rgb[2] = 0xB4;
    } else {
      for (int k = 0; k < 3; ++k) rgb[k] = Lighter(beneath[k], 12);
    }
    return true;
  });
  return out;
}

Image WithSpotsAndLines(const Image& picture, int layout) {
  Image out = Shaded(picture, layout);
  const ClothRect c = ClothRectOf(layout);
  const long long w = c.right - c.left, h = c.bottom - c.top;
  const auto chalk = [](const int beneath[3], int rgb[3]) {
    constexpr int kChalk[3] = {0xF0, 0xF0, 0xE6};
    // A cloth level of 100 under chalk of 240 becomes 170; a second print over the same place
    // would start from 170 and give 205.
    for (int k = 0; k < 3; ++k) rgb[k] = (beneath[k] + kChalk[k]) / 2;
  };
  // Spots: (x, y) in eighths, radius 3 pixels.
  const long long spots[4][2] = {{8 * (c.left + w / 4), 8 * (c.top + h / 2)},
                                 {8 * (c.left + 3 * w / 4) + 4, 8 * (c.top + h / 4)},
                                 {8 * (c.left + w / 2) + 2, 8 * (c.top + 3 * h / 4) + 6},
                                 {8 * (c.left + 6 * w / 10), 8 * (c.top + 45 * h / 100) + 4}};
  for (const auto& s : spots) {
    const long long r = 24;
    const ClothRect box{static_cast<int>(s[0] / 8 - 4), static_cast<int>(s[1] / 8 - 4), static_cast<int>(s[0] / 8 + 4),
                        static_cast<int>(s[1] / 8 + 4)};
    Print(picture, layout, out, box, [&](long long x, long long y, const int beneath[3], int rgb[3]) {
      if ((x - s[0]) * (x - s[0]) + (y - s[1]) * (y - s[1]) > r * r) return false;
      chalk(beneath, rgb);
      return true;
    });
  }
  // Lines from (x0, y0) to (x1, y1), in eighths, `half` eighths either side.
  struct Line {
    long long x0, y0, x1, y1, half;
  };
  const Line lines[3] = {{8 * (c.left + 15 * w / 100), 8 * c.top, 8 * (c.left + 15 * w / 100), 8 * c.bottom, 6},
                         {8 * (c.left + w / 5), 8 * (c.top + 8 * h / 10) + 2, 8 * (c.left + 9 * w / 10), 8 * (c.top + 8 * h / 10) + 2, 5},
                         {8 * (c.left + 35 * w / 100), 8 * (c.top + h / 10), 8 * (c.left + 55 * w / 100), 8 * (c.top + 4 * h / 10), 7}};
  for (const Line& l : lines) {
    const long long dx = l.x1 - l.x0, dy = l.y1 - l.y0, length2 = dx * dx + dy * dy;
    const ClothRect box{static_cast<int>(std::min(l.x0, l.x1) / 8 - 2), static_cast<int>(std::min(l.y0, l.y1) / 8 - 2),
                        static_cast<int>(std::max(l.x0, l.x1) / 8 + 2), static_cast<int>(std::max(l.y0, l.y1) / 8 + 2)};
    Print(picture, layout, out, box, [&](long long x, long long y, const int beneath[3], int rgb[3]) {
      // Dot and cross product with the undivided direction, so both are too large by the line's
      // length. Comparing with `length2` allows for that without a square root: for dx = 800, dy =
      // 0 and half 5, a sample 4 off has 3200 squared, below 25 * 640000, and is on the line.
      const long long along = (x - l.x0) * dx + (y - l.y0) * dy, across = (x - l.x0) * dy - (y - l.y0) * dx;
      if (along < 0 || along > length2 || across * across > l.half * l.half * length2) return false;
      chalk(beneath, rgb);
      return true;
    });
  }
  return out;
}

const char* ArtworkName(Artwork artwork) {
  switch (artwork) {
    case Artwork::Plain: return "plain";
    case Artwork::Textured: return "textured";
    case Artwork::Lit: return "lit";
    case Artwork::FaintLogo: return "faint-logo";
    case Artwork::RoundLogo: return "round-logo";
    case Artwork::SpotsAndLines: return "spots-lines";
  }
  return "";
}

Image WithArtwork(const Image& picture, int layout, Artwork artwork) {
  switch (artwork) {
    case Artwork::Plain: return Shaded(picture, layout);
    case Artwork::Textured: return Textured(picture, layout);
    case Artwork::Lit: return LitFromSide(picture, layout, "left");
    case Artwork::FaintLogo: return WithFaintLogo(picture, layout);
    case Artwork::RoundLogo: return WithRoundLogo(picture, layout);
    case Artwork::SpotsAndLines: return WithSpotsAndLines(picture, layout);
  }
  // Reached only by a value outside the enumerators; the picture then comes back unchanged, unlike
  // in the cases above.
  return picture;
}

}  // namespace vyr::scene
