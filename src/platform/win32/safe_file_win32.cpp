// The writer on Windows (vyr.exe, vyr-cli.exe): CreateFileW(CREATE_NEW) for the temporary file,
// FlushFileBuffers, MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH).

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

#include "platform/safe_file.h"
#include "platform/win32/error_text.h"
#include "platform/win32/handles.h"
#include "platform/win32/text.h"

namespace vyr {
namespace win32 {

std::string ErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
  if (buffer != nullptr) LocalFree(buffer);
  // One line: the message's own line breaks become spaces, its end is trimmed.
  std::replace_if(text.begin(), text.end(), [](wchar_t c) { return c == L'\r' || c == L'\n'; }, L' ');
  while (!text.empty() && (text.back() == L' ' || text.back() == L'.')) text.pop_back();
  return (text.empty() ? std::string("error") : Utf8(text)) + " (" + std::to_string(code) + ")";
}

namespace {

// So many names are tried before the writer gives up: a clash of two random names is all but
// impossible, so a clash every time means that something prepares names on purpose.
constexpr int kNameTries = 16;

std::string Text(const std::filesystem::path& path) { return Utf8(path.wstring()); }

bool Missing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// Why the target may not be replaced; empty when it is absent, a regular file or a link.
std::string TargetProblem(const std::filesystem::path& target) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (Missing(code)) return {};
    return "cannot look at it: " + ErrorText(code);
  }
  // A link (a reparse point) is replaced by the rename, never followed.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return {};
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "not a regular file: a folder, left as it is";
  // A device (NUL, CON, COM1) or a pipe may pass for a file by its attributes; the kind of the
  // object tells. It is opened without any access, which reads and changes nothing.
  KernelHandle object(CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  // A file that another program holds cannot be looked into: the rename says whether it can go.
  if (object.get() == INVALID_HANDLE_VALUE) return {};
  switch (GetFileType(object.get())) {
    case FILE_TYPE_DISK:
      return {};
    case FILE_TYPE_CHAR:
      return "not a regular file: a device, left as it is";
    case FILE_TYPE_PIPE:
      return "not a regular file: a FIFO (named pipe), left as it is";
    default:
      return "not a regular file: something else, left as it is";
  }
}

// Eight bytes from the system's source of random numbers.
bool RandomNumber(std::uint64_t* out) {
  UCHAR bytes[8] = {};
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
  std::uint64_t value = 0;
  for (const UCHAR b : bytes) value = value << 8 | b;
  *out = value;
  return true;
}

// Writes every byte and flushes the file to the disk; the error code, or ERROR_SUCCESS.
DWORD WriteAndFlush(HANDLE file, std::span<const std::uint8_t> bytes, const char** step) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      *step = "cannot write: ";
      const DWORD code = GetLastError();
      return code == ERROR_SUCCESS ? ERROR_WRITE_FAULT : code;
    }
    done += written;
  }
  if (!FlushFileBuffers(file)) {
    *step = "cannot flush it to the disk: ";
    const DWORD code = GetLastError();
    return code == ERROR_SUCCESS ? ERROR_WRITE_FAULT : code;
  }
  return ERROR_SUCCESS;
}

