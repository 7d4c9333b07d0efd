#pragma once

// The reference pictures that a player captured from their own game: tables\1.bmp to 4.bmp in
// a few folders, each used in place of the built-in picture of its layout when it is valid.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/bmp.h"
#include "image/image.h"

namespace vyr {

// The largest file in a tables folder that is read: a capture of a window of up to 4096 x 4096
// pixels, with room to spare (Vyr's own progress files are a few megabytes).
inline constexpr std::uintmax_t kMaxTableFileBytes = 64u << 20;

// The size of each layout's reference picture (index 0 unused).
inline constexpr int kPictureWidth[5] = {0, 800, 1024, 800, 1024};
inline constexpr int kPictureHeight[5] = {0, 462, 587, 464, 588};

// A layout's learning progress file, N.progress, holds a header of 40 bytes and one 32-bit vote
// for every pixel of the layout's picture: its size is known before it is read.
inline constexpr std::uintmax_t kProgressHeaderBytes = 40;
constexpr std::uintmax_t ProgressFileBytes(int layout) {
  if (layout < 1 || layout > 4) return 0;
  return kProgressHeaderBytes + std::uintmax_t{4} * static_cast<std::uintmax_t>(kPictureWidth[layout]) *
                                    static_cast<std::uintmax_t>(kPictureHeight[layout]);
}

// Why a file of a tables folder with this name and size is refused by its size alone, unread;
// empty when it may be read. A progress file ("1.progress" to "4.progress") may not be longer than
// its layout's, any other file not longer than kMaxTableFileBytes. A shorter progress file is
// read, for its contents to say what it is.
std::string TablesFolderSizeProblem(std::string_view name, std::uintmax_t size);

// Reads a whole file of a tables folder. Anything but a regular file is refused with what it is,
// unopened (RegularFileProblem), and a file of the wrong size unread (TablesFolderSizeProblem).
std::optional<std::vector<std::uint8_t>> ReadTablesFolderFile(const std::filesystem::path& path, std::string* error);

// Why a picture read from a file cannot stand for a layout's table; empty when it can, and then
// `usable` holds it cut to the layout's size (a capture of a larger window is cut at its
// top-left corner).
std::string CheckTablePicture(int layout, const BmpReadResult& read, Image* usable);

struct TableFileVerdict {
  std::filesystem::path path;
  std::string reason;  // empty: this file is the one in use
};

// The picture a layout uses and what was said of each file looked at.
struct TableChoice {
  int layout = 0;
  std::filesystem::path source;  // empty: the built-in picture
  Image picture;
  std::vector<TableFileVerdict> files;  // everything found under the name, in the order looked at
};

// The file name of a layout's picture in a tables folder: "1.bmp" to "4.bmp".
std::filesystem::path TableFileName(int layout);

// Looks for the layout's file in each folder in turn and takes the first valid one; without one,
// the built-in picture. A file that cannot be read or is not valid is passed over with its reason,
// and so is anything that is not a regular file (a FIFO, a device, a folder, a dangling link, a
// loop of links), which is never opened.
TableChoice ChooseTablePicture(int layout, const std::vector<std::filesystem::path>& folders, const Image& builtIn);

}  // namespace vyr
