#include "detection/all_balls.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace vyr {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A blob smaller than this share of a ball's disc is no ball, not even a partly hidden one.
constexpr double kMinBlobShare = 0.3;
// The core of a ball: the pixels around which a disc of radius about r - kCoreMargin lies wholly
// on the blob. Only the middle of a ball of radius r has them; a touching neighbour, a line or a cue
// stick has none.
constexpr double kCoreMargin = 1.0;
// A core around which a disc of r + kOversize fits lies in something bigger than a ball.
constexpr double kOversize = 3.0;
// A whole ball: this share of its disc (shrunk by half a pixel) differs from the empty table; the
// anti-aliased edge reaches further out, so a ball in full view leaves no pixel of it out.
constexpr double kWholeShare = 0.98;
// A partly hidden ball: at least this share of a disc shows, along at least this much of its edge.
constexpr double kPartShare = 0.4;
constexpr int kEdgeSectors = 16;
constexpr int kMinEdgeSectors = 7;
// Lines up to twice this many pixels wide (a guide line) are thin: no part of a ball.
constexpr int kThin = 2;
// The cue ball: this share of its middle is white.
constexpr double kCueWhiteShare = 0.8;
// A ball's kind is read in the ring from kRingInner to kRingOuter radii round its centre: outside
// the white spot that carries a numbered ball's number (under half a radius) and inside the rim,
// whose shading and blending with the cloth say nothing of the ball.
constexpr double kRingInner = 0.55, kRingOuter = 0.85;
// A stripe ball's white caps fill about half of that ring, in any direction of its band; a
// coloured ball's highlight a few hundredths.
constexpr double kStripeWhiteShare = 0.22;
// Black: no channel of the pixel reaches this (the eight ball's shaded black stays near 20, the
// darkest of the coloured balls, the maroon, keeps its red above 60 in the deepest shade).
constexpr unsigned kBlackAtMost = 45;
// Snooker's red: red over this many times both green and blue (the brown and the pink stay under
// twice).
constexpr unsigned kRedOver = 3;

// What the grid of a blob says of each pixel.
enum : std::uint8_t {
  kOn = 1,          // differs from the empty table: part of the blob
  kCore = 2,        // (a block of the half-size blob) a core
  kLeft = 4,        // on the blob and near no whole ball found
  kTaken = 32,      // (a block of the half-size blob) already in a group of cores
  kGrouped = 64,    // already in a region of what is left
};

// Whole-number floor and ceiling of values well within the range of int.
inline int Floor(double v) {
  const int i = static_cast<int>(v);
  return i - (v < i ? 1 : 0);
}
inline int Ceil(double v) {
  const int i = static_cast<int>(v);
  return i + (v > i ? 1 : 0);
}

using Run = BallScanWork::Run;
using Span = BallScanWork::Span;

struct Found {
  double x, y;  // grid coordinates
  bool whole;
};

// One blob: its runs by row and a grid of flags over its bounding box and a margin of a pixel.
class Blob {
 public:
  Blob(BallScanWork& w, int first, int last) : w_(w) {
    int x0 = w.runs[static_cast<std::size_t>(first)].x0, x1 = x0, y0 = w.runs[static_cast<std::size_t>(first)].y, y1 = y0;
    for (int i = first; i < last; ++i) {
      const Run& run = w.runs[static_cast<std::size_t>(i)];
      x0 = std::min(x0, run.x0);
      x1 = std::max(x1, run.x1);
      y1 = std::max(y1, run.y);
    }
    originX_ = x0 - 1;
    originY_ = y0 - 1;
    width_ = x1 - x0 + 2;
    height_ = y1 - y0 + 3;
    w.grid.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    w.rowFirst.assign(static_cast<std::size_t>(height_) + 1, last);
    for (int i = last - 1; i >= first; --i) {  // the runs are sorted by row, then column
      const Run& run = w.runs[static_cast<std::size_t>(i)];
      w.rowFirst[static_cast<std::size_t>(run.y - originY_)] = i;
      std::fill_n(w.grid.begin() + static_cast<std::ptrdiff_t>(Index(run.x0 - originX_, run.y - originY_)),
                  run.x1 - run.x0, kOn);
    }
    for (int y = height_ - 1; y >= 0; --y) {  // rows without runs start where the next row does
      w.rowFirst[static_cast<std::size_t>(y)] = std::min(w.rowFirst[static_cast<std::size_t>(y)], w.rowFirst[static_cast<std::size_t>(y) + 1]);
    }
  }

