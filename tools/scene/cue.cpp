/*
 * Works out where the aim line and the cue lie for a ball and a cursor, and paints both as
 * anti-aliased strokes. CueFor does the geometry only and touches no canvas; DrawCue hands each
 * stroke to DrawStroke with a paint function that colours a point from its place along and across
 * the stroke. DrawStroke takes 16 samples a pixel and leaves the mixing with the canvas to
 * BlendSamples, as the balls do.
 */
#include "cue.h"

#include "ball_art.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vyr::scene {
namespace {

struct Point {
  double x, y;
};

// The colour of a point of a stroke at `along` pixels from its start and `across` (-1 to 1) from
// its middle line to its side; false where the stroke leaves a gap.
using Paint = bool (*)(double along, double length, double across, double rgb[3]);

// The position is ignored, but the parameters must match Paint so that DrawStroke can call it
// through the pointer.
bool AimLinePaint(double, double, double, double rgb[3]) {
  rgb[0] = RedOf(kAimLineColour);
  rgb[1] = GreenOf(kAimLineColour);
  rgb[2] = BlueOf(kAimLineColour);
  return true;
}

// The same line in dots: nothing between them.
bool DottedAimLinePaint(double along, double length, double across, double rgb[3]) {
  // The pattern repeats every 5 pixels from the stroke's start: 11.5 along leaves 1.5 and is
  // painted, 8 leaves 3 and falls in a gap.
  if (std::fmod(along, kAimDot + kAimDotGap) >= kAimDot) return false;
  return AimLinePaint(along, length, across, rgb);
}

// Tip, ferrule, light shaft, dark butt; rounded by a light along the middle.
bool CuePaint(double along, double length, double across, double rgb[3]) {
  Colour base = kCueShaftColour;
  // The tip and ferrule have fixed lengths and are tested first, so they win over the butt on a
  // very short stroke. With a length of 240 the butt begins beyond 156.
  if (along < 2.0) {
    base = kCueTipColour;
  } else if (along < 7.0) {
    base = kCueFerruleColour;
  } else if (along > 0.65 * length) {
    base = kCueButtColour;
  }
  // Falls from 1.12 in the middle to 0.70 at either side. The ferrule's red of 238 would reach
  // 266.56 in the middle, hence the cap below.
  const double light = 1.12 - 0.42 * across * across;
  const unsigned channels[3] = {RedOf(base), GreenOf(base), BlueOf(base)};
  for (int c = 0; c < 3; ++c) rgb[c] = std::min(255.0, channels[c] * light);
  return true;
}

// The leftmost and rightmost x of the convex polygon `corners` between the lines y = top and
// y = bottom; false when the polygon does not reach between them.
bool SpanInStrip(const Point (&corners)[4], double top, double bottom, double& left, double& right) {
  // Starts as an empty span, left above right, so the final comparison is false unless some point
  // was taken.
  left = std::numeric_limits<double>::infinity();
  right = -left;
  const auto take = [&](double x) {
    left = std::min(left, x);
    right = std::max(right, x);
  };
  for (int i = 0; i < 4; ++i) {
    const Point a = corners[i], b = corners[(i + 1) % 4];
    if (a.y >= top && a.y <= bottom) take(a.x);
    for (const double y : {top, bottom}) {
      // A convex shape cut by a strip has its extreme x at a corner inside the strip or where an
      // edge crosses a border. The strict test leaves out level edges, so b.y - a.y is never zero
      // here.
      if ((a.y - y) * (b.y - y) < 0) take(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y));
    }
  }
  return left <= right;
}

