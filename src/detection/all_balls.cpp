#include "detection/all_balls.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vyr {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kFar = 1.0e20f;

// A blob smaller than this share of a ball's disc is no ball, not even a partly hidden one.
constexpr double kMinBlobShare = 0.3;
// The core of a ball: the pixels at least r - kCoreMargin from every pixel off the blob. Only the
// middle of a ball of radius r has them; a touching neighbour, a line or a cue stick has none.
constexpr double kCoreMargin = 1.0;
// A core deeper than r + kOversize lies in something bigger than a ball.
constexpr double kOversize = 3.0;
// A whole ball: this share of its disc (shrunk by half a pixel) differs from the empty table; the
// anti-aliased edge reaches further out, so a ball in full view leaves no pixel of it out.
constexpr double kWholeShare = 0.98;
// A partly hidden ball: at least this share of a disc shows, along at least this much of its edge.
constexpr double kPartShare = 0.4;
constexpr int kEdgeSectors = 16;
constexpr int kMinEdgeSectors = 7;
// The cue ball: this share of its middle is white.
constexpr double kCueWhiteShare = 0.8;

// The lower envelope of parabolas: the squared distance transform of one line (Felzenszwalb and
// Huttenlocher), f = 0 off the blob and kFar on it.
void Transform1d(const float* f, float* d, int n, int* v, float* z) {
  const auto meet = [&](int q, int p) {
    return ((static_cast<double>(f[q]) + static_cast<double>(q) * q) -
            (static_cast<double>(f[p]) + static_cast<double>(p) * p)) /
           (2.0 * (q - p));
  };
  int k = 0;
  v[0] = 0;
  z[0] = -kFar;
  z[1] = kFar;
  for (int q = 1; q < n; ++q) {
    double s = meet(q, v[k]);
    while (s <= static_cast<double>(z[k])) s = meet(q, v[--k]);  // z[0] is below every s
    ++k;
    v[k] = q;
    z[k] = static_cast<float>(s);
    z[k + 1] = kFar;
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (static_cast<double>(z[k + 1]) < q) ++k;
    const double dq = q - v[k];
    d[q] = static_cast<float>(dq * dq + static_cast<double>(f[v[k]]));
  }
}

// One blob, over its bounding box with a margin of one pixel off the blob all round.
class Blob {
 public:
  Blob(BallScanWork& w, int width, int height, int originX, int originY)
      : w_(w), width_(width), height_(height), originX_(originX), originY_(originY) {}

  bool On(int x, int y) const {
    return x >= 0 && y >= 0 && x < width_ && y < height_ && w_.grid[Index(x, y)] != 0;
  }
  float Depth(int x, int y) const { return w_.depth[Index(x, y)]; }
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int OriginX() const { return originX_; }
  int OriginY() const { return originY_; }

  // The squared distance of every pixel to the nearest pixel off the blob.
  void DistanceTransform() {
    const int n = std::max(width_, height_);
    w_.scratch.resize(static_cast<std::size_t>(3 * n + 2));
    w_.envelope.resize(static_cast<std::size_t>(n + 1));
    float* f = w_.scratch.data();
    float* d = f + n;
    float* z = d + n;
    int* v = w_.envelope.data();
    w_.depth.resize(w_.grid.size());
    for (int x = 0; x < width_; ++x) {
      for (int y = 0; y < height_; ++y) f[y] = w_.grid[Index(x, y)] != 0 ? kFar : 0.0f;
      Transform1d(f, d, height_, v, z);
      for (int y = 0; y < height_; ++y) w_.depth[Index(x, y)] = d[y];
    }
    for (int y = 0; y < height_; ++y) {
      float* row = w_.depth.data() + Index(0, y);
      std::copy(row, row + width_, f);
      Transform1d(f, row, width_, v, z);
    }
  }

 private:
  BallScanWork& w_;
  int width_, height_;
  int originX_, originY_;  // window point of grid pixel (0, 0)
};

struct Found {
  double x, y;  // grid coordinates
  bool whole;
};

