/*
 * Paints a table picture whose ball positions are known exactly. A Placer puts balls down group by
 * group, and each group goes in whole or not at all; GenerateTable then gives them looks, draws
 * them on a copy of the reference picture, puts the surroundings back over balls in pockets and
 * may add a guide line and a cue stick. All placing draws from one random engine, so the order of
 * the calls decides the layout. The order of the placed list matters too: its last ball is the cue
 * ball, when the recipe wants one, and the start of the lines.
 */
#include "table_scene.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "overlay/overlay.h"
#include "tracking/tracking.h"

namespace vyr::scene {
namespace {

constexpr double kPi = 3.14159265358979323846;

TrueBall At(double x, double y) {
  TrueBall b;
  b.x = x;
  b.y = y;
  return b;
}

// Keeps the balls placed so far and the engine that the placing draws from. A method that runs out
// of attempts leaves the list unchanged, so a crowded table may hold fewer balls than the recipe
// asks.
class Placer {
 public:
  Placer(int layout, const TableRecipe& recipe)
      : layout_(layout), r_(static_cast<double>(kBallRadiusTable[layout])), cloth_(ClothOf(layout)),
        random_(recipe.seed) {}

  double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }
  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }

  // Where a centre may lie: the ball wholly on the cloth.
  double MinX() const { return cloth_.left - 0.5 + r_; }
  // A pixel reaches half a pixel beyond its whole-number centre, so with a right edge of 900 and a
  // radius of 12 the centre may go up to 888.5.
  double MaxX() const { return cloth_.right + 0.5 - r_; }
  double MinY() const { return cloth_.top - 0.5 + r_; }
  double MaxY() const { return cloth_.bottom + 0.5 - r_; }
  bool OnCloth(double x, double y) const { return x >= MinX() && x <= MaxX() && y >= MinY() && y <= MaxY(); }

  // Free for a ball: at least `gap` from every ball's edge (a touching ball is at gap 0).
  bool Free(double x, double y, double gap) const {
    for (const TrueBall& b : placed_) {
      // A partial ball is given 3 pixels whatever gap is; the 1e-6 below lets a ball at exactly
      // the needed distance pass in spite of rounding.
      const double need = 2 * r_ + (b.partial ? 3.0 : gap);
      if ((b.x - x) * (b.x - x) + (b.y - y) * (b.y - y) < need * need - 1e-6) return false;
    }
    return true;
  }

