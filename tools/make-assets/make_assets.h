#pragma once

// The generator of the pictures Vyr carries: the four reference pictures of the empty tables and
// the program's icon. Everything is drawn with integer arithmetic, so the bytes are the same on
// every run, with every compiler.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "detection/table_files.h"
#include "image/image.h"

namespace vyr::assets {

// The size of the picture of each layout (index 0 unused): the game window of that layout.
using vyr::kPictureHeight;
using vyr::kPictureWidth;

// The height of the game's own title strip at the top of every picture.
inline constexpr int kTitleHeight = 24;

// What a pixel of a table picture shows.
enum class TablePart : std::uint8_t { Title, Frame, Rail, Cushion, Pocket, Cloth, Marking };

// A table picture and, for each of its pixels, the part of the table it belongs to.
struct TablePicture {
  Image image;
  std::vector<TablePart> parts;  // rows top-down, like the image

  TablePart PartAt(int x, int y) const {
    return parts[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width()) +
                 static_cast<std::size_t>(x)];
  }
};

// The empty table of a layout (1 to 4) as the game draws it from its window's top-left corner.
// Throws std::invalid_argument for any other layout.
TablePicture DrawTable(int layout);

// A square icon picture: colours as in Image (the top byte unused) and an opacity per pixel,
// 0 transparent to 255 opaque, not premultiplied.
struct IconPicture {
  Image colour;
  std::vector<std::uint8_t> alpha;  // rows top-down, like the image
};

// The sizes the program's icon holds.
inline constexpr int kIconSizes[] = {16, 32, 48};

// The program's icon at one size (8 to 256 pixels): a small table with a ball and an aim line.
// Throws std::invalid_argument for any other size.
IconPicture DrawIcon(int size);

// A Windows .ico file holding the pictures in order, each as a 32-bit BGRA bitmap with an AND
// mask. Refuses, with the reason in `error`, an empty list, more than 255 pictures, a picture that
// is not square or not 1 to 256 pixels on a side, or an alpha plane of the wrong size.
std::optional<std::vector<std::uint8_t>> EncodeIco(std::span<const IconPicture> pictures, std::string* error);

// One generated file: its name inside the output directory and its bytes.
struct AssetFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// All generated files: table1.bmp to table4.bmp and vyr.ico.
std::vector<AssetFile> MakeAssets();

}  // namespace vyr::assets
