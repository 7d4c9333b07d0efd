/*
 * Converts between uncompressed BMP bytes and Image, and reads whole files under a size limit. A
 * read passes from the file kind check through the bounded read to DecodeBmp, which checks the
 * header and the total length before it allocates or touches pixels. Problems found on the way
 * come back as text in the result. Writing builds the complete file in memory first and then hands
 * it to WriteFileSafely. The byte helpers spell out little-endian order, so the format does not
 * depend on the machine's own.
 */
#include "image/bmp.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <fstream>
#include <limits>

#include "platform/safe_file.h"

namespace vyr {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
// Also bounds the size arithmetic: at 32 bits a row takes at most 65536 bytes, and 16384 such rows
// take 2^30.
constexpr std::int64_t kMaxSide = 16384;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

// No bounds check here or in the two readers below: the caller must know that the bytes exist.
std::uint32_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8);
}
// Low half first: the bytes 36 00 00 00 (hex) give 54.
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return U16(b, at) | (U16(b, at + 2) << 16);
}
// Copies the bit pattern, so FF FF FF FF gives -1; a height may be negative.
std::int32_t S32(std::span<const std::uint8_t> b, std::size_t at) {
  const std::uint32_t u = U32(b, at);
  std::int32_t s;
  std::memcpy(&s, &u, sizeof s);
  return s;
}


// Leaves the picture unset. The depth stays 0 when the failure comes before it is known.
BmpReadResult Fail(std::string why, int bits = 0) {
  BmpReadResult r;
  r.error = std::move(why);
  r.bitsPerPixel = bits;
  return r;
}

}  // namespace

// Keeps the low 16 bits and drops the rest.
void PutLittleEndian16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void PutLittleEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  PutLittleEndian16(out, value & 0xFFFF);
  PutLittleEndian16(out, value >> 16);
}

BmpReadResult DecodeBmp(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return Fail("the file is empty");
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return Fail("not a BMP file (no 'BM' signature)");
  // After this check the fixed header fields, which end at byte 33, can be read without further
  // tests.
  if (bytes.size() < kFileHeaderSize + kInfoHeaderSize) return Fail("truncated BMP header");

  const std::uint32_t dataOffset = U32(bytes, 10);
  const std::uint32_t headerSize = U32(bytes, 14);
  // The old 12-byte header arranges its fields differently and is refused. Longer headers begin
  // with the same 40 bytes, so the offsets below hold for them too.
  if (headerSize < kInfoHeaderSize || headerSize > 1024) {
    return Fail("unsupported BMP header of " + std::to_string(headerSize) + " bytes");
  }
  if (bytes.size() < kFileHeaderSize + headerSize) return Fail("truncated BMP header");

  const std::int64_t width = S32(bytes, 18);
  const std::int64_t rawHeight = S32(bytes, 22);
  const std::uint32_t planes = U16(bytes, 26);
  const int bits = static_cast<int>(U16(bytes, 28));
  const std::uint32_t compression = U32(bytes, 30);

  if (planes != 1) return Fail("malformed BMP (planes is not 1)", bits);
  if (bits != 24 && bits != 32) {
    return Fail("a " + std::to_string(bits) + "-bit BMP; only 24-bit and 32-bit pictures are read", bits);
  }
  if (compression == kBiBitfields && bits == 32) {
    // Only the plain layout (blue in the low byte) is accepted.
    const std::size_t masksAt = kFileHeaderSize + kInfoHeaderSize;
    // A 40-byte header guarantees only 54 bytes so far; the three masks need 66.
    if (bytes.size() < masksAt + 12) return Fail("truncated BMP colour masks", bits);
    if (U32(bytes, masksAt) != 0x00FF0000u || U32(bytes, masksAt + 4) != 0x0000FF00u ||
        U32(bytes, masksAt + 8) != 0x000000FFu) {
      return Fail("a BMP with unusual colour masks", bits);
    }
  } else if (compression != kBiRgb) {
    // Bit masks on a 24-bit picture end up here too.
    return Fail("a compressed BMP (compression " + std::to_string(compression) + ")", bits);
  }

  const bool topDown = rawHeight < 0;
  // The 64-bit type matters: the most negative 32-bit height has no positive counterpart in 32
  // bits.
  const std::int64_t height = topDown ? -rawHeight : rawHeight;
  // Must come before the unsigned casts below, where a negative width would turn into a huge one.
  if (width <= 0 || height <= 0) {
    return Fail("a BMP of size " + std::to_string(width) + " x " + std::to_string(height), bits);
  }
  if (width > kMaxSide || height > kMaxSide) {
    return Fail("a BMP of size " + std::to_string(width) + " x " + std::to_string(height) +
                    " (larger than " + std::to_string(kMaxSide) + " on a side)",
                bits);
  }

  // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits take 9 bytes, and (72 + 31) / 32
  // * 4 gives 12.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bits) + 31) / 32) * 4;
  const std::uint64_t needed = static_cast<std::uint64_t>(dataOffset) + stride * static_cast<std::uint64_t>(height);
  // Done before the image is allocated, so a short file that claims a large size costs no memory.
  // The last row's padding counts as needed too.
  if (dataOffset < kFileHeaderSize + kInfoHeaderSize || needed > bytes.size()) {
    return Fail("truncated BMP: " + std::to_string(bytes.size()) + " bytes where " + std::to_string(needed) +
                    " are needed",
                bits);
  }

  Image image(static_cast<int>(width), static_cast<int>(height));
  const std::size_t bytesPerPixel = static_cast<std::size_t>(bits / 8);
  for (std::int64_t row = 0; row < height; ++row) {
    // A positive height stores the bottom row first: with 3 rows, picture row 0 is file row 2.
    const std::int64_t fileRow = topDown ? row : height - 1 - row;
    const std::size_t rowAt = dataOffset + static_cast<std::size_t>(stride) * static_cast<std::size_t>(fileRow);
    Colour* out = image.Row(static_cast<int>(row));
    for (std::int64_t x = 0; x < width; ++x) {
      const std::size_t at = rowAt + static_cast<std::size_t>(x) * bytesPerPixel;
      // The file holds blue, green, red; the fourth byte of a 32-bit pixel is skipped.
      out[x] = Rgb(bytes[at + 2], bytes[at + 1], bytes[at]);
    }
  }
  BmpReadResult result;
  result.image = std::move(image);
  result.bitsPerPixel = bits;
  return result;
}

