#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vyr {

// Colours are 0x00BBGGRR: red in the low byte, as screen reads and GDI take them.
using Colour = std::uint32_t;

inline constexpr Colour kInvalidColour = 0xFFFFFFFFu;  // what a read off the screen gives

constexpr Colour Rgb(unsigned red, unsigned green, unsigned blue) {
  return (red & 0xFFu) | ((green & 0xFFu) << 8) | ((blue & 0xFFu) << 16);
}
constexpr unsigned RedOf(Colour c) { return c & 0xFFu; }
constexpr unsigned GreenOf(Colour c) { return (c >> 8) & 0xFFu; }
constexpr unsigned BlueOf(Colour c) { return (c >> 16) & 0xFFu; }

// A colour as text for people: "0x1A394E" (eight digits for the invalid colour).
inline std::string ColourText(Colour c) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  const int digits = c > 0xFFFFFFu ? 8 : 6;
  for (int i = digits - 1; i >= 0; --i) text += kDigits[(c >> (4 * i)) & 0xFu];
  return text;
}

// A picture of 32-bit pixels, rows top-down, each pixel 0x00BBGGRR.
class Image {
 public:
  Image() = default;
  Image(int width, int height, Colour fill = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // The pixel at (x, y), or -1 when the point lies outside the picture.
  std::int32_t Read(int x, int y) const {
    return Contains(x, y) ? static_cast<std::int32_t>(pixels_[Index(x, y)] & 0x00FFFFFFu) : -1;
  }
  Colour At(int x, int y) const { return pixels_[Index(x, y)]; }
  void Set(int x, int y, Colour c) { pixels_[Index(x, y)] = c; }
  // Sets the pixel when it lies inside the picture; points outside are clipped.
  void Plot(int x, int y, Colour c) {
    if (Contains(x, y)) pixels_[Index(x, y)] = c;
  }
  void Fill(Colour c);
  void FillRect(int x, int y, int w, int h, Colour c);

  // Changes the size, keeping the pixels that lie inside both sizes and filling the rest.
  void Resize(int width, int height, Colour fill);

  Colour* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }
  const Colour* Row(int y) const {
    return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
  }
  const std::vector<Colour>& Pixels() const { return pixels_; }

  bool operator==(const Image& other) const = default;

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }

  int width_ = 0;
  int height_ = 0;
  std::vector<Colour> pixels_;
};

}  // namespace vyr