// Connected pixels of the grid that pass `member`, labelled `id` (8 neighbours), calling `visit`
// for each; the label array must hold -1 where nothing is labelled yet.
template <typename Member, typename Visit>
void Flood(BallScanWork& w, const Blob& blob, int startX, int startY, int id, Member member, Visit visit) {
  w.stack.clear();
  w.label[blob.Index(startX, startY)] = id;
  w.stack.push_back(startX);
  w.stack.push_back(startY);
  while (!w.stack.empty()) {
    const int y = w.stack.back();
    w.stack.pop_back();
    const int x = w.stack.back();
    w.stack.pop_back();
    visit(x, y);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= blob.Width() || ny >= blob.Height()) continue;
        const std::size_t i = blob.Index(nx, ny);
        if (w.label[i] != -1 || !member(nx, ny)) continue;
        w.label[i] = id;
        w.stack.push_back(nx);
        w.stack.push_back(ny);
      }
    }
  }
}

class BlobSplitter {
 public:
  BlobSplitter(BallScanWork& w, const Blob& blob, double r) : w_(w), blob_(blob), r_(r) {}

  // The balls of the blob: whole ones from their cores, then partly hidden ones from what is left.
  void Split(std::vector<Found>& found) {
    FindCores();
    Refine();
    for (std::size_t i = 0; i < w_.seedX.size(); ++i) {
      if (WholeShare(w_.seedX[i], w_.seedY[i]) >= kWholeShare) found.push_back({w_.seedX[i], w_.seedY[i], true});
    }
    FindPartBalls(found);
  }

 private:
  // Seeds at the cores: the depth-weighted middle of each connected group of core pixels.
  void FindCores() {
    w_.seedX.clear();
    w_.seedY.clear();
    w_.label.assign(w_.grid.size(), -1);
    const float threshold = static_cast<float>((r_ - kCoreMargin) * (r_ - kCoreMargin));
    const double oversize = (r_ + kOversize) * (r_ + kOversize);
    int id = 0;
    for (int y = 0; y < blob_.Height(); ++y) {
      for (int x = 0; x < blob_.Width(); ++x) {
        if (blob_.Depth(x, y) < threshold || w_.label[blob_.Index(x, y)] != -1) continue;
        double sx = 0, sy = 0, sw = 0, deepest = 0;
        Flood(
            w_, blob_, x, y, id++, [&](int px, int py) { return blob_.Depth(px, py) >= threshold; },
            [&](int px, int py) {
              const double depth = blob_.Depth(px, py);
              const double weight = std::sqrt(depth) - (r_ - kCoreMargin) + 0.25;
              sx += weight * px;
              sy += weight * py;
              sw += weight;
              deepest = std::max(deepest, depth);
            });
        if (deepest > oversize || sw <= 0) continue;  // something bigger than a ball
        w_.seedX.push_back(sx / sw);
        w_.seedY.push_back(sy / sw);
      }
    }
  }

