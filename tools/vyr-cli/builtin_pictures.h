#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vyr::cli {

// The bytes of the built-in reference picture of a layout (1 to 4): inside the program on
// Windows, from the project's assets folder on Linux. On failure says why in `error`.
std::optional<std::vector<std::uint8_t>> BuiltInPicture(int layout, std::string* error);

}  // namespace vyr::cli
