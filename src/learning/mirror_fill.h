#pragma once

// Where the table is drawn exactly symmetric, a pixel that no scene has shown (under a ball since the
// first one) may take the learned colour of its mirror pixels, left-right, top-bottom or both about
// the table's middle, but only where the learned pixels around it are symmetric too: a logo, a
// light from one side or a textured cloth stops it. A pixel that has been seen is what it showed.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "image/image.h"
#include "platform/platform.h"

namespace vyr {

struct LearnGeometry;

class MirrorFill {
 public:
  // The blocks of the reach that hold a pixel not yet settled, marked by the vote as it goes, or
  // by the fill itself.
  static constexpr int kHoleBlock = 8;

  void Reset(std::size_t pixels);
  void ClearHoles(const LearnGeometry& g);
  // The marks of row y of the reach (one per block of kHoleBlock columns).
  std::uint8_t* HoleRow(const LearnGeometry& g, int y);

  // Works the fill out anew from the vote (`votes`: lead << 24 | colour, `settle`: the lead of a
  // settled pixel): pixels it no longer fills show the colour their vote leads with again, or
  // `revertTo` where they have no vote. Writes the filled colours
  // into `picture`; returns how many of its pixels changed. `settledInReach`: the settled pixels of
  // the reach, which must be half of it for the table's symmetry to be judged.
  long long Apply(const LearnGeometry& g, std::span<const std::uint32_t> votes, int settle, long long settledInReach,
                  bool holesMarked, Image& picture, const Image& revertTo);
  // Forgets every fill (the pixels keep their colour in the picture).
  void Clear();

  bool Filled(std::size_t i) const { return filled_[i] != 0; }
  // The marks of the pixels from index `start` on: 1 where filled.
  const std::uint8_t* FilledRow(std::size_t start) const { return filled_.data() + start; }
  long long FilledInReach() const { return filledInReach_; }

 private:
  std::vector<std::uint8_t> filled_;  // per pixel: 1 when its colour comes from a mirror
  std::vector<std::uint32_t> filledList_;
  std::vector<std::uint8_t> holes_, near_, scratch_;
  int holesWide_ = 0;
  std::array<std::vector<std::int32_t>, 3> compared_, mismatched_;
  long long filledInReach_ = 0;
};

}  // namespace vyr
