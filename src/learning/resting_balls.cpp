#include "learning/resting_balls.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "learning/rim_fit.h"

namespace vyr {
namespace {

// A cell's edge is an edge when its gradient is this many times the cloth's at one cell in four,
// and never below the gradient of a step of kLeastStep (one channel) between plain pixels.
constexpr double kOverTexture = 4.5;
constexpr double kLeastStep = 8.0;
constexpr double kMostStep = 48.0;
// A centre gets a vote from each edge cell a radius away whose edge faces it; this share of the
// votes a whole rim gives makes a candidate.
constexpr double kLeastVoteShare = 0.3;
// Candidates looked at in one scene, best first: more than any table holds balls and false starts.
constexpr std::size_t kMostCandidates = 600;
// Two balls' centres lie at least this many radii apart (touching balls: two).
constexpr double kApart = 1.3;
// Balls this many radii apart touch, or nearly (a rack leaves up to half a pixel between them); a
// place between two touching balls and a third is looked at when so many found balls touch it.
constexpr double kTouchingLow = 1.85, kTouchingHigh = 2.25;
constexpr int kSeedNeighbours = 3;

// The gradient of a cell (Sobel on the three planes of cells `width` wide) as the structure of the
// three channels: the sums of the squares and of the products of its two components.
struct Structure {
  double xx = 0, xy = 0, yy = 0;
};
Structure CellStructure(const std::array<std::vector<std::int16_t>, 3>& planes, int width, std::size_t at) {
  Structure j;
  const std::ptrdiff_t w = width;
  for (const auto& plane : planes) {
    const std::int16_t* p = plane.data() + at;
    const int gx = p[1 - w] + 2 * p[1] + p[1 + w] - p[-1 - w] - 2 * p[-1] - p[-1 + w];
    const int gy = p[w - 1] + 2 * p[w] + p[w + 1] - p[-w - 1] - 2 * p[-w] - p[-w + 1];
    j.xx += static_cast<double>(gx) * gx;
    j.xy += static_cast<double>(gx) * gy;
    j.yy += static_cast<double>(gy) * gy;
  }
  return j;
}

// The cells of 2 x 2 pixels summed, over the box of centres grown by a ball: half the resolution
// halves the texture's noise and quarters the work, and a ball's radius is still several cells.
PixelBox CellArea(PixelBox box, double radius, int width, int height) {
  const int grow = static_cast<int>(std::ceil(radius)) + 4;
  return ClipBox({box.left - grow, box.top - grow, box.width + 2 * grow, box.height + 2 * grow}, width, height);
}

}  // namespace

double RestingBall::Uncertainty() const {
  // The centre is the mean of `rim` edges, each off by about `spread`: three standard errors.
  return std::clamp(3.0 * spread / std::sqrt(std::max(rim, 1)), 0.05, 0.3);
}

ClothTexture MeasureCloth(const Image& frame, const SampleMask& hidden, PixelBox area) {
  ClothTexture cloth;
  area = ClipBox(area, frame.Width(), frame.Height());
  const bool masked = hidden.Width() == frame.Width() && hidden.Height() == frame.Height() && !hidden.Empty();
  // The usual gradient of a cell, at cells all over the area, most of which show cloth.
  std::vector<double> strengths;
  std::array<std::vector<std::int16_t>, 3> planes;
  for (auto& plane : planes) plane.resize(9);
  for (int y = area.top; y + 6 <= area.top + area.height; y += 14) {
    for (int x = area.left; x + 6 <= area.left + area.width; x += 14) {
      bool covered = false;
      for (int cy = 0; cy < 3; ++cy) {
        for (int cx = 0; cx < 3; ++cx) {
          int sum[3] = {0, 0, 0};
          for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) {
              const int px = x + 2 * cx + dx, py = y + 2 * cy + dy;
              covered = covered || (masked && hidden.Out(px, py));
              const Colour c = frame.At(px, py);
              sum[0] += static_cast<int>(RedOf(c));
              sum[1] += static_cast<int>(GreenOf(c));
              sum[2] += static_cast<int>(BlueOf(c));
            }
          }
          for (int k = 0; k < 3; ++k) planes[static_cast<std::size_t>(k)][static_cast<std::size_t>(cy * 3 + cx)] = static_cast<std::int16_t>(sum[k]);
        }
      }
      if (covered) continue;
      const Structure j = CellStructure(planes, 3, 4);
      strengths.push_back(std::sqrt(j.xx + j.yy));
    }
  }
  // A quarter of the cells is the texture's whatever the balls do, even where they cover most of
  // the cloth.
  double usual = 0;
  if (!strengths.empty()) {
    std::nth_element(strengths.begin(), strengths.begin() + static_cast<std::ptrdiff_t>(strengths.size() / 4), strengths.end());
    usual = strengths[strengths.size() / 4];
  }
  // A step of kLeastStep between plain pixels makes a cell gradient of 16 times that; no cloth is
  // rougher than a step of kMostStep, which a ball's rim always makes (where balls cover the whole
  // table, what is measured is their shading, not a cloth).
  cloth.gradient = std::clamp(kOverTexture * usual, 16.0 * kLeastStep, 16.0 * kMostStep);
  cloth.edge = EdgeContrast(frame, hidden, area);
  return cloth;
}

