#include "detection/touching_balls.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "common/numeric.h"
#include "detection/size_band.h"

namespace vyr {
namespace {

struct Spot {
  double x = 0, y = 0;
};

// The pixels of a square centred on the point, each matching the table or not. Coordinates are
// the square's own: (0, 0) is its top-left pixel.
class Square {
 public:
  Square(std::int64_t px, std::int64_t py, int reach, const MatchesTable& matches)
      : px_(px), py_(py), reach_(reach), side_(2 * reach + 1), matches_(matches),
        matching_(static_cast<std::size_t>(side_) * static_cast<std::size_t>(side_)) {
    for (int y = 0; y < side_; ++y) {
      for (int x = 0; x < side_; ++x) matching_[Index(x, y)] = matches(px - reach + x, py - reach + y) ? 1 : 0;
    }
  }

  int Side() const { return side_; }
  int Reach() const { return reach_; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < side_ && y < side_; }
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(side_) + static_cast<std::size_t>(x);
  }
  bool Matching(int x, int y) const { return matching_[Index(x, y)] != 0; }
  const std::vector<std::uint8_t>& Cells() const { return matching_; }
  // Whether the pixel nearest a point of the square's plane matches, inside the square or not.
  bool MatchingAt(double x, double y) const {
    const auto ix = static_cast<std::int64_t>(RoundHalfEven(x)), iy = static_cast<std::int64_t>(RoundHalfEven(y));
    if (ix >= 0 && iy >= 0 && ix < side_ && iy < side_) return Matching(static_cast<int>(ix), static_cast<int>(iy));
    return matches_(px_ - reach_ + ix, py_ - reach_ + iy);
  }

 private:
  std::int64_t px_, py_;
  int reach_, side_;
  const MatchesTable& matches_;
  std::vector<std::uint8_t> matching_;
};

// The squared distance from each pixel of the square to the nearest matching one (exact, one
// axis after the other, after Felzenszwalb and Huttenlocher). Beyond the square nothing matches.
std::vector<double> SquaredDistances(const Square& square) {
  constexpr double kFar = 1.0e12;
  const int side = square.Side();
  const auto n = static_cast<std::size_t>(side);
  std::vector<double> out(square.Cells().size()), f(n), d(n), z(n + 1);
  std::vector<int> v(n);
  // The lower envelope of the parabolas f[q] + (x - q)^2.
  const auto transform = [&] {
    std::size_t k = 0;
    v[0] = 0;
    z[0] = -kFar;
    z[1] = kFar;
    for (int q = 1; q < side; ++q) {
      const auto uq = static_cast<std::size_t>(q);
      double s = 0;
      for (;;) {
        const int vk = v[k];
        s = ((f[uq] + q * q) - (f[static_cast<std::size_t>(vk)] + vk * vk)) / (2.0 * (q - vk));
        if (s > z[k] || k == 0) break;
        --k;
      }
      if (s <= z[k]) s = z[k];
      ++k;
      v[k] = q;
      z[k] = s;
      z[k + 1] = kFar;
    }
    k = 0;
    for (int q = 0; q < side; ++q) {
      while (z[k + 1] < q) ++k;
      const int vk = v[k];
      d[static_cast<std::size_t>(q)] = (q - vk) * (q - vk) + f[static_cast<std::size_t>(vk)];
    }
  };
  for (int x = 0; x < side; ++x) {
    for (int y = 0; y < side; ++y) f[static_cast<std::size_t>(y)] = square.Matching(x, y) ? 0.0 : kFar;
    transform();
    for (int y = 0; y < side; ++y) out[square.Index(x, y)] = d[static_cast<std::size_t>(y)];
  }
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) f[static_cast<std::size_t>(x)] = out[square.Index(x, y)];
    transform();
    for (int x = 0; x < side; ++x) out[square.Index(x, y)] = d[static_cast<std::size_t>(x)];
  }
  return out;
}

// The edge between differing pixels and the table: halfway between a differing pixel and each
// matching neighbour of it.
std::vector<Spot> EdgeOf(const Square& square) {
  std::vector<Spot> edge;
  const int side = square.Side();
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      if (square.Matching(x, y)) continue;
      const std::array<std::pair<int, int>, 4> near{{{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}};
      for (const auto& [nx, ny] : near) {
        if (square.Inside(nx, ny) && square.Matching(nx, ny)) edge.push_back({(x + nx) / 2.0, (y + ny) / 2.0});
      }
    }
  }
  return edge;
}

