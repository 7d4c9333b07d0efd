/*
 * Keeps one byte per pixel, 1 when left out, and two summaries of them: a flag per row and one box
 * round everything set. Each way of adding widens both summaries along with the bytes, so a byte
 * outside the box or in an unflagged row is 0, and clearing, merging and counting can skip it.
 * Reset gives the mask its size first: additions are clipped to it, so a mask of no size takes
 * nothing.
 */
#include "learning/sample_mask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vyr {

void SampleMask::Reset(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (width != width_ || height != height_ || bits_.size() != pixels) {
    width_ = width;
    height_ = height;
    bits_.assign(pixels, 0);
    rowUsed_.assign(static_cast<std::size_t>(height), 0);
  } else if (!bounds_.Empty()) {
    // Only the part that was used needs clearing.
    for (int y = bounds_.top; y < bounds_.top + bounds_.height; ++y) {
      std::uint8_t* row = bits_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
      std::fill(row + bounds_.left, row + bounds_.left + bounds_.width, std::uint8_t{0});
      rowUsed_[static_cast<std::size_t>(y)] = 0;
    }
  }
  // Emptied last, because the clearing above reads the old box.
  bounds_ = {};
}

// Expects a box already clipped to the mask, since the rows are flagged without a check.
void SampleMask::Grow(PixelBox box) {
  bounds_ = UnionBox(bounds_, box);
  for (int y = box.top; y < box.top + box.height; ++y) rowUsed_[static_cast<std::size_t>(y)] = 1;
}

void SampleMask::AddBox(PixelBox box) {
  box = ClipBox(box, width_, height_);
  if (box.Empty()) return;
  for (int y = box.top; y < box.top + box.height; ++y) {
    std::uint8_t* row = bits_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    std::fill(row + box.left, row + box.left + box.width, std::uint8_t{1});
  }
  Grow(box);
}

void SampleMask::AddPixel(int x, int y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  bits_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = 1;
  Grow({x, y, 1, 1});
}

void SampleMask::AddDisc(double cx, double cy, double radius) {
  if (!(radius >= 0) || !std::isfinite(cx) || !std::isfinite(cy)) return;
  // The limits are clamped as doubles, so that a huge disc never overflows the conversion to int.
  // With cy 10.5 and radius 2, rows 9 to 12 are taken; on row 9 half is about 1.32, so cx 10.5
  // gives columns 10 and 11.
  const double top = std::max(0.0, std::ceil(cy - radius)), bottom = std::min(static_cast<double>(height_) - 1, std::floor(cy + radius));
  for (double fy = top; fy <= bottom; ++fy) {
    const double dy = fy - cy, half = std::sqrt(std::max(0.0, radius * radius - dy * dy));
    const double left = std::max(0.0, std::ceil(cx - half)), right = std::min(static_cast<double>(width_) - 1, std::floor(cx + half));
    if (left > right) continue;
    AddBox({static_cast<int>(left), static_cast<int>(fy), static_cast<int>(right - left) + 1, 1});
  }
}

void SampleMask::Add(const SampleMask& other) {
  if (other.width_ != width_ || other.height_ != height_ || other.Empty()) return;
  const PixelBox b = other.bounds_;
  for (int y = b.top; y < b.top + b.height; ++y) {
    if (!other.rowUsed_[static_cast<std::size_t>(y)]) continue;
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(b.left);
    std::uint8_t* to = bits_.data() + at;
    const std::uint8_t* from = other.bits_.data() + at;
    // Eight pixels at a time where the row allows.
    int x = 0;
    // Copied through memcpy because a row's start need not be aligned for 64-bit access. A width
    // of 19 takes two such steps and three single pixels.
    for (; x + 8 <= b.width; x += 8) {
      std::uint64_t a, c;
      std::memcpy(&a, to + x, 8);
      std::memcpy(&c, from + x, 8);
      a |= c;
      std::memcpy(to + x, &a, 8);
    }
    for (; x < b.width; ++x) to[x] |= from[x];
    rowUsed_[static_cast<std::size_t>(y)] = 1;
  }
  bounds_ = UnionBox(bounds_, b);
}

// Summing the bytes counts the pixels only because they are never anything but 0 or 1.
long long SampleMask::CountIn(PixelBox box) const {
  box = IntersectBox(ClipBox(box, width_, height_), bounds_);
  long long count = 0;
  for (int y = box.top; y < box.top + box.height; ++y) {
    const std::uint8_t* row = bits_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    for (int x = box.left; x < box.left + box.width; ++x) count += row[x];
  }
  return count;
}

}  // namespace vyr
