#pragma once

// Small numbers drawn by Vyr itself on the overlay, with lines only: no font of the system is
// needed, and they look the same on every desktop. Each digit is a seven-segment figure.

#include "overlay/overlay.h"

namespace vyr {

// The size of a digit of height `height` (pixels): half as wide as it is tall.
inline constexpr float DigitWidth(float height) { return height / 2.0f; }

// Draws the digit 0 to 9 (anything else draws nothing) with its top-left corner at (left, top),
// each segment `stroke` pixels wide (drawn inward from the figure's outline).
void DrawDigit(Overlay& overlay, int digit, float left, float top, float height, Colour colour, int stroke = 1);

}  // namespace vyr
