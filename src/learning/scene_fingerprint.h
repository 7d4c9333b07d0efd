#pragma once

// Telling still frames and scenes apart: whether two frames show the same pixels, and a
// fingerprint by which a scene that comes again is known. Both leave out what a mask hides (Vyr's
// own window and drawing, other windows above the game).

#include <cstdint>

#include "image/image.h"
#include "learning/sample_mask.h"
#include "platform/platform.h"

namespace vyr {

// Whether `a` and `b` hold the same pixels in `box`, where `hidden` hides none.
bool SameArea(const Image& a, const Image& b, PixelBox box, const SampleMask& hidden);

// A fingerprint of the box of a picture. Every fourth row is enough: whatever moves on a table (a
// ball, the cue) spans more than four.
std::uint64_t HashArea(const Image& frame, PixelBox box, const SampleMask& hidden);

// A well-mixed 64-bit value of `h`, for fingerprints and checksums.
std::uint64_t Mix(std::uint64_t h);

}  // namespace vyr
