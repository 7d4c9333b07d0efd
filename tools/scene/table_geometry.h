#pragma once

// Where things lie on a table, in window pixels: the cloth, the box the balls may stand in, the
// spots and lines the game marks on the cloth, and the opening rack of the two ball sets. Plain
// C++, so that the practice table, the tests and the benchmarks lay out tables the same way.

#include <optional>
#include <string_view>
#include <vector>

#include "ball_art.h"

namespace vyr::scene {

// A ball's centre in window pixels (a half pixel is allowed: centres found from edges often are).
struct BallCentre {
  double x = 0;
  double y = 0;
  bool operator==(const BallCentre&) const = default;
};

// A rectangle of whole pixels, both edges included.
struct PixelRect {
  int left = 0, top = 0, right = -1, bottom = -1;
  bool Empty() const { return right < left || bottom < top; }
  bool operator==(const PixelRect&) const = default;
};

// The two sets of balls the game has. Index 0 of either set is the white cue ball.
enum class BallSet {
  EightBall,  // the cue ball and balls 1 to 15: index n is ball n
  Snooker,    // the cue ball, 15 reds (1 to 15), yellow, green, brown, blue, pink, black (16 to 21)
};

// Snooker's colours by index in the set.
inline constexpr int kYellow = 16, kGreen = 17, kBrown = 18, kBlue = 19, kPink = 20, kBlack = 21;

// Layouts 1 and 2 are snooker tables; 3, 4, the unknown and the plain tables use the 8-ball set.
BallSet BallSetFor(std::optional<int> layout);
// How many balls a set has: 16 or 22.
int BallSetSize(BallSet set);
// "8-ball" or "snooker", for messages.
const char* BallSetName(BallSet set);
// How ball `index` of the set looks (EightBallLook or SnookerLook).
BallLook LookOf(BallSet set, int index);
// The index in the set of the ball a name says: "0" to "15" (0 the cue ball) in the 8-ball set;
// "cue", "red", "yellow", "green", "brown", "blue", "pink", "black" in snooker's (a red is red 1).
// Empty when the set has no such ball.
std::optional<int> BallNamed(BallSet set, std::string_view name);

// A table as far as the balls are concerned.
struct TableGeometry {
  BallSet set = BallSet::EightBall;
  double radius = 0;
  // The playing surface, from cushion nose to cushion nose.
  PixelRect cloth;
  // Where a whole ball may stand: for layouts 1 to 4 the rectangle of the six pocket points
  // (which the game's pictures keep free of pockets and cushions).
  PixelRect field;
};

// The geometry of layout 1 to 4 (the pocket base table, the layout's ball radius and set); any
// other number gives layout 3's, the standard 8-ball table.
TableGeometry LayoutGeometry(int layout);
// A table whose cloth and field are both `box` (the plain and the unknown tables).
TableGeometry BoxGeometry(PixelRect box, BallSet set, double radius);

// The marks of a pool table: the head string (a column) with the head spot on it, the centre
// spot and the foot spot three quarters of the way along the cloth.
struct PoolSpots {
  int headString = 0;
  BallCentre head, centre, foot;
};
// The marks of a snooker table: the baulk line, the D (a half circle of radius `dRadius` on the
// baulk line, opening towards the left cushion) and the six colour spots.
struct SnookerSpots {
  int baulkLine = 0;
  double dRadius = 0;
  BallCentre yellow, green, brown, blue, pink, black;
};
// Where the game marks them on a cloth: the same arithmetic as the reference pictures' chalk.
PoolSpots PoolSpotsOf(PixelRect cloth);
SnookerSpots SnookerSpotsOf(PixelRect cloth);

// How far apart the centres of two neighbours in a rack are: they touch, with at most half a
// pixel between their edges.
double RackSpacing(double radius);

// The opening position of the whole set (BallSetSize balls, index as in the set):
// 8-ball: balls 1 to 15 in a triangle whose apex stands on the foot spot and which opens towards
// the foot cushion, the 8 in the middle of the third row, a stripe and a solid at the back
// corners; the cue ball on the head string, on the head spot.
// Snooker: the reds in a triangle just behind the pink, the colours on their spots, the cue ball
// in the D.
std::vector<BallCentre> Rack(const TableGeometry& table);

}  // namespace vyr::scene
