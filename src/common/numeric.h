#pragma once

// The number rules the logic follows: values held in 16 bits, conversions of computed values
// to integers that round to the nearest and halves to the even neighbour, and steps that fail
// (rather than wrap) when a 16-bit result does not fit.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace vyr {

// Nearest integer, a half going to the even neighbour: 0.5 -> 0, 1.5 -> 2, -2.5 -> -2.
inline double RoundHalfEven(double value) {
  const double floor = std::floor(value);
  const double diff = value - floor;
  if (diff < 0.5) return floor;
  if (diff > 0.5) return floor + 1.0;
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

// The value as a 16-bit integer, or nothing when it does not fit.
inline std::optional<std::int16_t> Fit16(double value) {
  if (!(value >= -32768.0 && value <= 32767.0)) return std::nullopt;  // NaN fails too
  return static_cast<std::int16_t>(value);
}
inline std::optional<std::int16_t> Fit16(std::int64_t value) {
  if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(value);
}
inline std::optional<std::int16_t> Fit16(int value) { return Fit16(static_cast<std::int64_t>(value)); }

// A computed value rounded to the nearest 16-bit integer, or nothing when it does not fit.
inline std::optional<std::int16_t> Round16(double value) { return Fit16(RoundHalfEven(value)); }

// A 16-bit sum, or nothing when it overflows.
inline std::optional<std::int16_t> Add16(std::int64_t a, std::int64_t b) { return Fit16(a + b); }

// The value held within the 16-bit range (for edges of windows at absurd coordinates).
inline std::int16_t Saturate16(std::int64_t value) {
  if (value < std::numeric_limits<std::int16_t>::min()) return std::numeric_limits<std::int16_t>::min();
  if (value > std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(value);
}

// A double rounded to single precision, as a value stored in a 32-bit float.
inline float ToSingle(double value) { return static_cast<float>(value); }

}  // namespace vyr
