#pragma once

// The pixels of one sample of the game window that are not the table: Vyr's own window and
// drawing, other programs' windows above the game, the balls resting on the cloth. The learner
// leaves them out of that sample's vote; they wait until a later sample shows them.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace vyr {

class SampleMask {
 public:
  SampleMask() = default;
  SampleMask(int width, int height) { Reset(width, height); }

  // A mask of this size with nothing left out.
  void Reset(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Leaves out a box, clipped to the mask.
  void AddBox(PixelBox box);
  // Leaves out one pixel; nothing when it lies off the mask.
  void AddPixel(int x, int y);
  // Leaves out every pixel whose centre lies within `radius` of (cx, cy).
  void AddDisc(double cx, double cy, double radius);
  // Leaves out what `other` leaves out (the same size).
  void Add(const SampleMask& other);

  bool Empty() const { return bounds_.Empty(); }
  // Holds every pixel left out; empty when none is.
  PixelBox Bounds() const { return bounds_; }
  bool Out(int x, int y) const {
    return bounds_.Contains(x, y) && bits_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] != 0;
  }
  // Pixels of `box` left out.
  long long CountIn(PixelBox box) const;

  // Calls f(from, to, out) for the runs of columns of row y in [left, right), in order, each either
  // wholly left out (out true) or wholly not.
  template <class F>
  void ForRuns(int y, int left, int right, F&& f) const {
    if (left >= right) return;
    if (y < 0 || y >= height_ || !rowUsed_[static_cast<std::size_t>(y)]) {
      f(left, right, false);
      return;
    }
    const std::uint8_t* row = bits_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    // Pixels outside the bounds are never set.
    const int inFrom = std::max(left, bounds_.left), inTo = std::min(right, bounds_.left + bounds_.width);
    if (inFrom >= inTo) {
      f(left, right, false);
      return;
    }
    int x = left;
    if (x < inFrom) {
      f(x, inFrom, false);
      x = inFrom;
    }
    while (x < inTo) {
      const bool out = row[x] != 0;
      const int from = x;
      while (x < inTo && (row[x] != 0) == out) ++x;
      f(from, x, out);
    }
    if (inTo < right) f(inTo, right, false);
  }

  // Calls f(from, to) for every run of columns of row y in [left, right) that is not left out.
  template <class F>
  void ForOpenRuns(int y, int left, int right, F&& f) const {
    if (left >= right) return;
    if (y < 0 || y >= height_ || !rowUsed_[static_cast<std::size_t>(y)]) {
      f(left, right);
      return;
    }
    // Pixels outside the bounds are never set.
    const std::uint8_t* row = bits_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    for (int x = left; x < right;) {
      while (x < right && row[x] != 0) ++x;
      const int from = x;
      while (x < right && row[x] == 0) ++x;
      if (from < x) f(from, x);
    }
  }

 private:
  void Grow(PixelBox box);

  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> bits_;     // per pixel: 1 when left out
  std::vector<std::uint8_t> rowUsed_;  // per row: 1 when a pixel of it may be left out
  PixelBox bounds_;
};

}  // namespace vyr
