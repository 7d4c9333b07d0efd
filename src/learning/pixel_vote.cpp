#include "learning/pixel_vote.h"

namespace vyr {
namespace {

constexpr std::uint32_t kColourMask = 0xFFFFFFu;

// Every pixel worked out the same way, without a branch, so that the compiler takes several at a time.
PixelVotes VoteEach(const Colour* f, Colour* p, std::uint32_t* v, std::uint8_t* once, const std::uint8_t* filled, int count,
                    std::uint32_t mostLead, std::uint32_t settle, bool keepLast) {
  std::uint32_t settled = 0, changed = 0;
  for (int x = 0; x < count; ++x) {
    const std::uint32_t c = f[x] & kColourMask;
    const std::uint32_t value = v[x], shown = p[x], wasSettled = once[x], isFilled = filled[x];
    const std::uint32_t colour = value & kColourMask, lead = value >> 24;
    // The colour that leads gains (up to the longest lead); another takes one off its lead, and
    // its place once the lead is gone. A pixel no scene has shown (no vote, lead 0) takes the
    // colour shown with a lead of one.
    const std::uint32_t same = colour == c ? 1u : 0u, gone = lead == 0 ? 1u : 0u;
    const std::uint32_t up = lead + (lead < mostLead ? 1u : 0u), down = lead + 2u * gone - 1u;
    const std::uint32_t newLead = same != 0 ? up : down;
    const std::uint32_t newColour = (same | gone) != 0 ? c : colour;
    v[x] = newLead << 24 | newColour;
    const std::uint32_t isSettled = newLead >= settle ? 1u : 0u;
    settled += isSettled;
    once[x] = static_cast<std::uint8_t>(wasSettled | isSettled);
    // A settled colour shows; one that leads shows unless the fill has the pixel, or (learned)
    // the pixel keeps the colour it last settled with.
    const std::uint32_t keeps = keepLast ? wasSettled : 0u;
    const std::uint32_t shows = isSettled | ((isFilled == 0 ? 1u : 0u) & (keeps == 0 ? 1u : 0u));
    const std::uint32_t differs = shows & ((shown & kColourMask) != newColour ? 1u : 0u);
    p[x] = differs != 0 ? newColour : shown;
    changed += differs;
  }
  return {settled, changed};
}

// Pixels taken together: most of most scenes show the colour settled with the longest lead again,
// and a stretch of them changes nothing.
constexpr int kStretch = 16;

}  // namespace

PixelVotes VotePixels(const Colour* f, Colour* p, std::uint32_t* v, std::uint8_t* once, const std::uint8_t* filled, int count,
                      std::uint32_t mostLead, std::uint32_t settle, bool keepLast) {
  PixelVotes out;
  const std::uint32_t fullLead = mostLead << 24;
  const bool skip = mostLead >= settle;
  int x = 0;
  const auto add = [&out](PixelVotes part) {
    out.settled += part.settled;
    out.changed += part.changed;
  };
  for (; x + kStretch <= count; x += kStretch) {
    // (A frame whose top bytes are not clear never matches: its pixels take the long way.)
    std::uint32_t differ = 0;
    for (int k = 0; k < kStretch; ++k) differ |= v[x + k] ^ f[x + k] ^ fullLead;
    if (skip && differ == 0) {
      out.settled += kStretch;
      continue;
    }
    add(VoteEach(f + x, p + x, v + x, once + x, filled + x, kStretch, mostLead, settle, keepLast));
  }
  add(VoteEach(f + x, p + x, v + x, once + x, filled + x, count - x, mostLead, settle, keepLast));
  return out;
}

PixelVotes FirstVotes(const Colour* f, Colour* p, std::uint32_t* v, const std::uint8_t* filled, int count) {
  std::uint32_t changed = 0;
  for (int x = 0; x < count; ++x) {
    const std::uint32_t c = f[x] & kColourMask, shown = p[x];
    v[x] = 1u << 24 | c;
    const std::uint32_t differs = (filled[x] == 0 ? 1u : 0u) & ((shown & kColourMask) != c ? 1u : 0u);
    p[x] = differs != 0 ? c : shown;
    changed += differs;
  }
  return {0, changed};
}

}  // namespace vyr
