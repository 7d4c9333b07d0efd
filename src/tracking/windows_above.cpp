// Which parts of the game window other windows hide: a chat window, a notification, a browser, a
// pop-up of the game itself. A screen copy shows them there, not the table.

#include <algorithm>

#include "app/app.h"
#include "tracking/tracking.h"

namespace vyr {

std::vector<PixelBox> WindowsAboveGame(App& app, int width, int height) {
  std::vector<PixelBox> boxes;
  const TrackingState& t = app.tracking;
  if (t.gameProcessId == 0) return boxes;
  const std::vector<ShownWindow> shown = app.platform.ShownWindows();
  // The game window is the highest window of the game's process with the rectangle the tracker
  // took; every window above it in the z-order is in front of it.
  const auto game = std::find_if(shown.begin(), shown.end(), [&](const ShownWindow& w) {
    return w.processId == t.gameProcessId && ToGameWindowRect(w.rect) == t.gameWindowRect;
  });
  if (game == shown.end()) return boxes;
  // Held well inside the range of an int, so that a box's right and bottom edges fit too.
  const auto held = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 29), 1 << 29)); };
  for (auto w = shown.begin(); w != game; ++w) {
    // An overlay that lets the clicks through shows the game beneath it.
    if (w->passThrough) continue;
    const PixelBox box = ClipBox({held(std::int64_t{w->rect.left} - t.gameWindowRect.left),
                                  held(std::int64_t{w->rect.top} - t.gameWindowRect.top),
                                  held(std::int64_t{w->rect.right} - w->rect.left),
                                  held(std::int64_t{w->rect.bottom} - w->rect.top)},
                                 width, height);
    if (!box.Empty()) boxes.push_back(box);
  }
  return boxes;
}

}  // namespace vyr
