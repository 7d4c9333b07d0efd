#pragma once

// The steps of the POSIX writer that the tests reach on their own.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace vyr::posix {

// Writes all of `bytes` to the open file and flushes it to the disk (fsync). Empty on success,
// otherwise the system's reason ("No space left on device"); a short write is retried, an
// interrupted one too.
std::string WriteAndSync(int descriptor, std::span<const std::uint8_t> bytes);

// Eight random bytes as a number; false when there are none.
using RandomSource = std::function<bool(std::uint64_t*)>;

// WriteFileSafely (platform/safe_file.h) with the temporary names drawn from `random`: the
// system's source in the program, numbers the tests know in advance in the tests.
bool WriteFileSafelyWith(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, std::string* error,
                         const RandomSource& random);

}  // namespace vyr::posix
