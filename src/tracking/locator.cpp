#include <algorithm>

#include "app/app.h"
#include "common/numeric.h"
#include "tracking/tracking.h"

namespace vyr {

void TrackerTick(App& app) {
  TrackingState& t = app.tracking;
  const std::uint8_t layoutBefore = t.tableType;
  const LocateOutcome outcome = LocateGame(app);
  const bool located = outcome == LocateOutcome::Located;
  if (located) ClassifyTable(app);
  // An aim belongs to the table it was made on. A game that closed (or a new game process), or a
  // table of another layout, may be another table; a minimised one is the same table, out of sight.
  const bool anotherTable = outcome == LocateOutcome::NotRunning || t.tableType != layoutBefore ||
                            (located && t.lastLocatedProcess != 0 && t.gameProcessId != t.lastLocatedProcess);
  if (anotherTable || outcome == LocateOutcome::Minimised) EndAimForTableChange(app, anotherTable);
  // A game window that is new (another process, another window) or has come back (restored,
  // started again) may have been laid above the overlay: the overlay goes back on top at once.
  if (located && (!t.lastTickLocated || t.titledWindow != t.lastLocatedWindow || t.gameProcessId != t.lastLocatedProcess)) {
    app.overlay.Raise();
  }
  if (located) {
    t.lastLocatedProcess = t.gameProcessId;
    t.lastLocatedWindow = t.titledWindow;
  }
  t.lastTickLocated = located;
  if (located) LookAtWindowsAboveGame(app);
  LearningTick(app, located);
  if (located) WatchSnookerShot(app);
  if (located) KeepMainWindowBesideGame(app);
  ShowWhatIsActive(app);  // the group shown follows the table's layout
}

LocateOutcome LocateGame(App& app) {
  TrackingState& t = app.tracking;
  t.gameProcessId = 0;
  t.titledWindow = app.platform.FindWindowByTitle(std::string(kGameWindowTitle));
  if (t.titledWindow != 0) t.gameProcessId = app.platform.WindowProcessId(t.titledWindow);
  if (t.gameProcessId == 0) {
    SetStatusText(app, kStatusNotRunning);
    app.overlay.Clear();
    app.platform.SetTimerEnabled(TimerId::AimLoop, false);
    return LocateOutcome::NotRunning;
  }
  if (!IsGameWindowRestored(app)) {
    SetStatusText(app, kStatusMinimised);
    app.overlay.Clear();
    app.platform.SetTimerEnabled(TimerId::AimLoop, false);
    return LocateOutcome::Minimised;
  }
  app.platform.SetTimerEnabled(TimerId::AimLoop, true);
  SelectProcessWindow(app, t.gameProcessId);
  t.windowFoundMark.clear();
  return LocateOutcome::Located;
}

bool IsGameWindowRestored(App& app) {
  ScreenRect rect;  // all zero when the lookup or the read fails, which counts as restored
  if (const WindowId game = app.platform.FindWindowByTitle(std::string(kGameWindowTitle)); game != 0) {
    if (const auto read = app.platform.WindowRect(game)) rect = *read;
  }
  return rect.left != -32000;
}

void SelectProcessWindow(App& app, std::uint32_t processId) {
  TrackingState& t = app.tracking;
  // Every window is visited; the first one of the game's process whose description holds
  // "1024" or "800" wins.
  for (const WindowId window : app.platform.TopLevelWindows()) {
    if (app.platform.WindowProcessId(window) != processId) continue;
    if (t.windowFoundMark == kWindowFoundMark) continue;
    const std::string description = ReadGameWindowRect(app, window);
    if (description.find("1024") != std::string::npos || description.find("800") != std::string::npos) {
      t.windowFoundMark = kWindowFoundMark;
    }
  }
  // When none does (a window of an unusual size), the table window is the one that bears the
  // game's title, not whichever window of the process came last: every GUI thread owns an
  // invisible 1 x 1 input-method window that would otherwise win.
  if (t.windowFoundMark != kWindowFoundMark) {
    if (const WindowId game = app.platform.FindWindowByTitle(std::string(kGameWindowTitle));
        game != 0 && app.platform.WindowProcessId(game) == processId) {
      ReadGameWindowRect(app, game);
    }
  }
}

GameWindowRect ToGameWindowRect(const ScreenRect& rect) {
  // Edges beyond the 16-bit range are held at its ends.
  return {Saturate16(rect.left), Saturate16(rect.top), Saturate16(static_cast<std::int64_t>(rect.right) - rect.left),
          Saturate16(static_cast<std::int64_t>(rect.bottom) - rect.top)};
}

std::string ReadGameWindowRect(App& app, WindowId window) {
  GameWindowRect& r = app.tracking.gameWindowRect;
  // A failed read gives an all-zero rectangle.
  r = ToGameWindowRect(app.platform.WindowRect(window).value_or(ScreenRect{}));
  app.tracking.gameWindow = window;
  return " x:" + std::to_string(r.left) + " y:" + std::to_string(r.top) + " " + std::to_string(r.width) + " " +
         std::to_string(r.height) + " ";
}

Colour ScreenPixel(App& app, std::int16_t x, std::int16_t y) { return app.platform.ScreenPixel(x, y); }

PixelBox MainWindowOverGame(App& app, int width, int height) {
  const auto own = app.platform.MainWindowRect();
  if (!own) return {};
  const GameWindowRect& game = app.tracking.gameWindowRect;
  // Held well inside the range of an int, so that the box's right and bottom edges fit too.
  const auto held = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 29), 1 << 29)); };
  return ClipBox({held(std::int64_t{own->left} - game.left), held(std::int64_t{own->top} - game.top),
                  held(std::int64_t{own->right} - own->left), held(std::int64_t{own->bottom} - own->top)},
                 width, height);
}

}  // namespace vyr
