/*
 * Fetches the bytes of a layout's reference picture, from the program's own resources on Windows
 * and from table1.bmp to table4.bmp in a folder elsewhere.
 */
#include "builtin_pictures.h"

#include <cstdlib>

#include "image/bmp.h"

#ifdef _WIN32
#include "platform/win32/resources.h"
#endif

namespace vyr::cli {

std::optional<std::vector<std::uint8_t>> BuiltInPicture(int layout, std::string* error) {
#ifdef _WIN32
  static const wchar_t* const kNames[5] = {nullptr, L"TABLE1", L"TABLE2", L"TABLE3", L"TABLE4"};
  // The layout indexes the names directly, so it must be 1 to 4; slot 0 only keeps the numbers
  // aligned.
  const auto bytes = win32::RcData(kNames[layout]);
  if (bytes.empty()) {
    if (error) *error = "the program carries no picture of table " + std::to_string(layout);
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
#else
  // The folder of the project's assets, unless VYR_ASSETS names another.
  const char* folder = std::getenv("VYR_ASSETS");
  // VYR_ASSETS set to nothing counts as not set.
  const std::string base = folder != nullptr && *folder != '\0' ? folder : VYR_ASSETS_DIR;
  const std::string path = base + "/table" + std::to_string(layout) + ".bmp";
  std::string why;
  auto bytes = ReadWholeFile(PathFromUtf8(path), &why);
  if (!bytes && error) *error = path + ": " + why;
  return bytes;
#endif
}

}  // namespace vyr::cli
