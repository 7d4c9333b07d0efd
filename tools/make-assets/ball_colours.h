#pragma once

// The colours in which the practice table draws its balls, ball i in colour i (0x00BBGGRR). The ball
// finder compares pixels exactly, so none of them may appear anywhere in a reference picture: a
// table pixel of a ball colour would read as empty table under a ball.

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
