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

// The DPI a window is laid out for: its monitor's (96 is 100 %).
UINT WindowDpi(HWND window);
// The DPI of the monitor that holds the point (the nearest one when none does).
UINT DpiAtPoint(POINT point);

}  // namespace vyr::win32
