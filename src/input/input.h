#pragma once

#include "platform/platform.h"

namespace vyr {

struct App;

// Hot-key ids and their keys: id n is F(n + 1), F2 to F10.
inline constexpr int kHotKeyCount = 9;
inline constexpr int kVirtualKeyF2 = 0x71;
inline constexpr int kHotKeyF10 = 9;  // the best shots on the table

struct InputState {
  bool mainWindowSubclassed = false;
  bool nextVisibility = false;  // what the next F9 gives the main window: hidden first
};

void BindAimHotKey(App& app, int id, int virtualKey);
void ReleaseAimHotKeys(App& app);
// The hot-key part of the main window's procedure, for a WM_HOTKEY with this id.
void HotKeyWindowProc(App& app, int id);
// The low-level mouse hook's own work for one button release: it posts, never solves in place.
void MouseHookProc(App& app, MouseButton released);

}  // namespace vyr