PixelBox CentresBox(const std::vector<PixelBox>& centres, int width, int height) {
  PixelBox box;
  for (const PixelBox& c : centres) box = UnionBox(box, ClipBox(c, width, height));
  return box;
}

void PrepareRestingBallWork(RestingBallWork& work, const std::vector<PixelBox>& centres, double radius, int width, int height) {
  const PixelBox area = CellArea(CentresBox(centres, width, height), radius, width, height);
  const std::size_t cells = static_cast<std::size_t>(area.width / 2) * static_cast<std::size_t>(area.height / 2);
  // Written once, so that the memory is the process's before the first scene needs it.
  for (auto& plane : work.planes) plane.assign(cells, 0);
  work.hiddenCell.assign(cells, 0);
  work.trace.assign(cells, 0);
  for (auto* v : {&work.votes, &work.summed}) v->assign(cells, 0.0f);
}

std::vector<RestingBall> FindRestingBalls(const Image& frame, const std::vector<PixelBox>& centres, double radius,
                                          const SampleMask& hidden, RestingBallWork& work) {
  const ClothTexture cloth = MeasureCloth(frame, hidden, CentresBox(centres, frame.Width(), frame.Height()));
  return FindRestingBalls(frame, centres, radius, hidden, cloth, work);
}

std::vector<RestingBall> FindRestingBalls(const Image& frame, const std::vector<PixelBox>& centres, double radius,
                                          const SampleMask& hidden, const ClothTexture& cloth, RestingBallWork& work) {
  std::vector<RestingBall> found;
  PixelBox box;
  std::vector<PixelBox> boxes;
  for (const PixelBox& c : centres) {
    const PixelBox clipped = ClipBox(c, frame.Width(), frame.Height());
    if (clipped.Empty()) continue;
    boxes.push_back(clipped);
    box = UnionBox(box, clipped);
  }
  if (box.Empty() || !(radius >= 2) || radius > 200) return found;
  const bool masked = hidden.Width() == frame.Width() && hidden.Height() == frame.Height() && !hidden.Empty();

  const PixelBox area = CellArea(box, radius, frame.Width(), frame.Height());
  const int cw = area.width / 2, ch = area.height / 2;
  if (cw < 8 || ch < 8) return found;
  const std::size_t cells = static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch);
  for (auto& plane : work.planes) plane.resize(cells);
  work.hiddenCell.assign(cells, 0);
  for (int cy = 0; cy < ch; ++cy) {
    const int y = area.top + 2 * cy;
    const Colour* a = frame.Row(y) + area.left;
    const Colour* b = frame.Row(y + 1) + area.left;
    const std::size_t at = static_cast<std::size_t>(cy) * static_cast<std::size_t>(cw);
    for (int cx = 0; cx < cw; ++cx) {
      const Colour p0 = a[2 * cx], p1 = a[2 * cx + 1], p2 = b[2 * cx], p3 = b[2 * cx + 1];
      work.planes[0][at + static_cast<std::size_t>(cx)] = static_cast<std::int16_t>(RedOf(p0) + RedOf(p1) + RedOf(p2) + RedOf(p3));
      work.planes[1][at + static_cast<std::size_t>(cx)] = static_cast<std::int16_t>(GreenOf(p0) + GreenOf(p1) + GreenOf(p2) + GreenOf(p3));
      work.planes[2][at + static_cast<std::size_t>(cx)] = static_cast<std::int16_t>(BlueOf(p0) + BlueOf(p1) + BlueOf(p2) + BlueOf(p3));
    }
    if (masked) {
      for (int dy = 0; dy < 2; ++dy) {
        for (int cx = 0; cx < cw; ++cx) {
          if (hidden.Out(area.left + 2 * cx, y + dy) || hidden.Out(area.left + 2 * cx + 1, y + dy)) {
            work.hiddenCell[at + static_cast<std::size_t>(cx)] = 1;
          }
        }
      }
    }
  }

  // The gradient of each cell (Sobel, per channel): its strength, the sum of the squares, in one
  // pass over the planes that the compiler can do several cells at a time.
  const double threshold = cloth.gradient * cloth.gradient;
  work.trace.assign(cells, 0);
  for (const auto& plane : work.planes) {
    for (int cy = 1; cy + 1 < ch; ++cy) {
      const std::int16_t* up = plane.data() + static_cast<std::size_t>(cy - 1) * static_cast<std::size_t>(cw);
      const std::int16_t* mid = up + cw;
      const std::int16_t* down = mid + cw;
      std::int32_t* out = work.trace.data() + static_cast<std::size_t>(cy) * static_cast<std::size_t>(cw);
      for (int cx = 1; cx + 1 < cw; ++cx) {
        const std::int32_t gx = up[cx + 1] + 2 * mid[cx + 1] + down[cx + 1] - up[cx - 1] - 2 * mid[cx - 1] - down[cx - 1];
        const std::int32_t gy = down[cx - 1] + 2 * down[cx] + down[cx + 1] - up[cx - 1] - 2 * up[cx] - up[cx + 1];
        out[cx] += gx * gx + gy * gy;
      }
    }
  }
  const auto index = [cw](int cx, int cy) { return static_cast<std::size_t>(cy) * static_cast<std::size_t>(cw) + static_cast<std::size_t>(cx); };
  // A cell next to a hidden one shows no gradient.
  if (masked) {
    for (int cy = 0; cy < ch; ++cy) {
      for (int cx = 0; cx < cw; ++cx) {
        if (!work.hiddenCell[index(cx, cy)]) continue;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = cx + dx, ny = cy + dy;
            if (nx >= 0 && ny >= 0 && nx < cw && ny < ch) work.trace[index(nx, ny)] = 0;
          }
        }
      }
    }
  }
  // Each edge cell votes for the two points a radius away across its edge.
  work.votes.assign(cells, 0.0f);
  const double reach = radius / 2.0;
  const auto splat = [&](double u, double v, float weight) {
    const double fu = std::floor(u), fv = std::floor(v);
    if (fu < 0 || fv < 0 || fu + 1 >= cw || fv + 1 >= ch) return;
    const int iu = static_cast<int>(fu), iv = static_cast<int>(fv);
    const float wu = static_cast<float>(u - fu), wv = static_cast<float>(v - fv);
    work.votes[index(iu, iv)] += weight * (1 - wu) * (1 - wv);
    work.votes[index(iu + 1, iv)] += weight * wu * (1 - wv);
    work.votes[index(iu, iv + 1)] += weight * (1 - wu) * wv;
    work.votes[index(iu + 1, iv + 1)] += weight * wu * wv;
  };
  for (int cy = 1; cy + 1 < ch; ++cy) {
    const std::int32_t* row = work.trace.data() + index(0, cy);
    for (int cx = 1; cx + 1 < cw; ++cx) {
      const std::int32_t strength = row[cx];
      if (strength <= 0 || strength < threshold) continue;
      // The direction across the edge: the main axis of the structure, at half the angle of
      // (xx - yy, 2 xy). Which way along it does not matter: both ways vote alike.
      const std::size_t i = index(cx, cy);
      const Structure j = CellStructure(work.planes, cw, i);
      const double a = j.xx - j.yy, b = 2 * j.xy, n = std::sqrt(a * a + b * b);
      const double ux = n > 0 ? std::sqrt(std::max(0.0, (1 + a / n) / 2)) : 1.0;
      const double uy = n > 0 ? std::copysign(std::sqrt(std::max(0.0, (1 - a / n) / 2)), b) : 0.0;
      // Only the ridge of an edge votes, the cell stronger than its neighbours across the edge:
      // the soft shading inside a ball, broad and leaning towards its light, would pull the votes
      // of balls packed in a rack that way. (A cell weaker than the least edge never is.)
      const int sx = ux >= 0.5 ? 1 : 0, sy = uy >= 0.5 ? 1 : (uy <= -0.5 ? -1 : 0);
      if (work.trace[index(cx + sx, cy + sy)] > strength || work.trace[index(cx - sx, cy - sy)] > strength) continue;
      splat(cx + ux * reach, cy + uy * reach, 1.0f);
      splat(cx - ux * reach, cy - uy * reach, 1.0f);
    }
  }

  // Candidates: cells whose votes, with their neighbours', are the most round about and enough.
  const double least3x3 = kLeastVoteShare * 2.0 * 3.14159265358979323846 * reach;
  work.candidates.clear();
  const auto votes3x3 = [&](int cx, int cy) {
    float sum = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) sum += work.votes[index(cx + dx, cy + dy)];
    }
    return sum;
  };
  work.summed.assign(cells, 0.0f);
  for (int cy = 1; cy + 1 < ch; ++cy) {
    for (int cx = 1; cx + 1 < cw; ++cx) work.summed[index(cx, cy)] = votes3x3(cx, cy);
  }
  for (int cy = 3; cy + 3 < ch; ++cy) {
    for (int cx = 3; cx + 3 < cw; ++cx) {
      const float v = work.summed[index(cx, cy)];
      if (v < least3x3) continue;
      const int px = area.left + 2 * cx, py = area.top + 2 * cy;
      bool inside = false;
      for (const PixelBox& b : boxes) inside = inside || b.Contains(px, py);
      if (!inside) continue;
      bool peak = true;
      for (int dy = -1; dy <= 1 && peak; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const float w = work.summed[index(cx + dx, cy + dy)];
          // Ties go to the first cell in reading order.
          if (w > v || (w == v && (dy < 0 || (dy == 0 && dx < 0)))) {
            peak = false;
            break;
          }
        }
      }
      if (peak) work.candidates.push_back({v, static_cast<int>(index(cx, cy))});
    }
  }
  std::sort(work.candidates.begin(), work.candidates.end(), [](const RestingBallWork::Candidate& a, const RestingBallWork::Candidate& b) {
    return a.votes != b.votes ? a.votes > b.votes : a.cell < b.cell;
  });
  if (work.candidates.size() > kMostCandidates) work.candidates.resize(kMostCandidates);

  // Each candidate is judged by its rim at full resolution, and placed to a fraction of a pixel;
  // of fits that claim the same ball, the best one is the ball.
  const double edge = cloth.edge;
  work.fits.clear();
  for (const RestingBallWork::Candidate& c : work.candidates) {
    const double x = area.left + 2.0 * (c.cell % cw) + 0.5, y = area.top + 2.0 * (c.cell / cw) + 0.5;
    bool again = false;
    for (const RimFit& f : work.fits) again = again || (f.x - x) * (f.x - x) + (f.y - y) * (f.y - y) < 1.0;
    if (again) continue;
    const std::optional<RimFit> fit = FitRim(frame, hidden, x, y, radius, edge);
    if (!fit || !fit->Round()) continue;
    bool inside = false;
    for (const PixelBox& b : boxes) inside = inside || b.Contains(static_cast<int>(std::lround(fit->x)), static_cast<int>(std::lround(fit->y)));
    if (inside) work.fits.push_back(*fit);
  }
  std::sort(work.fits.begin(), work.fits.end(), [](const RimFit& a, const RimFit& b) {
    if (a.Better(b) != b.Better(a)) return a.Better(b);
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  const double apart = kApart * radius;
  const auto taken = [&](double x, double y) {
    for (const RestingBall& b : found) {
      if ((b.x - x) * (b.x - x) + (b.y - y) * (b.y - y) < apart * apart) return true;
    }
    return false;
  };
  for (const RimFit& f : work.fits) {
    if (!taken(f.x, f.y)) found.push_back({f.x, f.y, f.edges, f.spread});
  }

  // A ball packed among others (in a rack) whose own rim votes little, as one of nearly the
  // cloth's colour does, has found neighbours all round: where two touching balls and a third one
  // leave room for it, it is looked for there.
  const double touchLow = kTouchingLow * radius, touchHigh = kTouchingHigh * radius;
  work.seeds.clear();
  for (std::size_t i = 0; i < found.size(); ++i) {
    for (std::size_t j = i + 1; j < found.size(); ++j) {
      const double dx = found[j].x - found[i].x, dy = found[j].y - found[i].y, d = std::sqrt(dx * dx + dy * dy);
      if (d < touchLow || d > touchHigh) continue;
      const double mx = (found[i].x + found[j].x) / 2, my = (found[i].y + found[j].y) / 2;
      const double h = d * std::sqrt(3.0) / 2;
      for (const double side : {-1.0, 1.0}) {
        const double x = mx - side * dy / d * h, y = my + side * dx / d * h;
        if (taken(x, y)) continue;
        int neighbours = 0;
        for (const RestingBall& b : found) neighbours += (b.x - x) * (b.x - x) + (b.y - y) * (b.y - y) <= touchHigh * touchHigh;
        if (neighbours < kSeedNeighbours) continue;
        bool again = false;
        for (const auto& [sx, sy] : work.seeds) again = again || (sx - x) * (sx - x) + (sy - y) * (sy - y) < 4.0;
        if (!again) work.seeds.emplace_back(x, y);
      }
    }
  }
  for (const auto& [x, y] : work.seeds) {
    if (taken(x, y)) continue;
    const std::optional<RimFit> fit = FitRim(frame, hidden, x, y, radius, edge);
    if (!fit || !fit->RoundAmongBalls() || taken(fit->x, fit->y)) continue;
    bool inside = false;
    for (const PixelBox& b : boxes) inside = inside || b.Contains(static_cast<int>(std::lround(fit->x)), static_cast<int>(std::lround(fit->y)));
    if (inside) found.push_back({fit->x, fit->y, fit->edges, fit->spread});
  }
  return found;
}

}  // namespace vyr
