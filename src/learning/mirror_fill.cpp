#include "learning/mirror_fill.h"

#include <algorithm>

#include "learning/table_learner.h"

namespace vyr {
namespace {

constexpr std::uint32_t kColourMask = 0xFFFFFFu;

}  // namespace

void MirrorFill::Reset(std::size_t pixels) {
  filled_.assign(pixels, 0);
  filledList_.clear();
  filledInReach_ = 0;
}

void MirrorFill::Clear() {
  for (const std::uint32_t i : filledList_) filled_[i] = 0;
  filledList_.clear();
  filledInReach_ = 0;
}

void MirrorFill::ClearHoles(const LearnGeometry& g) {
  const PixelBox r = g.reach;
  holesWide_ = (r.width + kHoleBlock - 1) / kHoleBlock;
  holes_.assign(static_cast<std::size_t>(holesWide_) * static_cast<std::size_t>((r.height + kHoleBlock - 1) / kHoleBlock), 0);
}

std::uint8_t* MirrorFill::HoleRow(const LearnGeometry& g, int y) {
  return holes_.data() + static_cast<std::size_t>((y - g.reach.top) / kHoleBlock) * static_cast<std::size_t>(holesWide_);
}

long long MirrorFill::Apply(const LearnGeometry& g, std::span<const std::uint32_t> votes, int settle, long long settledInReach,
                            bool holesMarked, Image& picture, const Image& revertTo) {
  const PixelBox r = g.reach;
  const long long reachArea = static_cast<long long>(r.width) * r.height;
  const auto index = [&](int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + static_cast<std::size_t>(x);
  };
  const auto settled = [&](std::size_t i) { return (votes[i] >> 24) >= static_cast<std::uint32_t>(settle); };
  // The fill is worked out anew from the vote; a pixel it no longer fills shows what the vote
  // leads with again (the built-in picture where it has never been seen), unless it has settled.
  long long changed = 0;
  std::vector<std::uint32_t> previous;
  previous.swap(filledList_);
  for (const std::uint32_t i : previous) filled_[i] = 0;
  filledInReach_ = 0;
  const auto revert = [&] {
    for (const std::uint32_t i : previous) {
      if (filled_[i] || settled(i)) continue;
      const Colour back = votes[i] != 0 ? (votes[i] & kColourMask) : revertTo.Empty() ? 0 : revertTo.Row(0)[i];
      Colour& pixel = picture.Row(0)[i];
      if (pixel != back) {
        pixel = back;
        ++changed;
      }
    }
    previous.clear();
  };
  // Nothing to fill, or too little settled to judge the table's symmetry by.
  if (settledInReach == reachArea || settledInReach * 2 < reachArea) {
    revert();
    return changed;
  }

  // Blocks of the reach: those holding an unsettled pixel (holes), and those within a ball's
  // diameter of one, around which the symmetry is checked.
  constexpr int kBlock = kHoleBlock;
  const std::uint32_t settledLead = static_cast<std::uint32_t>(settle) << 24;
  const int bw = (r.width + kBlock - 1) / kBlock, bh = (r.height + kBlock - 1) / kBlock;
  const int k = (g.ballDiameter + kBlock - 1) / kBlock;
  const std::size_t blocks = static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh);
  if (!holesMarked) {
    ClearHoles(g);
    for (int y = r.top; y < r.top + r.height; ++y) {
      const std::uint32_t* v = votes.data() + index(r.left, y);
      std::uint8_t* row = HoleRow(g, y);
      for (int x = 0; x < r.width; ++x) {
        if (v[x] < settledLead) row[x / kBlock] = 1;
      }
    }
  }
  // Grown by k blocks, across then down.
  std::vector<std::uint8_t>& across = scratch_;
  across.assign(blocks, 0);
  near_.assign(blocks, 0);
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      if (!holes_[static_cast<std::size_t>(by * bw + bx)]) continue;
      for (int nx = std::max(0, bx - k); nx <= std::min(bw - 1, bx + k); ++nx) across[static_cast<std::size_t>(by * bw + nx)] = 1;
    }
  }
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      if (!across[static_cast<std::size_t>(by * bw + bx)]) continue;
      for (int ny = std::max(0, by - k); ny <= std::min(bh - 1, by + k); ++ny) near_[static_cast<std::size_t>(ny * bw + bx)] = 1;
    }
  }

  // For each mirror: per block, how many pixels have both themselves and their mirror settled,
  // and in how many of those the two differ; summed over the grid, so that any window of blocks
  // is four look-ups.
  struct Mirror {
    bool x, y;
  };
  constexpr Mirror kMirrors[3] = {{true, false}, {false, true}, {true, true}};
  const std::size_t stride = static_cast<std::size_t>(bw) + 1;
  for (int m = 0; m < 3; ++m) {
    const Mirror mirror = kMirrors[m];
    std::vector<std::int32_t>& comp = compared_[static_cast<std::size_t>(m)];
    std::vector<std::int32_t>& mism = mismatched_[static_cast<std::size_t>(m)];
    comp.assign(stride * (static_cast<std::size_t>(bh) + 1), 0);
    mism.assign(comp.size(), 0);
    for (int by = 0; by < bh; ++by) {
      for (int bx = 0; bx < bw; ++bx) {
        std::int32_t c = 0, d = 0;
        if (near_[static_cast<std::size_t>(by * bw + bx)]) {
          const int y0 = r.top + by * kBlock, y1 = std::min(y0 + kBlock, r.top + r.height);
          // The block's columns whose mirror lies in the picture.
          int x0 = r.left + bx * kBlock, x1 = std::min(x0 + kBlock, r.left + r.width);
          if (mirror.x) {
            x0 = std::max(x0, g.mirrorX - (g.width - 1));
            x1 = std::min(x1, g.mirrorX + 1);
          }
          for (int y = y0; y < y1; ++y) {
            const int my = mirror.y ? g.mirrorY - y : y;
            if (my < 0 || my >= g.height) continue;
            const std::uint32_t* v = votes.data() + index(0, y);
            const std::uint32_t* w = votes.data() + index(0, my);
            for (int x = x0; x < x1; ++x) {
              const std::uint32_t a = v[x], b = w[mirror.x ? g.mirrorX - x : x];
              if (a < settledLead || b < settledLead) continue;
              ++c;
              d += ((a ^ b) & kColourMask) != 0;
            }
          }
        }
        // Entry (bx + 1, by + 1) holds the sums over the blocks up to (bx, by).
        const std::size_t at = (static_cast<std::size_t>(by) + 1) * stride + static_cast<std::size_t>(bx) + 1;
        comp[at] = c + comp[at - 1] + comp[at - stride] - comp[at - stride - 1];
        mism[at] = d + mism[at - 1] + mism[at - stride] - mism[at - stride - 1];
      }
    }
  }
  const auto windowSum = [&](const std::vector<std::int32_t>& table, int bx0, int by0, int bx1, int by1) {
    const auto at = [&](int bx, int by) { return table[static_cast<std::size_t>(by) * stride + static_cast<std::size_t>(bx)]; };
    return at(bx1 + 1, by1 + 1) - at(bx0, by1 + 1) - at(bx1 + 1, by0) + at(bx0, by0);
  };

  // A pixel never seen (under a ball since the first scene) takes its mirror's settled colour where, around it, every pair of
  // settled pixels agrees in that mirror and enough of them were compared: a logo, a light from
  // one side or a texture shows as pairs that differ.
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      if (!holes_[static_cast<std::size_t>(by * bw + bx)]) continue;
      const int bx0 = std::max(0, bx - k), by0 = std::max(0, by - k);
      const int bx1 = std::min(bw - 1, bx + k), by1 = std::min(bh - 1, by + k);
      const long long windowX = std::min(r.left + (bx1 + 1) * kBlock, r.left + r.width) - (r.left + bx0 * kBlock);
      const long long windowY = std::min(r.top + (by1 + 1) * kBlock, r.top + r.height) - (r.top + by0 * kBlock);
      // Which mirrors this block's window allows.
      bool symmetric[3];
      for (int m = 0; m < 3; ++m) {
        symmetric[m] = windowSum(mismatched_[static_cast<std::size_t>(m)], bx0, by0, bx1, by1) == 0 &&
                       windowSum(compared_[static_cast<std::size_t>(m)], bx0, by0, bx1, by1) * 10LL >= windowX * windowY * 3;
      }
      if (!symmetric[0] && !symmetric[1] && !symmetric[2]) continue;
      const int y0 = r.top + by * kBlock, y1 = std::min(y0 + kBlock, r.top + r.height);
      const int x0 = r.left + bx * kBlock, x1 = std::min(x0 + kBlock, r.left + r.width);
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          const std::size_t i = index(x, y);
          // Only a pixel no scene has shown: one that has been seen is what it showed.
          if (votes[i] != 0) continue;
          for (int m = 0; m < 3; ++m) {
            if (!symmetric[m]) continue;
            const int mx = kMirrors[m].x ? g.mirrorX - x : x, my = kMirrors[m].y ? g.mirrorY - y : y;
            if (mx < 0 || my < 0 || mx >= g.width || my >= g.height || (mx == x && my == y)) continue;
            const std::size_t j = index(mx, my);
            if (!settled(j)) continue;
            const Colour colour = votes[j] & kColourMask;
            Colour& pixel = picture.Row(y)[x];
            if ((pixel & kColourMask) != colour) {
              pixel = colour;
              ++changed;
            }
            filled_[i] = 1;
            filledList_.push_back(static_cast<std::uint32_t>(i));
            ++filledInReach_;
            break;
          }
        }
      }
    }
  }
  revert();
  return changed;
}

}  // namespace vyr