// Where to start looking for the centre: the deepest pixel (farthest from the table) reached by
// climbing from the point, and the deepest one within a radius of the point.
std::vector<std::pair<int, int>> Seeds(const Square& square, const std::vector<double>& depth, double radius) {
  const int reach = square.Reach();
  int x = reach, y = reach;
  for (;;) {
    int bx = x, by = y;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (square.Inside(x + dx, y + dy) && depth[square.Index(x + dx, y + dy)] > depth[square.Index(bx, by)]) {
          bx = x + dx;
          by = y + dy;
        }
      }
    }
    if (bx == x && by == y) break;
    x = bx;
    y = by;
  }
  std::vector<std::pair<int, int>> seeds{{x, y}};
  const int within = static_cast<int>(std::ceil(radius)) + 1;
  int deepX = reach, deepY = reach;
  for (int dy = -within; dy <= within; ++dy) {
    for (int dx = -within; dx <= within; ++dx) {
      if (dx * dx + dy * dy > within * within) continue;
      if (depth[square.Index(reach + dx, reach + dy)] > depth[square.Index(deepX, deepY)]) {
        deepX = reach + dx;
        deepY = reach + dy;
      }
    }
  }
  if (deepX != x || deepY != y) seeds.emplace_back(deepX, deepY);
  return seeds;
}

struct Fit {
  Spot centre;
  double edgeRadius = 0;  // where the circle fitted to the edge lies
  int used = 0;           // edge points that lie on the circle
  double rms = 0;         // their distance from it
  double spread = 1;      // length of the mean of their directions from the centre: 0 all round
  double meanRadius = 0;  // their mean distance from the centre
};

// The circle that puts the edge near the seed at one distance from its centre: least squares
// (Gauss-Newton on the centre, and on the distance within `band` unless it is held), keeping at
// each round the edge points ever nearer to the circle.
Fit FitCircle(const std::vector<Spot>& edge, Spot seed, double startRadius, EdgeBand band) {
  Fit fit{seed, startRadius};
  for (const double tolerance : {2.0, 1.5, 1.2, 1.0, 0.8, 0.8, 0.8}) {
    // The normal equations of the residuals (distance - edge radius) in the centre and the radius.
    double a11 = 0, a12 = 0, a13 = 0, a22 = 0, a23 = 0, b1 = 0, b2 = 0, b3 = 0;
    double squares = 0, distances = 0, ux = 0, uy = 0;
    int used = 0;
    for (const Spot& e : edge) {
      const double dx = e.x - fit.centre.x, dy = e.y - fit.centre.y, distance = std::hypot(dx, dy);
      const double residual = distance - fit.edgeRadius;
      if (distance < 1e-9 || std::fabs(residual) > tolerance) continue;
      const double nx = dx / distance, ny = dy / distance;
      a11 += nx * nx;
      a12 += nx * ny;
      a13 += nx;
      a22 += ny * ny;
      a23 += ny;
      b1 += nx * residual;
      b2 += ny * residual;
      b3 += residual;
      squares += residual * residual;
      distances += distance;
      ux += nx;
      uy += ny;
      ++used;
    }
    const double a33 = used;
    const double det = a11 * (a22 * a33 - a23 * a23) - a12 * (a12 * a33 - a23 * a13) + a13 * (a12 * a23 - a22 * a13);
    if (used < 8 || std::fabs(det) < 1e-6) return {seed, startRadius};
    // Cramer's rule.
    const double moveX = (b1 * (a22 * a33 - a23 * a23) - a12 * (b2 * a33 - a23 * b3) + a13 * (b2 * a23 - a22 * b3)) / det;
    const double moveY = (a11 * (b2 * a33 - a23 * b3) - b1 * (a12 * a33 - a23 * a13) + a13 * (a12 * b3 - b2 * a13)) / det;
    const double grow = (a11 * (a22 * b3 - b2 * a23) - a12 * (a12 * b3 - b2 * a13) + b1 * (a12 * a23 - a22 * a13)) / det;
    fit.centre.x += moveX;
    fit.centre.y += moveY;
    if (band.low < band.high) fit.edgeRadius = std::clamp(fit.edgeRadius + grow, band.low, band.high);
    fit.used = used;
    fit.rms = std::sqrt(squares / used);
    fit.meanRadius = distances / used;
    fit.spread = std::hypot(ux, uy) / used;
  }
  return fit;
}

// Whether every pixel well inside the circle differs from the table (two strays allowed: a ball's
// pixel may by chance have the table's colour).
bool SolidInside(const Square& square, Spot c, double radius) {
  const double inner = radius - 1.5;
  int holes = 0;
  for (int y = static_cast<int>(std::floor(c.y - inner)); y <= static_cast<int>(std::ceil(c.y + inner)); ++y) {
    for (int x = static_cast<int>(std::floor(c.x - inner)); x <= static_cast<int>(std::ceil(c.x + inner)); ++x) {
      if (!square.Inside(x, y) || (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) > inner * inner) continue;
      if (square.Matching(x, y)) ++holes;
    }
  }
  return holes <= 2;
}