  int Width() const { return width_; }
  int Height() const { return height_; }
  int OriginX() const { return originX_; }
  int OriginY() const { return originY_; }
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }
  bool Inside(int x, int y) const {
    return static_cast<unsigned>(x) < static_cast<unsigned>(width_) && static_cast<unsigned>(y) < static_cast<unsigned>(height_);
  }
  bool On(int x, int y) const { return Inside(x, y) && (w_.grid[Index(x, y)] & kOn) != 0; }
  std::uint8_t& Flags(int x, int y) { return w_.grid[Index(x, y)]; }

  // The runs of grid row y, as grid columns [a, b).
  template <typename Visit>
  void ForRuns(int y, Visit visit) const {
    if (y < 0 || y >= height_) return;
    for (int i = w_.rowFirst[static_cast<std::size_t>(y)]; i < w_.rowFirst[static_cast<std::size_t>(y) + 1]; ++i) {
      const Run& run = w_.runs[static_cast<std::size_t>(i)];
      visit(run.x0 - originX_, run.x1 - originX_);
    }
  }
  // Whether columns a to b of row y all lie on the blob.
  bool Covered(int y, int a, int b) const {
    bool covered = false;
    ForRuns(y, [&](int x0, int x1) { covered = covered || (x0 <= a && b < x1); });
    return covered;
  }
  // Whether the disc around the pixel lies wholly on the blob; `half` holds the disc's half-width
  // on each row from its middle out.
  bool DiscFits(int x, int y, const std::vector<int>& half) const {
    for (int dy = static_cast<int>(half.size()) - 1; dy >= 0; --dy) {  // the far rows first: they fail first
      const int h = half[static_cast<std::size_t>(dy)];
      if (!Covered(y - dy, x - h, x + h) || !Covered(y + dy, x - h, x + h)) return false;
    }
    return true;
  }
  // The half-widths of a disc of this radius, row by row from its middle out.
  static std::vector<int> HalfWidths(double radius) {
    std::vector<int> half;
    for (int dy = 0; dy <= static_cast<int>(std::floor(radius)); ++dy) {
      half.push_back(static_cast<int>(std::floor(std::sqrt(radius * radius - dy * dy))));
    }
    return half;
  }

  // The pixels of the blob within `reach` of (cx, cy), row by row as sums: count, sum of x, of y.
  // `keep` narrows each row's span [a, b] further (for the pixels nearer another ball).
  template <typename Keep>
  void SumDisc(double cx, double cy, double reach, Keep keep, double& n, double& sx, double& sy) const {
    n = sx = sy = 0;
    const int y0 = std::max(0, Ceil(cy - reach));
    const int y1 = std::min(height_ - 1, Floor(cy + reach));
    for (int y = y0; y <= y1; ++y) {
      const double half = std::sqrt(std::max(0.0, reach * reach - (y - cy) * (y - cy)));
      int a = Ceil(cx - half), b = Floor(cx + half);
      keep(y, a, b);
      if (a > b) continue;
      ForRuns(y, [&](int x0, int x1) {
        const int lo = std::max(a, x0), hi = std::min(b, x1 - 1);
        if (lo > hi) return;
        const double count = hi - lo + 1;
        n += count;
        sx += static_cast<double>(lo + hi) * count / 2;
        sy += y * count;
      });
    }
  }
  // How many pixel centres lie within `reach` of (cx, cy), on the blob or not.
  static double DiscArea(double cx, double cy, double reach) {
    double all = 0;
    for (int y = Ceil(cy - reach); y <= Floor(cy + reach); ++y) {
      const double half = std::sqrt(std::max(0.0, reach * reach - (y - cy) * (y - cy)));
      all += std::max(0, Floor(cx + half) - Ceil(cx - half) + 1);
    }
    return all;
  }

 private:
  BallScanWork& w_;
  int originX_ = 0, originY_ = 0, width_ = 0, height_ = 0;
};

class BlobSplitter {
 public:
  BlobSplitter(BallScanWork& w, Blob& blob, double r) : w_(w), blob_(blob), r_(r) {}

  // The balls of the blob: whole ones from their cores, then partly hidden ones from what is left.
  // A blob of the size and shape of one ball needs no cores: its middle is the ball's.
  void Split(std::vector<Found>& found, double area) {
    w_.halfFirst.clear();  // the half-size blob is made when first needed
    const bool single = LooksLikeOneBall(area);
    if (!single) {
      FindCores();
      Refine();
    }
    const double inner = r_ - 0.5;
    for (std::size_t i = 0; i < w_.seedX.size(); ++i) {
      double n = 0, sx = 0, sy = 0;
      blob_.SumDisc(w_.seedX[i], w_.seedY[i], inner, [](int, int&, int&) {}, n, sx, sy);
      if (n >= kWholeShare * Blob::DiscArea(w_.seedX[i], w_.seedY[i], inner)) found.push_back({w_.seedX[i], w_.seedY[i], true});
    }
    if (single && !found.empty()) return;  // nothing of such a blob lies beyond its ball
    // What the whole balls' own pixels leave of the blob bounds what lies beyond them all.
    if (!single) {
      double rest = area;
      for (std::size_t i = 0; i < w_.seedX.size(); ++i) {
        for (const Found& f : found) {
          if (f.x == w_.seedX[i] && f.y == w_.seedY[i]) rest -= w_.owned[i];
        }
      }
      if (rest < kPartShare * kPi * r_ * r_) return;
    }
    FindPartBalls(found);
  }

  bool LooksLikeOneBall(double area) {
    const double span = 2 * r_ + 1, disc = kPi * (r_ + 0.5) * (r_ + 0.5);
    const int width = blob_.Width() - 2, height = blob_.Height() - 2;
    if (width < span - 2 || width > span + 3 || height < span - 2 || height > span + 3) return false;
    if (area < 0.85 * disc || area > 1.15 * disc) return false;
    double n = 0, sx = 0, sy = 0;
    blob_.SumDisc(blob_.Width() / 2.0, blob_.Height() / 2.0, 2 * r_, [](int, int&, int&) {}, n, sx, sy);
    w_.seedX.assign(1, sx / n);
    w_.seedY.assign(1, sy / n);
    return true;
  }

