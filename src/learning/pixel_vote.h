#pragma once

// The vote of one scene for a stretch of pixels of a row, the step every pixel of every scene takes
// (scene_vote.h): kept apart so that the compiler sees the loop by itself and takes several pixels
// at a time.

#include <cstdint>

#include "image/image.h"

namespace vyr {

struct PixelVotes {
  std::uint32_t settled = 0;  // pixels settled after the vote
  std::uint32_t changed = 0;  // pixels of the picture whose colour changed
};

// The vote of `count` pixels of a row (frame, picture, votes, ever settled, filled from the same
// pixel on). A pixel settled with the longest lead that shows its colour again is left as it is: its
// picture shows that colour already.
PixelVotes VotePixels(const Colour* f, Colour* p, std::uint32_t* v, std::uint8_t* once, const std::uint8_t* filled, int count,
                      std::uint32_t mostLead, std::uint32_t settle, bool keepLast);
// The same for pixels none of which has a vote yet (the first scene of a table): each colour shown
// leads by one, and shows unless the fill has the pixel.
PixelVotes FirstVotes(const Colour* f, Colour* p, std::uint32_t* v, const std::uint8_t* filled, int count);

}  // namespace vyr
