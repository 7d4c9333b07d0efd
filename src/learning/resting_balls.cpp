/*
 * Finds discs of a known radius in one frame by checking that the colour changes across the rim
 * nearly all the way round. The search area is reduced to half-resolution cells, an edge threshold
 * is taken from the area's own texture, and a summed table of edges rejects plain spots cheaply.
 * Cells that pass have their rim sampled, are sorted best first and thinned by distance, and each
 * survivor is then placed on the full-resolution pixels. Each step reads what an earlier one left
 * in the caller's work space, which is refilled before it is read, so only its capacity carries
 * over between calls.
 */
#include "learning/resting_balls.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vyr {
namespace {

// Bit 30 is the first one free above three 10-bit channel sums, and Contrast masks it away, so
// marking a cell does not alter its colour.
constexpr std::uint32_t kHiddenCell = 1u << 30;
constexpr double kPi = 3.14159265358979323846;
// An edge is a difference above this many times the cloth's usual one between nearby cells, and
// never below kLeastContrast per channel sum (of plain pixels).
constexpr int kLeastContrast = 10;
constexpr int kTextureFactor = 2;

// Adds up the absolute differences of the three channel sums. Each sum covers four pixels, so a
// difference of 10 in one channel of plain pixels counts as 40 here.
int Contrast(std::uint32_t a, std::uint32_t b) {
  const auto channel = [](std::uint32_t v, int shift) { return static_cast<int>((v >> shift) & 1023u); };
  return std::abs(channel(a, 0) - channel(b, 0)) + std::abs(channel(a, 10) - channel(b, 10)) + std::abs(channel(a, 20) - channel(b, 20));
}

}  // namespace