void DrawStroke(Image& canvas, const Stroke& stroke, Paint paint) {
  const double dx = stroke.to.x - stroke.from.x, dy = stroke.to.y - stroke.from.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  // Written as a negation so that NaN is turned away too. A stroke this short has no dependable
  // direction to divide out.
  if (!(length >= 0.5) || !std::isfinite(length) || canvas.Empty()) return;
  const double ux = dx / length, uy = dy / length;  // along
  const double nx = -uy, ny = ux;                   // across
  const double half = std::max(stroke.fromWidth, stroke.toWidth) / 2.0;
  // The rectangle that holds the whole stroke, a pixel wider all round.
  const double reach = half + 1.0;
  const Point corners[4] = {
      {stroke.from.x - ux - nx * reach, stroke.from.y - uy - ny * reach},
      {stroke.to.x + ux - nx * reach, stroke.to.y + uy - ny * reach},
      {stroke.to.x + ux + nx * reach, stroke.to.y + uy + ny * reach},
      {stroke.from.x - ux + nx * reach, stroke.from.y - uy + ny * reach},
  };
  double top = corners[0].y, bottom = corners[0].y;
  for (const Point& p : corners) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  constexpr int kSamples = 4;
  const int y0 = std::max(0, static_cast<int>(std::floor(top)));
  const int y1 = std::min(canvas.Height() - 1, static_cast<int>(std::ceil(bottom)));
  for (int y = y0; y <= y1; ++y) {
    double left = 0, right = 0;
    // Narrows each row to the part the stroke can touch. A long slanting cue fills little of its
    // bounding box, and sampling the whole box would be mostly wasted.
    if (!SpanInStrip(corners, y - 0.5, y + 0.5, left, right)) continue;
    const int x0 = std::max(0, static_cast<int>(std::floor(left)));
    const int x1 = std::min(canvas.Width() - 1, static_cast<int>(std::ceil(right)));
    for (int x = x0; x <= x1; ++x) {
      double sum[3] = {0, 0, 0};
      int inside = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // The samples lie at -0.375, -0.125, 0.125 and 0.375 from the pixel's centre, measured
          // from the stroke's start.
          const double px = x + (sx + 0.5) / kSamples - 0.5 - stroke.from.x;
          const double py = y + (sy + 0.5) / kSamples - 0.5 - stroke.from.y;
          const double along = px * ux + py * uy;
          if (along < 0 || along > length) continue;
          // The cue widens from 3 to 7, so halfway along it is 5 wide and a sample 2.5 off the
          // middle line has `across` at 1, the very side.
          const double width = stroke.fromWidth + (stroke.toWidth - stroke.fromWidth) * along / length;
          const double across = (px * nx + py * ny) / (width / 2.0);
          if (std::fabs(across) > 1.0) continue;
          double rgb[3];
          // A sample in a gap is not counted as inside, so what lies beneath shows through between
          // the dots.
          if (!paint(along, length, across, rgb)) continue;
          for (int c = 0; c < 3; ++c) sum[c] += rgb[c];
          ++inside;
        }
      }
      BlendSamples(canvas, x, y, sum, inside, kSamples * kSamples);
    }
  }
}

}  // namespace

CueDrawing CueFor(const BallCentre& ball, double radius, const BallCentre& cursor) {
  CueDrawing d;
  const double dx = cursor.x - ball.x, dy = cursor.y - ball.y;
  const double distance = std::sqrt(dx * dx + dy * dy);
  // Below one pixel the direction is too uncertain, and the default drawing, with `visible` false,
  // is returned.
  if (!(distance >= 1.0) || !std::isfinite(distance) || !(radius > 0)) return d;
  const double ux = dx / distance, uy = dy / distance;
  d.visible = true;
  const double edge = radius + 1.0;
  // For a radius of 12 the line starts 13 from the centre, and the cursor must be more than 13.5
  // away. `aimLine` is filled in regardless, so callers must check this flag: with the cursor
  // nearer, the stroke would run backwards.
  d.hasAimLine = distance > edge + 0.5;
  d.aimLine = {{ball.x + ux * edge, ball.y + uy * edge}, cursor, kAimLineWidth, kAimLineWidth};
  // Distances from the ball's centre, laid off against the aim: a radius of 12 puts the tip at 18
  // and the butt at 258.
  const double tip = radius + kCueTipGap;
  const double butt = tip + kCueLengthInRadii * radius;
  d.cue = {{ball.x - ux * tip, ball.y - uy * tip}, {ball.x - ux * butt, ball.y - uy * butt}, kCueTipWidth,
           kCueButtWidth};
  return d;
}

void DrawCue(Image& canvas, const CueDrawing& drawing) {
  if (!drawing.visible) return;
  if (drawing.hasAimLine) DrawStroke(canvas, drawing.aimLine, drawing.dotted ? &DottedAimLinePaint : &AimLinePaint);
  DrawStroke(canvas, drawing.cue, &CuePaint);
}

}  // namespace vyr::scene
