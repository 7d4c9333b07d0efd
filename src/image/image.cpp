/*
 * Keeps the pixel buffer at exactly width times height, clipping fills to it and resizing through
 * a new buffer.
 */
#include "image/image.h"

#include <algorithm>

namespace vyr {

// The buffer size uses the clamped members, so they must stay declared before pixels_.
Image::Image(int width, int height, Colour fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill) {}

void Image::Fill(Colour c) { std::fill(pixels_.begin(), pixels_.end(), c); }

void Image::FillRect(int x, int y, int w, int h, Colour c) {
  const int x0 = std::max(x, 0);
  const int y0 = std::max(y, 0);
  const int x1 = std::min(x + w, width_);
  const int y1 = std::min(y + h, height_);
  for (int row = y0; row < y1; ++row) {
    // With x = -5 and w = 3, x0 is 0 and x1 is -2; the max makes the range empty, not reversed.
    std::fill(Row(row) + x0, Row(row) + std::max(x0, x1), c);
  }
}

void Image::Resize(int width, int height, Colour fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  // Pointers from Row() do not survive this replacement of the buffer.
  Image resized(width, height, fill);
  const int w = std::min(width, width_);
  const int h = std::min(height, height_);
  for (int row = 0; row < h; ++row) {
    std::copy(Row(row), Row(row) + w, resized.Row(row));
  }
  *this = std::move(resized);
}

}  // namespace vyr
