// Which parts of the game window other windows hide: a chat window, a notification, a browser, a
// pop-up of the game itself. A screen copy shows them there, not the table.

#include <algorithm>

#include "app/app.h"
#include "tracking/tracking.h"

namespace vyr {
namespace {

// The screen rectangles of the windows in front of the game window, as WindowsAboveGame tells them.
std::vector<ScreenRect> RectsAboveGame(App& app) {
  std::vector<ScreenRect> rects;
  TrackingState& t = app.tracking;
  if (t.gameProcessId == 0 || t.gameWindow == 0) return rects;
  // The game window must be where the tracker took its rectangle; else what lies in front of the
  // rectangle is not known.
  const auto rect = app.platform.WindowRect(t.gameWindow);
  if (!rect || ToGameWindowRect(*rect) != t.gameWindowRect) return rects;
  std::vector<ShownWindow> listed = app.platform.ShownWindowsAbove(t.gameWindow);
  // An overlay that lets the clicks through shows the game beneath it.
  std::erase_if(listed, [](const ShownWindow& w) { return w.passThrough; });
  for (const ShownWindow& w : listed) rects.push_back(w.rect);
  if (!app.platform.WindowOrderMayLag()) {
    t.seenAbove.clear();
    return rects;
  }
  // The z-order may put the game in front of a window that the screen still shows over it (Wine
  // lifts the game window whenever Vyr's drawing over it changes, and gives it the keyboard when a
  // key is pressed over it without a window manager): what was listed in front of the game stays
  // there while it lies where it lay, until the game is clicked and comes forward.
  if (t.seenAboveOf != t.gameWindow) {
    t.seenAbove.clear();
    t.seenAboveOf = t.gameWindow;
  }
  const WindowId foreground = app.platform.ForegroundWindow();
  const bool gameInFront = foreground != 0 && app.platform.WindowProcessId(foreground) == t.gameProcessId;
  const bool clicked = t.leftReleases != t.leftReleasesAtLook;
  t.leftReleasesAtLook = t.leftReleases;
  std::vector<WindowSeenAbove> seen;
  for (const ShownWindow& w : listed) seen.push_back({w.id, w.rect, gameInFront});
  for (const WindowSeenAbove& kept : t.seenAbove) {
    if (std::any_of(listed.begin(), listed.end(), [&](const ShownWindow& w) { return w.id == kept.id; })) continue;
    if (gameInFront && !kept.gameInFront && clicked) continue;  // the game was clicked and came forward since
    const auto now = app.platform.ShownWindowNow(kept.id);
    if (!now || now->passThrough || now->rect != kept.rect) continue;  // gone, hidden, moved
    seen.push_back({kept.id, kept.rect, gameInFront});
    rects.push_back(kept.rect);
  }
  t.seenAbove = std::move(seen);
  return rects;
}

}  // namespace

std::vector<PixelBox> WindowsAboveGame(App& app, int width, int height) {
  std::vector<PixelBox> boxes;
  const GameWindowRect& game = app.tracking.gameWindowRect;
  // Held well inside the range of an int, so that a box's right and bottom edges fit too.
  const auto held = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 29), 1 << 29)); };
  for (const ScreenRect& r : RectsAboveGame(app)) {
    const PixelBox box = ClipBox({held(std::int64_t{r.left} - game.left), held(std::int64_t{r.top} - game.top),
                                  held(std::int64_t{r.right} - r.left), held(std::int64_t{r.bottom} - r.top)},
                                 width, height);
    if (!box.Empty()) boxes.push_back(box);
  }
  return boxes;
}

void LookAtWindowsAboveGame(App& app) {
  if (app.platform.WindowOrderMayLag()) RectsAboveGame(app);
}

}  // namespace vyr
