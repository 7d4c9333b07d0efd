/*
 * Builds one kind of picture per method: a drawn table with balls, or with shapes that are no
 * balls, and a record of what lies where. The constructor draws the table once and measures its
 * cloth; a method then proposes random centres, tests them, and hands the chosen balls to Draw,
 * which paints them onto a fresh window. One generator serves all methods, so a scene depends on
 * the seed and on the calls made before it. Where no place is found, some methods return fewer
 * balls and others a scene with none.
 */
#include "table_scenes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "tracking/tracking.h"

namespace vyr::scene {
namespace {

using assets::TablePart;

// Markings count as cloth, so a ball may stand on a line or a spot.
bool IsCloth(TablePart part) { return part == TablePart::Cloth || part == TablePart::Marking; }

// Digits 0-9 in a 3 x 5 grid, one row a byte, the high bit of the three on the left.
constexpr unsigned char kGlyphs[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

}  // namespace

// Must be at least the height of the drawn table, because Draw copies every table row into a
// window this high.
int WindowHeight(int layout) { return kPictureWidth[layout] == 800 ? 600 : 768; }

SceneMaker::SceneMaker(int layout, std::uint32_t seed)
    : layout_(layout),
      radius_(static_cast<double>(kBallRadiusTable[layout])),
      ballRadius_(radius_),
      table_(assets::DrawTable(layout)),
      random_(seed) {
  // The first cloth pixel from each side, halfway between two pockets: the cushion's nose.
  const auto& px = kPocketBaseX[layout];
  const auto& py = kPocketBaseY[layout];
  // Halfway between two pockets the scan meets the straight cushion and not a pocket's opening.
  // The pixels it stops at are cloth themselves, so the four edges are inclusive.
  const int midX = (px[1] + px[2]) / 2, midY = (py[1] + py[4]) / 2;
  const Image& image = table_.image;
  for (int y = 0; y < image.Height(); ++y) {
    if (IsCloth(table_.PartAt(midX, y))) {
      clothTop_ = y;
      break;
    }
  }
  for (int y = image.Height() - 1; y >= 0; --y) {
    if (IsCloth(table_.PartAt(midX, y))) {
      clothBottom_ = y;
      break;
    }
  }
  for (int x = 0; x < image.Width(); ++x) {
    if (IsCloth(table_.PartAt(x, midY))) {
      clothLeft_ = x;
      break;
    }
  }
  for (int x = image.Width() - 1; x >= 0; --x) {
    if (IsCloth(table_.PartAt(x, midY))) {
      clothRight_ = x;
      break;
    }
  }
}

double SceneMaker::Uniform(double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random_);
}

// Reads the table's real pixels under the ball and a one-pixel rim around it, so the cushions'
// shape near the pockets counts too. With `allowPocket` the ball may reach over a pocket, but not
// over the cushions or past the picture.
bool SceneMaker::FitsOnCloth(double x, double y, bool allowPocket) const {
  const double reach = ballRadius_ + 1.0;
  const Image& image = table_.image;
  for (int py = static_cast<int>(std::floor(y - reach)); py <= static_cast<int>(std::ceil(y + reach)); ++py) {
    for (int px = static_cast<int>(std::floor(x - reach)); px <= static_cast<int>(std::ceil(x + reach)); ++px) {
      if ((px - x) * (px - x) + (py - y) * (py - y) > reach * reach) continue;
      if (!image.Contains(px, py)) return false;
      const TablePart part = table_.PartAt(px, py);
      if (!IsCloth(part) && !(allowPocket && part == TablePart::Pocket)) return false;
    }
  }
  return true;
}

// `distance` runs from centre to centre: 2 radii means touching. The small allowance lets a ball
// through whose computed distance falls a rounding error short.
bool SceneMaker::ClearOf(const std::vector<PlacedBall>& balls, double x, double y, double distance) const {
  return std::all_of(balls.begin(), balls.end(), [&](const PlacedBall& b) {
    return std::hypot(b.x - x, b.y - y) >= distance - 1e-9;
  });
}

PlacedBall SceneMaker::RandomBall(double x, double y) {
  const int kinds = layout_ <= 2 ? 22 : 16;
  // Index 0 is included, so a white cue ball can turn up, and one scene may hold the same ball
  // more than once.
  const int n = std::uniform_int_distribution<int>(0, kinds - 1)(random_);
  return {x, y, layout_ <= 2 ? SnookerLook(n) : EightBallLook(n)};
}

bool SceneMaker::RandomFreeCentre(const std::vector<PlacedBall>& balls, double clearance, double* x, double* y) {
  for (int attempt = 0; attempt < 2000; ++attempt) {
    const double cx = Uniform(clothLeft_, clothRight_ + 1.0), cy = Uniform(clothTop_, clothBottom_ + 1.0);
    if (FitsOnCloth(cx, cy, false) && ClearOf(balls, cx, cy, clearance)) {
      *x = cx;
      *y = cy;
      return true;
    }
  }
  return false;
}

TableScene SceneMaker::Draw(std::string kind, std::vector<PlacedBall> balls) const {
  TableScene scene;
  scene.layout = layout_;
  scene.kind = std::move(kind);
  const Image& table = table_.image;
  scene.window = Image(table.Width(), WindowHeight(layout_), 0x202020);
  for (int y = 0; y < table.Height(); ++y) std::copy_n(table.Row(y), table.Width(), scene.window.Row(y));
  // `balls` is this method's own copy. Later balls are painted over earlier ones where they meet.
  for (PlacedBall& b : balls) {
    b.radius = ballRadius_;
    DrawBall(scene.window, b.x, b.y, ballRadius_, b.look, style_.drawing);
  }
  scene.balls = std::move(balls);
  return scene;
}

TableScene SceneMaker::Isolated(int count) {
  std::vector<PlacedBall> balls;
  double x = 0, y = 0;
  // Four radii between centres leave a whole ball's width of cloth between edges: 48 and 24 pixels
  // at a radius of 12. The first failed search ends the scene, so it may hold fewer than `count`.
  for (int i = 0; i < count && RandomFreeCentre(balls, 4 * ballRadius_, &x, &y); ++i) balls.push_back(RandomBall(x, y));
  return Draw("isolated", std::move(balls));
}

TableScene SceneMaker::AgainstCushions(int count) {
  std::vector<PlacedBall> balls;
  const auto& px = kPocketBaseX[layout_];
  const auto& py = kPocketBaseY[layout_];
  // Straight stretches: between the corner and middle pockets along the long sides, between the
  // corner pockets along the short ones, kept three radii from every pocket point.
  const double margin = 3 * ballRadius_;
  for (int i = 0; i < count * 20 && static_cast<int>(balls.size()) < count; ++i) {
    // The side follows the number of balls already kept, so a refused try is repeated on the same
    // side: top, bottom, left, right, then top again.
    const int side = static_cast<int>(balls.size()) % 4;
    const double touch = Uniform(0.0, 0.45);  // the cloth between the ball's edge and the cushion
    double x = 0, y = 0;
    if (side == 0 || side == 1) {
      const bool leftHalf = std::uniform_int_distribution<int>(0, 1)(random_) == 0;
      x = leftHalf ? Uniform(px[1] + margin, px[2] - margin) : Uniform(px[2] + margin, px[3] - margin);
      // The cloth's edge is half a pixel outside its last pixel: with clothTop_ = 100, a radius of
      // 12 and `touch` at 0, the centre is at 111.5 and the ball's edge at 99.5.
      y = side == 0 ? clothTop_ - 0.5 + ballRadius_ + touch : clothBottom_ + 0.5 - ballRadius_ - touch;
    } else {
      y = Uniform(py[1] + margin, py[4] - margin);
      x = side == 2 ? clothLeft_ - 0.5 + ballRadius_ + touch : clothRight_ + 0.5 - ballRadius_ - touch;
    }
    // FitsOnCloth is not asked, because its extra pixel reaches into the cushion for a ball this
    // close.
    if (ClearOf(balls, x, y, 4 * ballRadius_)) balls.push_back(RandomBall(x, y));
  }
  return Draw("cushion", std::move(balls));
}

TableScene SceneMaker::NearPockets() {
  std::vector<PlacedBall> balls;
  for (int k = 1; k <= 6; ++k) {
    for (int attempt = 0; attempt < 400; ++attempt) {
      const double angle = Uniform(0, 2 * std::numbers::pi), distance = Uniform(0, 2.5 * ballRadius_);
      const double x = kPocketBaseX[layout_][k] + distance * std::cos(angle);
      const double y = kPocketBaseY[layout_][k] + distance * std::sin(angle);
      if (FitsOnCloth(x, y, true) && ClearOf(balls, x, y, 4 * ballRadius_)) {
        balls.push_back(RandomBall(x, y));
        break;
      }
    }
  }
  return Draw("pocket", std::move(balls));
}

// `degrees` turns from the x axis towards growing y, so 90 puts the second ball straight below the
// first. `gap` is the distance between the edges; nothing tests it, and a negative one makes the
// balls overlap.
TableScene SceneMaker::Pair(double degrees, double gap) {
  const double a = degrees * std::numbers::pi / 180.0, d = 2 * ballRadius_ + gap;
  for (int attempt = 0; attempt < 2000; ++attempt) {
    double x = 0, y = 0;
    if (!RandomFreeCentre({}, 0, &x, &y)) break;
    const double x2 = x + d * std::cos(a), y2 = y + d * std::sin(a);
    if (!FitsOnCloth(x2, y2, false)) continue;
    return Draw("pair", {RandomBall(x, y), RandomBall(x2, y2)});
  }
  return Draw("pair", {});
}

// Grows the cluster from random members, so each new ball has at most a quarter pixel between
// itself and the one it came from. A try that stalls below `count` is thrown away whole, and after
// 200 tries the scene is empty.
TableScene SceneMaker::Cluster(int count) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    std::vector<PlacedBall> balls;
    double x = 0, y = 0;
    if (!RandomFreeCentre({}, 0, &x, &y)) break;
    balls.push_back(RandomBall(x, y));
    for (int tries = 0; tries < 500 && static_cast<int>(balls.size()) < count; ++tries) {
      const PlacedBall& from = balls[std::uniform_int_distribution<std::size_t>(0, balls.size() - 1)(random_)];
      const double a = Uniform(0, 2 * std::numbers::pi), d = 2 * ballRadius_ + Uniform(0.0, 0.25);
      const double nx = from.x + d * std::cos(a), ny = from.y + d * std::sin(a);
      // `from` must not be used after this push_back, which may move the list's storage.
      if (FitsOnCloth(nx, ny, false) && ClearOf(balls, nx, ny, 2 * ballRadius_)) balls.push_back(RandomBall(nx, ny));
    }
    if (static_cast<int>(balls.size()) == count) return Draw("cluster", std::move(balls));
  }
  return Draw("cluster", {});
}