 private:
  // Seeds at the cores: the middle of each connected group of core pixels. The cores are worked
  // out on the blob at half size (a block of two by two pixels is on when all four are): they
  // only seed the search for each middle, which then runs on every pixel.
  void FindCores() {
    w_.seedX.clear();
    w_.seedY.clear();
    HalveBlob();
    const int width = (blob_.Width() + 1) / 2, height = (blob_.Height() + 1) / 2;
    const double core = (r_ - kCoreMargin) / 2 - 0.75;  // a block's worth less: blocks lose edges
    const int reach = static_cast<int>(std::floor(core));
    w_.halfWidth.resize(static_cast<std::size_t>(reach) + 1);
    for (int dy = 0; dy <= reach; ++dy) {
      w_.halfWidth[static_cast<std::size_t>(dy)] = static_cast<int>(std::floor(std::sqrt(core * core - dy * dy)));
    }
    // The rows a row apart are looked at spread out (the far ones, then the middle, the quarters,
    // ...), so that a gap anywhere in the disc ends the look soon.
    w_.order.clear();
    for (int step = reach; step >= 1; step /= 2) {
      for (int dy = reach; dy >= 1; dy -= step) {
        if (std::find(w_.order.begin(), w_.order.end(), dy) == w_.order.end()) w_.order.push_back(dy);
      }
    }
    // On each row, the columns around which the disc fits: for every row dy away, those whose
    // span of half-width h(dy) one run of that row covers; row by row, intersected. Room for
    // every span a row can hold: at most one for every other column.
    w_.fits.resize(static_cast<std::size_t>(width) + 2);
    w_.spans.resize(static_cast<std::size_t>(width) + 2);
    w_.halfGrid.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    w_.cores.clear();
    Span* fits = w_.fits.data();
    Span* other = w_.spans.data();
    for (int y = reach; y < height - reach; ++y) {
      int n = Narrow(y, w_.halfWidth[0], fits, 0, fits, true);
      for (std::size_t k = 0; k < w_.order.size() && n > 0; ++k) {
        const int dy = w_.order[k];
        const int half = w_.halfWidth[static_cast<std::size_t>(dy)];
        n = Narrow(y - dy, half, fits, n, other, false);
        std::swap(fits, other);
        n = Narrow(y + dy, half, fits, n, other, false);
        std::swap(fits, other);
      }
      for (int k = 0; k < n; ++k) {
        for (int x = fits[k].a; x <= fits[k].b; ++x) {
          w_.halfGrid[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = kCore;
          w_.cores.push_back(x);
          w_.cores.push_back(y);
        }
      }
    }
    // Each group of core blocks (8 neighbours) seeds one ball at its middle, in pixels.
    for (std::size_t k = 0; k < w_.cores.size(); k += 2) {
      const auto at = [&](int x, int y) -> std::uint8_t& {
        return w_.halfGrid[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
      };
      if ((at(w_.cores[k], w_.cores[k + 1]) & kTaken) != 0) continue;
      double sx = 0, sy = 0, n = 0;
      w_.stack.clear();
      w_.stack.push_back(w_.cores[k]);
      w_.stack.push_back(w_.cores[k + 1]);
      at(w_.cores[k], w_.cores[k + 1]) |= kTaken;
      while (!w_.stack.empty()) {
        const int py = w_.stack.back();
        w_.stack.pop_back();
        const int px = w_.stack.back();
        w_.stack.pop_back();
        sx += px;
        sy += py;
        ++n;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = px + dx, ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= width || ny >= height || at(nx, ny) != kCore) continue;
            at(nx, ny) |= kTaken;
            w_.stack.push_back(nx);
            w_.stack.push_back(ny);
          }
        }
      }
      const double cx = 2 * sx / n + 0.5, cy = 2 * sy / n + 0.5;
      // Something bigger than a ball: a disc well beyond a ball's radius fits around its middle.
      const int mx = static_cast<int>(std::lround(cx)), my = static_cast<int>(std::lround(cy));
      if (blob_.On(mx, my) && blob_.DiscFits(mx, my, w_.bigDisc)) continue;
      w_.seedX.push_back(cx);
      w_.seedY.push_back(cy);
    }
  }

  // The blob at half size: block (X, Y) is on when pixels (2X, 2Y) to (2X + 1, 2Y + 1) all are.
  void HalveBlob() {
    const int height = (blob_.Height() + 1) / 2;
    w_.halfSpans.clear();
    w_.halfFirst.assign(static_cast<std::size_t>(height) + 1, 0);
    for (int y = 0; y < height; ++y) {
      w_.halfFirst[static_cast<std::size_t>(y)] = static_cast<int>(w_.halfSpans.size());
      blob_.ForRuns(2 * y, [&](int a0, int a1) {
        blob_.ForRuns(2 * y + 1, [&](int b0, int b1) {
          const int lo = std::max(a0, b0), hi = std::min(a1, b1);  // both rows on: [lo, hi)
          const int first = (lo + 1) / 2, last = (hi - 2) / 2;
          if (hi - lo >= 2 && first <= last) w_.halfSpans.push_back({first, last});
        });
      });
    }
    w_.halfFirst[static_cast<std::size_t>(height)] = static_cast<int>(w_.halfSpans.size());
  }

  // A first look, on the blob at half size, for where a partly hidden ball could lie: a group of
  // blocks that must all be on wherever a deep disc fits (a block's four pixels all lie within its
  // reach), away from the whole balls. A cue stick or a line has none, and is let go at once.
  bool DeepBlockLeft(const std::vector<Found>& found, double explained) {
    if (w_.halfFirst.empty()) HalveBlob();
    const double deep = 0.35 * r_;
    std::vector<int>& half = w_.deepBlocks;
    half.clear();
    for (int dy = 0; (2 * dy + 1) * (2 * dy + 1) <= deep * deep - 1; ++dy) {
      const double across = std::sqrt(deep * deep - (2 * dy + 1) * (2 * dy + 1));
      half.push_back(std::max(0, static_cast<int>(std::floor((across - 1) / 2))));
    }
    if (half.empty()) return true;
    const int reach = static_cast<int>(half.size()) - 1;
    const int height = static_cast<int>(w_.halfFirst.size()) - 1;
    w_.fits.resize(static_cast<std::size_t>(blob_.Width() + 1) / 2 + 2);
    w_.spans.resize(w_.fits.size());
    Span* fits = w_.fits.data();
    Span* other = w_.spans.data();
    for (int y = reach; y < height - reach; ++y) {
      int n = Narrow(y, half[0], fits, 0, fits, true);
      for (int dy = reach; dy >= 1 && n > 0; --dy) {
        n = Narrow(y - dy, half[static_cast<std::size_t>(dy)], fits, n, other, false);
        std::swap(fits, other);
        n = Narrow(y + dy, half[static_cast<std::size_t>(dy)], fits, n, other, false);
        std::swap(fits, other);
      }
      for (int k = 0; k < n; ++k) {
        for (int x = fits[k].a; x <= fits[k].b; ++x) {
          const double px = 2 * x + 0.5, py = 2 * y + 0.5;
          bool byWholeBall = false;
          for (const Found& f : found) byWholeBall = byWholeBall || (px - f.x) * (px - f.x) + (py - f.y) * (py - f.y) <= explained * explained;
          if (!byWholeBall) return true;
        }
      }
    }
    return false;
  }

  // Keeps of the spans in `in` (count n) the columns x whose span [x - half, x + half] one run of
  // half-size row y covers (all such columns when `first`), into `out`; returns how many are left.
  int Narrow(int y, int half, const Span* in, int n, Span* out, bool first) const {
    int count = 0, i = 0;
    if (y < 0 || y + 1 >= static_cast<int>(w_.halfFirst.size())) return 0;
    for (int r = w_.halfFirst[static_cast<std::size_t>(y)]; r < w_.halfFirst[static_cast<std::size_t>(y) + 1]; ++r) {
      const Span& run = w_.halfSpans[static_cast<std::size_t>(r)];
      const int a = run.a + half, b = run.b - half;
      if (a > b) continue;
      if (first) {
        out[count++] = {a, b};
        continue;
      }
      while (i < n && in[i].b < a) ++i;
      for (int j = i; j < n && in[j].a <= b; ++j) {
        const int lo = std::max(a, in[j].a), hi = std::min(b, in[j].b);
        if (lo <= hi) out[count++] = {lo, hi};
      }
    }
    return count;
  }

  // The pixels connected to (x, y) (8 neighbours) that `accept` takes, each once, given `mark`.
  template <typename Accept, typename Visit>
  void Group(int x, int y, std::uint8_t mark, Accept accept, Visit visit) {
    w_.stack.clear();
    blob_.Flags(x, y) |= mark;
    w_.stack.push_back(x);
    w_.stack.push_back(y);
    while (!w_.stack.empty()) {
      const int py = w_.stack.back();
      w_.stack.pop_back();
      const int px = w_.stack.back();
      w_.stack.pop_back();
      visit(px, py);
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = px + dx, ny = py + dy;
          if (!blob_.Inside(nx, ny) || (blob_.Flags(nx, ny) & mark) != 0 || !accept(nx, ny)) continue;
          blob_.Flags(nx, ny) |= mark;
          w_.stack.push_back(nx);
          w_.stack.push_back(ny);
        }
      }
    }
  }

  // Each seed moves to the middle of the blob pixels within a radius of it that lie no nearer to
  // any other seed: the centroid of its own disc, anti-aliased edge included.
  void Refine() {
    const double reach = r_ + 0.75;
    const std::size_t count = w_.seedX.size();
    // The seeds near enough to share pixels with each.
    w_.neighbours.clear();
    w_.neighbourFirst.assign(count + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
      w_.neighbourFirst[i] = static_cast<int>(w_.neighbours.size());
      for (std::size_t j = 0; j < count; ++j) {
        if (j != i && std::fabs(w_.seedX[j] - w_.seedX[i]) <= 2 * reach + 2 && std::fabs(w_.seedY[j] - w_.seedY[i]) <= 2 * reach + 2) {
          w_.neighbours.push_back(static_cast<int>(j));
        }
      }
    }
    w_.neighbourFirst[count] = static_cast<int>(w_.neighbours.size());
    w_.owned.assign(count, 0);
    for (int pass = 0; pass < 3; ++pass) {
      double moved = 0;
      for (std::size_t i = 0; i < count; ++i) {
        const double cx = w_.seedX[i], cy = w_.seedY[i];
        // Each neighbour's half-plane, the pixels p with |p - i|² <= |p - j|²: on row y the bound
        // x <= (or >=) along - y * slope.
        w_.bounds.clear();
        for (int k = w_.neighbourFirst[i]; k < w_.neighbourFirst[i + 1]; ++k) {
          const double jx = w_.seedX[static_cast<std::size_t>(w_.neighbours[static_cast<std::size_t>(k)])];
          const double jy = w_.seedY[static_cast<std::size_t>(w_.neighbours[static_cast<std::size_t>(k)])];
          const double s = 2.0 * (jx - cx);
          const double c = (jx * jx - cx * cx) + (jy * jy - cy * cy);
          w_.bounds.push_back({s, s == 0 ? c : c / s, s == 0 ? 2.0 * (jy - cy) : 2.0 * (jy - cy) / s});
        }
        const auto keep = [&](int y, int& a, int& b) {
          for (const BallScanWork::Bound& h : w_.bounds) {
            const double at = h.along - y * h.slope;
            if (h.side > 0) {
              b = std::min(b, Floor(at));
            } else if (h.side < 0) {
              a = std::max(a, Ceil(at));
            } else if (at < 0) {
              a = b + 1;  // the whole row lies nearer the other seed
            }
          }
        };
        double n = 0, sx = 0, sy = 0;
        blob_.SumDisc(cx, cy, reach, keep, n, sx, sy);
        w_.owned[i] = n;
        if (n == 0) continue;
        w_.seedX[i] = sx / n;
        w_.seedY[i] = sy / n;
        moved = std::max(moved, std::fabs(w_.seedX[i] - cx) + std::fabs(w_.seedY[i] - cy));
      }
      if (moved < 0.05) break;
    }
  }

  // Whether the blob holds at least 2 kThin + 1 pixels in a row through the pixel along each of
  // four directions (across, down and the two diagonals): a line up to 2 kThin pixels wide (a
  // guide line) does not, whichever way it runs, while the inside and most of the edge of a ball
  // do (the rest of the edge joins a region without growing it).
  bool Thick(int x, int y) const {
    static constexpr int kWays[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    for (const auto& way : kWays) {
      constexpr int kNeed = 2 * kThin + 1;
      int reach = 1;  // the pixel itself
      for (int k = 1; reach < kNeed && blob_.On(x + k * way[0], y + k * way[1]); ++k) ++reach;
      for (int k = 1; reach < kNeed && blob_.On(x - k * way[0], y - k * way[1]); ++k) ++reach;
      if (reach < kNeed) return false;
    }
    return true;
  }

  // What no whole ball explains: a region as big as a good part of a ball and no wider than one,
  // not a line, whose edge is an arc of a ball's circle over at least a half turn, is a ball partly
  // hidden. Its centre
  // comes from the arc alone: the hidden side's edge is no edge of the ball.
  void FindPartBalls(std::vector<Found>& found) {
    const double minArea = kPartShare * kPi * r_ * r_;
    const double explained = r_ + 1.5;
    if (!DeepBlockLeft(found, explained)) return;
    // What is left: each row's runs less the discs of the whole balls. Measured first, as spans;
    // only a blob with enough of it left has its pixels listed.
    const double deep = 0.35 * r_;
    const int deepReach = static_cast<int>(std::floor(deep));
    std::vector<int>& left = w_.leftover;  // pixels that may hold a deep disc
    left.clear();
    std::vector<Span>& cut = w_.cuts;
    double leftArea = 0;
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1 && leftArea < minArea) return;
      for (int y = 0; y < blob_.Height(); ++y) {
        cut.clear();
        for (const Found& f : found) {
          const double dy = y - f.y;
          if (dy > explained || dy < -explained) continue;
          const double half = std::sqrt(explained * explained - dy * dy);
          cut.push_back({Ceil(f.x - half), Floor(f.x + half)});
        }
        if (cut.size() > 1) std::sort(cut.begin(), cut.end(), [](const Span& p, const Span& q) { return p.a < q.a; });
        blob_.ForRuns(y, [&](int a, int b) {
          const auto keep = [&](int from, int to) {  // columns from to to - 1 are left
            if (from >= to) return;
            if (pass == 0) {
              leftArea += to - from;
              return;
            }
            for (int x = from; x < to; ++x) blob_.Flags(x, y) |= kLeft;
            // Only the middle of a stretch long enough can hold a deep disc.
            for (int x = from + deepReach; x < to - deepReach; ++x) {
              left.push_back(x);
              left.push_back(y);
            }
          };
          int x = a;
          for (const Span& c : cut) {
            if (c.b < x) continue;
            if (c.a >= b) break;
            keep(x, c.a);
            x = std::max(x, c.b + 1);
          }
          keep(x, b);
        });
      }
    }
    // Regions of it that hold a disc of a third of a radius or more (a line, a cue stick do not),
    // less their thin parts, no wider than a ball.
    const int reach = deepReach;
    for (std::size_t k = 0; k < left.size(); k += 2) {
      const int x = left[k], y = left[k + 1];
      if ((blob_.Flags(x, y) & kGrouped) != 0) continue;
      const int slant = static_cast<int>(deep / std::sqrt(2.0));
      if (!blob_.On(x - reach, y) || !blob_.On(x + reach, y) || !blob_.On(x, y - reach) || !blob_.On(x, y + reach) ||
          !blob_.On(x - slant, y - slant) || !blob_.On(x + slant, y + slant) || !blob_.On(x - slant, y + slant) ||
          !blob_.On(x + slant, y - slant) || !blob_.DiscFits(x, y, w_.deepDisc)) {
        continue;
      }
      region_.clear();
      int x0 = x, x1 = x, y0 = y, y1 = y;
      // The region grows through thick pixels only: a line leads it nowhere. A thin pixel next to
      // it joins it without growing it further: the outermost ring of a ball is thin.
      const auto note = [&](int px, int py) {
        region_.push_back({px, py});
        x0 = std::min(x0, px);
        x1 = std::max(x1, px);
        y0 = std::min(y0, py);
        y1 = std::max(y1, py);
      };
      const auto thickLeft = [&](int px, int py) {
        std::uint8_t& f = blob_.Flags(px, py);
        if ((f & kLeft) == 0) return false;
        if (Thick(px, py)) return true;
        f = static_cast<std::uint8_t>((f & ~kLeft) | kGrouped);
        note(px, py);
        return false;
      };
      Group(x, y, kGrouped, thickLeft, note);
      if (static_cast<double>(region_.size()) < minArea || x1 - x0 > 2 * r_ + 4 || y1 - y0 > 2 * r_ + 4) continue;
      double cx = 0, cy = 0;
      if (!FitArc(cx, cy)) continue;
      bool apart = true;
      for (const Found& f2 : found) {
        const double dx = cx - f2.x, dy = cy - f2.y;
        if (dx * dx + dy * dy < (2 * r_ - 2.5) * (2 * r_ - 2.5)) apart = false;
      }
      if (apart) found.push_back({cx, cy, false});
    }
  }

  bool FitArc(double& cx, double& cy) {
    // The region's edge pixels, and the inward direction of the blob there.
    edge_.clear();
    int x0 = blob_.Width(), x1 = -1, y0 = blob_.Height(), y1 = -1;
    for (const auto& pixel : region_) {
      // Named copies: clang 14 and older compilers refuse a lambda that captures a structured binding.
      const int x = pixel.first, y = pixel.second;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
      if (blob_.On(x - 1, y) && blob_.On(x + 1, y) && blob_.On(x, y - 1) && blob_.On(x, y + 1)) continue;
      const auto at = [&](int dx, int dy) { return blob_.On(x + dx, y + dy) ? 1.0 : 0.0; };
      const double gx = (at(1, -1) + 2 * at(1, 0) + at(1, 1)) - (at(-1, -1) + 2 * at(-1, 0) + at(-1, 1));
      const double gy = (at(-1, 1) + 2 * at(0, 1) + at(1, 1)) - (at(-1, -1) + 2 * at(0, -1) + at(1, -1));
      const double g = std::sqrt(gx * gx + gy * gy);
      if (g <= 0) continue;
      edge_.push_back({x, y, gx / g, gy / g});
    }
    if (edge_.size() < 8) return false;
    // Each edge pixel votes for the point a radius inwards; the arc's votes gather at its centre,
    // which may lie outside the region when less than half the ball shows.
    const int m = static_cast<int>(std::ceil(r_)) + 2;
    const int ox = x0 - m, oy = y0 - m, w = x1 - x0 + 1 + 2 * m, h = y1 - y0 + 1 + 2 * m;
    const auto cell = [&](int x, int y) {
      return static_cast<std::size_t>(y - oy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x - ox);
    };
    w_.votes.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    for (const Edge& e : edge_) {
      const int vx = static_cast<int>(std::lround(e.x + r_ * e.nx));
      const int vy = static_cast<int>(std::lround(e.y + r_ * e.ny));
      if (vx >= ox && vy >= oy && vx < ox + w && vy < oy + h) ++w_.votes[cell(vx, vy)];
    }
    // The peak of the votes summed over three by three cells: only cells that got votes can
    // hold the middle of a peak worth having.
    int best = 0;
    for (const Edge& e : edge_) {
      const int vx = static_cast<int>(std::lround(e.x + r_ * e.nx));
      const int vy = static_cast<int>(std::lround(e.y + r_ * e.ny));
      if (vx <= ox || vy <= oy || vx + 1 >= ox + w || vy + 1 >= oy + h) continue;
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) sum += w_.votes[cell(vx + dx, vy + dy)];
      }
      if (sum > best) {
        best = sum;
        cx = vx;
        cy = vy;
      }
    }
    if (best < 6) return false;
    // A circle of the ball's radius through the arc: Gauss-Newton on the distances of the pixels
    // near it, the others (the hidden side's edge) left out, in a band that narrows as it settles.
    for (int pass = 0; pass < 12; ++pass) {
      const double band = pass < 4 ? 2.0 : pass < 8 ? 1.25 : 0.8;
      double a = 0, b = 0, c = 0, u = 0, v = 0;
      for (const Edge& e : edge_) {
        const double dx = e.x - cx, dy = e.y - cy;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d <= 0 || std::fabs(d - r_) > band || !Facing(e, dx, dy, d)) continue;
        const double ux = dx / d, uy = dy / d, residual = d - r_;
        a += ux * ux;
        b += ux * uy;
        c += uy * uy;
        u += ux * residual;
        v += uy * residual;
      }
      const double det = a * c - b * b;
      if (std::fabs(det) < 1e-9) return false;
      cx += (c * u - b * v) / det;
      cy += (a * v - b * u) / det;
    }
    // The arc must run round at least a half turn of the circle, and the region lie within it.
    bool sector[kEdgeSectors] = {};
    int onArc = 0;
    for (const Edge& e : edge_) {
      const double dx = e.x - cx, dy = e.y - cy, d = std::sqrt(dx * dx + dy * dy);
      if (std::fabs(d - r_) > 1.25 || !Facing(e, dx, dy, d)) continue;
      ++onArc;
      const double turn = (std::atan2(dy, dx) + kPi) / (2 * kPi);
      sector[std::clamp(static_cast<int>(turn * kEdgeSectors), 0, kEdgeSectors - 1)] = true;
    }
    const int sectors = static_cast<int>(std::count(std::begin(sector), std::end(sector), true));
    if (sectors < kMinEdgeSectors || onArc < 8) return false;
    std::size_t inside = 0;
    const double reach = (r_ + 1.5) * (r_ + 1.5);
    for (const auto& [x, y] : region_) {
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= reach) ++inside;
    }
    return static_cast<double>(inside) >= 0.95 * static_cast<double>(region_.size());
  }

  struct Edge {
    int x, y;
    double nx, ny;
  };
  // Whether the edge's inward direction points at the centre it lies (dx, dy) from, d away: an
  // arc's edge does, the straight edge where something hides the ball does not.
  static bool Facing(const Edge& e, double dx, double dy, double d) { return -(e.nx * dx + e.ny * dy) >= 0.8 * d; }

  BallScanWork& w_;
  Blob& blob_;
  double r_;
  std::vector<std::pair<int, int>> region_;
  std::vector<Edge> edge_;
};