// Whether the table shows just outside the circle, except where other balls of the same size
// touch it: every stretch of differing pixels on a ring round it is no longer than a touching
// ball covers, and a ball's body lies beyond it.
bool OnlyBallsAround(const Square& square, Spot c, double radius) {
  constexpr int kRing = 72;
  const double ring = radius + 2.0, neighbour = radius + 0.6, apart = 2 * radius;
  // The angle that a ball touching this one covers on the ring, each side of its direction.
  const double covered =
      std::acos(std::clamp((ring * ring + apart * apart - neighbour * neighbour) / (2 * ring * apart), -1.0, 1.0));
  const int longest = static_cast<int>(std::ceil(2 * covered / (2 * std::numbers::pi) * kRing)) + 2;
  std::array<bool, kRing> differs{};
  int first = -1;  // a sample where the table shows
  for (int k = 0; k < kRing; ++k) {
    const double a = 2 * std::numbers::pi * k / kRing;
    differs[static_cast<std::size_t>(k)] = !square.MatchingAt(c.x + ring * std::cos(a), c.y + ring * std::sin(a));
    if (first < 0 && !differs[static_cast<std::size_t>(k)]) first = k;
  }
  if (first < 0) return false;  // differing all round: something larger than a ball
  const auto ballBeyond = [&](double angle) {
    for (const double distance : {1.5 * radius, apart}) {
      if (square.MatchingAt(c.x + distance * std::cos(angle), c.y + distance * std::sin(angle))) return false;
    }
    return true;
  };
  for (int k = first + 1, start = -1; k <= first + kRing; ++k) {
    const bool d = k < first + kRing && differs[static_cast<std::size_t>(k % kRing)];
    if (d && start < 0) start = k;
    if (!d && start >= 0) {
      const int length = k - start;
      const double middle = 2 * std::numbers::pi * (start + (length - 1) / 2.0) / kRing;
      if (length > longest || !ballBeyond(middle)) return false;
      start = -1;
    }
  }
  return true;
}

}  // namespace

std::optional<TouchingBall> FindTouchingBall(std::int64_t px, std::int64_t py, double radius,
                                             const MatchesTable& matches) {
  if (!(radius >= 1.0 && radius <= 1000.0)) return std::nullopt;
  // Every ball that holds the point lies within a diameter of it, its edge a little beyond.
  const EdgeBand band = BallEdgeBand(radius);
  const Square square(px, py, static_cast<int>(std::ceil(band.high)) * 2 + 4, matches);
  const std::vector<double> depth = SquaredDistances(square);
  const std::vector<Spot> edge = EdgeOf(square);
  const double reach = square.Reach();

  std::optional<TouchingBall> best;
  // A ball fitted from a seed, when it is one: enough of its edge, close to the circle and from all
  // sides of it, the point on it, solid inside and only balls around it.
  const auto ballOf = [&](const Fit& fit) -> std::optional<Fit> {
    if (fit.used < 8 || fit.rms > 0.6 || fit.spread > 0.5) return std::nullopt;
    const double ballRadius = fit.edgeRadius - kEdgeBeyondRadius;
    if (std::hypot(fit.centre.x - reach, fit.centre.y - reach) > fit.edgeRadius + 0.1) return std::nullopt;
    if (!SolidInside(square, fit.centre, ballRadius) || !OnlyBallsAround(square, fit.centre, ballRadius)) {
      return std::nullopt;
    }
    return fit;
  };
  const double layoutEdge = radius + kEdgeBeyondRadius;
  for (const auto& [sx, sy] : Seeds(square, depth, radius)) {
    const Spot seed{static_cast<double>(sx), static_cast<double>(sy)};
    // A ball of the layout's radius, or of another size that a ball may have: the one whose edge
    // lies closer to its circle. (Where little of a ball's edge shows, as in the middle of a
    // cluster, a fit of the size as well can stray; one of the layout's radius holds.)
    std::optional<Fit> fit = ballOf(FitCircle(edge, seed, layoutEdge, {layoutEdge, layoutEdge}));
    if (const std::optional<Fit> sized = ballOf(FitCircle(edge, seed, layoutEdge, band));
        sized && (!fit || sized->rms < fit->rms)) {
      fit = sized;
    }
    if (!fit) continue;
    const Spot c = fit->centre;
    // Of two balls, the one whose centre is nearer the point holds it.
    const double fromPoint = std::hypot(c.x - reach, c.y - reach);
    if (best && std::hypot(best->x - static_cast<double>(px), best->y - static_cast<double>(py)) <= fromPoint) continue;
    best = TouchingBall{static_cast<double>(px) + c.x - reach, static_cast<double>(py) + c.y - reach, fit->meanRadius};
  }
  return best;
}

}  // namespace vyr