TableScene SceneMaker::Flower() {
  for (int attempt = 0; attempt < 500; ++attempt) {
    double x = 0, y = 0;
    if (!RandomFreeCentre({}, 0, &x, &y)) break;
    const double turn = Uniform(0, std::numbers::pi / 3);
    std::vector<PlacedBall> balls{RandomBall(x, y)};
    bool fits = true;
    for (int k = 0; k < 6 && fits; ++k) {
      // At 60 degree steps and two radii from the middle, the neighbours are also two radii from
      // one another, so the whole ring touches without a test by ClearOf.
      const double a = turn + k * std::numbers::pi / 3, d = 2 * ballRadius_;
      const double nx = x + d * std::cos(a), ny = y + d * std::sin(a);
      fits = FitsOnCloth(nx, ny, false);
      balls.push_back(RandomBall(nx, ny));
    }
    if (fits) return Draw("flower", std::move(balls));
  }
  return Draw("flower", {});
}

TableScene SceneMaker::PairAgainstCushion() {
  for (int attempt = 0; attempt < 200; ++attempt) {
    // One ball means side 0, so it stands at the top cushion. Only the ball is kept; the scene
    // drawn with it is discarded.
    TableScene one = AgainstCushions(1);
    if (one.balls.empty()) continue;
    const PlacedBall& a = one.balls.front();
    // The second ball on the cloth side, touching the first.
    const double towardsCloth = std::atan2(kPocketBaseY[layout_][2] + 150 - a.y, 400 - a.x);
    // 1.2 radians is about 69 degrees to either side of the aim. The second ball must pass
    // FitsOnCloth, so it keeps a pixel of cloth from the cushion that the first one need not.
    const double angle = towardsCloth + Uniform(-1.2, 1.2), d = 2 * ballRadius_ + Uniform(0.0, 0.2);
    const double x2 = a.x + d * std::cos(angle), y2 = a.y + d * std::sin(angle);
    if (!FitsOnCloth(x2, y2, false)) continue;
    return Draw("cushion pair", {a, RandomBall(x2, y2)});
  }
  return Draw("cushion pair", {});
}