// The mean colour of a ball's middle, and whether it is the white of a cue ball.
void Describe(const Image& frame, const Blob& blob, const Found& f, double r, SeenBall& ball) {
  const double reach = 0.75 * r;
  unsigned long long sum[3] = {0, 0, 0};
  unsigned long long n = 0, white = 0;
  // Every other row is enough for a mean, and for the share of white.
  for (int y = std::max(0, Ceil(f.y - reach)); y <= std::min(blob.Height() - 1, Floor(f.y + reach)); y += 2) {
    const double half = std::sqrt(std::max(0.0, reach * reach - (y - f.y) * (y - f.y)));
    const int a = Ceil(f.x - half), b = Floor(f.x + half);
    const Colour* row = frame.Row(y + blob.OriginY()) + blob.OriginX();
    blob.ForRuns(y, [&](int x0, int x1) {
      for (int x = std::max(a, x0); x <= std::min(b, x1 - 1); ++x) {
        const Colour c = row[x];
        sum[0] += RedOf(c);
        sum[1] += GreenOf(c);
        sum[2] += BlueOf(c);
        white += IsWhitish(c) ? 1 : 0;
        ++n;
      }
    });
  }
  if (n > 0) {
    const auto mean = [&](int i) { return static_cast<unsigned>((sum[i] + n / 2) / n); };
    ball.colour = Rgb(mean(0), mean(1), mean(2));
  }
  ball.cue = n > 0 && static_cast<double>(white) >= kCueWhiteShare * static_cast<double>(n);
}

}  // namespace

