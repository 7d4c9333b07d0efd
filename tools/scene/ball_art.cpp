#include "ball_art.h"

#include <algorithm>
#include <cmath>

namespace vyr::scene {
namespace {

// Digits 0-9 in a 3 x 5 grid, one row a byte, the high bit of the three on the left.
constexpr unsigned char kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

constexpr Colour kEightBallColours[8] = {
    0x00D7FF,  // 1 yellow
    0xB04A1C,  // 2 blue
    0x2020D0,  // 3 red
    0x80286A,  // 4 purple
    0x1C7CF0,  // 5 orange
    0x3C8C1E,  // 6 green
    0x1E2878,  // 7 maroon
    0x141414,  // 8 black
};

constexpr Colour kSnookerColours[7] = {
    0x2020C8,  // red
    0x1CD8F0,  // yellow
    0x3C8C1E,  // green
    0x1E4A7C,  // brown
    0xB04A1C,  // blue
    0x9A7CF0,  // pink
    0x141414,  // black
};

// The light: from the upper left and in front; the highlight halfway to the viewer.
struct Vec {
  double x, y, z;
};
Vec Normalised(Vec v) {
  const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / n, v.y / n, v.z / n};
}
const Vec kLight = Normalised({-0.45, -0.55, 0.70});
const Vec kHalfway = Normalised({kLight.x, kLight.y, kLight.z + 1.0});

// Whether the point (dx, dy) pixels from the centre falls on a stroke of the ball's number.
bool OnDigit(int number, double dx, double dy) {
  const int tens = number / 10, units = number % 10;
  const int count = tens > 0 ? 2 : 1;
  const double width = count * 3 + (count - 1);  // a column of space between two digits
  const double gx = dx + width / 2.0, gy = dy + 2.5;
  if (gx < 0 || gy < 0 || gx >= width || gy >= 5) return false;
  int column = static_cast<int>(gx);
  const int row = static_cast<int>(gy);
  int digit = count == 2 ? tens : units;
  if (count == 2 && column >= 4) {
    column -= 4;
    digit = units;
  } else if (column == 3) {
    return false;
  }
  return ((kDigits[digit][row] >> (2 - column)) & 1u) != 0;
}

// The colour of the ball's surface at (dx, dy) pixels from its centre, inside the disc.
void Surface(const BallLook& look, double r, double dx, double dy, double rgb[3]) {
  const double u = dx / r, v = dy / r;
  const double z = std::sqrt(std::max(0.0, 1.0 - u * u - v * v));
  Colour base = look.colour;
  // Across the band: level for an angle of 0, turned with the ball for any other.
  const double across = look.bandAngle == 0 ? v : v * std::cos(look.bandAngle) - u * std::sin(look.bandAngle);
  if (look.striped && std::fabs(across) > 0.5) base = 0xF4F4F4;
  if (look.number > 0 && dx * dx + dy * dy <= (0.45 * r) * (0.45 * r)) {
    base = OnDigit(look.number, dx, dy) ? 0x101010 : 0xF4F4F4;
  }
  const double diffuse = std::max(0.0, u * kLight.x + v * kLight.y + z * kLight.z);
  const double shade = 0.55 + 0.5 * diffuse;
  const double specular = 0.6 * std::pow(std::max(0.0, u * kHalfway.x + v * kHalfway.y + z * kHalfway.z), 28.0);
  const unsigned channels[3] = {RedOf(base), GreenOf(base), BlueOf(base)};
  for (int c = 0; c < 3; ++c) rgb[c] = std::min(255.0, channels[c] * shade + 255.0 * specular);
}

}  // namespace

BallLook EightBallLook(int n) {
  if (n <= 0 || n > 15) return kCueBall;
  if (n <= 8) return {kEightBallColours[n - 1], false, n};
  return {kEightBallColours[n - 9], true, n};
}

BallLook SnookerLook(int i) {
  if (i <= 0 || i > 21) return kCueBall;
  if (i <= 15) return {kSnookerColours[0], false, 0};
  return {kSnookerColours[i - 15], false, 0};
}

void DrawShadedBall(Image& canvas, double cx, double cy, double r, const BallLook& look) {
  DrawBall(canvas, cx, cy, r, look, BallDrawing{});
}