// `pocket` is 1 to 6 and indexes the table unchecked. Both balls may reach over the pocket, but
// only the first is tied to its point, within two radii.
TableScene SceneMaker::PairNearPocket(int pocket) {
  for (int attempt = 0; attempt < 2000; ++attempt) {
    const double a = Uniform(0, 2 * std::numbers::pi), distance = Uniform(0, 2 * ballRadius_);
    const double x = kPocketBaseX[layout_][pocket] + distance * std::cos(a);
    const double y = kPocketBaseY[layout_][pocket] + distance * std::sin(a);
    if (!FitsOnCloth(x, y, true)) continue;
    const double b = Uniform(0, 2 * std::numbers::pi), d = 2 * ballRadius_ + Uniform(0.0, 0.2);
    const double x2 = x + d * std::cos(b), y2 = y + d * std::sin(b);
    if (!FitsOnCloth(x2, y2, true)) continue;
    return Draw("pocket pair", {RandomBall(x, y), RandomBall(x2, y2)});
  }
  return Draw("pocket pair", {});
}

// Entries are added to `shapes` without clearing it, so the pointer must be valid; each holds a
// point that lies on its shape. A shape that finds no place is left out of both picture and list.
TableScene SceneMaker::NotBalls(std::vector<Shape>* shapes) {
  TableScene scene = Draw("not balls", {});
  Image& w = scene.window;
  // Each shape in a free square of cloth, well apart from the others.
  std::vector<PlacedBall> taken;
  const auto place = [&](double reach, int* x, int* y) {
    for (int attempt = 0; attempt < 4000; ++attempt) {
      const int cx = std::uniform_int_distribution<int>(clothLeft_ + 10, clothRight_ - 10)(random_);
      const int cy = std::uniform_int_distribution<int>(clothTop_ + 10, clothBottom_ - 10)(random_);
      bool free = ClearOf(taken, cx, cy, reach + 60);
      // Tests the empty table's pixels, not the window's, so earlier shapes are kept away by
      // `taken` alone.
      for (int dy = -static_cast<int>(reach) - 2; free && dy <= reach + 2; ++dy) {
        for (int dx = -static_cast<int>(reach) - 2; free && dx <= reach + 2; ++dx) {
          free = table_.image.Contains(cx + dx, cy + dy) && IsCloth(table_.PartAt(cx + dx, cy + dy));
        }
      }
      if (free) {
        taken.push_back({static_cast<double>(cx), static_cast<double>(cy), {}});
        *x = cx;
        *y = cy;
        return true;
      }
    }
    return false;
  };
  const auto rect = [&](std::string kind, int width, int height, Colour colour) {
    int x = 0, y = 0;
    if (!place(std::max(width, height) / 2.0, &x, &y)) return;
    w.FillRect(x - width / 2, y - height / 2, width, height, colour);
    shapes->push_back({std::move(kind), x, y});
  };
  const int r = static_cast<int>(radius_);
  rect("rectangle", 3 * r, r, 0xF0F0F0);
  rect("tall rectangle", r - 2, 3 * r, 0x3030C0);
  rect("big square", 3 * r, 3 * r, 0xE0E0E0);
  rect("long bar", 12 * r, r / 2, 0x20A0F0);
  rect("tiny mark", 2, 2, 0xF0F0F0);
  rect("dot", 3, 3, 0x101010);
  // A diamond as the pool tables draw their sights.
  {
    int x = 0, y = 0;
    const int size = std::max(2, r / 4);
    if (place(size, &x, &y)) {
      for (int dy = -size; dy <= size; ++dy) {
        for (int dx = -size; dx <= size; ++dx) {
          if (std::abs(dx) + std::abs(dy) <= size) w.Set(x + dx, y + dy, Rgb(228, 222, 200));
        }
      }
      shapes->push_back({"diamond", x, y});
    }
  }
  // Text: digits in strokes two pixels wide, as a score or a name would be written.
  for (const int number : {8, 47}) {
    int x = 0, y = 0;
    if (!place(12, &x, &y)) continue;
    const std::string digits = std::to_string(number);
    // A digit takes 8 columns, 6 of strokes and 2 of space, so 47 is 16 wide and begins at x - 8.
    const int left = x - static_cast<int>(digits.size()) * 4;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      const auto& glyph = kGlyphs[digits[i] - '0'];
      for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 3; ++column) {
          if (((glyph[row] >> (2 - column)) & 1u) == 0) continue;
          w.FillRect(left + static_cast<int>(i) * 8 + column * 2, y - 5 + row * 2, 2, 2, 0xF8F8F8);
        }
      }
    }
    // A point on a stroke: the top bar of the first digit.
    shapes->push_back({"text " + digits, left + 1, y - 5});
  }
  // Balls of another size, shaded like the others.
  for (const double scale : {0.55, 1.6}) {
    int x = 0, y = 0;
    if (!place(radius_ * scale + 2, &x, &y)) continue;
    DrawShadedBall(w, x + 0.3, y - 0.2, radius_ * scale, EightBallLook(3));
    shapes->push_back({scale < 1 ? "small ball" : "big ball", x, y});
  }
  // The table's own pockets, each copied onto the cloth: every pocket pixel near a pocket point.
  for (int k = 1; k <= 6; ++k) {
    const int pxk = kPocketBaseX[layout_][k], pyk = kPocketBaseY[layout_][k];
    std::vector<std::pair<int, int>> pixels;
    int minX = pxk, maxX = pxk, minY = pyk, maxY = pyk;
    for (int y = pyk - 60; y <= pyk + 60; ++y) {
      for (int x = pxk - 60; x <= pxk + 60; ++x) {
        if (!table_.image.Contains(x, y) || table_.PartAt(x, y) != TablePart::Pocket) continue;
        pixels.emplace_back(x, y);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
    }
    if (pixels.empty()) continue;
    const int midX = (minX + maxX) / 2, midY = (minY + maxY) / 2;
    int x = 0, y = 0;
    if (!place(std::max(maxX - minX, maxY - minY) / 2.0 + 1, &x, &y)) continue;
    // The middle of the pocket's box lands on (x, y). Source pixels come from the table's own
    // image, so shapes already painted are not copied along.
    for (const auto& [sx, sy] : pixels) w.Set(x + sx - midX, y + sy - midY, table_.image.At(sx, sy));
    // A point on the pocket: the pocket pixel nearest the middle of its box.
    std::pair<int, int> best = pixels.front();
    // The middle of the box need not be a pocket pixel itself, so the nearest one is reported,
    // moved by the same shift as the copy.
    for (const auto& p : pixels) {
      if (std::hypot(p.first - midX, p.second - midY) < std::hypot(best.first - midX, best.second - midY)) best = p;
    }
    shapes->push_back({"pocket " + std::to_string(k), x + best.first - midX, y + best.second - midY});
  }
  return scene;
}

}  // namespace vyr::scene
