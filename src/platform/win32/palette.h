#pragma once

#include <windows.h>

namespace vyr::win32 {

// The colours of Vyr's window: both panels are drawn in them.
inline constexpr COLORREF kStrip = RGB(24, 70, 52);       // the title strip, frames, buttons
inline constexpr COLORREF kStripText = RGB(235, 235, 220);
inline constexpr COLORREF kCloth = RGB(36, 110, 70);
inline constexpr COLORREF kPaper = RGB(246, 244, 236);    // the panels' background
inline constexpr COLORREF kBand = RGB(232, 228, 214);     // the band at the bottom of the main panel
inline constexpr COLORREF kInk = RGB(40, 40, 40);
inline constexpr COLORREF kAccent = RGB(190, 40, 40);
inline constexpr COLORREF kPressed = RGB(14, 48, 36);     // a button held down

inline constexpr int kStripHeight = 22;

}  // namespace vyr::win32