// Returns an empty string for a regular file, reached directly or through links. The size has
// meaning only in that case.
std::string RegularFileProblem(const std::filesystem::path& path, std::uintmax_t* size) {
  namespace fs = std::filesystem;
  const auto systemReason = [](const std::error_code& error) -> std::string {
    if (error == std::errc::too_many_symbolic_link_levels) return "a loop of links";
    return "cannot read: " + error.message();
  };
  // Neither call opens the file: they read what the folder says of it.
  std::error_code error;
  // Two looks are needed, one at the entry itself and one through its links: an entry that exists
  // while its target does not is a dangling link.
  const fs::file_status itself = fs::symlink_status(path, error);
  if (error) return systemReason(error);
  const fs::file_status target = fs::status(path, error);
  if (error) {
    if (fs::is_symlink(itself) && target.type() == fs::file_type::not_found) return "a link to nothing (dangling)";
    return systemReason(error);
  }
  switch (target.type()) {
    case fs::file_type::regular:
      break;
    case fs::file_type::directory:
      return "not a regular file: a folder";
    case fs::file_type::fifo:
      return "not a regular file: a FIFO (named pipe)";
    case fs::file_type::character:
    case fs::file_type::block:
      return "not a regular file: a device";
    case fs::file_type::socket:
      return "not a regular file: a socket";
    default:
      return "not a regular file";
  }
  if (size != nullptr) {
    *size = fs::file_size(path, error);
    if (error) return systemReason(error);
  }
  return {};
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path, std::string* error,
                                                       std::uintmax_t maxBytes) {
  const auto fail = [&](std::string why) -> std::optional<std::vector<std::uint8_t>> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // Serves both the size reported beforehand and the count of bytes actually read.
  const auto tooLarge = [&](std::uintmax_t size) {
    return fail("a file of " + std::to_string(size) + " bytes is larger than any picture that is read (at most " +
                std::to_string(maxBytes) + " bytes)");
  };
  std::uintmax_t size = 0;
  // Has to come before the file is opened, as opening a FIFO can wait for a writer.
  if (std::string why = RegularFileProblem(path, &size); !why.empty()) return fail(std::move(why));
  if (size > maxBytes) return tooLarge(size);

  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot read: " + std::generic_category().message(errno));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  // A file that grows while it is read stops at the limit all the same.
  std::vector<char> buffer(std::size_t{1} << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const std::streamsize got = in.gcount();
    // The last, partial read puts the stream in a failed state but still delivers bytes, so the
    // count decides and not the state. A file of 100000 bytes arrives as 65536 and then 34464.
    if (got <= 0) break;
    bytes.insert(bytes.end(), buffer.data(), buffer.data() + got);
    // Tested after appending, so the vector may pass the limit by up to one buffer before the read
    // is given up.
    if (bytes.size() > maxBytes) return tooLarge(bytes.size());
  }
  // Only bad() means a read error; reaching the end normally sets the fail bit as well.
  if (in.bad()) return fail("cannot read: read error");
  return bytes;
}