int SnookerColourValue(Colour mean) {
  const double r = RedOf(mean), g = GreenOf(mean), b = BlueOf(mean);
  if (std::max({r, g, b}) < 70) return 7;  // black
  // The share of each channel, as the colours' own shares (yellow, green, brown, blue, pink).
  struct Share {
    int value;
    double r, g, b;
  };
  constexpr Share kShares[] = {{2, 0.49, 0.45, 0.06}, {3, 0.13, 0.61, 0.26}, {4, 0.54, 0.33, 0.13},
                               {5, 0.10, 0.27, 0.63}, {6, 0.47, 0.24, 0.29}};
  const double sum = r + g + b;
  int best = 2;
  double nearest = 1e9;
  for (const Share& s : kShares) {
    const double d = std::pow(r / sum - s.r, 2) + std::pow(g / sum - s.g, 2) + std::pow(b / sum - s.b, 2);
    if (d < nearest) {
      nearest = d;
      best = s.value;
    }
  }
  return best;
}

bool IsCueBallAt(const Image& frame, double x, double y, double radius) {
  // The middle as Describe takes it: within three quarters of the radius, every other row.
  const double reach = 0.75 * radius;
  unsigned long long n = 0, white = 0;
  for (int row = std::max(0, Ceil(y - reach)); row <= std::min(frame.Height() - 1, Floor(y + reach)); row += 2) {
    const double half = std::sqrt(std::max(0.0, reach * reach - (row - y) * (row - y)));
    const Colour* pixels = frame.Row(row);
    for (int col = std::max(0, Ceil(x - half)); col <= std::min(frame.Width() - 1, Floor(x + half)); ++col) {
      white += IsWhitish(pixels[col]) ? 1 : 0;
      ++n;
    }
  }
  return n > 0 && static_cast<double>(white) >= kCueWhiteShare * static_cast<double>(n);
}