  // Checks the group against the balls already down, not against its own members: this lets Rack
  // and Pair lay balls closer than gap, and leaves the spacing inside a group to them.
  bool TryAll(const std::vector<TrueBall>& group, double gap) {
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (!OnCloth(group[i].x, group[i].y) || !Free(group[i].x, group[i].y, gap)) return false;
    }
    placed_.insert(placed_.end(), group.begin(), group.end());
    return true;
  }

  // A triangle of touching balls, its tip at a random point, turned by a random angle.
  void Rack(int count) {
    // Finds the smallest triangle that holds count: 15 balls take 5 rows, 7 take 4 with a single
    // ball in the last.
    int rows = 0;
    while (rows * (rows + 1) / 2 < count) ++rows;
    for (int attempt = 0; attempt < 200; ++attempt) {
      const double spacing = 2 * r_ + Uniform(0.0, 0.2);
      const double turn = Uniform(0, 2 * kPi);
      const double ux = std::cos(turn), uy = std::sin(turn);
      const double tipX = Uniform(MinX(), MaxX()), tipY = Uniform(MinY(), MaxY());
      std::vector<TrueBall> group;
      for (int row = 0; row < rows && static_cast<int>(group.size()) < count; ++row) {
        for (int k = 0; k <= row && static_cast<int>(group.size()) < count; ++k) {
          // Rows lie sqrt(3)/2 of the spacing apart, so neighbours in adjoining rows are as far
          // apart as those in one row; (ux, uy) is the triangle's axis and (-uy, ux) runs along
          // the rows.
          const double along = row * spacing * std::sqrt(3.0) / 2, across = (k - row / 2.0) * spacing;
          group.push_back(At(tipX + along * ux - across * uy, tipY + along * uy + across * ux));
        }
      }
      if (TryAll(group, 3.0)) return;
    }
  }

  void Pair() {
    for (int attempt = 0; attempt < 200; ++attempt) {
      const double x = Uniform(MinX(), MaxX()), y = Uniform(MinY(), MaxY());
      const double turn = Uniform(0, 2 * kPi), d = 2 * r_ + Uniform(0.0, 0.3);
      if (TryAll({At(x, y), At(x + d * std::cos(turn), y + d * std::sin(turn))}, 3.0)) return;
    }
  }

  void AgainstCushion() {
    for (int attempt = 0; attempt < 200; ++attempt) {
      const double off = Uniform(0.0, 0.5);
      double x = Uniform(MinX(), MaxX()), y = Uniform(MinY(), MaxY());
      // One coordinate is replaced by a place within half a pixel of touching a cushion; the other
      // stays random.
      switch (Pick(4)) {
        case 0: x = MinX() + off; break;
        case 1: x = MaxX() - off; break;
        case 2: y = MinY() + off; break;
        default: y = MaxY() - off; break;
      }
      if (TryAll({At(x, y)}, 3.0)) return;
    }
  }

  // A ball on a pocket's point, whose part beyond the cloth the cushions hide.
  void AtPocket(std::vector<int>& pocketsUsed) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      const int pocket = 1 + Pick(6);
      if (std::find(pocketsUsed.begin(), pocketsUsed.end(), pocket) != pocketsUsed.end()) continue;
      TrueBall ball = At(kPocketBaseX[layout_][pocket], kPocketBaseY[layout_][pocket]);
      ball.partial = true;
      if (!Free(ball.x, ball.y, 3.0)) continue;
      pocketsUsed.push_back(pocket);
      // Added without TryAll, whose OnCloth test would refuse it: the middle pockets' y, for one,
      // is the cloth's own edge.
      placed_.push_back(ball);
      return;
    }
  }

  void Alone() {
    for (int attempt = 0; attempt < 500; ++attempt) {
      if (TryAll({At(Uniform(MinX(), MaxX()), Uniform(MinY(), MaxY()))}, 3.0)) return;
    }
  }

  std::vector<TrueBall>& Placed() { return placed_; }
  double Radius() const { return r_; }
  const ClothEdges& Cloth() const { return cloth_; }

 private:
  int layout_;
  double r_;
  ClothEdges cloth_;
  std::mt19937 random_;
  std::vector<TrueBall> placed_;
};

// A straight bar of the given width from (x0, y0) to (x1, y1), hard-edged.
void Bar(Image& image, double x0, double y0, double x1, double y1, double width, Colour colour) {
  const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
  const int left = static_cast<int>(std::floor(std::min(x0, x1) - width)), right = static_cast<int>(std::ceil(std::max(x0, x1) + width));
  const int top = static_cast<int>(std::floor(std::min(y0, y1) - width)), bottom = static_cast<int>(std::ceil(std::max(y0, y1) + width));
  for (int y = std::max(top, 0); y <= std::min(bottom, image.Height() - 1); ++y) {
    for (int x = std::max(left, 0); x <= std::min(right, image.Width() - 1); ++x) {
      // The nearest point of the axis, held between the ends, which rounds them off; the two ends
      // must differ, or length2 is 0.
      const double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0, 1.0);
      const double ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
      if (ex * ex + ey * ey <= width * width / 4) image.Set(x, y, colour);
    }
  }
}

}  // namespace

ClothEdges ClothOf(int layout) {
  const auto& px = kPocketBaseX[layout];
  const auto& py = kPocketBaseY[layout];
  const int inset = ((py[1] - py[2]) + (py[5] - py[4])) / 2;
  return {px[1] - inset, py[2], px[3] + inset, py[5]};
}

