/*
 * Replaces files through a temporary sibling, deletes them, and turns system error codes into
 * text. A write goes through a fixed order: fill the temporary file, flush it, close it, rename
 * it. A failure at any step leaves the target untouched and is reported through the optional error
 * string.
 */
#include "platform/win32/durable_file.h"

#include <algorithm>
#include <system_error>

#include "platform/win32/handles.h"
#include "platform/win32/text.h"

namespace vyr::win32 {
namespace {

bool Fail(std::string* error, const std::string& what, DWORD code) {
  if (error) *error = what + ": " + ErrorText(code);
  return false;
}

}  // namespace

// Trailing line ends, spaces and full stops are trimmed before the code is added: "Access is
// denied.\r\n" for code 5 becomes "Access is denied (5)". A code without a system message gives
// "error" and the number.
std::string ErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.')) {
    text.pop_back();
  }
  return (text.empty() ? std::string("error") : Utf8(text)) + " (" + std::to_string(code) + ")";
}

bool WriteFileDurably(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
  // This result is not checked: if the folder could not be made, creating the temporary file fails
  // and reports it.
  std::error_code made;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), made);
  // One temporary file per process, so that two writers never share one.
  std::filesystem::path temporary = path;
  temporary += L".tmp" + std::to_wstring(GetCurrentProcessId());
  DWORD failure = ERROR_SUCCESS;
  std::string step;
  {
    // CREATE_ALWAYS also overwrites a leftover temporary file of the same name.
    KernelHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return Fail(error, "cannot create " + Utf8(temporary.wstring()), GetLastError());
    std::size_t done = 0;
    while (done < bytes.size() && failure == ERROR_SUCCESS) {
      // At most 1 MiB per call, so the size fits a DWORD: 2,500,000 bytes go out as 1,048,576,
      // 1,048,576 and 402,848.
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
      DWORD written = 0;
      if (!WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
        failure = GetLastError();
        // A failure needs a nonzero code, or the loop would go on.
        if (failure == ERROR_SUCCESS) failure = ERROR_WRITE_FAULT;
        step = "cannot write ";
      }
      done += written;
    }
    // Flushed before the rename, so the new name cannot reach the disk ahead of its data.
    if (failure == ERROR_SUCCESS && !FlushFileBuffers(file.get())) {
      failure = GetLastError();
      if (failure == ERROR_SUCCESS) failure = ERROR_WRITE_FAULT;
      step = "cannot flush ";
    }
  }  // closed here, before it is renamed or deleted
  if (failure != ERROR_SUCCESS) {
    DeleteFileW(temporary.c_str());
    return Fail(error, step + Utf8(temporary.wstring()), failure);
  }
  if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // Saved first, because DeleteFileW may change the last error.
    const DWORD code = GetLastError();
    DeleteFileW(temporary.c_str());
    return Fail(error, "cannot replace " + Utf8(path.wstring()), code);
  }
  return true;
}

bool DeleteFileIfThere(const std::filesystem::path& path) {
  if (DeleteFileW(path.c_str())) return true;
  const DWORD code = GetLastError();
  // A missing folder also means that the file is gone.
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

}  // namespace vyr::win32
