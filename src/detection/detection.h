#pragma once

#include <algorithm>
#include <array>

#include "detection/all_balls.h"
#include "image/image.h"
#include "platform/platform.h"

namespace vyr {

struct App;

// The ball finder's pictures and verdicts.
struct DetectionState {
  Image picT;               // the capture buffer: the game window's area of the screen
  std::array<Image, 5> pic; // the reference pictures of the empty tables, by layout (index 0 unused)
  bool ballFound = false;
  float ballRadius = 0.0f;
  TableScan tableScan;  // every ball on the table, for the smart pocket choice

  // The capture buffer takes the game window's size; an absurd size is held within reason.
  static constexpr int kMaxCaptureSide = 4096;
  void ResizeCapture(int width, int height) {
    picT.Resize(std::clamp(width, 0, kMaxCaptureSide), std::clamp(height, 0, kMaxCaptureSide), 0);
  }
};

// One step of the radius search: computed in double precision, kept in single precision.
inline float StepRadius(float radius, double by) { return static_cast<float>(static_cast<double>(radius) + by); }

// Is there a ball under the screen point, and where is its centre (screen pixels)? The point is
// read anew at every probe; the answer is left in ballFound.
ScreenPoint FindBall(App& app, const ScreenPoint& point);

}  // namespace vyr
