#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

namespace vyr::win32 {

// The bytes of an RCDATA resource of this module (they live as long as the module), or an
// empty span when there is none.
inline std::span<const std::uint8_t> RcData(const wchar_t* name) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(module, name, MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (info == nullptr) return {};
  HGLOBAL handle = LoadResource(module, info);
  if (handle == nullptr) return {};
  const void* data = LockResource(handle);
  const DWORD size = SizeofResource(module, info);
  if (data == nullptr || size == 0) return {};
  return {static_cast<const std::uint8_t*>(data), size};
}

}  // namespace vyr::win32
