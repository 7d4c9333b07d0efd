// The BMP reader on any bytes. Beyond never crashing or reading outside its input (the sanitizers
// see to that): a refusal says why on one line, and whatever it accepts has a sane size and comes
// back unchanged through the writer.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_check.h"
#include "image/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vyr::fuzz::Require;
  const vyr::BmpReadResult read = vyr::DecodeBmp(std::span<const std::uint8_t>(data, size));
  if (!read) {
    Require(!read.error.empty(), "a refusal gives its reason");
    Require(read.error.find('\n') == std::string::npos, "a refusal is one line");
    return 0;
  }
  Require(read.error.empty(), "an accepted picture has no error");
  Require(read.bitsPerPixel == 24 || read.bitsPerPixel == 32, "only 24-bit and 32-bit pictures are accepted");
  const vyr::Image& image = *read.image;
  Require(image.Width() > 0 && image.Height() > 0, "an accepted picture has pixels");
  Require(image.Width() <= 16384 && image.Height() <= 16384, "an accepted picture is at most 16384 on a side");
  const std::uint64_t pixelBytes = static_cast<std::uint64_t>(image.Width()) * static_cast<std::uint64_t>(image.Height()) *
                                   static_cast<std::uint64_t>(read.bitsPerPixel / 8);
  Require(pixelBytes <= size, "every pixel comes from the input");

  const std::vector<std::uint8_t> written = vyr::EncodeBmp24(image);
  const vyr::BmpReadResult again = vyr::DecodeBmp(written);
  Require(again && again.bitsPerPixel == 24 && *again.image == image, "a picture read back after writing is the same");
  return 0;
}
