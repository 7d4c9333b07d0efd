#include "learning/rim_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vyr {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Each ray is sampled every half pixel from 5 pixels inside the radius to 5 pixels beyond it
// while the centre may still be some pixels off, from 3 inside to 3 beyond once it is placed;
// each sample is the mean of three points a pixel apart across the ray, so that a cloth's texture
// averages out while an edge, which runs across the ray, does not.
constexpr int kSamples = 21, kNearSamples = 13;
constexpr double kStep = 0.5;
constexpr double kAcross = 1.0;
// An edge changes the colour (red, green and blue summed) by at least this much, and by this many
// times what the cloth's texture changes it at most at one point in four, between the half pixel to
// a pixel before a point and the half pixel to a pixel after it.
constexpr double kLeastEdge = 8;
// No cloth's texture is rougher than this: a ball's rim is more (where balls cover the whole table,
// what is measured is their shading).
constexpr double kMostEdge = 48;
constexpr double kOverTexture = 3.75;
// An edge this near the radius counts for the rim; the fit takes edges a little farther.
constexpr double kAtRadius = 1.25;
constexpr double kFitWithin = 2.0;
constexpr double kTrim = 0.8;
constexpr int kLeastFitRays = 8;
constexpr int kLeastPlaceRays = kLeastFitRays;
// The rays' edges lie this far beyond the radius on a ball in full view (the blending and the
// measure across a pixel), and the prior on the radius weighs as much as so many rays.
constexpr double kEdgeBeyond = 0.1;
constexpr double kRadiusPrior = 6.0;
// A fit from the start given that sees its rim on this share of the rays is not placed again.
constexpr double kCleanRim = 0.9;

struct Directions {
  std::array<double, kRimRays> c{}, s{};
  Directions() {
    for (int d = 0; d < kRimRays; ++d) {
      c[static_cast<std::size_t>(d)] = std::cos(2.0 * kPi * d / kRimRays);
      s[static_cast<std::size_t>(d)] = std::sin(2.0 * kPi * d / kRimRays);
    }
  }
};
const Directions kDirections;

struct Ray {
  bool shown = false;
  bool edge = false;
  double at = 0;        // the distance from the centre of the edge nearest the radius
  double contrast = 0;  // how much the colour changes there
  // Every edge of the ray, for placing a centre that is still some pixels off.
  static constexpr int kMostEdges = 5;
  int edges = 0;
  std::array<double, kMostEdges> edgeAt{};
};

// The colour at a point between pixel centres, each channel weighed from the four pixels round it,
// times 65536: red and blue side by side in one 64-bit sum (red in the low half), green in
// another; false when one of the pixels is off the picture or hidden. Weighed to 1/256 of a pixel.
struct Weighed {
  std::uint64_t redBlue = 0;
  std::uint32_t green = 0;
};
inline bool Sample(const Image& frame, const SampleMask& hidden, bool masked, double px, double py, Weighed& out) {
  if (!(px >= 0) || !(py >= 0) || px + 1 >= frame.Width() || py + 1 >= frame.Height()) return false;
  const int x0 = static_cast<int>(px), y0 = static_cast<int>(py);
  if (masked && (hidden.Out(x0, y0) || hidden.Out(x0 + 1, y0) || hidden.Out(x0, y0 + 1) || hidden.Out(x0 + 1, y0 + 1))) return false;
  const std::uint32_t fx = static_cast<std::uint32_t>((px - x0) * 256.0), fy = static_cast<std::uint32_t>((py - y0) * 256.0);
  const Colour* top = frame.Row(y0) + x0;
  const Colour* bottom = frame.Row(y0 + 1) + x0;
  const auto redBlue = [](Colour c) { return static_cast<std::uint64_t>(c & 0xFFu) | static_cast<std::uint64_t>(c & 0xFF0000u) << 16; };
  const auto green = [](Colour c) { return (c >> 8) & 0xFFu; };
  const std::uint64_t rbTop = redBlue(top[0]) * (256 - fx) + redBlue(top[1]) * fx;
  const std::uint64_t rbBottom = redBlue(bottom[0]) * (256 - fx) + redBlue(bottom[1]) * fx;
  out.redBlue = rbTop * (256 - fy) + rbBottom * fy;
  const std::uint32_t gTop = green(top[0]) * (256 - fx) + green(top[1]) * fx;
  const std::uint32_t gBottom = green(bottom[0]) * (256 - fx) + green(bottom[1]) * fx;
  out.green = gTop * (256 - fy) + gBottom * fy;
  return true;
}