  // Each seed moves to the middle of the blob pixels within a radius of it that lie nearer to it
  // than to any other seed: the centroid of its own disc, anti-aliased edge included.
  void Refine() {
    const double reach = r_ + 0.75;
    for (int pass = 0; pass < 4; ++pass) {
      double moved = 0;
      for (std::size_t i = 0; i < w_.seedX.size(); ++i) {
        const double cx = w_.seedX[i], cy = w_.seedY[i];
        double sx = 0, sy = 0;
        int n = 0;
        const int x0 = std::max(0, static_cast<int>(std::floor(cx - reach)));
        const int x1 = std::min(blob_.Width() - 1, static_cast<int>(std::ceil(cx + reach)));
        const int y0 = std::max(0, static_cast<int>(std::floor(cy - reach)));
        const int y1 = std::min(blob_.Height() - 1, static_cast<int>(std::ceil(cy + reach)));
        for (int y = y0; y <= y1; ++y) {
          for (int x = x0; x <= x1; ++x) {
            if (!blob_.On(x, y)) continue;
            const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d2 > reach * reach || !Owns(i, x, y, d2)) continue;
            sx += x;
            sy += y;
            ++n;
          }
        }
        if (n == 0) continue;
        w_.seedX[i] = sx / n;
        w_.seedY[i] = sy / n;
        moved = std::max(moved, std::fabs(w_.seedX[i] - cx) + std::fabs(w_.seedY[i] - cy));
      }
      if (moved < 0.01) break;
    }
  }

  bool Owns(std::size_t seed, int x, int y, double d2) const {
    for (std::size_t j = 0; j < w_.seedX.size(); ++j) {
      if (j == seed) continue;
      const double ex = x - w_.seedX[j], ey = y - w_.seedY[j];
      if (ex * ex + ey * ey < d2) return false;
    }
    return true;
  }

  // The share of the disc of radius r - 0.5 around (cx, cy) that lies on the blob.
  double WholeShare(double cx, double cy) const {
    const double reach = r_ - 0.5;
    int on = 0, all = 0;
    for (int y = static_cast<int>(std::floor(cy - reach)); y <= static_cast<int>(std::ceil(cy + reach)); ++y) {
      for (int x = static_cast<int>(std::floor(cx - reach)); x <= static_cast<int>(std::ceil(cx + reach)); ++x) {
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > reach * reach) continue;
        ++all;
        on += blob_.On(x, y) ? 1 : 0;
      }
    }
    return all == 0 ? 0.0 : static_cast<double>(on) / all;
  }

  // What no whole ball explains: a region as big as a good part of a ball, deep enough not to be
  // a line, whose edge is an arc of a ball's circle over at least a half turn, is a ball partly
  // hidden. Its centre comes from the arc alone: the hidden side's edge is no edge of the ball.
  void FindPartBalls(std::vector<Found>& found) {
    const std::size_t wholeCount = found.size();
    const double explained = (r_ + 1.5) * (r_ + 1.5);
    const auto isLeft = [&](int x, int y) {
      if (!blob_.On(x, y)) return false;
      for (std::size_t k = 0; k < wholeCount; ++k) {
        const double dx = x - found[k].x, dy = y - found[k].y;
        if (dx * dx + dy * dy <= explained) return false;
      }
      return Thick(x, y);
    };
    w_.label.assign(w_.grid.size(), -1);
    const double minArea = kPartShare * kPi * r_ * r_;
    const double minDepth = (0.35 * r_) * (0.35 * r_);
    int id = 0;
    for (int y = 0; y < blob_.Height(); ++y) {
      for (int x = 0; x < blob_.Width(); ++x) {
        if (w_.label[blob_.Index(x, y)] != -1 || !isLeft(x, y)) continue;
        region_.clear();
        double deepest = 0;
        Flood(w_, blob_, x, y, id++, isLeft, [&](int px, int py) {
          region_.push_back({px, py});
          deepest = std::max(deepest, static_cast<double>(blob_.Depth(px, py)));
        });
        if (static_cast<double>(region_.size()) < minArea || deepest < minDepth) continue;
        double cx = 0, cy = 0;
        if (!FitArc(cx, cy)) continue;
        bool apart = true;
        for (const Found& f : found) {
          const double dx = cx - f.x, dy = cy - f.y;
          if (dx * dx + dy * dy < (2 * r_ - 2.5) * (2 * r_ - 2.5)) apart = false;
        }
        if (apart) found.push_back({cx, cy, false});
      }
    }
  }

  // Whether the pixel lies within kThin of a pixel more than kThin from everything off the blob:
  // what a line up to 2 kThin - 1 pixels wide (a guide line) is not.
  bool Thick(int x, int y) const {
    constexpr int kThin = 2;
    for (int dy = -kThin; dy <= kThin; ++dy) {
      for (int dx = -kThin; dx <= kThin; ++dx) {
        if (dx * dx + dy * dy > kThin * kThin || !blob_.On(x + dx, y + dy)) continue;
        if (blob_.Depth(x + dx, y + dy) > static_cast<float>(kThin * kThin)) return true;
      }
    }
    return false;
  }

  bool FitArc(double& cx, double& cy) {
    // The region's edge pixels, and the inward direction of the blob there.
    edge_.clear();
    for (const auto& [x, y] : region_) {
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
    const int w = blob_.Width() + 2 * m, h = blob_.Height() + 2 * m;
    const auto cell = [&](int x, int y) {
      return static_cast<std::size_t>(y + m) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x + m);
    };
    w_.votes.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    for (const Edge& e : edge_) {
      const int vx = static_cast<int>(std::lround(e.x + r_ * e.nx));
      const int vy = static_cast<int>(std::lround(e.y + r_ * e.ny));
      if (vx >= -m && vy >= -m && vx < w - m && vy < h - m) ++w_.votes[cell(vx, vy)];
    }
    int best = 0;
    for (int y = 1 - m; y + 1 < h - m; ++y) {
      for (int x = 1 - m; x + 1 < w - m; ++x) {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) sum += w_.votes[cell(x + dx, y + dy)];
        }
        if (sum > best) {
          best = sum;
          cx = x;
          cy = y;
        }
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
        if (d <= 0 || std::fabs(d - r_) > band) continue;
        const double ux = dx / d, uy = dy / d, residual = d - r_;
        a += ux * ux;
        b += ux * uy;
        c += uy * uy;
        u += ux * residual;
        v += uy * residual;
      }
      const double det = a * c - b * b;
      if (std::fabs(det) < 1e-9) return false;
      const double sx = (c * u - b * v) / det, sy = (a * v - b * u) / det;
      cx += sx;
      cy += sy;
    }
    // The arc must run round at least a half turn of the circle, and the region lie within it.
    bool sector[kEdgeSectors] = {};
    int onArc = 0;
    for (const Edge& e : edge_) {
      const double dx = e.x - cx, dy = e.y - cy;
      if (std::fabs(std::sqrt(dx * dx + dy * dy) - r_) > 1.25) continue;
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

  BallScanWork& w_;
  const Blob& blob_;
  double r_;
  std::vector<std::pair<int, int>> region_;
  std::vector<Edge> edge_;
};

