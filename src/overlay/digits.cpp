#include "overlay/digits.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vyr {
namespace {

// The segments: a top, b top right, c bottom right, d bottom, e bottom left, f top left, g middle.
enum Segment : std::uint8_t { A = 1, B = 2, C = 4, D = 8, E = 16, F = 32, G = 64 };

// Indexed by the digit itself, so the order of the rows matters.
constexpr std::array<std::uint8_t, 10> kDigitSegments = {
    A | B | C | D | E | F,      // 0
    B | C,                      // 1
    A | B | G | E | D,          // 2
    A | B | G | C | D,          // 3
    F | G | B | C,              // 4
    A | F | G | C | D,          // 5
    A | F | G | E | C | D,      // 6
    A | B | C,                  // 7
    A | B | C | D | E | F | G,  // 8
    A | B | C | D | F | G,      // 9
};

}  // namespace

void DrawDigit(Overlay& overlay, int digit, float left, float top, float height, Colour colour, int stroke) {
  if (digit < 0 || digit > 9 || !(height > 0.0f)) return;
  const std::uint8_t on = kDigitSegments[static_cast<std::size_t>(digit)];
  const float right = left + DigitWidth(height), bottom = top + height, middle = top + height / 2.0f;
  for (int i = 0; i < std::max(1, stroke); ++i) {
    const float in = static_cast<float>(i);  // inward: down from the top, left from the right, ...
    if (on & A) overlay.Line(left, top + in, right, top + in, colour);
    if (on & B) overlay.Line(right - in, top, right - in, middle, colour);
    if (on & C) overlay.Line(right - in, middle, right - in, bottom, colour);
    if (on & D) overlay.Line(left, bottom - in, right, bottom - in, colour);
    if (on & E) overlay.Line(left + in, middle, left + in, bottom, colour);
    if (on & F) overlay.Line(left + in, top, left + in, middle, colour);
    const float g = middle - static_cast<float>(std::max(1, stroke) / 2) + in;  // the middle, centred
    if (on & G) overlay.Line(left, g, right, g, colour);
  }
}

}  // namespace vyr
