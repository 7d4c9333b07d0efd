#include "table_geometry.h"

#include <cmath>

#include "tracking/tracking.h"

namespace vyr::scene {
namespace {

// The 8-ball rack, row by row from the apex: the 1 in front, the 8 in the middle of the third
// row, the 12 (a stripe) and the 5 (a solid) at the back corners.
constexpr int kPoolRackRows[5][5] = {
    {1}, {9, 2}, {10, 8, 3}, {4, 14, 7, 11}, {12, 6, 15, 13, 5},
};

// Fills `balls[first...]` with a triangle of five rows whose apex is at (apexX, y), opening to the
// right; `number(row, j)` names the index that stands at place j of the row.
template <typename Number>
void Triangle(std::vector<BallCentre>& balls, double apexX, double y, double spacing, Number number) {
  const double rowStep = spacing * std::sqrt(3.0) / 2.0;
  for (int row = 0; row < 5; ++row) {
    for (int j = 0; j <= row; ++j) {
      balls[static_cast<std::size_t>(number(row, j))] = {apexX + row * rowStep, y + (j - row / 2.0) * spacing};
    }
  }
}

}  // namespace

BallSet BallSetFor(std::optional<int> layout) {
  return layout && (*layout == 1 || *layout == 2) ? BallSet::Snooker : BallSet::EightBall;
}

int BallSetSize(BallSet set) { return set == BallSet::Snooker ? 22 : 16; }

const char* BallSetName(BallSet set) { return set == BallSet::Snooker ? "snooker" : "8-ball"; }

BallLook LookOf(BallSet set, int index) {
  return set == BallSet::Snooker ? SnookerLook(index) : EightBallLook(index);
}

std::optional<int> BallNamed(BallSet set, std::string_view name) {
  if (set == BallSet::Snooker) {
    constexpr std::string_view kNames[] = {"cue", "red"};
    constexpr std::string_view kColours[] = {"yellow", "green", "brown", "blue", "pink", "black"};
    if (name == kNames[0]) return 0;
    if (name == kNames[1]) return 1;
    for (int i = 0; i < 6; ++i) {
      if (name == kColours[i]) return kYellow + i;
    }
    return std::nullopt;
  }
  if (name.empty() || name.size() > 2) return std::nullopt;
  int n = 0;
  for (const char c : name) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > 15 || (name.size() == 2 && name[0] == '0')) return std::nullopt;
  return n;
}

TableGeometry LayoutGeometry(int layout) {
  if (layout < 1 || layout > 4) layout = 3;
  const auto& px = kPocketBaseX[layout];
  const auto& py = kPocketBaseY[layout];
  // The cloth reaches as far beyond the corner pockets' points as these lie below the middle
  // pockets' points, on average: the cushion noses of the reference pictures.
  const int inset = ((py[1] - py[2]) + (py[5] - py[4])) / 2;
  TableGeometry g;
  g.set = BallSetFor(layout);
  g.radius = kBallRadiusTable[layout];
  g.cloth = {px[1] - inset, py[2], px[3] + inset, py[5]};
  g.field = {px[1], py[2], px[3], py[5]};
  return g;
}

TableGeometry BoxGeometry(PixelRect box, BallSet set, double radius) {
  TableGeometry g;
  g.set = set;
  g.radius = radius;
  g.cloth = box;
  g.field = box;
  return g;
}

PoolSpots PoolSpotsOf(PixelRect cloth) {
  const int length = cloth.right + 1 - cloth.left;
  const int cy = (cloth.top + cloth.bottom) / 2;
  PoolSpots s;
  s.headString = cloth.left + length / 4;
  s.head = {static_cast<double>(s.headString), static_cast<double>(cy)};
  s.centre = {static_cast<double>((cloth.left + cloth.right) / 2), static_cast<double>(cy)};
  s.foot = {static_cast<double>(cloth.left + length * 3 / 4), static_cast<double>(cy)};
  return s;
}

SnookerSpots SnookerSpotsOf(PixelRect cloth) {
  const int length = cloth.right + 1 - cloth.left;
  const int depth = cloth.bottom + 1 - cloth.top;
  const int cx = (cloth.left + cloth.right) / 2;
  const double cy = (cloth.top + cloth.bottom) / 2;
  SnookerSpots s;
  s.baulkLine = cloth.left + length * 29 / 140;
  const int d = depth * 23 / 140;
  s.dRadius = d;
  const double baulk = s.baulkLine;
  s.green = {baulk, cy - d};
  s.brown = {baulk, cy};
  s.yellow = {baulk, cy + d};
  s.blue = {static_cast<double>(cx), cy};
  s.pink = {static_cast<double>(cx + (cloth.right - cx) / 2), cy};
  s.black = {static_cast<double>(cloth.right - length * 51 / 560), cy};
  return s;
}

double RackSpacing(double radius) { return 2.0 * radius + 0.5; }

std::vector<BallCentre> Rack(const TableGeometry& table) {
  std::vector<BallCentre> balls(static_cast<std::size_t>(BallSetSize(table.set)));
  const double spacing = RackSpacing(table.radius);
  if (table.set == BallSet::EightBall) {
    const PoolSpots spots = PoolSpotsOf(table.cloth);
    balls[0] = spots.head;
    Triangle(balls, spots.foot.x, spots.foot.y, spacing, [](int row, int j) { return kPoolRackRows[row][j]; });
    return balls;
  }
  const SnookerSpots spots = SnookerSpotsOf(table.cloth);
  // The cue ball in the D, between the brown and the yellow, half the D's radius from the line.
  balls[0] = {spots.baulkLine - spots.dRadius / 2.0, spots.brown.y + spots.dRadius / 3.0};
  Triangle(balls, spots.pink.x + spacing, spots.pink.y, spacing,
           [](int row, int j) { return row * (row + 1) / 2 + j + 1; });
  balls[kYellow] = spots.yellow;
  balls[kGreen] = spots.green;
  balls[kBrown] = spots.brown;
  balls[kBlue] = spots.blue;
  balls[kPink] = spots.pink;
  balls[kBlack] = spots.black;
  return balls;
}

}  // namespace vyr::scene