TableShot GenerateTable(const Image& reference, int layout, const TableRecipe& recipe, const BallDrawing& drawing) {
  Placer placer(layout, recipe);
  std::vector<int> pocketsUsed;
  for (int i = 0; i < recipe.pockets; ++i) placer.AtPocket(pocketsUsed);
  if (recipe.rack > 0) placer.Rack(recipe.rack);
  for (int i = 0; i < recipe.pairs; ++i) placer.Pair();
  for (int i = 0; i < recipe.cushions; ++i) placer.AgainstCushion();
  // The groups may already exceed recipe.balls; then nothing is added and nothing removed.
  while (static_cast<int>(placer.Placed().size()) < recipe.balls) {
    const std::size_t before = placer.Placed().size();
    placer.Alone();
    if (placer.Placed().size() == before) break;  // the table is full
  }

  // The looks: the cue ball is the last isolated one; the others go through the layout's set.
  std::vector<TrueBall>& balls = placer.Placed();
  const bool snooker = layout <= 2;
  int next = 1;
  for (std::size_t i = 0; i < balls.size(); ++i) {
    const bool cue = recipe.cueBall && i + 1 == balls.size();
    balls[i].cue = cue;
    if (cue) {
      balls[i].look = kCueBall;
    } else {
      balls[i].look = snooker ? SnookerLook(next) : EightBallLook(next);
      // Numbers start again at 1 after 21 or 15 and so never reach 0, the cue ball's index in
      // either set.
      next = snooker ? next % 21 + 1 : next % 15 + 1;
    }
  }

  TableShot shot;
  shot.frame = reference;
  const double r = placer.Radius();
  for (const TrueBall& b : balls) DrawBall(shot.frame, b.x, b.y, r, b.look, drawing);
  // The cushions and the rail stay in front of a ball that has rolled into a pocket's mouth.
  const ClothEdges& cloth = placer.Cloth();
  for (const TrueBall& b : balls) {
    if (!b.partial) continue;
    for (int y = static_cast<int>(b.y - r - 2); y <= static_cast<int>(b.y + r + 2); ++y) {
      for (int x = static_cast<int>(b.x - r - 2); x <= static_cast<int>(b.x + r + 2); ++x) {
        if (!shot.frame.Contains(x, y) || !reference.Contains(x, y)) continue;
        // This must come before the lines are drawn, or it would wipe them out around the pockets.
        if (x < cloth.left || x > cloth.right || y < cloth.top || y > cloth.bottom) shot.frame.Set(x, y, reference.At(x, y));
      }
    }
  }

  if (recipe.lines && !balls.empty()) {
    // The game's guide line from the cue ball (or the first ball), and the cue stick behind it,
    // turned so that the stick covers no ball.
    std::mt19937 random(recipe.seed ^ 0x9E3779B9u);
    std::uniform_real_distribution<double> turnOf(0, 2 * kPi);
    const TrueBall& from = balls.back();
    const double turn = turnOf(random);
    const double ux = std::cos(turn), uy = std::sin(turn);
    DrawLine(shot.frame, static_cast<float>(from.x + r * ux), static_cast<float>(from.y + r * uy),
             static_cast<float>(from.x + 260 * ux), static_cast<float>(from.y + 260 * uy), 0xE8E8E8);
    for (int attempt = 0; attempt < 50; ++attempt) {
      const double back = turnOf(random);
      const double bx = std::cos(back), by = std::sin(back);
      const double x0 = from.x + 2.5 * r * bx, y0 = from.y + 2.5 * r * by;
      const double x1 = from.x + 320 * bx, y1 = from.y + 320 * by;
      bool coversBall = false;
      for (const TrueBall& b : balls) {
        const double t = std::clamp((b.x - x0) * bx + (b.y - y0) * by, 0.0, 320.0 - 2.5 * r);
        const double ex = b.x - (x0 + t * bx), ey = b.y - (y0 + t * by);
        // Half the stick's width is 3.5, so 2.5 pixels stay clear. The ball it starts from is
        // tested too and passes from r = 4 on: at r = 12 it is 30 away and needs 18.
        if (ex * ex + ey * ey < (r + 6) * (r + 6)) coversBall = true;
      }
      // If all 50 turns are blocked, the picture has the guide line without a stick.
      if (coversBall) continue;
      Bar(shot.frame, x0, y0, x1, y1, 7.0, Rgb(196, 160, 110));
      break;
    }
  }
  shot.balls = balls;
  return shot;
}

}  // namespace vyr::scene
