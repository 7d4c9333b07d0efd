#pragma once

// One still scene's vote for the picture of the empty table. Per pixel a bounded Boyer-Moore
// majority (the colour that leads and by how many scenes, lead << 24 | colour): the colour that
// leads gains, any other colour takes a vote off its lead and replaces it once the lead is gone.
// What the mask leaves out (other windows, Vyr's own drawing, the balls at rest, the cue) does not
// vote. The picture in use follows at once: with the balls left out, what a scene shows of a pixel
// is the table, so a pixel shows the colour its vote leads with from its first scene on, and the
// vote goes on correcting it.

#include <cstdint>
#include <span>

#include "image/image.h"
#include "learning/sample_mask.h"

namespace vyr {

struct LearnGeometry;
class MirrorFill;

struct VoteRules {
  int settle = 3;   // a pixel whose colour leads by this many scenes is settled
  int mostLead = 6;  // a lead never grows beyond this
  // The table is learned: a pixel that was settled once keeps its last settled colour in the
  // picture until another colour settles (a ball that stood still for a while does not show).
  bool keepLast = false;
  // No pixel has a vote yet (the first scene of a table).
  bool first = false;
};

struct VoteTally {
  long long changed = 0;         // pixels of the picture whose colour changed
  long long settledInReach = 0;  // settled pixels of the finder's reach after the vote (voting or not)
};

// The vote of `frame`'s pixels that `mask` leaves open, into `votes` (one per pixel of the
// layout's picture) and the picture in use, `picture`: a settled pixel shows its colour, one that
// `fill` fills is left to it, any other pixel that has a vote shows the colour that leads (one that
// was settled once keeps its colour under `keepLast`). `everSettled` marks the pixels settled once.
// `holes`, when given, has the blocks of the reach marked that hold a pixel not settled.
VoteTally VoteScene(const Image& frame, const SampleMask& mask, const LearnGeometry& geometry, const VoteRules& rules,
                    std::span<std::uint32_t> votes, std::span<std::uint8_t> everSettled, const MirrorFill& fill,
                    MirrorFill* holes, Image& picture);

}  // namespace vyr
