// The program's icon: a pool table seen from above with a ball, its aim line to a corner pocket
// and the ghost ball behind it, drawn with 4 x 4 samples per pixel; and the .ico encoder.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "image/bmp.h"
#include "make_assets.h"
#include "raster.h"
#include "tracking/tracking.h"

namespace vyr::assets {
namespace {

// The scene is laid out on a square of 1000 x 1000 units, whatever the icon's size.
constexpr int kUnits = 1000;
constexpr int kSamples = 4;  // per pixel and direction

struct Box {
  int left, top, right, bottom, radius;  // a rectangle with rounded corners
};

bool InBox(const Box& b, int x, int y) {
  const int cx = std::clamp(x, b.left + b.radius, b.right - b.radius);
  const int cy = std::clamp(y, b.top + b.radius, b.bottom - b.radius);
  return Dist2(x - cx, y - cy) <= static_cast<std::int64_t>(b.radius) * b.radius;
}

// Whether (x, y) lies within `halfWidth` of the segment from a to b.
bool NearSegment(int ax, int ay, int bx, int by, int x, int y, int halfWidth) {
  const std::int64_t dx = bx - ax, dy = by - ay;
  const std::int64_t px = x - ax, py = y - ay;
  const std::int64_t along = px * dx + py * dy;
  const std::int64_t length2 = dx * dx + dy * dy;
  const std::int64_t w2 = static_cast<std::int64_t>(halfWidth) * halfWidth;
  if (along <= 0) return Dist2(px, py) <= w2;
  if (along >= length2) return Dist2(x - bx, y - by) <= w2;
  const std::int64_t cross = px * dy - py * dx;
  return cross * cross <= w2 * length2;
}

constexpr Box kTable{40, 190, 960, 810, 110};
constexpr Box kInsideOutline{85, 235, 915, 765, 65};
constexpr Box kCloth{150, 300, 850, 700, 0};
constexpr int kPocketRadius = 62;
constexpr int kPockets[6][2] = {{150, 300}, {500, 285}, {850, 300}, {150, 700}, {500, 715}, {850, 700}};
constexpr int kBallX = 430, kBallY = 540, kBallRadius = 80;
constexpr int kTargetX = 850, kTargetY = 300;  // the top-right pocket
// The ghost ball: two ball radii behind the ball on the line from the pocket through the ball.
constexpr int kGhostX = 291, kGhostY = 619;

constexpr Colour kOutline = Rgb(60, 34, 16);
constexpr Colour kIconCloth = Rgb(28, 122, 80);
constexpr Colour kHole = Rgb(16, 14, 12);
constexpr Colour kBall = Rgb(240, 236, 220);
constexpr Colour kAimLine = Rgb(0, 255, 255);   // the overlay's cyan
constexpr Colour kGhostRing = Rgb(255, 0, 0);   // the overlay's red

// The colour of the scene at (x, y) in units, or nothing where the icon is transparent.
std::optional<Colour> SceneAt(int x, int y) {
  if (!InBox(kTable, x, y)) return std::nullopt;
  const std::int64_t ball2 = Dist2(x - kBallX, y - kBallY);
  if (ball2 <= static_cast<std::int64_t>(kBallRadius) * kBallRadius) {
    // Lit from the top left: brighter towards that side, darker at the lower right rim.
    const std::int64_t shade = Dist2(x - (kBallX - 30), y - (kBallY - 30));
    return Mix(kBall, Rgb(150, 140, 120), static_cast<int>(shade * 160 / (110 * 110)));
  }
  const std::int64_t ghost2 = Dist2(x - kGhostX, y - kGhostY);
  if (ghost2 <= (kBallRadius + 14) * (kBallRadius + 14) && ghost2 >= (kBallRadius - 14) * (kBallRadius - 14)) {
    return kGhostRing;
  }
  if (NearSegment(kBallX, kBallY, kTargetX, kTargetY, x, y, 30)) return kAimLine;
  for (const auto& p : kPockets) {
    if (Dist2(x - p[0], y - p[1]) <= kPocketRadius * kPocketRadius) return kHole;
  }
  if (InBox(kCloth, x, y)) {
    const std::int64_t d2 = Dist2((x - 500) * 10 / 35, (y - 500) * 10 / 20);  // 1000 at the edges' middles
    return Scale(kIconCloth, 1000 - static_cast<int>(d2 * 180 / 2000));
  }
  if (!InBox(kInsideOutline, x, y)) return kOutline;
  return kSecondProbeColour;  // the copper rail of the pool tables
}


}  // namespace

IconPicture DrawIcon(int size) {
  if (size < 8 || size > 256) {
    throw std::invalid_argument("no icon of " + std::to_string(size) + " pixels (8 to 256 are drawn)");
  }
  IconPicture icon;
  icon.colour = Image(size, size);
  icon.alpha.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
  const int grid = size * kSamples;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int covered = 0;
      unsigned red = 0, green = 0, blue = 0;
      for (int j = 0; j < kSamples; ++j) {
        for (int i = 0; i < kSamples; ++i) {
          // The sample's centre, in units.
          const int ux = (2 * (x * kSamples + i) + 1) * kUnits / (2 * grid);
          const int uy = (2 * (y * kSamples + j) + 1) * kUnits / (2 * grid);
          const std::optional<Colour> c = SceneAt(ux, uy);
          if (!c) continue;
          ++covered;
          red += RedOf(*c);
          green += GreenOf(*c);
          blue += BlueOf(*c);
        }
      }
      if (covered == 0) continue;
      const unsigned n = static_cast<unsigned>(covered);
      icon.colour.Set(x, y, Rgb((red + n / 2) / n, (green + n / 2) / n, (blue + n / 2) / n));
      icon.alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>((covered * 255 + kSamples * kSamples / 2) / (kSamples * kSamples));
    }
  }
  return icon;
}

