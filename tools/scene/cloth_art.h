#pragma once

// Tables with other artwork than Vyr's own pictures, made from a layout's picture: a felt of random
// fibres and a cloth lit by a lamp on one side. The same arithmetic as tests/pylib/table_art.py,
// so that the native tests and benchmarks play on the cloths that the end-to-end tests show the
// practice table: every cloth pixel differs from the given picture, every other pixel is the same.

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

}  // namespace vyr::scene
