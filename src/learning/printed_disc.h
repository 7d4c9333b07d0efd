#pragma once

// Whether a disc of a ball's size found on the table is printed on the cloth (a round logo, the
// end of an elliptical one) rather than a ball. A print lets the cloth show through: inside its
// rim neighbouring pixels differ by the same steps as the table's picture known there (the
// built-in one, or what scenes showed), only brighter or darker as a whole. A ball covers the
// cloth: inside its rim are its own shading, light and number, whatever it lies on. A print that
// hides the cloth (one drawn exactly like a ball, or laid on a cloth whose fibres are known nowhere)
// cannot be told from a ball this way and stays one: it is never voted into the table.

#include <cstdint>
#include <span>

#include "image/image.h"
#include "learning/sample_mask.h"

namespace vyr {

// The disc of `radius` round (x, y) in `frame` (pixels that `hidden` leaves out are not looked
// at). `reference` (empty: none) is the table's picture as far as it is known without a scene:
// the built-in one; `votes` (lead << 24 | colour per pixel of the reference's size, empty: none)
// the colours scenes have shown, which take its place where a pixel has a vote.
bool PrintedDisc(const Image& frame, const SampleMask& hidden, double x, double y, double radius, const Image& reference,
                 std::span<const std::uint32_t> votes);

}  // namespace vyr