// The colour profile along a ray from (cx, cy) in direction (c, s), from `from` every kStep;
// false when a sample is hidden or off the picture.
bool Profile(const Image& frame, const SampleMask& hidden, bool masked, double cx, double cy, double c, double s, double from,
             int count, double p[kSamples][3]) {
  // Three points' sums stay within each half of the 64-bit sum (3 x 255 x 65536 < 2^32).
  constexpr double kScale = 1.0 / (3.0 * 65536.0);
  for (int k = 0; k < count; ++k) {
    const double t = from + kStep * k;
    const double x = cx + c * t, y = cy + s * t;
    std::uint64_t redBlue = 0;
    std::uint32_t green = 0;
    for (const double off : {-kAcross, 0.0, kAcross}) {
      Weighed w;
      if (!Sample(frame, hidden, masked, x - s * off, y + c * off, w)) return false;
      redBlue += w.redBlue;
      green += w.green;
    }
    p[k][0] = static_cast<double>(redBlue & 0xFFFFFFFFu) * kScale;
    p[k][1] = static_cast<double>(green) * kScale;
    p[k][2] = static_cast<double>(redBlue >> 32) * kScale;
  }
  return true;
}

// How much the colour changes at each inner sample of a profile (the others are 0).
void Changes(const double p[kSamples][3], int count, double change[kSamples]) {
  for (int k = 0; k < count; ++k) change[k] = 0;
  for (int k = 2; k + 2 < count; ++k) {
    double sum = 0;
    for (int ch = 0; ch < 3; ++ch) sum += std::fabs(p[k + 1][ch] + p[k + 2][ch] - p[k - 1][ch] - p[k - 2][ch]) / 2.0;
    change[k] = sum;
  }
}

Ray Follow(const Image& frame, const SampleMask& hidden, bool masked, double cx, double cy, double radius, double least, int count,
           int d) {
  Ray ray;
  double p[kSamples][3];
  const double from = radius - kStep * (count - 1) / 2;
  if (!Profile(frame, hidden, masked, cx, cy, kDirections.c[static_cast<std::size_t>(d)], kDirections.s[static_cast<std::size_t>(d)],
               from, count, p)) {
    return ray;
  }
  ray.shown = true;
  double change[kSamples];
  Changes(p, count, change);
  // Where the colour changes fastest at sample k, between samples: the top of the parabola through
  // it and its neighbours.
  const auto place = [&](int k) {
    double offset = 0;
    const double below = change[k - 1], at = change[k], above = change[k + 1];
    const double curve = below - 2 * at + above;
    if (curve < 0) offset = std::clamp(0.5 * (below - above) / curve, -0.5, 0.5);
    return from + kStep * (k + offset);
  };
  // The edge nearest the radius: beyond a ball's rim may lie another ball, whose own band, number
  // or highlight may change the colour more than the seam between the two.
  const int middle = (count - 1) / 2;
  int best = -1, strongest = 2;
  for (int k = 2; k + 2 < count; ++k) {
    if (change[k] > change[strongest]) strongest = k;
    const bool peak = change[k] >= least && change[k] >= change[k - 1] && change[k] > change[k + 1];
    if (!peak) continue;
    if (best < 0 || std::abs(k - middle) < std::abs(best - middle)) best = k;
    if (ray.edges < Ray::kMostEdges) ray.edgeAt[static_cast<std::size_t>(ray.edges++)] = place(k);
  }
  if (best < 0) best = strongest;
  ray.contrast = change[best];
  ray.edge = change[best] >= least;
  ray.at = place(best);
  return ray;
}

// Solves the three normal equations of at = rho + dx cos + dy sin over the rays taken.
bool Solve(const double m[3][3], const double v[3], double out[3]) {
  double a[3][4];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) a[i][j] = m[i][j];
    a[i][3] = v[i];
  }
  for (int col = 0; col < 3; ++col) {
    int pivot = col;
    for (int row = col + 1; row < 3; ++row) {
      if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
    }
    if (std::fabs(a[pivot][col]) < 1e-9) return false;
    for (int j = 0; j < 4; ++j) std::swap(a[col][j], a[pivot][j]);
    for (int row = 0; row < 3; ++row) {
      if (row == col) continue;
      const double f = a[row][col] / a[col][col];
      for (int j = col; j < 4; ++j) a[row][j] -= f * a[col][j];
    }
  }
  for (int i = 0; i < 3; ++i) out[i] = a[i][3] / a[i][i];
  return true;
}

