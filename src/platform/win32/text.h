/*
 * Converts between UTF-8 and UTF-16 and reads window text, asking Windows for the length first and
 * filling a string of that size second; a failed length query gives an empty string, the same as
 * empty text.
 */
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vyr::win32 {

// The logic speaks UTF-8; Windows speaks UTF-16.
inline std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  // The explicit size keeps a terminating null out of the count: the two bytes of "é" give length
  // 1.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

inline std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr, nullptr);
  return utf8;
}

// The whole window text of a window or control.
inline std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return {};
  // GetWindowTextW counts the terminating null in its limit: "Vyr" has length 3 and needs 4.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  // The reported length can exceed the real text, so the copied count decides, which also drops
  // the null.
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

}  // namespace vyr::win32