std::vector<RestingBall> FindRestingBalls(const Image& frame, const std::vector<PixelBox>& centres, double radius,
                                          const SampleMask& hidden, RestingBallWork& work) {
  std::vector<RestingBall> found;
  PixelBox box;
  std::vector<PixelBox> boxes;
  // The separate boxes are kept beside their union: the union sets the area to work on, but it may
  // also span ground that lies in none of them.
  for (const PixelBox& c : centres) {
    const PixelBox clipped = ClipBox(c, frame.Width(), frame.Height());
    if (clipped.Empty()) continue;
    boxes.push_back(clipped);
    box = UnionBox(box, clipped);
  }
  // Written as a negated comparison so that a NaN radius is turned away too.
  if (box.Empty() || !(radius >= 2) || radius > 200) return found;
  // A mask of another size cannot be matched to the frame's pixels, so it is ignored as a whole.
  const bool masked = hidden.Width() == frame.Width() && hidden.Height() == frame.Height() && !hidden.Empty();
  // The cells: 2 x 2 pixels summed, over the box grown by the rim's reach. Half the resolution
  // halves the texture's noise and quarters the work; a ball's radius stays several cells.
  const int grow = static_cast<int>(std::ceil(radius)) + 4;
  const PixelBox area = ClipBox({box.left - grow, box.top - grow, box.width + 2 * grow, box.height + 2 * grow}, frame.Width(), frame.Height());
  // Halving rounds down, so an odd last column or row is dropped and the reads at 2 * cx + 1 and y
  // + 1 stay inside the area.
  const int cw = area.width / 2, ch = area.height / 2;
  if (cw < 4 || ch < 4) return found;
  work.cells.resize(static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch));
  for (int cy = 0; cy < ch; ++cy) {
    const int y = area.top + 2 * cy;
    const Colour* a = frame.Row(y) + area.left;
    const Colour* b = frame.Row(y + 1) + area.left;
    std::uint32_t* out = work.cells.data() + static_cast<std::size_t>(cy) * static_cast<std::size_t>(cw);
    for (int cx = 0; cx < cw; ++cx) {
      const Colour p[4] = {a[2 * cx], a[2 * cx + 1], b[2 * cx], b[2 * cx + 1]};
      std::uint32_t r = 0, g = 0, bl = 0;
      for (const Colour c : p) {
        r += RedOf(c);
        g += GreenOf(c);
        bl += BlueOf(c);
      }
      // Four channel values of 255 add up to 1020, which fits in 10 bits, so no sum spills into
      // its neighbour.
      out[cx] = r | g << 10 | bl << 20;
    }
    // One hidden pixel spoils the sum of its whole cell, so any of the four marks it. This has to
    // follow the assignment above, which would wipe the bit.
    if (masked) {
      for (int dy = 0; dy < 2; ++dy) {
        for (int cx = 0; cx < cw; ++cx) {
          if (hidden.Out(area.left + 2 * cx, y + dy) || hidden.Out(area.left + 2 * cx + 1, y + dy)) out[cx] |= kHiddenCell;
        }
      }
    }
  }
  const auto cell = [&](int cx, int cy) { return work.cells[static_cast<std::size_t>(cy) * static_cast<std::size_t>(cw) + static_cast<std::size_t>(cx)]; };

  // The cloth's own texture: the usual difference between cells two apart, most of which are cloth.
  work.contrasts.clear();
  for (int cy = 0; cy < ch; cy += 3) {
    for (int cx = 0; cx + 2 < cw; cx += 2) work.contrasts.push_back(static_cast<std::uint32_t>(Contrast(cell(cx, cy), cell(cx + 2, cy))));
  }
  if (work.contrasts.empty()) return found;
  // The upper quartile rather than the mean, so that a minority of strong differences at balls and
  // cushions does not raise the threshold. With 100 samples it is the one at index 75; a quartile
  // of 12 gives the floor of 40, one of 30 gives 60.
  const auto quartile = work.contrasts.begin() + static_cast<std::ptrdiff_t>(work.contrasts.size() * 3 / 4);
  std::nth_element(work.contrasts.begin(), quartile, work.contrasts.end());
  const int threshold = std::max(4 * kLeastContrast, kTextureFactor * static_cast<int>(*quartile));

  // Cells with an edge to the right or below, summed so that any box of them is four look-ups.
  const std::size_t stride = static_cast<std::size_t>(cw) + 1;
  // The extra first row and column stay zero, so a box that starts at cell 0 needs no special
  // case.
  work.edges.assign(stride * (static_cast<std::size_t>(ch) + 1), 0);
  for (int cy = 0; cy < ch; ++cy) {
    std::int32_t rowSum = 0;
    for (int cx = 0; cx < cw; ++cx) {
      const std::uint32_t c = cell(cx, cy);
      const bool edge = (cx + 1 < cw && Contrast(c, cell(cx + 1, cy)) > threshold) || (cy + 1 < ch && Contrast(c, cell(cx, cy + 1)) > threshold);
      rowSum += edge;
      const std::size_t at = (static_cast<std::size_t>(cy) + 1) * stride + static_cast<std::size_t>(cx) + 1;
      work.edges[at] = work.edges[at - stride] + rowSum;
    }
  }
  // Both ends are inclusive and nothing is clamped: the caller must keep the box on the cells.
  const auto edgesIn = [&](int x0, int y0, int x1, int y1) {  // cells [x0, x1] x [y0, y1]
    const auto at = [&](int x, int y) { return work.edges[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)]; };
    return at(x1 + 1, y1 + 1) - at(x0, y1 + 1) - at(x1 + 1, y0) + at(x0, y0);
  };

  // The rim's samples, in cells from the centre cell: just inside and just outside the edge.
  const double half = radius / 2.0;
  std::array<int, kRimDirections> inX{}, inY{}, outX{}, outY{};
  for (int d = 0; d < kRimDirections; ++d) {
    const double a = 2.0 * kPi * d / kRimDirections, c = std::cos(a), s = std::sin(a);
    inX[static_cast<std::size_t>(d)] = static_cast<int>(std::lround(c * (half - 1.25)));
    inY[static_cast<std::size_t>(d)] = static_cast<int>(std::lround(s * (half - 1.25)));
    outX[static_cast<std::size_t>(d)] = static_cast<int>(std::lround(c * (half + 1.25)));
    outY[static_cast<std::size_t>(d)] = static_cast<int>(std::lround(s * (half + 1.25)));
  }
  // Covers the farthest outer sample and is never less than boxSide, so a centre kept this far
  // from the border needs no range checks for its rim or its edge box.
  const int reach = static_cast<int>(std::ceil(half + 1.25)) + 1;
  const int boxSide = static_cast<int>(std::ceil(half)) + 1;
  const int leastEdges = std::max(3, static_cast<int>(half));
  // Centres: cells whose centre lies in the box, with the whole rim on the cells.
  const int cx0 = std::max(reach, (box.left - area.left) / 2), cx1 = std::min(cw - 1 - reach, (box.left + box.width - area.left) / 2);
  const int cy0 = std::max(reach, (box.top - area.top) / 2), cy1 = std::min(ch - 1 - reach, (box.top + box.height - area.top) / 2);
  work.candidates.clear();
  constexpr int kMayFail = kRimDirections - kRimEdgesNeeded;
  for (int cy = cy0; cy <= cy1; ++cy) {
    for (int cx = cx0; cx <= cx1; ++cx) {
      // Four look-ups spare most plain cloth the rim test. The count ignores the hidden bit; the
      // rim test is what honours it.
      if (edgesIn(cx - boxSide, cy - boxSide, cx + boxSide, cy + boxSide) < leastEdges) continue;
      const int px = area.left + 2 * cx, py = area.top + 2 * cy;
      bool inside = false;
      for (const PixelBox& b : boxes) inside = inside || b.Contains(px, py);
      if (!inside) continue;
      int failed = 0, rim = 0, strength = 0;
      // Stops at the ninth failure, since 16 of 24 can then no longer be reached. A centre that
      // survives has been through every direction, so its rim count is complete.
      for (int d = 0; d < kRimDirections && failed <= kMayFail; ++d) {
        const std::size_t k = static_cast<std::size_t>(d);
        const std::uint32_t in = cell(cx + inX[k], cy + inY[k]), out = cell(cx + outX[k], cy + outY[k]);
        // A hidden cell on either side gives no contrast and therefore counts as a failed
        // direction.
        const int contrast = ((in | out) & kHiddenCell) == 0 ? Contrast(in, out) : 0;
        if (contrast > threshold) {
          ++rim;
          // Capped so that a few very strong edges cannot outweigh an even rim: at a threshold of
          // 40, a contrast of 500 adds 120.
          strength += std::min(contrast, 3 * threshold);
        } else {
          ++failed;
        }
      }
      if (failed > kMayFail) continue;
      work.candidates.push_back({rim, strength, cy * cw + cx});
    }
  }
  // The best rims first; each ball found takes the candidates near it.
  std::sort(work.candidates.begin(), work.candidates.end(), [](const RestingBallWork::Candidate& a, const RestingBallWork::Candidate& b) {
    return a.rim != b.rim ? a.rim > b.rim : a.strength != b.strength ? a.strength > b.strength : a.cell < b.cell;
  });
  // Well below the two radii between touching balls, so both of those stay: for a radius of 10,
  // centres closer than 13 pixels are merged while touching ones are 20 apart.
  const double apart = 1.3 * radius;
  for (const RestingBallWork::Candidate& c : work.candidates) {
    // Whole numbers are pixel centres here, so the middle of a cell covering pixels n and n + 1 is
    // n + 0.5.
    const double x = area.left + 2.0 * (c.cell % cw) + 0.5, y = area.top + 2.0 * (c.cell / cw) + 0.5;
    bool taken = false;
    for (const RestingBall& b : found) taken = taken || (b.x - x) * (b.x - x) + (b.y - y) * (b.y - y) < apart * apart;
    if (!taken) found.push_back({x, y, c.rim});
  }
  // Each centre to the pixel: where the difference across a circle of the radius is greatest.
  std::array<double, kRimDirections> cosines{}, sines{};
  for (int d = 0; d < kRimDirections; ++d) {
    cosines[static_cast<std::size_t>(d)] = std::cos(2.0 * kPi * d / kRimDirections);
    sines[static_cast<std::size_t>(d)] = std::sin(2.0 * kPi * d / kRimDirections);
  }
  // Only ever clears the flag, so one flag can cover both reads of a direction.
  const auto pixel = [&](double x, double y, bool* ok) -> Colour {
    const int ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y));
    if (ix < 0 || iy < 0 || ix >= frame.Width() || iy >= frame.Height() || (masked && hidden.Out(ix, iy))) {
      *ok = false;
      return 0;
    }
    return frame.At(ix, iy);
  };
  const auto across = [&](double x0, double y0) {
    long long sum = 0;
    for (std::size_t d = 0; d < cosines.size(); ++d) {
      bool ok = true;
      const Colour in = pixel(x0 + cosines[d] * (radius - 1.5), y0 + sines[d] * (radius - 1.5), &ok);
      const Colour out = pixel(x0 + cosines[d] * (radius + 1.5), y0 + sines[d] * (radius + 1.5), &ok);
      // A direction with either end hidden or off the frame adds nothing to the sum.
      if (!ok) continue;
      sum += std::abs(static_cast<int>(RedOf(in)) - static_cast<int>(RedOf(out))) +
             std::abs(static_cast<int>(GreenOf(in)) - static_cast<int>(GreenOf(out))) +
             std::abs(static_cast<int>(BlueOf(in)) - static_cast<int>(BlueOf(out)));
    }
    return sum;
  };
  for (RestingBall& b : found) {
    // Tries the 49 whole-pixel centres up to 3 pixels either way. On equal sums the first one
    // tried stays, and the rim count remains that of the cell search.
    const double x0 = std::floor(b.x), y0 = std::floor(b.y);
    long long best = -1;
    double bx = b.x, by = b.y;
    for (int dy = -3; dy <= 3; ++dy) {
      for (int dx = -3; dx <= 3; ++dx) {
        const long long sum = across(x0 + dx, y0 + dy);
        if (sum > best) {
          best = sum;
          bx = x0 + dx;
          by = y0 + dy;
        }
      }
    }
    b.x = bx;
    b.y = by;
  }
  return found;
}

}  // namespace vyr
