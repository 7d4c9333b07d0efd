#pragma once

// Vyr's icon on every top-level window it makes, at sizes of its own. Where a window has none, the
// system makes one of its own icon size, which grows with whatever DPI the system is told: at
// 65535 DPI an icon of 21845 pixels a side (gigabytes, seconds of work), which Wine's X driver then
// cannot even hand to the X server, and the program ends.

#include <windows.h>

namespace vyr::win32 {

// The program's icon at 32 and 16 pixels, loaded once and kept for the life of the process (the
// classes of windows hold them).
HICON ClassIcon();
HICON SmallClassIcon();

// From now on every window this thread makes whose class has no icon (the system's own
// pop-ups: a tooltip, a drop-down list, a message box) gets the program's, before the system looks.
void GiveEveryNewWindowAnIcon();

}  // namespace vyr::win32