// The circle through the rays' edges: its centre relative to the centre they were followed from,
// its radius, and how far the edges taken lie from it (root mean square).
struct Circle {
  double dx = 0, dy = 0, radius = 0, spread = 0;
};
bool FitCircle(const std::array<Ray, kRimRays>& rays, double radius, double within, Circle* out) {
  std::array<bool, kRimRays> take{};
  for (int d = 0; d < kRimRays; ++d) {
    const Ray& r = rays[static_cast<std::size_t>(d)];
    take[static_cast<std::size_t>(d)] = r.shown && r.edge && std::fabs(r.at - radius) <= within;
  }
  double solution[3] = {radius, 0, 0};
  const auto fitted = [&](int d) {
    return solution[0] + solution[1] * kDirections.c[static_cast<std::size_t>(d)] + solution[2] * kDirections.s[static_cast<std::size_t>(d)];
  };
  for (int pass = 0; pass < 2; ++pass) {
    // The radius is known: a prior on it keeps a rim seen on one side only (a ball of nearly the
    // cloth's colour) from trading its radius for a shift towards that side.
    double m[3][3] = {{kRadiusPrior, 0, 0}, {0, 0, 0}, {0, 0, 0}}, v[3] = {kRadiusPrior * (radius + kEdgeBeyond), 0, 0};
    int count = 0;
    for (int d = 0; d < kRimRays; ++d) {
      if (!take[static_cast<std::size_t>(d)]) continue;
      const double row[3] = {1.0, kDirections.c[static_cast<std::size_t>(d)], kDirections.s[static_cast<std::size_t>(d)]};
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m[i][j] += row[i] * row[j];
        v[i] += row[i] * rays[static_cast<std::size_t>(d)].at;
      }
      ++count;
    }
    if (count < kLeastFitRays || !Solve(m, v, solution)) return false;
    if (pass == 1) break;
    // Rays that meet something else than the rim (a stripe's band, a number) are left out.
    for (int d = 0; d < kRimRays; ++d) {
      if (take[static_cast<std::size_t>(d)] && std::fabs(rays[static_cast<std::size_t>(d)].at - fitted(d)) > kTrim) {
        take[static_cast<std::size_t>(d)] = false;
      }
    }
  }
  double squares = 0;
  int count = 0;
  for (int d = 0; d < kRimRays; ++d) {
    if (!take[static_cast<std::size_t>(d)]) continue;
    const double e = rays[static_cast<std::size_t>(d)].at - fitted(d);
    squares += e * e;
    ++count;
  }
  out->radius = solution[0];
  out->dx = solution[1];
  out->dy = solution[2];
  out->spread = count > 0 ? std::sqrt(squares / count) : 0;
  return true;
}

// Where the centre lies, to half a pixel, when it may still be some pixels off: each edge of each
// ray says the centre lies on a line across that ray (its distance from the radius along the ray);
// the shift that the most rays agree on.
bool Place(const std::array<Ray, kRimRays>& rays, double radius, double* dx, double* dy) {
  constexpr double kNear = 0.5;
  int best = 0;
  double bestX = 0, bestY = 0, bestOff = 0;
  // Every pixel up to 4 pixels off, then every half pixel round the best of those.
  const auto look = [&](double sx, double sy) {
      int agree = 0;
      for (int d = 0; d < kRimRays; ++d) {
        const Ray& r = rays[static_cast<std::size_t>(d)];
        const double expected = radius + sx * kDirections.c[static_cast<std::size_t>(d)] + sy * kDirections.s[static_cast<std::size_t>(d)];
        for (int e = 0; e < r.edges; ++e) {
          if (std::fabs(r.edgeAt[static_cast<std::size_t>(e)] - expected) <= kNear) {
            ++agree;
            break;
          }
        }
      }
      const double off = sx * sx + sy * sy;
      if (agree > best || (agree == best && off < bestOff)) {
        best = agree;
        bestX = sx;
        bestY = sy;
        bestOff = off;
      }
  };
  for (int iy = -4; iy <= 4; ++iy) {
    for (int ix = -4; ix <= 4; ++ix) look(ix, iy);
  }
  const double coarseX = bestX, coarseY = bestY;
  for (const double oy : {-0.5, 0.0, 0.5}) {
    for (const double ox : {-0.5, 0.0, 0.5}) {
      if (ox != 0 || oy != 0) look(coarseX + ox, coarseY + oy);
    }
  }
  if (best < kLeastPlaceRays) return false;
  *dx = bestX;
  *dy = bestY;
  return true;
}

}  // namespace

