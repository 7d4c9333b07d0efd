#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/image.h"

namespace vyr {

// What reading a BMP gives: the picture, or why there is none.
struct BmpReadResult {
  std::optional<Image> image;
  int bitsPerPixel = 0;  // of the file, when its header could be read
  std::string error;     // empty on success; one line, for the user

  explicit operator bool() const { return image.has_value(); }
};

// Little-endian values appended to a byte buffer, as BMP and ICO files hold them.
void PutLittleEndian16(std::vector<std::uint8_t>& out, std::uint32_t value);
void PutLittleEndian32(std::vector<std::uint8_t>& out, std::uint32_t value);

// The most a picture file may hold: a 32-bit BMP of 16384 x 16384 pixels, the largest read.
inline constexpr std::uintmax_t kMaxPictureFileBytes = std::uintmax_t{1} << 30;

// Uncompressed BMPs of 24 or 32 bits per pixel, rows bottom-up or top-down.
// Anything else (palettes, compression, truncation, absurd sizes) is refused with a reason.
BmpReadResult DecodeBmp(std::span<const std::uint8_t> bytes);
// Reads the file with ReadWholeFile, then decodes it.
BmpReadResult ReadBmpFile(const std::filesystem::path& path, std::uintmax_t maxBytes = kMaxPictureFileBytes);

// An uncompressed 24-bit BMP with a BITMAPINFOHEADER, rows bottom-up.
std::vector<std::uint8_t> EncodeBmp24(const Image& image);
// Writes the file with WriteFileSafely (platform/safe_file.h): whole or not at all, never through
// a link or onto anything but a regular file; on failure returns false, leaves the old file as it
// was, and says why in `error`.
bool WriteBmpFile(const std::filesystem::path& path, const Image& image, std::string* error);

// What stands at a path, learnt without opening it: opening a FIFO waits for a writer and a device
// such as /dev/zero never ends. Empty for a regular file (links followed), whose size is then put
// in `size`; otherwise why it cannot be read as a file, in a player's words: "not a regular file:
// a FIFO (named pipe)", "... a device", "... a folder", "... a socket", "a link to nothing
// (dangling)", "a loop of links", or "cannot read: " and the system's reason (no such file...).
std::string RegularFileProblem(const std::filesystem::path& path, std::uintmax_t* size = nullptr);

// Reads a whole regular file of at most `maxBytes` into memory. Anything else, and a larger file,
// is refused before it is opened; on failure returns nullopt and says why.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path, std::string* error,
                                                       std::uintmax_t maxBytes = kMaxPictureFileBytes);

// A path from UTF-8 text, whatever the narrow code page of the system.
std::filesystem::path PathFromUtf8(const std::string& utf8);
// The path as UTF-8 text, for messages.
std::string PathToUtf8(const std::filesystem::path& path);

}  // namespace vyr
