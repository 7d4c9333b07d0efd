#pragma once

// The cue and the aim line as the game draws them while the player aims: a thin aim line from the
// cue ball towards the cursor, and the cue lying behind the cue ball on the far side from the
// cursor, its tip a little off the ball. Both anti-aliased, like the balls.

#include "image/image.h"
#include "table_geometry.h"

namespace vyr::scene {

// A straight piece of the drawing: from `from` to `to`, `fromWidth` wide at `from` and `toWidth`
// wide at `to` (the width changes evenly between them).
struct Stroke {
  BallCentre from, to;
  double fromWidth = 1, toWidth = 1;
};

struct CueDrawing {
  bool visible = false;  // false when the cursor lies on the cue ball's centre: no direction
  bool hasAimLine = false;  // false when the cursor lies on the cue ball: no line to draw
  bool dotted = false;      // the aim line as dots (kAimDot long, kAimDotGap between) instead of solid
  Stroke aimLine;  // from the cue ball's edge to the cursor
  Stroke cue;      // from the tip (near the ball) to the butt
};

// The line is one pixel wide; the cue's tip stands this far off the ball, tapering from 3 to 7
// pixels over its length of 20 ball radii.
inline constexpr double kAimLineWidth = 1.0;
inline constexpr double kCueTipGap = 6.0;
inline constexpr double kCueTipWidth = 3.0;
inline constexpr double kCueButtWidth = 7.0;
inline constexpr double kCueLengthInRadii = 20.0;
// A dotted aim line: dots this long along the line, this far apart.
inline constexpr double kAimDot = 2.0;
inline constexpr double kAimDotGap = 3.0;

inline constexpr Colour kAimLineColour = Rgb(236, 236, 228);
inline constexpr Colour kCueTipColour = Rgb(40, 84, 150);      // blue chalk on the tip
inline constexpr Colour kCueFerruleColour = Rgb(238, 232, 214);
inline constexpr Colour kCueShaftColour = Rgb(214, 172, 112);  // light wood
inline constexpr Colour kCueButtColour = Rgb(112, 62, 32);     // dark wood

// Where the aim line and the cue lie for a cue ball at `ball` with this radius and the cursor at
// `cursor` (window pixels).
CueDrawing CueFor(const BallCentre& ball, double radius, const BallCentre& cursor);

// Draws the cue and the aim line over `canvas`; points off the canvas are clipped.
void DrawCue(Image& canvas, const CueDrawing& drawing);

}  // namespace vyr::scene