// The mean colour of a ball's middle, and whether it is the white of a cue ball.
void Describe(const Image& frame, const Blob& blob, const Found& f, double r, SeenBall& ball) {
  const double reach = 0.75 * r;
  unsigned long long sum[3] = {0, 0, 0};
  int n = 0, white = 0;
  for (int y = static_cast<int>(std::floor(f.y - reach)); y <= static_cast<int>(std::ceil(f.y + reach)); ++y) {
    for (int x = static_cast<int>(std::floor(f.x - reach)); x <= static_cast<int>(std::ceil(f.x + reach)); ++x) {
      if ((x - f.x) * (x - f.x) + (y - f.y) * (y - f.y) > reach * reach || !blob.On(x, y)) continue;
      const Colour c = frame.At(x + blob.OriginX(), y + blob.OriginY());
      sum[0] += RedOf(c);
      sum[1] += GreenOf(c);
      sum[2] += BlueOf(c);
      ++n;
      white += IsWhitish(c) ? 1 : 0;
    }
  }
  if (n > 0) {
    const auto mean = [&](int i) { return static_cast<unsigned>((sum[i] + static_cast<unsigned long long>(n) / 2) / static_cast<unsigned long long>(n)); };
    ball.colour = Rgb(mean(0), mean(1), mean(2));
  }
  ball.cue = n > 0 && white >= kCueWhiteShare * n;
}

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

