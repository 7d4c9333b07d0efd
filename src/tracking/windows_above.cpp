// Which parts of the game window other windows hide: a chat window, a notification, a browser, a
// pop-up of the game itself. A screen copy shows them there, not the table.

#include <algorithm>

#include "app/app.h"
#include "tracking/tracking.h"

namespace vyr {

std::vector<PixelBox> WindowsAboveGame(App& app, int width, int height) {
  std::vector<PixelBox> boxes;
  const TrackingState& t = app.tracking;
  if (t.gameProcessId == 0 || t.gameWindow == 0) return boxes;
  // The game window must be where the tracker took its rectangle; else what lies in front of the
  // rectangle is not known.
  const auto rect = app.platform.WindowRect(t.gameWindow);
  if (!rect || ToGameWindowRect(*rect) != t.gameWindowRect) return boxes;
  // Held well inside the range of an int, so that a box's right and bottom edges fit too.
  const auto held = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 29), 1 << 29)); };
  for (const ShownWindow& w : app.platform.ShownWindowsAbove(t.gameWindow)) {
    // An overlay that lets the clicks through shows the game beneath it.
    if (w.passThrough) continue;
    const PixelBox box = ClipBox({held(std::int64_t{w.rect.left} - t.gameWindowRect.left),
                                  held(std::int64_t{w.rect.top} - t.gameWindowRect.top),
                                  held(std::int64_t{w.rect.right} - w.rect.left),
                                  held(std::int64_t{w.rect.bottom} - w.rect.top)},
                                 width, height);
    if (!box.Empty()) boxes.push_back(box);
  }
  return boxes;
}

}  // namespace vyr