BmpReadResult ReadBmpFile(const std::filesystem::path& path, std::uintmax_t maxBytes) {
  std::string why;
  auto bytes = ReadWholeFile(path, &why, maxBytes);
  if (!bytes) return Fail(why);
  return DecodeBmp(*bytes);
}

// Builds a bottom-up 24-bit file, a form DecodeBmp reads. A picture of 5 x 2 has rows of 15 bytes
// padded to 16, so 32 bytes of pixels after 54 of headers, 86 in all.
std::vector<std::uint8_t> EncodeBmp24(const Image& image) {
  const std::uint32_t width = static_cast<std::uint32_t>(image.Width());
  const std::uint32_t height = static_cast<std::uint32_t>(image.Height());
  const std::uint32_t stride = ((width * 24 + 31) / 32) * 4;
  const std::uint32_t dataSize = stride * height;
  const std::uint32_t offset = static_cast<std::uint32_t>(kFileHeaderSize + kInfoHeaderSize);

  std::vector<std::uint8_t> out;
  out.reserve(offset + dataSize);
  out.push_back('B');
  out.push_back('M');
  // The fields have no names in the output, only positions: the order and width of these calls are
  // the header's layout.
  PutLittleEndian32(out, offset + dataSize);
  PutLittleEndian32(out, 0);
  PutLittleEndian32(out, offset);
  PutLittleEndian32(out, static_cast<std::uint32_t>(kInfoHeaderSize));
  PutLittleEndian32(out, width);
  PutLittleEndian32(out, height);  // positive: rows bottom-up
  PutLittleEndian16(out, 1);
  PutLittleEndian16(out, 24);
  PutLittleEndian32(out, kBiRgb);
  PutLittleEndian32(out, dataSize);
  PutLittleEndian32(out, 3780);  // 96 dots per inch
  PutLittleEndian32(out, 3780);
  PutLittleEndian32(out, 0);
  PutLittleEndian32(out, 0);
  for (std::uint32_t fileRow = 0; fileRow < height; ++fileRow) {
    const Colour* row = image.Row(static_cast<int>(height - 1 - fileRow));
    for (std::uint32_t x = 0; x < width; ++x) {
      out.push_back(static_cast<std::uint8_t>(BlueOf(row[x])));
      out.push_back(static_cast<std::uint8_t>(GreenOf(row[x])));
      out.push_back(static_cast<std::uint8_t>(RedOf(row[x])));
    }
    // Fills the row up to the stride; without it, each later row would start too early whenever
    // width * 3 is not a multiple of 4.
    for (std::uint32_t pad = width * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

bool WriteBmpFile(const std::filesystem::path& path, const Image& image, std::string* error) {
  return WriteFileSafely(path, EncodeBmp24(image), error);
}

// Goes through char8_t so that the path takes the bytes as UTF-8; a plain char string would be
// read in the platform's own encoding, which on Windows is a code page.
std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The reverse of PathFromUtf8: u8string yields char8_t, copied byte by byte into an ordinary
// string for messages and name comparisons.
std::string PathToUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace vyr