namespace {

// What the ring of a ball between its number's spot and its shaded, blended rim holds: white
// (the stripe ball's caps, in whatever direction its band lies), black (the eight) and deep red
// (a snooker red), each pixel told alone so that the highlight and the number do not blur them.
BallKind KindOf(const Image& frame, const Blob& blob, const Found& f, double r, bool cue, int layout) {
  if (layout < 1 || layout > 4) return BallKind::Unknown;
  if (cue) return BallKind::Cue;
  const double inner = kRingInner * r, outer = kRingOuter * r;
  unsigned n = 0, white = 0, black = 0, red = 0;
  // Every other row, as for the mean colour: the shares come out the same at half the cost.
  for (int y = std::max(0, Ceil(f.y - outer)); y <= std::min(blob.Height() - 1, Floor(f.y + outer)); y += 2) {
    const double dy2 = (y - f.y) * (y - f.y);
    const double half = std::sqrt(std::max(0.0, outer * outer - dy2));
    const double hole = std::sqrt(std::max(0.0, inner * inner - dy2));  // the spot's half-width on this row
    const int a = Ceil(f.x - half), b = Floor(f.x + half);
    const Colour* row = frame.Row(y + blob.OriginY()) + blob.OriginX();
    blob.ForRuns(y, [&](int x0, int x1) {
      for (int x = std::max(a, x0); x <= std::min(b, x1 - 1); ++x) {
        if (std::fabs(x - f.x) < hole) continue;
        const Colour c = row[x];
        const unsigned cr = RedOf(c), cg = GreenOf(c), cb = BlueOf(c);
        const unsigned hi = std::max({cr, cg, cb});
        ++n;
        if (IsWhitish(c)) {
          ++white;
        } else if (hi < kBlackAtMost) {
          ++black;
        } else if (cr > kRedOver * cg && cr > kRedOver * cb) {
          ++red;
        }
      }
    });
  }
  if (n == 0) return BallKind::Unknown;
  const auto share = [n](unsigned k) { return static_cast<double>(k) / n; };
  if (layout <= 2) return share(red) >= 0.5 ? BallKind::Red : BallKind::Coloured;
  if (share(white) >= kStripeWhiteShare) return BallKind::Stripe;
  return share(black) >= 0.5 ? BallKind::Eight : BallKind::Solid;
}

// The pixels of the box that differ from the empty table, found blob by blob.
class Scanner {
 public:
  Scanner(const Image& frame, const Image& reference, PixelBox box, BallScanWork& w)
      : frame_(frame), reference_(reference), box_(box), w_(w) {
    w.visited.assign((static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height) + 63) / 64, 0);
  }

