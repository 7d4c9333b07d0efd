#pragma once

// Tables with other artwork than Vyr's own pictures, made from a layout's picture: a felt of random
// fibres, a cloth lit by a lamp on one side, and a cloth one shade off with a faint logo, a round
// logo of a ball's size, or spots and lines printed on it. The same arithmetic as
// tests/pylib/table_art.py, so that the native tests and benchmarks play on the cloths that the
// end-to-end tests show the practice table: every cloth pixel differs from the given picture,
// every other pixel is the same.

#include <cstdint>
#include <string_view>

#include "image/image.h"

namespace vyr::scene {

// The layout's cloth rectangle (edges included): from the left cushion's nose to the right one's,
// from the middle pockets' points at the top to those at the bottom, widened at each end by as
// much as the corner pockets' points lie inside the middle ones.
struct ClothRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
ClothRect ClothRectOf(int layout);

// Whether a pixel of `picture` is cloth: inside the cloth rectangle and greener than red and blue
// (the probe pixels excepted).
bool IsClothPixel(const Image& picture, int layout, int x, int y);

// Each cloth pixel's green moved by 2 to `strength` levels up or down, by a noise of the pixel and
// the seed only.
Image Textured(const Image& picture, int layout, std::uint32_t seed = 1, int strength = 12);

// A lamp on one side ("left", "right", "top" or "bottom"): the cloth `bright` times as bright at
// that edge, `dim` times at the opposite one, evenly between.
Image LitFromSide(const Image& picture, int layout, std::string_view side = "left", double bright = 1.25, double dim = 0.70);

// The cloth one shade greener (one less where it cannot be): nothing printed on it.
Image Shaded(const Image& picture, int layout);

// On the shaded cloth, with the edge of each print anti-aliased (16 samples a pixel):
// a faint elliptical logo, `lighter` levels lighter than the cloth in every channel, about 90 x 45
// pixels on an 800-wide table (in proportion on the others), off both of the table's axes, and
// inside it an ellipse of 60 x 30 as much lighter again, its edge hard;
Image WithFaintLogo(const Image& picture, int layout, int lighter = 5);
// a round logo of exactly a ball's size: a pale cream ring two pixels wide round a disc a dozen
// levels lighter than the cloth;
Image WithRoundLogo(const Image& picture, int layout);
// chalk spots three pixels in radius and lines a pixel or two wide (one down, one across, one
// slanting), half chalk and half cloth.
Image WithSpotsAndLines(const Image& picture, int layout);

// The artworks of the learner's tests, by name.
enum class Artwork { Plain, Textured, Lit, FaintLogo, RoundLogo, SpotsAndLines };
inline constexpr Artwork kArtworks[] = {Artwork::Plain,     Artwork::Textured,  Artwork::Lit,
                                        Artwork::FaintLogo, Artwork::RoundLogo, Artwork::SpotsAndLines};
const char* ArtworkName(Artwork artwork);  // "plain", "textured", "lit", "faint-logo", "round-logo", "spots-lines"
// The table of `picture` with that artwork (plain: Shaded; textured: Textured; lit: from the left).
Image WithArtwork(const Image& picture, int layout, Artwork artwork);

}  // namespace vyr::scene
