#pragma once

// The steps of the POSIX writer that the tests reach on their own.

#include <cstdint>
#include <span>
#include <string>

namespace vyr::posix {

// Writes all of `bytes` to the open file and flushes it to the disk (fsync). Empty on success,
// otherwise the system's reason ("No space left on device"); a short write is retried, an
// interrupted one too.
std::string WriteAndSync(int descriptor, std::span<const std::uint8_t> bytes);

}  // namespace vyr::posix
