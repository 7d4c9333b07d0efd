#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "detection/all_balls.h"
#include "image/image.h"
#include "platform/platform.h"

namespace vyr {

struct App;

// What one call of the ball finder has copied into the capture buffer: the screen corner the
// copy was taken at and the boxes of the buffer that hold this call's copy. A box leaves the list
// when another call copies over part of it, and shrinks when the buffer is cut smaller.
struct CaptureRecord {
  int left = 0, top = 0;         // the game window's corner at the copy, in screen pixels
  std::vector<PixelBox> copied;  // in capture-buffer pixels, newest last

  static constexpr std::size_t kMaxBoxes = 4;  // older boxes are forgotten (read again if needed)

  bool Holds(int x, int y) const {
    return std::any_of(copied.begin(), copied.end(), [&](const PixelBox& b) { return b.Contains(x, y); });
  }
};

// The ball finder's pictures and verdicts.
struct DetectionState {
  // The capture buffer: the game window's size, pixel (x, y) for window point (x, y). Each call
  // of the finder copies into it only the box its search can reach.
  Image picT;
  std::array<Image, 5> pic;  // the reference pictures of the empty tables, by layout (index 0 unused)
  // The pictures the program carries, by layout: what the finder goes back to when a learned
  // picture is forgotten. The pictures in use (`pic`) follow the learning.
  std::array<Image, 5> builtIn;
  bool ballFound = false;
  float ballRadius = 0.0f;
  // One record for each call of the finder under way (calls nest in its yields), innermost last.
  std::vector<CaptureRecord> captures;
  TableScan tableScan;  // every ball on the table, for the smart pocket choice
  Image ballWatch;      // the middle of the aim's ball, copied at each aim-loop tick

  // The capture buffer takes the game window's size; an absurd size is held within reason.
  static constexpr int kMaxCaptureSide = 4096;
  void ResizeCapture(int width, int height) {
    picT.Resize(std::clamp(width, 0, kMaxCaptureSide), std::clamp(height, 0, kMaxCaptureSide), 0);
    // Pixels cut off are gone even if the buffer grows again: no call may read them as its copy.
    for (CaptureRecord& record : captures) {
      for (PixelBox& box : record.copied) box = ClipBox(box, picT.Width(), picT.Height());
      std::erase_if(record.copied, [](const PixelBox& b) { return b.Empty(); });
    }
  }
};

// One step of the radius search: computed in double precision, kept in single precision.
inline float StepRadius(float radius, double by) { return static_cast<float>(static_cast<double>(radius) + by); }

// Is there a ball under the screen point, and where is its centre (screen pixels)? The point is
// read anew at every probe; the answer is left in ballFound, and a found ball sets ballRadius to
// the layout's radius.
ScreenPoint FindBall(App& app, const ScreenPoint& point);

}  // namespace vyr
