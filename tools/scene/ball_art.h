#pragma once

// Balls drawn as the game draws them: a shaded sphere lit from the upper left, with a highlight,
// an anti-aliased edge blended into whatever lies beneath, stripes and numbers for the 8-ball set.
// Plain C++ on vyr::Image: the practice table shows these balls, and the tests and benchmarks draw
// their generated tables with them.

#include "image/image.h"

namespace vyr::scene {

struct BallLook {
  Colour colour = 0xFFFFFF;  // the ball's own colour, 0x00BBGGRR
  bool striped = false;      // white with a band of the colour round its middle
  int number = 0;            // 1 to 99 drawn on a white spot in its middle; 0: none
  double bandAngle = 0;      // radians: the way the band runs across the ball's face (0: level)
};

// The cue ball.
inline constexpr BallLook kCueBall{0xFFFFFF, false, 0};

// Ball n (0 the cue ball, 1 to 15) of the 8-ball set: 1-7 solid, 8 black, 9-15 striped.
BallLook EightBallLook(int n);
// Ball i (0 to 21) of a snooker set: 0 the cue ball, 1-15 reds, then yellow, green, brown, blue,
// pink and black.
BallLook SnookerLook(int i);

// Draws a ball centred at (cx, cy), where pixel (x, y) is the unit square centred on (x, y), with
// radius r. Each pixel takes the share of its area that the ball covers (16 samples), the rest
// from what was there: the edge is anti-aliased. Points off the canvas are clipped.
void DrawShadedBall(Image& canvas, double cx, double cy, double r, const BallLook& look);

// The ways a ball's picture may differ from one game build to another: shaded or one flat colour,
// and an edge blended by the share of each pixel the ball covers, by the distance of the pixel's
// centre from the ball's (from half a pixel inside the radius to half a pixel beyond it, or as wide
// as `blendWidth` says), or not blended at all. And where it is put: anti-aliased at its fractional centre, or as one sprite, a
// picture of the ball made once and laid on the screen at whole pixels, so that the screen shows
// the ball at the whole pixel nearest its centre (halves up) whatever the fraction.
enum class BallEdge { Covered, HalfPixel, Hard };
struct BallDrawing {
  bool flat = false;  // the ball's own colour all over: no light, highlight, stripe or number
  BallEdge edge = BallEdge::Covered;
  bool sprite = false;  // one picture put at whole pixels, not drawn at the fractional centre
  // A blend by distance spread this many pixels across the radius instead of one (a soft edge).
  double blendWidth = 1.0;
  bool operator==(const BallDrawing&) const = default;
};

// Where a sprite shows a ball whose centre is `centre`: the whole pixel nearest to it, halves up.
double SpriteCentre(double centre);
// Draws a ball as DrawShadedBall does, in one of those ways. A sprite is the ball drawn centred on
// a pixel: every pixel of it depends only on its offset from that pixel, so drawing it there is
// laying the one picture at a whole-pixel place.
void DrawBall(Image& canvas, double cx, double cy, double r, const BallLook& look, const BallDrawing& how);

// Lays a pixel covered in part over what is there: `inside` of `samples` samples fell on the shape,
// `sum` holds the red, green and blue they add up to. The edge of every shape drawn here.
void BlendSamples(Image& canvas, int x, int y, const double sum[3], int inside, int samples);

}  // namespace vyr::scene
