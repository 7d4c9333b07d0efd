#pragma once

// A small writer of one JSON document: objects, arrays, numbers, strings (UTF-8 passed through,
// quotes and control characters escaped), true, false and null. The document is always
// well-formed UTF-8: a byte of a string that is not (a Linux file name may hold any byte) is
// written as the text \xHH, that is "\\xHH" in the JSON.

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "escape.h"

namespace vyr::cli {

class Json {
 public:
  Json& BeginObject() { return Open('{'); }
  Json& EndObject() { return Close('}'); }
  Json& BeginArray() { return Open('['); }
  Json& EndArray() { return Close(']'); }

  Json& Key(std::string_view key) {
    Separate();
    Quote(key);
    text_ += ':';
    afterKey_ = true;
    return *this;
  }
  Json& String(std::string_view value) {
    Separate();
    Quote(value);
    return *this;
  }
  Json& Int(long long value) { return Raw(std::to_string(value)); }
  Json& Bool(bool value) { return Raw(value ? "true" : "false"); }
  Json& Null() { return Raw("null"); }
  // The shortest text that reads back as the same single-precision value.
  Json& Float(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return Raw(std::string(buffer, result.ptr));
  }
  Json& Pair(long long x, long long y) { return BeginArray().Int(x).Int(y).EndArray(); }

  const std::string& Text() const { return text_; }

 private:
  Json& Open(char bracket) {
    Separate();
    text_ += bracket;
    first_.push_back(true);
    return *this;
  }
  Json& Close(char bracket) {
    text_ += bracket;
    first_.pop_back();
    return *this;
  }
  Json& Raw(std::string_view value) {
    Separate();
    text_ += value;
    return *this;
  }
  void Separate() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (first_.empty()) return;
    if (!first_.back()) text_ += ", ";
    first_.back() = false;
  }
  void Quote(std::string_view value) {
    text_ += '"';
    for (std::size_t at = 0; at < value.size();) {
      const char c = value[at];
      const auto u = static_cast<unsigned char>(c);
      const std::size_t length = Utf8Length(value, at);
      if (c == '"' || c == '\\') {
        text_ += '\\';
        text_ += c;
      } else if (u < 0x20) {
        static const char kHex[] = "0123456789abcdef";
        text_ += "\\u00";
        text_ += kHex[u >> 4];
        text_ += kHex[u & 15];
      } else if (length == 0) {
        text_ += '\\';  // the backslash of \xHH, itself escaped
        AppendHexEscape(text_, 'x', u, 2);
      } else {
        text_.append(value.substr(at, length));
        at += length;
        continue;
      }
      ++at;
    }
    text_ += '"';
  }

  std::string text_;
  std::vector<bool> first_;
  bool afterKey_ = false;
};

}  // namespace vyr::cli
