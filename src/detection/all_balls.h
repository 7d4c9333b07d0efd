#pragma once

// Every ball on the table from one copy of the window: the pixels that differ from the picture of
// the empty table, grouped into blobs, each blob split into balls of the layout's radius (touching
// balls, clusters, a ball partly hidden by a pocket's edge), each with its centre and mean colour,
// and the cue ball among them. Pure logic on pictures; thin lines (a cue stick, a guide line) and
// specks are never taken for balls.

#include <cstdint>
#include <string_view>
#include <vector>

#include "image/image.h"
#include "platform/platform.h"
#include "tracking/tracking.h"

namespace vyr {

// What a ball is, as its pixels show it. 8-ball tables (layouts 3 and 4): Cue, Solid (1 to 7),
// Stripe (9 to 15), Eight. Snooker tables (layouts 1 and 2): Cue, Red, Coloured (yellow to black).
// Unknown: not told. (Coloured and not Colour, the name of the pixel type.)
enum class BallKind { Unknown, Cue, Solid, Stripe, Eight, Red, Coloured };

// "cue", "solid", "stripe", "eight", "red", "colour"; "unknown" for Unknown.
std::string_view BallKindName(BallKind kind);

struct SeenBall {
  double x = 0, y = 0;  // the centre, window pixels, to a fraction of a pixel
  Colour colour = 0;    // the mean colour of the ball's middle (0x00BBGGRR)
  bool cue = false;
  bool whole = true;  // false: part of the ball is hidden (under a cushion's jaw, in a pocket)
  BallKind kind = BallKind::Unknown;
};

struct SeenBalls {
  std::vector<SeenBall> balls;  // top to bottom, then left to right
  int cue = -1;                 // index of the cue ball; -1 when no ball or more than one qualifies
};

// Working memory of the detector, kept between calls so that a warm call allocates nothing.
struct BallScanWork {
  struct Run {
    int y, x0, x1;  // pixels x0 to x1 - 1 of row y differ from the empty table (window pixels)
  };
  std::vector<std::uint64_t> visited;  // a bit for each pixel of the box: already in a blob
  std::vector<Run> runs;               // the blob at hand, sorted by row
  std::vector<int> stack;
  std::vector<std::uint8_t> grid;      // flags for each pixel of the blob's box
  std::vector<int> rowFirst;           // the blob's first run of each row of its box
  std::vector<int> cores, leftover;    // pixels, as x, y pairs
  std::vector<double> seedX, seedY, owned;
  std::vector<int> neighbours, neighbourFirst;  // the seeds near each seed
  struct Bound {
    double side, along, slope;  // the half-plane of the pixels no nearer another seed, row by row
  };
  std::vector<Bound> bounds;
  std::vector<int> halfWidth, order;
  double discsFor = 0;                 // the radius the two discs below are for
  std::vector<int> bigDisc, deepDisc;
  struct Span {
    int a, b;  // columns a to b, both included
  };
  std::vector<Span> fits, spans, cuts;
  std::vector<Span> halfSpans;          // the blob at half size, by row
  std::vector<int> halfFirst, deepBlocks;
  std::vector<std::uint8_t> halfGrid;
  std::vector<int> votes;
};

// The copy of the window's cloth area and what was seen in it, kept from one look to the next.
struct TableScan {
  Image shot;  // window-relative: pixel (0, 0) is the game window's top-left corner
  BallScanWork work;
  SeenBalls seen;
};

// The part of the window in which a ball can lie: the rectangle of the pocket points grown by a
// ball's diameter and four pixels (room for a ball in a pocket's mouth), cut to the picture.
PixelBox ClothBox(const PocketTable& pockets, float radius, int width, int height);

// Finds every ball within `box` of `frame` (the game window's pixels, window coordinates) by
// comparing it with `reference` (the empty table of the layout), for balls of `radius` pixels.
// `layout` (1 to 4) says which balls the table holds: each ball's kind is told from its pixels on
// layouts 1 to 4 and left Unknown on any other.
void FindAllBalls(const Image& frame, const Image& reference, PixelBox box, float radius, BallScanWork& work,
                  SeenBalls& out, int layout = 0);

// The value of a snooker colour from the mean colour of its middle: yellow 2, green 3, brown 4,
// blue 5, pink 6, black 7 (the nearest by hue; dark is black).
int SnookerColourValue(Colour mean);

// Whether the ball of `radius` centred at (x, y) in `frame` is the cue ball by the colour rule the
// detector names it with: its middle almost all white.
bool IsCueBallAt(const Image& frame, double x, double y, double radius);

// The colour rule of the cue ball: the share of a ball's middle that is white (bright and grey).
inline bool IsWhitish(Colour c) {
  const unsigned r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
  const unsigned lo = r < g ? (r < b ? r : b) : (g < b ? g : b);
  const unsigned hi = r > g ? (r > b ? r : b) : (g > b ? g : b);
  return lo >= 120 && hi - lo <= 48;
}

}  // namespace vyr