std::optional<RimFit> FitRim(const Image& frame, const SampleMask& hidden, double x, double y, double radius, double least,
                             int rounds, double reach) {
  if (!(radius >= 2) || !std::isfinite(x) || !std::isfinite(y) || frame.Empty()) return std::nullopt;
  const bool masked = hidden.Width() == frame.Width() && hidden.Height() == frame.Height() && !hidden.Empty();
  std::array<Ray, kRimRays> rays;
  const auto follow = [&](double cx, double cy, int count) {
    for (int d = 0; d < kRimRays; ++d) rays[static_cast<std::size_t>(d)] = Follow(frame, hidden, masked, cx, cy, radius, least, count, d);
  };
  // From a centre: rounds of moving it to where the edges nearest the radius say it lies.
  const auto refine = [&](double cx, double cy) -> std::optional<RimFit> {
    follow(cx, cy, kNearSamples);
    for (int round = 0; round < rounds; ++round) {
      Circle circle;
      if (!FitCircle(rays, radius, kFitWithin, &circle)) return std::nullopt;
      cx += circle.dx;
      cy += circle.dy;
      if ((cx - x) * (cx - x) + (cy - y) * (cy - y) > reach * reach) return std::nullopt;
      // A move of less than a twentieth of a pixel leaves every ray's edge where it was, to that.
      if (circle.dx * circle.dx + circle.dy * circle.dy < 0.0025) break;
      follow(cx, cy, kNearSamples);
    }
    RimFit fit;
    fit.x = cx;
    fit.y = cy;
    double contrast = 0;
    for (const Ray& r : rays) {
      if (!r.shown) continue;
      ++fit.shown;
      if (r.edge && std::fabs(r.at - radius) <= kAtRadius) {
        ++fit.edges;
        contrast += r.contrast;
      }
    }
    fit.contrast = fit.edges > 0 ? contrast / fit.edges : 0;
    Circle last;
    fit.spread = FitCircle(rays, radius, kAtRadius, &last) ? last.spread : kAtRadius;
    return fit;
  };
  // A start near the centre needs no more; one some pixels off (a ball packed among others draws
  // the votes of its neighbours) is placed first by every edge of wider rays.
  const std::optional<RimFit> near = refine(x, y);
  if (near && near->Round() && near->edges >= kCleanRim * near->shown) return near;
  follow(x, y, kSamples);
  double dx = 0, dy = 0;
  if (!Place(rays, radius, &dx, &dy)) return near;
  const std::optional<RimFit> placed = refine(x + dx, y + dy);
  if (!near) return placed;
  if (!placed) return near;
  return placed->Better(*near) ? placed : near;
}

double EdgeContrast(const Image& frame, const SampleMask& hidden, PixelBox area) {
  area = ClipBox(area, frame.Width(), frame.Height());
  const bool masked = hidden.Width() == frame.Width() && hidden.Height() == frame.Height() && !hidden.Empty();
  // The same measure as on a ball's rays, on rays all over the area, most of which lie on cloth.
  std::vector<double> changes;
  const int step = std::max(8, static_cast<int>(std::sqrt(static_cast<double>(area.width) * area.height / 200.0)));
  int turn = 0;
  for (int y = area.top + step / 2; y < area.top + area.height; y += step) {
    for (int x = area.left + step / 2; x < area.left + area.width; x += step) {
      const int d = (turn++ * 7) % kRimRays;
      double p[kSamples][3];
      if (!Profile(frame, hidden, masked, x, y, kDirections.c[static_cast<std::size_t>(d)], kDirections.s[static_cast<std::size_t>(d)], 0.0,
                   kNearSamples, p)) {
        continue;
      }
      double change[kSamples];
      Changes(p, kNearSamples, change);
      for (int k = 2; k + 2 < kNearSamples; k += 3) changes.push_back(change[k]);
    }
  }
  if (changes.empty()) return kLeastEdge;
  // A quarter of the changes is the texture's whatever the balls do, even where they cover most of
  // the cloth (inside a ball, its shading changes less than any cloth).
  std::nth_element(changes.begin(), changes.begin() + static_cast<std::ptrdiff_t>(changes.size() / 4), changes.end());
  return std::clamp(kOverTexture * changes[changes.size() / 4], kLeastEdge, kMostEdge);
}

}  // namespace vyr