double SpriteCentre(double centre) { return std::floor(centre + 0.5); }

void DrawBall(Image& canvas, double cx, double cy, double r, const BallLook& look, const BallDrawing& how) {
  if (!(r > 0) || !std::isfinite(cx) || !std::isfinite(cy)) return;
  if (how.sprite) {
    cx = SpriteCentre(cx);
    cy = SpriteCentre(cy);
  }
  if (how.flat || how.edge != BallEdge::Covered) {
    // One sample at the pixel's centre: its colour, and the share of the ball by its distance.
    const double reach = r + 1 + (how.edge == BallEdge::HalfPixel ? std::max(0.0, how.blendWidth - 1) / 2 : 0.0);
    const int x0 = std::max(0, static_cast<int>(std::floor(cx - reach)));
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - reach)));
    const int x1 = std::min(canvas.Width() - 1, static_cast<int>(std::ceil(cx + reach)));
    const int y1 = std::min(canvas.Height() - 1, static_cast<int>(std::ceil(cy + reach)));
    constexpr int kSteps = 16;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
        int inside = 0;
        double rgb[3];
        if (how.edge == BallEdge::Covered) {
          // The share of 16 samples, as DrawShadedBall takes it, in the flat colour.
          for (int sy = 0; sy < 4; ++sy) {
            for (int sx = 0; sx < 4; ++sx) {
              const double ux = x + (sx + 0.5) / 4 - 0.5 - cx, uy = y + (sy + 0.5) / 4 - 0.5 - cy;
              inside += ux * ux + uy * uy <= r * r ? 1 : 0;
            }
          }
        } else if (how.edge == BallEdge::HalfPixel) {
          const double w = std::max(how.blendWidth, 0.01);
          inside = static_cast<int>(std::lround(std::clamp((r + w / 2 - d) / w, 0.0, 1.0) * kSteps));
        } else {
          inside = d <= r ? kSteps : 0;
        }
        if (inside == 0) continue;
        if (how.flat) {
          rgb[0] = RedOf(look.colour);
          rgb[1] = GreenOf(look.colour);
          rgb[2] = BlueOf(look.colour);
        } else {
          // The shaded surface at the nearest point of the disc.
          const double k = d > r * 0.999 ? r * 0.999 / d : 1.0;
          Surface(look, r, dx * k, dy * k, rgb);
        }
        const double sum[3] = {rgb[0] * inside, rgb[1] * inside, rgb[2] * inside};
        BlendSamples(canvas, x, y, sum, inside, kSteps);
      }
    }
    return;
  }
  constexpr int kSamples = 4;
  const int x0 = std::max(0, static_cast<int>(std::floor(cx - r - 1)));
  const int y0 = std::max(0, static_cast<int>(std::floor(cy - r - 1)));
  const int x1 = std::min(canvas.Width() - 1, static_cast<int>(std::ceil(cx + r + 1)));
  const int y1 = std::min(canvas.Height() - 1, static_cast<int>(std::ceil(cy + r + 1)));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      double sum[3] = {0, 0, 0};
      int inside = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double dx = x + (sx + 0.5) / kSamples - 0.5 - cx;
          const double dy = y + (sy + 0.5) / kSamples - 0.5 - cy;
          if (dx * dx + dy * dy > r * r) continue;
          double rgb[3];
          Surface(look, r, dx, dy, rgb);
          for (int c = 0; c < 3; ++c) sum[c] += rgb[c];
          ++inside;
        }
      }
      BlendSamples(canvas, x, y, sum, inside, kSamples * kSamples);
    }
  }
}

void BlendSamples(Image& canvas, int x, int y, const double sum[3], int inside, int samples) {
  if (inside <= 0 || samples <= 0) return;
  const Colour under = canvas.At(x, y);
  const double cover = static_cast<double>(inside) / samples;
  const unsigned beneath[3] = {RedOf(under), GreenOf(under), BlueOf(under)};
  unsigned out[3];
  for (int c = 0; c < 3; ++c) {
    const double value = sum[c] / inside * cover + beneath[c] * (1.0 - cover);
    out[c] = static_cast<unsigned>(std::clamp(std::lround(value), 0L, 255L));
  }
  canvas.Set(x, y, Rgb(out[0], out[1], out[2]));
}

}  // namespace vyr::scene
