#pragma once

// The screen's DPI, as Windows gives it to a program that is aware of it on every monitor: every
// coordinate Vyr reads and sets is a physical pixel, and its own window is laid out for the DPI of
// the monitor it is on. The functions of newer Windows are looked up at run time, so that vyr.exe
// still runs where they are missing (each falls back to the older way).

#include <windows.h>

namespace vyr::win32 {

// Makes the process aware of the DPI of every monitor (version 2 where the system has it), unless
// its manifest already did. Call before the first window is made.
void BecomeDpiAware();

// The DPI of a window's monitor (96 is 100 %), as Vyr takes it: a value no Windows offers counts as
// 96 (UsableDpi, app/controls.h).
UINT WindowDpi(HWND window);
// The same for the monitor that holds the point (the nearest one when none does).
UINT DpiAtPoint(POINT point);

// The work area (the screen less the taskbar) of the monitor nearest the rectangle; the rectangle
// itself when the system says nothing.
RECT WorkAreaNear(const RECT& rect);

// The DPI a window of this many layout pixels is laid out for on the monitor of `dpi` whose work
// area is `work`: `dpi`, or less where the window would not fit in the work area (FittingDpi).
UINT LayoutDpi(UINT dpi, const RECT& work, int layoutWidth, int layoutHeight);

}  // namespace vyr::win32
