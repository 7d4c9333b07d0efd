#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "image/image.h"
#include "platform/platform.h"

namespace vyr {

// Telling when the screen shows a window blank that has just been repainted blank. The window
// system shows a window's new pixels a moment later, all of a repaint at once (a frame of the
// compositor; Wine sends a window's pixels in one piece). A few pixels of the drawing, read off
// the screen before the repaint, tell when it has arrived: once one of them no longer shows its
// drawn colour. Waiting for every one of them would wait for ever where the game itself shows
// the drawn colour under the window (a red mark under a red ring).
struct BlankSample {
  int x = 0, y = 0;  // window pixels
  Colour drawn = 0;
};

// Up to `count` pixels of a drawing, spread evenly over it in reading order: the pixels within
// `box` for which `colourAt(x, y)` is not `seeThrough`.
template <typename ColourAt>
std::vector<BlankSample> DrawnSamples(PixelBox box, std::size_t count, Colour seeThrough, ColourAt colourAt) {
  std::vector<BlankSample> samples;
  if (box.Empty() || count == 0) return samples;
  long long drawn = 0;
  for (int y = box.top; y < box.top + box.height; ++y) {
    for (int x = box.left; x < box.left + box.width; ++x) drawn += colourAt(x, y) != seeThrough ? 1 : 0;
  }
  const long long every = std::max(1LL, drawn / static_cast<long long>(count));
  long long seen = 0;
  for (int y = box.top; y < box.top + box.height && samples.size() < count; ++y) {
    for (int x = box.left; x < box.left + box.width && samples.size() < count; ++x) {
      const Colour c = colourAt(x, y);
      if (c != seeThrough && seen++ % every == 0) samples.push_back({x, y, c});
    }
  }
  return samples;
}

// The samples that the screen shows now (`screen[i]` is what it shows at `samples[i]`): those
// to watch. One that it does not show lies under another window, or never reached the screen.
inline std::vector<BlankSample> ShownSamples(const std::vector<BlankSample>& samples,
                                             const std::vector<Colour>& screen) {
  std::vector<BlankSample> shown;
  for (std::size_t i = 0; i < samples.size() && i < screen.size(); ++i) {
    if (screen[i] == samples[i].drawn) shown.push_back(samples[i]);
  }
  return shown;
}

// Whether the screen shows the repaint, given what it shows now at each watched sample.
inline bool ShowsRepaint(const std::vector<BlankSample>& watched, const std::vector<Colour>& screen) {
  if (watched.empty()) return true;
  for (std::size_t i = 0; i < watched.size() && i < screen.size(); ++i) {
    if (screen[i] != watched[i].drawn) return true;
  }
  return false;
}

}  // namespace vyr