  // Calls `blob(first, last)` with the runs of each blob met on the rows looked at.
  // Rows `fine` apart within `band` rows of the box's top and bottom, `coarse` apart between.
  template <typename BlobFound>
  void Scan(int fine, int coarse, int band, BlobFound blob) {
    const int left = box_.left, right = box_.left + box_.width, bottom = box_.top + box_.height;
    for (int y = box_.top + fine / 2; y < bottom; y += (y < box_.top + band || y >= bottom - band) ? fine : coarse) {
      const Colour* f = frame_.Row(y);
      const Colour* g = reference_.Row(y);
      int x = left;
      while (x < right) {
        // Sixteen pixels at a time while they all match: most of the cloth.
        if (x + 16 <= right) {
          Colour any = 0;
          for (int k = 0; k < 16; ++k) any |= f[x + k] ^ g[x + k];
          if ((any & 0xFFFFFFu) == 0) {
            x += 16;
            continue;
          }
        }
        const int end = std::min(x + 16, right);
        for (; x < end; ++x) {
          if (((f[x] ^ g[x]) & 0xFFFFFFu) == 0 || Visited(x, y)) continue;
          const int first = static_cast<int>(w_.runs.size());
          Flood(x, y);
          blob(first, static_cast<int>(w_.runs.size()));
        }
      }
    }
  }

 private:
  bool Visited(int x, int y) const {
    const std::size_t i = Bit(x, y);
    return (w_.visited[i / 64] >> (i % 64) & 1u) != 0;
  }
  // The first column from x on in row y that is not marked (a found run ends there).
  int VisitedEnd(int x, int y) const {
    const std::size_t start = Bit(x, y), rowEnd = Bit(box_.left, y) + static_cast<std::size_t>(box_.width);
    std::size_t i = start;
    while (i < rowEnd) {
      const std::size_t inWord = 64 - i % 64;  // the bits from i to the end of its word
      const std::uint64_t marks = w_.visited[i / 64] >> (i % 64);
      const std::size_t run = std::min<std::size_t>(static_cast<std::size_t>(std::countr_one(marks)), inWord);
      i += run;
      if (run < inWord) break;
    }
    return x + static_cast<int>(std::min(i, rowEnd) - start);
  }
  // Whether columns a to b of row y are all marked.
  bool AllVisited(int y, int a, int b) const {
    std::size_t i = Bit(a, y);
    const std::size_t end = Bit(b, y) + 1;
    while (i < end) {
      const std::size_t word = i / 64, bit = i % 64;
      const std::size_t n = std::min<std::size_t>(64 - bit, end - i);
      const std::uint64_t ones = n == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << n) - 1) << bit;
      if ((w_.visited[word] & ones) != ones) return false;
      i += n;
    }
    return true;
  }
  // Marks columns a to b - 1 of row y, a word at a time.
  void VisitSpan(int y, int a, int b) {
    std::size_t i = Bit(a, y);
    const std::size_t end = Bit(b - 1, y) + 1;
    while (i < end) {
      const std::size_t word = i / 64, bit = i % 64;
      const std::size_t n = std::min<std::size_t>(64 - bit, end - i);
      const std::uint64_t ones = n == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << n) - 1) << bit;
      w_.visited[word] |= ones;
      i += n;
    }
  }
  std::size_t Bit(int x, int y) const {
    return static_cast<std::size_t>(y - box_.top) * static_cast<std::size_t>(box_.width) + static_cast<std::size_t>(x - box_.left);
  }

  // A scan-line fill (8 neighbours) from a differing pixel: the blob's runs, sorted by row. Each
  // run is found whole where the fill first meets it, and then looks for its neighbours in the
  // rows above and below; the row it was found from is as a rule marked already and not read.
  void Flood(int x, int y) {
    const int left = box_.left, right = box_.left + box_.width, top = box_.top, bottom = box_.top + box_.height;
    const std::size_t first = w_.runs.size();
    w_.stack.clear();
    const auto differs = [](const Colour* f, const Colour* g, int i) { return ((f[i] ^ g[i]) & 0xFFFFFFu) != 0; };
    // Past the end of a stretch of differing pixels, two at a time while both differ.
    const auto stretchEnd = [](const Colour* f, const Colour* g, int i, int end) {
      while (i + 1 < end) {
        std::uint64_t p = 0, q = 0;
        std::memcpy(&p, f + i, sizeof p);
        std::memcpy(&q, g + i, sizeof q);
        const std::uint64_t d = p ^ q;
        if ((d & 0xFFFFFFu) == 0 || (d & 0xFFFFFF00000000u) == 0) break;
        i += 2;
      }
      while (i < end && ((f[i] ^ g[i]) & 0xFFFFFFu) != 0) ++i;
      return i;
    };
    // A new run through column x of row y: found whole, marked, kept and queued.
    const auto found = [&](int fx, int fy, const Colour* f, const Colour* g) {
      int a = fx, b = fx + 1;
      while (a > left && differs(f, g, a - 1)) --a;
      b = stretchEnd(f, g, b, right);
      VisitSpan(fy, a, b);
      w_.runs.push_back({fy, a, b});
      w_.stack.push_back(static_cast<int>(w_.runs.size() - 1));
      return b;
    };
    found(x, y, frame_.Row(y), reference_.Row(y));
    while (!w_.stack.empty()) {
      const Run run = w_.runs[static_cast<std::size_t>(w_.stack.back())];
      w_.stack.pop_back();
      for (const int ny : {run.y - 1, run.y + 1}) {
        if (ny < top || ny >= bottom) continue;
        const int start = std::max(run.x0 - 1, left), end = std::min(run.x1, right - 1);
        if (AllVisited(ny, start, end)) continue;
        const Colour* f = frame_.Row(ny);
        const Colour* g = reference_.Row(ny);
        int nx = start;
        while (nx <= end) {
          if (!differs(f, g, nx)) {
            ++nx;
          } else if (Visited(nx, ny)) {
            nx = std::min(VisitedEnd(nx, ny), end + 1);  // a run already found: skip it by its marks
          } else {
            nx = found(nx, ny, f, g);
          }
        }
      }
    }
    std::sort(w_.runs.begin() + static_cast<std::ptrdiff_t>(first), w_.runs.end(),
              [](const Run& p, const Run& q) { return p.y != q.y ? p.y < q.y : p.x0 < q.x0; });
  }

  const Image& frame_;
  const Image& reference_;
  PixelBox box_;
  BallScanWork& w_;
};

}  // namespace

