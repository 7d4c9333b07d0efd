#include "overlay/overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/numeric.h"
#include "platform/platform.h"

namespace vyr {
namespace {

// Pixel coordinates of a point given in floats; far-off points are held at a distance that
// still clips correctly and cannot overflow the stepping below.
int ToPixel(float value) {
  const double held = std::clamp(static_cast<double>(value), -1.0e6, 1.0e6);
  return static_cast<int>(RoundHalfEven(held));
}

// The pixels a line or circle may touch, a pixel to spare on each side.
PixelBox BoundsOf(float x1, float y1, float x2, float y2, float reach) {
  const int left = ToPixel(std::min(x1, x2) - reach) - 1, right = ToPixel(std::max(x1, x2) + reach) + 1;
  const int top = ToPixel(std::min(y1, y2) - reach) - 1, bottom = ToPixel(std::max(y1, y2) + reach) + 1;
  return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

void DrawLine(Image& surface, float x1, float y1, float x2, float y2, Colour colour) {
  int x = ToPixel(x1), y = ToPixel(y1);
  const int xEnd = ToPixel(x2), yEnd = ToPixel(y2);
  const int dx = std::abs(xEnd - x), dy = -std::abs(yEnd - y);
  const int sx = x < xEnd ? 1 : -1, sy = y < yEnd ? 1 : -1;
  // Skip the part of a long line that lies far outside the surface.
  const int margin = 4 * (surface.Width() + surface.Height()) + 16;
  if ((x < -margin && xEnd < -margin) || (y < -margin && yEnd < -margin) ||
      (x > margin && xEnd > margin) || (y > margin && yEnd > margin)) {
    return;
  }
  long long err = static_cast<long long>(dx) + dy;
  for (;;) {
    surface.Plot(x, y, colour);
    if (x == xEnd && y == yEnd) break;
    const long long e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void DrawCircle(Image& surface, float cx, float cy, float radius, Colour colour) {
  if (!(radius >= 0.0f)) return;
  const int x0 = ToPixel(cx), y0 = ToPixel(cy);
  const int r = ToPixel(std::min(radius, 100000.0f));
  if (r == 0) {
    surface.Plot(x0, y0, colour);
    return;
  }
  // Midpoint circle: one octant computed, eight plotted; an outline, never filled.
  int x = r, y = 0;
  int err = 1 - r;
  while (x >= y) {
    surface.Plot(x0 + x, y0 + y, colour);
    surface.Plot(x0 + y, y0 + x, colour);
    surface.Plot(x0 - y, y0 + x, colour);
    surface.Plot(x0 - x, y0 + y, colour);
    surface.Plot(x0 - x, y0 - y, colour);
    surface.Plot(x0 - y, y0 - x, colour);
    surface.Plot(x0 + y, y0 - x, colour);
    surface.Plot(x0 + x, y0 - y, colour);
    ++y;
    if (err < 0) {
      err += 2 * y + 1;
    } else {
      --x;
      err += 2 * (y - x) + 1;
    }
  }
}

void Overlay::Changed(PixelBox box) {
  const PixelBox inside = ClipBox(box, surface_.Width(), surface_.Height());
  if (inside.Empty()) return;
  drawn_ = UnionBox(drawn_, inside);
  platform_.OverlayPresent(surface_, inside);
}

void Overlay::Clear() {
  Record({OverlayOp::Kind::Clear});
  // Only what was drawn since the last clear needs the see-through colour again; a surface that is
  // see-through already costs nothing to clear.
  if (drawn_.Empty()) return;
  const PixelBox was = drawn_;
  surface_.FillRect(was.left, was.top, was.width, was.height, kSeeThrough);
  drawn_ = {};
  platform_.OverlayPresent(surface_, was);
}

void Overlay::Line(float x1, float y1, float x2, float y2, Colour colour) {
  Record({OverlayOp::Kind::Line, x1, y1, x2, y2, 0.0f, colour});
  DrawLine(surface_, x1, y1, x2, y2, colour);
  Changed(BoundsOf(x1, y1, x2, y2, 0.0f));
}

void Overlay::Circle(float x, float y, float radius, Colour colour) {
  Record({OverlayOp::Kind::Circle, x, y, 0.0f, 0.0f, radius, colour});
  DrawCircle(surface_, x, y, radius, colour);
  if (radius >= 0.0f) Changed(BoundsOf(x, y, x, y, std::min(radius, 100000.0f)));
}

void Overlay::Fill(int left, int top, int right, int bottom, Colour colour) {
  Record({OverlayOp::Kind::Fill, static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
          static_cast<float>(bottom), 0.0f, colour});
  if (right < left || bottom < top) return;
  const PixelBox box = ClipBox({left, top, right - left + 1, bottom - top + 1}, surface_.Width(), surface_.Height());
  if (box.Empty()) return;
  surface_.FillRect(box.left, box.top, box.width, box.height, colour);
  Changed(box);
}

void Overlay::Show() {
  Record({OverlayOp::Kind::Show});
  shown_ = true;
  platform_.OverlayShow();
}

void Overlay::Raise() { platform_.OverlayRaise(); }

void Overlay::BeginCopy() {
  if (copyHolds_++ > 0 || platform_.OverlayLeftOutOfCopies()) return;
  // Blank even when nothing shows yet: a drawing made during the copy (a tick run in one of the
  // ball finder's yields) must not reach it either. With nothing shown this costs nothing.
  blank_ = true;
  platform_.OverlayBlank(true, surface_, drawn_);
}

void Overlay::EndCopy() {
  if (copyHolds_ == 0 || --copyHolds_ > 0 || !blank_) return;
  blank_ = false;
  platform_.OverlayBlank(false, surface_, drawn_);
}

bool Overlay::SeenInCopiesAt(int screenX, int screenY) const {
  if (!shown_ || blank_ || drawn_.Empty() || platform_.OverlayLeftOutOfCopies()) return false;
  const long long x = static_cast<long long>(screenX) - left_, y = static_cast<long long>(screenY) - top_;
  if (x < 0 || y < 0 || x >= surface_.Width() || y >= surface_.Height()) return false;
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  return drawn_.Contains(ix, iy) && surface_.At(ix, iy) != kSeeThrough;
}

void Overlay::Place(int left, int top, int width, int height) {
  // The game's windows are at most 1024 wide; a window of absurd size gets a surface that
  // stays within reason, and drawings beyond it are clipped.
  const int w = std::clamp(width, 0, kMaxSide), h = std::clamp(height, 0, kMaxSide);
  // The tracker lays the overlay every two seconds; where nothing moved, nothing is repainted.
  if (placed_ && left == left_ && top == top_ && w == surface_.Width() && h == surface_.Height()) return;
  placed_ = true;
  left_ = left;
  top_ = top;
  const bool resized = w != surface_.Width() || h != surface_.Height();
  surface_.Resize(w, h, kSeeThrough);
  drawn_ = ClipBox(drawn_, w, h);
  platform_.OverlayPlace(left, top, w, h);
  // A window that grew shows its new part; one that only moved carries its pixels along.
  if (resized) platform_.OverlayPresent(surface_, {0, 0, w, h});
}

}  // namespace vyr
