#pragma once

// Flat ball colours (0x00BBGGRR) that no reference picture contains, so that a test which draws a
// hard-edged ball in one of them (the tests' pictures use white) always tells it from the table:
// the ball finder compares pixels exactly, and a table pixel of a ball colour would read as empty
// table under a ball. (The practice table draws shaded balls, tools/scene/ball_art.h.)

#include "image/image.h"

namespace vyr {

inline constexpr Colour kBallColours[] = {
    0xFFFFFF,  // white
    0x00FFFF,  // yellow
    0xFF0000,  // blue
    0x0000FF,  // red
    0x800080,  // purple
    0x0080FF,  // orange
    0x008000,  // green
    0x000080,  // maroon
    0x000000,  // black
};

}  // namespace vyr
