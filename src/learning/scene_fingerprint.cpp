/*
 * Compares an area of frames in two ways, both passing over the pixels the mask leaves out: a
 * quick hash of every fourth row, and a full comparison of every row. Equal hashes therefore do
 * not prove equal areas. The box must lie within the frames, as neither way clips it.
 */
#include "learning/scene_fingerprint.h"

#include <cstring>

namespace vyr {
namespace {

constexpr std::uint32_t kColourMask = 0xFFFFFFu;

}  // namespace

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 31;
  h *= 0x7FB5D329728EA185ull;
  h ^= h >> 27;
  h *= 0x81DADEF4BC2DD44Dull;
  h ^= h >> 33;
  return h;
}

std::uint64_t HashArea(const Image& frame, PixelBox box, const SampleMask& hidden) {
  std::uint64_t lane[4] = {1, 2, 3, 4};
  const auto pair = [](const Colour* p) {
    return static_cast<std::uint64_t>(p[0] & kColourMask) | static_cast<std::uint64_t>(p[1] & kColourMask) << 32;
  };
  for (int y = box.top; y < box.top + box.height; y += 4) {
    hidden.ForOpenRuns(y, box.left, box.left + box.width, [&](int from, int to) {
      const Colour* row = frame.Row(y) + from;
      const int width = to - from;
      int x = 0;
      for (; x + 8 <= width; x += 8) {
        // Each lane takes two of the eight pixels and depends on no other lane, so the four
        // multiplications need not wait for one another.
        for (int l = 0; l < 4; ++l) lane[l] = (lane[l] ^ pair(row + x + 2 * l)) * 0x9E3779B97F4A7C15ull;
      }
      for (; x < width; ++x) lane[0] = (lane[0] ^ (row[x] & kColourMask)) * 0x9E3779B97F4A7C15ull;
    });
  }
  // The different offsets keep lanes of equal value from cancelling out in the exclusive or.
  return Mix(lane[0]) ^ Mix(lane[1] + 0x51) ^ Mix(lane[2] + 0xA3) ^ Mix(lane[3] + 0xF5);
}

bool SameArea(const Image& a, const Image& b, PixelBox box, const SampleMask& hidden) {
  for (int y = box.top; y < box.top + box.height; ++y) {
    bool same = true;
    hidden.ForOpenRuns(y, box.left, box.left + box.width, [&](int from, int to) {
      const std::size_t bytes = static_cast<std::size_t>(to - from) * sizeof(Colour);
      same = same && std::memcmp(a.Row(y) + from, b.Row(y) + from, bytes) == 0;
    });
    // The lambda cannot leave the outer function, so the row's result is checked here.
    if (!same) return false;
  }
  return true;
}

}  // namespace vyr