PixelBox ClothBox(const PocketTable& pockets, float radius, int width, int height) {
  const int grow = static_cast<int>(std::ceil(2.0 * static_cast<double>(radius))) + 4;
  const int left = std::min(pockets.x[1], pockets.x[4]) - grow;
  const int right = std::max(pockets.x[3], pockets.x[6]) + grow;
  const int top = std::min({pockets.y[1], pockets.y[2], pockets.y[3]}) - grow;
  const int bottom = std::max({pockets.y[4], pockets.y[5], pockets.y[6]}) + grow;
  if (right < left || bottom < top) return {};
  return ClipBox({left, top, right - left + 1, bottom - top + 1}, width, height);
}

std::string_view BallKindName(BallKind kind) {
  switch (kind) {
    case BallKind::Cue: return "cue";
    case BallKind::Solid: return "solid";
    case BallKind::Stripe: return "stripe";
    case BallKind::Eight: return "eight";
    case BallKind::Red: return "red";
    case BallKind::Coloured: return "colour";
    case BallKind::Unknown: break;
  }
  return "unknown";
}

void FindAllBalls(const Image& frame, const Image& reference, PixelBox box, float radius, BallScanWork& w,
                  SeenBalls& out, int layout) {
  out.balls.clear();
  out.cue = -1;
  const double r = static_cast<double>(radius);
  box = ClipBox(box, std::min(frame.Width(), reference.Width()), std::min(frame.Height(), reference.Height()));
  if (box.Empty() || !(r >= 2.0 && r <= 200.0)) return;

  // Every ball spans two radii and a pixel from top to bottom: rows 1.6 radii apart meet each one,
  // and a fill from there finds the rest of it. A ball partly hidden by a cushion's jaw or the
  // box's edge spans more than three quarters of a radius; such balls lie within a ball's
  // diameter of the cushions, and there the rows are that close.
  const int fine = std::max(1, static_cast<int>(0.75 * r)), coarse = std::max(1, static_cast<int>(1.6 * r));
  const int band = static_cast<int>(std::ceil(4 * r)) + 4;
  if (w.discsFor != r) {  // the discs the tests fit, for this radius
    w.discsFor = r;
    w.bigDisc = Blob::HalfWidths(r + kOversize);
    w.deepDisc = Blob::HalfWidths(0.35 * r);
  }
  const double minArea = kMinBlobShare * kPi * r * r;
  std::vector<Found> found;
  w.runs.clear();
  Scanner(frame, reference, box, w).Scan(fine, coarse, band, [&](int first, int last) {
    double area = 0;
    for (int i = first; i < last; ++i) area += w.runs[static_cast<std::size_t>(i)].x1 - w.runs[static_cast<std::size_t>(i)].x0;
    if (area >= minArea) {
      Blob blob(w, first, last);
      found.clear();
      BlobSplitter(w, blob, r).Split(found, area);
      for (const Found& f : found) {
        SeenBall ball;
        ball.x = f.x + blob.OriginX();
        ball.y = f.y + blob.OriginY();
        ball.whole = f.whole;
        Describe(frame, blob, f, r, ball);
        ball.kind = KindOf(frame, blob, f, r, ball.cue, layout);
        out.balls.push_back(ball);
      }
    }
    w.runs.resize(static_cast<std::size_t>(first));  // the next blob reuses the room
  });

  std::sort(out.balls.begin(), out.balls.end(), [](const SeenBall& a, const SeenBall& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  for (std::size_t i = 0; i < out.balls.size(); ++i) {
    if (!out.balls[i].cue) continue;
    out.cue = out.cue == -1 ? static_cast<int>(i) : -2;
  }
  if (out.cue < 0) {
    out.cue = -1;
    for (SeenBall& ball : out.balls) ball.cue = false;  // none, or two that both look white
  }
}

}  // namespace vyr
