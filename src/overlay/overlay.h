#pragma once

#include <string>
#include <vector>

#include "image/image.h"
#include "platform/platform.h"

namespace vyr {

// The drawing colours of the overlay, and the see-through colour that is never drawn.
inline constexpr Colour kRed = 255;
inline constexpr Colour kYellow = 65535;
inline constexpr Colour kCyan = 16776960;
inline constexpr Colour kMagenta = 16711935;
inline constexpr Colour kSeeThrough = 0xFFFFC0;

// The colours of the smart pocket choice's drawing.
inline constexpr Colour kShotOpen = Rgb(128, 255, 0);    // a pocket that can be made: possible and clear
inline constexpr Colour kShotClosed = Rgb(255, 128, 0);  // a pocket blocked by a ball, or a cut too thin
inline constexpr Colour kCuePath = Rgb(255, 255, 255);   // the cue ball and its path to the aim point
inline constexpr Colour kTangent = Rgb(0, 128, 255);     // the cue ball's path after the contact
inline constexpr Colour kScratch = Rgb(255, 0, 128);     // the pocket the cue ball would follow into
inline constexpr Colour kShotNumber = Rgb(255, 224, 64);  // F10's numbers 1, 2, 3 beside the object balls
static_assert(kShotNumber != kSeeThrough);
inline constexpr Colour kShotBadge = Rgb(24, 24, 32);  // the dark badge under each of F10's numbers
static_assert(kShotBadge != kSeeThrough);
inline constexpr float kShotNumberHeight = 14.0f;      // F10's numbers are this tall at least (pixels)
static_assert(kShotOpen != kSeeThrough && kShotClosed != kSeeThrough && kCuePath != kSeeThrough &&
              kTangent != kSeeThrough && kScratch != kSeeThrough);

// One drawing operation, as the overlay received it (window-relative pixels).
struct OverlayOp {
  enum class Kind { Clear, Line, Circle, Show, Fill };
  Kind kind = Kind::Clear;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // a line's ends; a circle's centre in (x1, y1); a fill's corners
  float radius = 0;
  Colour colour = 0;

  bool operator==(const OverlayOp&) const = default;
};

// Rasterises one line (both ends included) or one circle outline onto a picture, clipped.
void DrawLine(Image& surface, float x1, float y1, float x2, float y2, Colour colour);
void DrawCircle(Image& surface, float x, float y, float radius, Colour colour);

// The overlay window: a see-through, click-through, topmost window over the game window, with a
// persistent drawing surface in window-relative pixels. Every pixel in the see-through colour is
// invisible, so a clear shows nothing; drawings made while it is hidden appear when it is shown.
class Overlay {
 public:
  explicit Overlay(Platform& platform) : platform_(platform) {}

  void Clear();
  void Line(float x1, float y1, float x2, float y2, Colour colour);
  void Circle(float x, float y, float radius, Colour colour);
  // A filled rectangle: the pixels from (left, top) to (right, bottom), both included.
  void Fill(int left, int top, int right, int bottom, Colour colour);
  void Show();
  void Raise();  // back to the top of the topmost windows
  // A screen copy of the game is about to be taken. Where copies see the overlay, it leaves the
  // screen until the matching EndCopy (the holds nest): the surface keeps every drawing, those
  // made meanwhile too, and shows them at the end. Where the system leaves the overlay out of
  // copies, nothing changes on the screen.
  void BeginCopy();
  void EndCopy();
  // Whether a screen copy taken now would see a pixel of the overlay's own at this screen pixel:
  // it is shown, not left out of copies nor blank for one, and its surface holds a drawing there.
  bool SeenInCopiesAt(int screenX, int screenY) const;
  // Holds every pixel drawn since the last clear (surface pixels); empty: all see-through.
  PixelBox DrawnBox() const { return drawn_; }
  // Lays the window at (left, top) with this size, in screen pixels. The surface follows the
  // size and keeps what was drawn where both sizes overlap.
  void Place(int left, int top, int width, int height);

  static constexpr int kMaxSide = 4096;

  const Image& Surface() const { return surface_; }
  bool Shown() const { return shown_; }
  int Left() const { return left_; }
  int Top() const { return top_; }

  // When set, every operation is also written down here (for tools that report the drawing).
  void SetJournal(std::vector<OverlayOp>* journal) { journal_ = journal; }

 private:
  void Record(const OverlayOp& op) {
    if (journal_) journal_->push_back(op);
  }
  // Shows what changed inside `box` of the surface, and remembers that something is drawn there.
  void Changed(PixelBox box);

  Platform& platform_;
  Image surface_;
  PixelBox drawn_;  // holds every pixel drawn since the last clear; empty: all see-through
  int left_ = 0, top_ = 0;
  bool placed_ = false;
  bool shown_ = false;
  int copyHolds_ = 0;     // copies under way that asked for the overlay off the screen
  bool blank_ = false;    // the window is blank on the screen for them
  std::vector<OverlayOp>* journal_ = nullptr;
};

// Keeps the overlay out of the screen copies taken while it lives.
class OverlayOutOfCopies {
 public:
  explicit OverlayOutOfCopies(Overlay& overlay) : overlay_(overlay) { overlay_.BeginCopy(); }
  ~OverlayOutOfCopies() { overlay_.EndCopy(); }
  OverlayOutOfCopies(const OverlayOutOfCopies&) = delete;
  OverlayOutOfCopies& operator=(const OverlayOutOfCopies&) = delete;

 private:
  Overlay& overlay_;
};

}  // namespace vyr