// The path of the object behind a handle, as the system resolves it; empty when it cannot say.
std::wstring FinalPath(HANDLE object) {
  std::wstring path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD length = GetFinalPathNameByHandleW(object, path.data(), static_cast<DWORD>(path.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
  return {};
}

// Whether the open file is the entry `path` itself and not what a link there points to. Windows
// opens a link itself when asked to (FILE_FLAG_OPEN_REPARSE_POINT); Wine shows a link of the Linux
// side as what it points to, and removing it removes that. The object's own path tells them apart:
// it must be the folder's path and the entry's name.
bool IsItself(HANDLE file, const std::filesystem::path& path) {
  const std::filesystem::path folderPath = path.has_parent_path() ? path.parent_path() : std::filesystem::path(L".");
  KernelHandle folder(CreateFileW(folderPath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (folder.get() == INVALID_HANDLE_VALUE) return false;
  std::wstring expected = FinalPath(folder.get());
  const std::wstring actual = FinalPath(file);
  if (expected.empty() || actual.empty()) return false;
  if (expected.back() != L'\\') expected += L'\\';
  expected += path.filename().wstring();
  return CompareStringOrdinal(expected.c_str(), static_cast<int>(expected.size()), actual.c_str(),
                              static_cast<int>(actual.size()), TRUE) == CSTR_EQUAL;
}

// Opens the entry itself for removal; invalid when it cannot be (held open by a writer, gone).
KernelHandle OpenForRemoval(const std::filesystem::path& path) {
  return KernelHandle(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Removes the open file when it is a regular file and the entry itself: through its handle, so
// that nothing can take its place between the look and the removal.
bool RemoveIfPlainFile(HANDLE file, const std::filesystem::path& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info) || GetFileType(file) != FILE_TYPE_DISK) return false;
  if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) return false;
  if (!IsItself(file, path)) return false;
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

}  // namespace
}  // namespace win32

bool RemoveRegularFile(const std::filesystem::path& path) {
  win32::KernelHandle file = win32::OpenForRemoval(path);
  return file.get() != INVALID_HANDLE_VALUE && win32::RemoveIfPlainFile(file.get(), path);
}

bool IsLinkedFolder(const std::filesystem::path& folder) {
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Nothing there, or a link whose target is gone (Wine shows it as nothing it can open).
    std::error_code looked;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(folder, looked));
  }
  // A symbolic link or a junction that the system shows as one.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  // A folder that is not the entry itself: a link of the Linux side under Wine.
  win32::KernelHandle opened(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return opened.get() != INVALID_HANDLE_VALUE && !win32::IsItself(opened.get(), folder);
}

bool RemoveFileSafely(const std::filesystem::path& path, std::string* error) {
  using win32::ErrorText;
  const auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (win32::Missing(code)) return true;
    return fail(ErrorText(code));
  }
  // A link that the system shows as one is removed itself (a link to a folder as a folder is).
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    const BOOL gone = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    return gone != FALSE || fail(ErrorText(GetLastError()));
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return fail("not a regular file: a folder, left as it is");
  {
    win32::KernelHandle file = win32::OpenForRemoval(path);
    if (file.get() == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      return win32::Missing(code) || fail(ErrorText(code));
    }
    if (win32::RemoveIfPlainFile(file.get(), path)) return true;
  }
  // Not the entry itself: a link that shows as what it points to. An empty file of Vyr's own is
  // renamed over it, which replaces the link and nothing else, and then removed.
  if (!WriteFileSafely(path, {}, error)) return false;
  return RemoveRegularFile(path) || fail("cannot remove it");
}

bool WriteFileSafely(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, std::string* error) {
  namespace fs = std::filesystem;
  using win32::ErrorText;
  using win32::Text;
  const auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  const fs::path name = target.filename();
  if (name.empty() || name == L"." || name == L"..") return fail("names a folder, not a file");
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(L".");
  const DWORD folderAttributes = GetFileAttributesW(folder.c_str());
  if (folderAttributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (win32::Missing(code)) return fail("the folder " + Text(folder) + " does not exist");
    return fail("cannot reach the folder " + Text(folder) + ": " + ErrorText(code));
  }
  if ((folderAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return fail(Text(folder) + " is not a folder");
  if (std::string why = win32::TargetProblem(target); !why.empty()) return fail(std::move(why));

  // A new file under a name nobody could prepare: CREATE_NEW fails where anything, a link
  // included, stands under that name. Nobody else may open it while it is being written.
  fs::path temporary;
  win32::KernelHandle file;
  for (int attempt = 0; attempt < win32::kNameTries && file.get() == nullptr; ++attempt) {
    std::uint64_t random = 0;
    if (!win32::RandomNumber(&random)) return fail("the system gives no random numbers for a temporary name");
    temporary = folder / win32::Wide(TemporaryFileName(Text(name), random));
    HANDLE created = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created != INVALID_HANDLE_VALUE) {
      file = win32::KernelHandle(created);
      break;
    }
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
      return fail("cannot create a file in " + Text(folder) + ": " + ErrorText(code));
    }
  }
  if (file.get() == nullptr) return fail("cannot create a file in " + Text(folder) + ": every temporary name was taken");
  const auto discard = [&](std::string why) {
    DeleteFileW(temporary.c_str());
    return fail(std::move(why));
  };
  const char* step = "";
  if (const DWORD code = win32::WriteAndFlush(file.get(), bytes, &step); code != ERROR_SUCCESS) {
    file = win32::KernelHandle();  // closed before it is deleted
    return discard(step + ErrorText(code));
  }
  // The close is checked too: a write that the system had held back may fail only here.
  if (!CloseHandle(file.Release())) return discard("cannot write: " + ErrorText(GetLastError()));
  // Whatever came under the target's name meanwhile is judged again.
  if (std::string why = win32::TargetProblem(target); !why.empty()) return discard(std::move(why));
  if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return discard("cannot replace it: " + ErrorText(GetLastError()));
  }
  return true;
}

}  // namespace vyr
