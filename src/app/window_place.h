#pragma once

// Where Vyr's main window goes when it is shown: never over the game's window, always inside the
// work area of its monitor. Pure geometry on screen rectangles.

#include <optional>

#include "platform/platform.h"

namespace vyr {

// The gap left between the game's window and Vyr's, where there is room for it.
inline constexpr int kGapBesideGame = 16;

struct MainWindowPlacement {
  ScreenRect rect;  // the window's place and its size at `dpi`
  int dpi = 0;      // the DPI it is laid out for
  bool operator==(const MainWindowPlacement&) const = default;
};

// Places a window of `layoutWidth` x `layoutHeight` layout pixels that would show with its
// top-left corner at `wanted` (kept inside `work`) at `dpi`. Where that lies over `game`, the
// window goes beside the game: right of it, below it, left of it or above it, the first of these
// with room in `work`; where none has room at `dpi`, at the largest DPI down to 96 at which one
// has; and where the work area has no room beside the game even then, at 96 DPI (or `dpi`, when
// that is less) where it covers the least of the game.
MainWindowPlacement PlaceMainWindow(ScreenPoint wanted, int dpi, int layoutWidth, int layoutHeight,
                                    std::optional<ScreenRect> game, ScreenRect work);

}  // namespace vyr
