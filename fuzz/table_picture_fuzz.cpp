// The checks of a player's table picture, for every layout (and for numbers that are none), on any
// decoded file. The files a fuzzer makes are far smaller than a table, so each decoded picture is
// also tried tiled over a table's size (a little more, so that it is cut): that reaches the checks
// of the probe colours and the cut, not only the size check.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "detection/table_files.h"
#include "fuzz_check.h"
#include "image/bmp.h"
#include "tracking/tracking.h"

namespace {

using vyr::fuzz::Require;

// The picture repeated over width x height pixels.
vyr::Image Tiled(const vyr::Image& tile, int width, int height) {
  vyr::Image out(width, height);
  for (int y = 0; y < height; ++y) {
    vyr::Colour* row = out.Row(y);
    if (y >= tile.Height()) {
      const vyr::Colour* same = out.Row(y - tile.Height());
      std::copy(same, same + width, row);
      continue;
    }
    const vyr::Colour* source = tile.Row(y);
    for (int x = 0; x < width; ++x) row[x] = source[x % tile.Width()];
  }
  return out;
}

void Check(int layout, const vyr::BmpReadResult& read) {
  const vyr::Image untouched(3, 2, 0x123456);
  vyr::Image usable = untouched;
  const std::string why = vyr::CheckTablePicture(layout, read, &usable);
  if (!why.empty()) {
    Require(why.find('\n') == std::string::npos, "a reason is one line");
    Require(usable == untouched, "a refused picture leaves the usable one alone");
    return;
  }
  Require(layout >= 1 && layout <= 4, "only the four layouts accept a picture");
  Require(read && read.bitsPerPixel == 24, "only a 24-bit picture is accepted");
  const vyr::Image& picture = *read.image;
  const int width = vyr::kPictureWidth[layout], height = vyr::kPictureHeight[layout];
  Require(usable.Width() == width && usable.Height() == height, "the usable picture has the table's size");
  Require(picture.At(vyr::kMainProbe.dx, vyr::kMainProbe.dy) == vyr::kMainProbeColour[layout],
          "an accepted picture has the frame colour of its layout");
  Require(picture.At(vyr::kFrameProbe.dx, vyr::kFrameProbe.dy) == vyr::kFrameProbeColour,
          "an accepted picture has the logo colour");
  for (int y = 0; y < height; y += 37) {
    for (int x = 0; x < width; x += 41) Require(usable.At(x, y) == picture.At(x, y), "the cut keeps the top-left corner");
  }
  Require(usable.At(width - 1, height - 1) == picture.At(width - 1, height - 1), "the cut keeps the last pixel");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vyr::BmpReadResult read = vyr::DecodeBmp(std::span<const std::uint8_t>(data, size));
  for (int layout = -1; layout <= 5; ++layout) Check(layout, read);
  if (!read) return 0;
  const vyr::Image& tile = *read.image;
  for (int layout = 1; layout <= 4; ++layout) {
    vyr::BmpReadResult tiled;
    tiled.image = Tiled(tile, vyr::kPictureWidth[layout] + tile.Width() % 5, vyr::kPictureHeight[layout] + tile.Height() % 5);
    tiled.bitsPerPixel = 24;
    Check(layout, tiled);
    tiled.bitsPerPixel = read.bitsPerPixel;
    Check(layout, tiled);
  }
  return 0;
}
