#pragma once

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vyr::win32 {

// The per-user folder of the player's tables, %APPDATA%\Vyr\tables, where Vyr keeps what it
// learns; empty when the system names no %APPDATA%.
inline std::filesystem::path LearnedTablesFolder() {
  if (const wchar_t* appData = _wgetenv(L"APPDATA"); appData != nullptr && *appData != L'\0') {
    return std::filesystem::path(appData) / L"Vyr" / L"tables";
  }
  return {};
}

// Where the player's own table pictures are looked for, in this order: the per-user folder
// %APPDATA%\Vyr\tables, then the tables folder beside the program.
inline std::vector<std::filesystem::path> DefaultTableFolders() {
  std::vector<std::filesystem::path> folders;
  if (std::filesystem::path learned = LearnedTablesFolder(); !learned.empty()) folders.push_back(std::move(learned));
  std::wstring module(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    if (length == 0) break;
    if (length < module.size()) {
      module.resize(length);
      folders.push_back(std::filesystem::path(module).parent_path() / L"tables");
      break;
    }
    if (module.size() > 32768) break;
    module.resize(module.size() * 2);
  }
  return folders;
}

}  // namespace vyr::win32
