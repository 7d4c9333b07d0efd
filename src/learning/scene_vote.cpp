/*
 * Casts one still scene's votes for the table's picture, row by row. The mask splits each row into
 * runs: open pixels go through the pixel voting, which works on the votes, the picture and the
 * fill's flags together, while masked ones cast no vote. Inside the reach, settled pixels are
 * counted whether masked or not, and blocks with unsettled pixels are marked when the caller
 * passes somewhere to mark them.
 */
#include "learning/scene_vote.h"

#include <algorithm>

#include "learning/mirror_fill.h"
#include "learning/pixel_vote.h"
#include "learning/table_learner.h"

namespace vyr {

// Votes and everSettled are indexed by y * g.width + x, so both must span the whole picture, not
// just the reach.
VoteTally VoteScene(const Image& frame, const SampleMask& mask, const LearnGeometry& g, const VoteRules& rules,
                    std::span<std::uint32_t> votes, std::span<std::uint8_t> everSettled, const MirrorFill& fill,
                    MirrorFill* holes, Image& picture) {
  VoteTally tally;
  const PixelBox r = g.reach;
  const std::uint32_t settle = static_cast<std::uint32_t>(rules.settle), mostLead = static_cast<std::uint32_t>(rules.mostLead);
  // The lead sits above the 24 colour bits, so one comparison tests it whatever the colour: with
  // settle 3 the bound is 0x03000000, and 0x02FFFFFF still falls short.
  const std::uint32_t settledValue = settle << 24;
  const bool keepLast = rules.keepLast;
  // A lead of one settles nothing: then no pixel of the first vote is settled.
  const bool first = rules.first && settle > 1;
  const auto run = [&](int y, int from, int to, bool inReach) {
    const Colour* f = frame.Row(y);
    Colour* p = picture.Row(y);
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width);
    std::uint32_t* v = votes.data() + row;
    std::uint8_t* once = everSettled.data() + row;
    // Block indices count from the reach's left edge, so a run outside the reach must not mark.
    std::uint8_t* marks = holes != nullptr && inReach ? holes->HoleRow(g, y) : nullptr;
    const std::uint8_t* filled = fill.FilledRow(row);
    const PixelVotes counts = first ? FirstVotes(f + from, p + from, v + from, filled + from, to - from)
                                    : VotePixels(f + from, p + from, v + from, once + from, filled + from, to - from, mostLead, settle, keepLast);
    const std::uint32_t settled = counts.settled, changed = counts.changed;
    if (marks != nullptr) {
      // A block holding a pixel not settled is marked.
      for (int b = (from - r.left) / MirrorFill::kHoleBlock; b <= (to - 1 - r.left) / MirrorFill::kHoleBlock; ++b) {
        // A run may begin or end inside a block, so the block is cut to the run.
        const int x0 = std::max(from, r.left + b * MirrorFill::kHoleBlock), x1 = std::min(to, r.left + (b + 1) * MirrorFill::kHoleBlock);
        std::uint32_t open = 0;
        for (int x = x0; x < x1; ++x) open |= v[x] < settledValue ? 1u : 0u;
        // Or-ing keeps a mark already set by another run in the same block.
        marks[b] = static_cast<std::uint8_t>(marks[b] | open);
      }
    }
    if (inReach) tally.settledInReach += settled;
    tally.changed += changed;
  };
  // What the scene could not show keeps what it had; it may still be settled, or wait for the fill.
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
      // Pixels beside the reach vote too, and add to the changed count but not to the settled one.
      mask.ForOpenRuns(y, r.left + r.width, g.width, [&](int a, int z) { run(y, a, z, false); });
    } else {
      mask.ForOpenRuns(y, 0, g.width, [&](int a, int z) { run(y, a, z, false); });
    }
  }
  return tally;
}

}  // namespace vyr