std::optional<std::vector<std::uint8_t>> EncodeIco(std::span<const IconPicture> pictures, std::string* error) {
  const auto fail = [error](std::string why) -> std::optional<std::vector<std::uint8_t>> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (pictures.empty()) return fail("an icon needs at least one picture");
  if (pictures.size() > 255) return fail("an icon holds at most 255 pictures");
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const Image& c = pictures[i].colour;
    const std::string which = "icon picture " + std::to_string(i + 1);
    if (c.Width() != c.Height()) {
      return fail(which + " is not square (" + std::to_string(c.Width()) + " x " + std::to_string(c.Height()) + ")");
    }
    if (c.Width() < 1 || c.Width() > 256) {
      return fail(which + " is " + std::to_string(c.Width()) + " pixels wide (1 to 256 fit in an icon)");
    }
    if (pictures[i].alpha.size() != static_cast<std::size_t>(c.Width()) * static_cast<std::size_t>(c.Height())) {
      return fail(which + " has " + std::to_string(pictures[i].alpha.size()) + " opacity values for " +
                  std::to_string(c.Width() * c.Height()) + " pixels");
    }
  }

  constexpr std::uint32_t kDirSize = 6, kEntrySize = 16, kInfoSize = 40;
  const auto maskStride = [](std::uint32_t side) { return (side + 31) / 32 * 4; };
  const auto imageSize = [&](std::uint32_t side) { return kInfoSize + side * side * 4 + maskStride(side) * side; };

  std::vector<std::uint8_t> out;
  PutLittleEndian16(out, 0);  // reserved
  PutLittleEndian16(out, 1);  // an icon, not a cursor
  PutLittleEndian16(out, static_cast<std::uint32_t>(pictures.size()));
  std::uint32_t offset = kDirSize + kEntrySize * static_cast<std::uint32_t>(pictures.size());
  for (const IconPicture& p : pictures) {
    const std::uint32_t side = static_cast<std::uint32_t>(p.colour.Width());
    out.push_back(static_cast<std::uint8_t>(side == 256 ? 0 : side));  // width; 0 stands for 256
    out.push_back(static_cast<std::uint8_t>(side == 256 ? 0 : side));  // height
    out.push_back(0);                                                  // no palette
    out.push_back(0);                                                  // reserved
    PutLittleEndian16(out, 1);                                                     // planes
    PutLittleEndian16(out, 32);                                                    // bits per pixel
    PutLittleEndian32(out, imageSize(side));
    PutLittleEndian32(out, offset);
    offset += imageSize(side);
  }
  for (const IconPicture& p : pictures) {
    const std::uint32_t side = static_cast<std::uint32_t>(p.colour.Width());
    PutLittleEndian32(out, kInfoSize);
    PutLittleEndian32(out, side);
    PutLittleEndian32(out, side * 2);  // the colour bitmap and the mask, one above the other
    PutLittleEndian16(out, 1);
    PutLittleEndian16(out, 32);
    PutLittleEndian32(out, 0);  // uncompressed
    PutLittleEndian32(out, side * side * 4 + maskStride(side) * side);
    PutLittleEndian32(out, 0);
    PutLittleEndian32(out, 0);
    PutLittleEndian32(out, 0);
    PutLittleEndian32(out, 0);
    const auto alphaAt = [&](std::uint32_t x, std::uint32_t y) { return p.alpha[y * side + x]; };
    for (std::uint32_t row = 0; row < side; ++row) {  // bottom-up
      const std::uint32_t y = side - 1 - row;
      for (std::uint32_t x = 0; x < side; ++x) {
        const std::uint8_t a = alphaAt(x, y);
        const Colour c = a == 0 ? 0 : p.colour.At(static_cast<int>(x), static_cast<int>(y));
        out.push_back(static_cast<std::uint8_t>(BlueOf(c)));
        out.push_back(static_cast<std::uint8_t>(GreenOf(c)));
        out.push_back(static_cast<std::uint8_t>(RedOf(c)));
        out.push_back(a);
      }
    }
    // The AND mask: a set bit leaves the screen showing through (the fully transparent pixels).
    for (std::uint32_t row = 0; row < side; ++row) {
      const std::uint32_t y = side - 1 - row;
      std::vector<std::uint8_t> bits(maskStride(side), 0);
      for (std::uint32_t x = 0; x < side; ++x) {
        if (alphaAt(x, y) == 0) bits[x / 8] = static_cast<std::uint8_t>(bits[x / 8] | (0x80u >> (x % 8)));
      }
      out.insert(out.end(), bits.begin(), bits.end());
    }
  }
  return out;
}

}  // namespace vyr::assets
