#pragma once

// Text from the command line and from file names, made safe to show: on one line in a message,
// and as well-formed UTF-8 in JSON. A byte that is not part of well-formed UTF-8 (a Linux file
// name may hold any byte) is written as the four characters \xHH, with upper-case hex digits.

#include <cstddef>
#include <string>
#include <string_view>

namespace vyr::cli {

// The length of the well-formed UTF-8 sequence that starts at `at`, or 0 when none does
// (a stray continuation byte, an overlong form, a surrogate, a code point past U+10FFFF, a cut
// sequence).
inline std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  if (first < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first == 0xE0) {
    length = 3, low = 0xA0;
  } else if (first == 0xED) {
    length = 3, high = 0x9F;
  } else if (first >= 0xE1 && first <= 0xEF) {
    length = 3;
  } else if (first == 0xF0) {
    length = 4, low = 0x90;
  } else if (first == 0xF4) {
    length = 4, high = 0x8F;
  } else if (first >= 0xF1 && first <= 0xF3) {
    length = 4;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

// The code point of the well-formed sequence of `length` bytes at `at`.
inline char32_t Utf8CodePoint(std::string_view text, std::size_t at, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[at + i])); };
  if (length == 1) return byte(0);
  char32_t point = byte(0) & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) point = (point << 6) | (byte(i) & 0x3Fu);
  return point;
}

inline void AppendHexEscape(std::string& out, char prefix, unsigned value, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '\\';
  out += prefix;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 15u];
}

// The text on one line: line breaks, tabs and other control characters (C0, DEL, C1, the line and
// paragraph separators) as escapes (\n, \r, \t, \x1B, \u0085, \u2028), bytes that are not
// well-formed UTF-8 as \xHH. Everything else passes unchanged, backslashes included, so that a
// Windows path reads as itself.
inline std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    const std::size_t length = Utf8Length(text, at);
    if (length == 0) {
      AppendHexEscape(out, 'x', c, 2);
      ++at;
      continue;
    }
    const char32_t point = Utf8CodePoint(text, at, length);
    if (point == U'\n') {
      out += "\\n";
    } else if (point == U'\r') {
      out += "\\r";
    } else if (point == U'\t') {
      out += "\\t";
    } else if (point < 0x20 || point == 0x7F) {
      AppendHexEscape(out, 'x', static_cast<unsigned>(point), 2);
    } else if ((point >= 0x80 && point <= 0x9F) || point == 0x2028 || point == 0x2029) {
      AppendHexEscape(out, 'u', static_cast<unsigned>(point), 4);
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

}  // namespace vyr::cli
