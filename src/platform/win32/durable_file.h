#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vyr::win32 {

// Replaces the file as a whole: a temporary file in the same folder (created when missing) is
// written, flushed to the disk and renamed over the old one (MoveFileExW, replacing and writing
// through). A crash or a power loss leaves the old file or the new one, never a broken one. On
// failure the old file is as it was, the temporary file is gone, and `error` says why.
bool WriteFileDurably(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string* error);

// True when the file is gone, also when there was none.
bool DeleteFileIfThere(const std::filesystem::path& path);

// The system's message for an error code, on one line.
std::string ErrorText(DWORD code);

}  // namespace vyr::win32