void FindAllBalls(const Image& frame, const Image& reference, PixelBox box, float radius, BallScanWork& w,
                  SeenBalls& out) {
  out.balls.clear();
  out.cue = -1;
  const double r = static_cast<double>(radius);
  box = ClipBox(box, std::min(frame.Width(), reference.Width()), std::min(frame.Height(), reference.Height()));
  if (box.Empty() || !(r >= 2.0 && r <= 200.0)) return;

  // One pass over the box: runs of pixels that differ from the empty table.
  w.runs.clear();
  w.rowFirst.resize(static_cast<std::size_t>(box.height) + 1);
  for (int y = 0; y < box.height; ++y) {
    w.rowFirst[static_cast<std::size_t>(y)] = static_cast<int>(w.runs.size());
    const Colour* f = frame.Row(box.top + y) + box.left;
    const Colour* g = reference.Row(box.top + y) + box.left;
    int x = 0;
    while (x < box.width) {
      if (((f[x] ^ g[x]) & 0xFFFFFFu) == 0) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < box.width && ((f[x] ^ g[x]) & 0xFFFFFFu) != 0) ++x;
      w.runs.push_back({y, start, x});
    }
  }
  w.rowFirst[static_cast<std::size_t>(box.height)] = static_cast<int>(w.runs.size());

  // Blobs: runs joined to the runs of the row above that touch them, corners included.
  const std::size_t runCount = w.runs.size();
  w.parent.resize(runCount);
  std::iota(w.parent.begin(), w.parent.end(), 0);
  const auto root = [&](int i) {
    while (w.parent[static_cast<std::size_t>(i)] != i) {
      w.parent[static_cast<std::size_t>(i)] = w.parent[static_cast<std::size_t>(w.parent[static_cast<std::size_t>(i)])];
      i = w.parent[static_cast<std::size_t>(i)];
    }
    return i;
  };
  for (int y = 1; y < box.height; ++y) {
    int i = w.rowFirst[static_cast<std::size_t>(y - 1)];
    const int iEnd = w.rowFirst[static_cast<std::size_t>(y)];
    int j = iEnd;
    const int jEnd = w.rowFirst[static_cast<std::size_t>(y) + 1];
    while (i < iEnd && j < jEnd) {
      const BallScanWork::Run& a = w.runs[static_cast<std::size_t>(i)];
      const BallScanWork::Run& b = w.runs[static_cast<std::size_t>(j)];
      if (a.x0 <= b.x1 && b.x0 <= a.x1) {
        const int ra = root(i), rb = root(j);
        if (ra != rb) w.parent[static_cast<std::size_t>(std::max(ra, rb))] = std::min(ra, rb);
      }
      if (a.x1 < b.x1) {
        ++i;
      } else {
        ++j;
      }
    }
  }
  w.blobOfRun.resize(runCount);
  int blobs = 0;
  for (std::size_t i = 0; i < runCount; ++i) {
    const int ri = root(static_cast<int>(i));
    w.blobOfRun[i] = static_cast<std::size_t>(ri) == i ? blobs++ : w.blobOfRun[static_cast<std::size_t>(ri)];
  }
  // The runs in blob order.
  w.blobStart.assign(static_cast<std::size_t>(blobs) + 1, 0);
  for (std::size_t i = 0; i < runCount; ++i) ++w.blobStart[static_cast<std::size_t>(w.blobOfRun[i]) + 1];
  for (std::size_t b = 0; b < static_cast<std::size_t>(blobs); ++b) w.blobStart[b + 1] += w.blobStart[b];
  w.order.resize(runCount);
  w.place.assign(w.blobStart.begin(), w.blobStart.end() - 1);  // next free place of each blob
  for (std::size_t i = 0; i < runCount; ++i) {
    w.order[static_cast<std::size_t>(w.place[static_cast<std::size_t>(w.blobOfRun[i])]++)] = static_cast<int>(i);
  }

  const double minArea = kMinBlobShare * kPi * r * r;
  std::vector<Found> found;
  for (std::size_t b = 0; b < static_cast<std::size_t>(blobs); ++b) {
    int area = 0, x0 = box.width, x1 = -1, y0 = box.height, y1 = -1;
    for (int k = w.blobStart[b]; k < w.blobStart[b + 1]; ++k) {
      const BallScanWork::Run& run = w.runs[static_cast<std::size_t>(w.order[static_cast<std::size_t>(k)])];
      area += run.x1 - run.x0;
      x0 = std::min(x0, run.x0);
      x1 = std::max(x1, run.x1 - 1);
      y0 = std::min(y0, run.y);
      y1 = std::max(y1, run.y);
    }
    if (area < minArea) continue;
    const int width = x1 - x0 + 3, height = y1 - y0 + 3;
    Blob blob(w, width, height, box.left + x0 - 1, box.top + y0 - 1);
    w.grid.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    for (int k = w.blobStart[b]; k < w.blobStart[b + 1]; ++k) {
      const BallScanWork::Run& run = w.runs[static_cast<std::size_t>(w.order[static_cast<std::size_t>(k)])];
      std::fill_n(w.grid.begin() + static_cast<std::ptrdiff_t>(blob.Index(run.x0 - x0 + 1, run.y - y0 + 1)),
                  run.x1 - run.x0, std::uint8_t{1});
    }
    blob.DistanceTransform();
    found.clear();
    BlobSplitter(w, blob, r).Split(found);
    for (const Found& f : found) {
      SeenBall ball;
      ball.x = f.x + blob.OriginX();
      ball.y = f.y + blob.OriginY();
      ball.whole = f.whole;
      Describe(frame, blob, f, r, ball);
      out.balls.push_back(ball);
    }
  }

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
