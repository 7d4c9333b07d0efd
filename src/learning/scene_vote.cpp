#include "learning/scene_vote.h"

#include <algorithm>
#include <cstring>

#include "learning/mirror_fill.h"
#include "learning/table_learner.h"

namespace vyr {
namespace {

constexpr std::uint32_t kColourMask = 0xFFFFFFu;

}  // namespace

VoteTally VoteScene(const Image& frame, const SampleMask& mask, const LearnGeometry& g, const VoteRules& rules,
                    std::span<std::uint32_t> votes, std::span<std::uint8_t> everSettled, const MirrorFill& fill,
                    MirrorFill* holes, Image& picture) {
  VoteTally tally;
  const PixelBox r = g.reach;
  const std::uint32_t settle = static_cast<std::uint32_t>(rules.settle), mostLead = static_cast<std::uint32_t>(rules.mostLead);
  const std::uint32_t fullLead = mostLead << 24;
  const bool keepLast = rules.keepLast;
  const auto run = [&](int y, int from, int to, bool inReach) {
    const Colour* f = frame.Row(y);
    Colour* p = picture.Row(y);
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width);
    std::uint32_t* v = votes.data() + row;
    std::uint8_t* once = everSettled.data() + row;
    std::uint8_t* marks = holes != nullptr && inReach ? holes->HoleRow(g, y) : nullptr;
    // Counted here, not through the tally: the compiler keeps them in registers.
    long long settled = 0, changed = 0;
    const std::uint64_t fullPair = static_cast<std::uint64_t>(fullLead) << 32 | fullLead;
    for (int x = from; x < to; ++x) {
      // Most pixels of most scenes: the settled colour again, with the longest lead already; two at
      // a time where the frame's top bytes are clear, as copies of the screen leave them.
      if (x + 1 < to) {
        std::uint64_t two, shown;
        std::memcpy(&two, v + x, sizeof two);
        std::memcpy(&shown, f + x, sizeof shown);
        if ((two ^ shown) == fullPair) {
          settled += 2;
          ++x;
          continue;
        }
      }
      const std::uint32_t c = f[x] & kColourMask;
      const std::uint32_t value = v[x];
      if (value == (fullLead | c)) {
        ++settled;
        continue;
      }
      // A pixel no scene has shown before (every pixel of the first scene): its colour leads by one.
      if (value == 0 && settle > 1) {
        v[x] = 1u << 24 | c;
        if (marks != nullptr) marks[(x - r.left) / MirrorFill::kHoleBlock] = 1;
        if (!fill.Filled(row + static_cast<std::size_t>(x)) && (p[x] & kColourMask) != c) {
          p[x] = c;
          ++changed;
        }
        continue;
      }
      std::uint32_t colour = value & kColourMask, lead = value >> 24;
      if (value != 0 && c == colour) {
        if (lead < mostLead) ++lead;
      } else if (lead == 0) {
        colour = c;
        lead = 1;
      } else {
        --lead;
      }
      v[x] = lead << 24 | colour;
      if (lead >= settle) {
        ++settled;
        once[x] = 1;
        if ((p[x] & kColourMask) != colour) {
          p[x] = colour;
          ++changed;
        }
        continue;
      }
      if (marks != nullptr) marks[(x - r.left) / MirrorFill::kHoleBlock] = 1;
      if (fill.Filled(row + static_cast<std::size_t>(x)) || (keepLast && once[x] != 0)) continue;
      if ((p[x] & kColourMask) != colour) {
        p[x] = colour;
        ++changed;
      }
    }
    if (inReach) tally.settledInReach += settled;
    tally.changed += changed;
  };
  // What the scene could not show keeps what it had; it may still be settled, or wait for the fill.
  const std::uint32_t settledValue = settle << 24;
  const auto unseen = [&](int y, int from, int to) {
    std::uint8_t* marks = holes != nullptr ? holes->HoleRow(g, y) : nullptr;
    const std::uint32_t* v = votes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width);
    for (int x = from; x < to; ++x) {
      if (v[x] >= settledValue) {
        ++tally.settledInReach;
      } else if (marks != nullptr) {
        marks[(x - r.left) / MirrorFill::kHoleBlock] = 1;
      }
    }
  };
  for (int y = 0; y < g.height; ++y) {
    if (y >= r.top && y < r.top + r.height) {
      mask.ForOpenRuns(y, 0, r.left, [&](int a, int z) { run(y, a, z, false); });
      mask.ForRuns(y, r.left, r.left + r.width, [&](int a, int z, bool out) {
        if (out) {
          unseen(y, a, z);
        } else {
          run(y, a, z, true);
        }
      });
      mask.ForOpenRuns(y, r.left + r.width, g.width, [&](int a, int z) { run(y, a, z, false); });
    } else {
      mask.ForOpenRuns(y, 0, g.width, [&](int a, int z) { run(y, a, z, false); });
    }
  }
  return tally;
}

}  // namespace vyr
