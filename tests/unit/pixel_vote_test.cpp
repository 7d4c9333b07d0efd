/*
 * Checks the per-pixel vote that builds a steady picture out of successive frames: each vote word
 * packs a leading colour with its lead, a frame showing that colour raises the lead, and another
 * colour lowers it. The table of cases gives one pixel's state before and after a single
 * VotePixels call, and the parameterised test plants that pixel among settled neighbours. The last
 * two tests cover colours with the top byte set and FirstVotes, which starts the votes from zero.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "learning/pixel_vote.h"

namespace vyr::testing {
namespace {

// A pixel counts as settled from a lead of 3, and the lead stops growing at 6. From 6, four frames
// of another colour unsettle it (5, 4, 3, 2), and a seventh hands the lead to the colour it shows.
constexpr std::uint32_t kSettle = 3, kMostLead = 6;
constexpr Colour kCloth = 0x206020, kBall = 0xC03020, kOld = 0x101010;

// The lead sits in the top byte and the colour in the low 24 bits, so a colour passed here must
// have a clear top byte or it would corrupt the lead.
std::uint32_t Vote(std::uint32_t lead, Colour colour) { return lead << 24 | colour; }

struct PixelCase {
  const char* what;
  std::uint32_t vote;  // before the scene
  Colour shown;        // what the scene shows
  Colour picture;      // the picture before
  bool settledOnce;
  bool filled;
  bool keepLast;
  std::uint32_t voteAfter;
  Colour pictureAfter;
};

class OnePixel : public ::testing::TestWithParam<PixelCase> {};

TEST_P(OnePixel, TakesTheSceneAsTheVoteRules) {
  const PixelCase& c = GetParam();
  // The pixel in every place of a stretch, the stretch alone and among pixels settled long since.
  for (const int count : {1, 16, 37}) {
    // The pixel visits every index, 1 + 16 + 37 = 54 placements per case, so a result that depends
    // on position shows up.
    for (int at = 0; at < count; ++at) {
      std::vector<Colour> frame(static_cast<std::size_t>(count), kCloth), picture(frame);
      // The neighbours start at the longest lead and see their own colour again, so their votes
      // must stay as they are and they add nothing to the changed count.
      std::vector<std::uint32_t> votes(frame.size(), Vote(kMostLead, kCloth));
      std::vector<std::uint8_t> once(frame.size(), 1), filled(frame.size(), 0);
      const std::size_t i = static_cast<std::size_t>(at);
      frame[i] = c.shown;
      picture[i] = c.picture;
      votes[i] = c.vote;
      once[i] = c.settledOnce ? 1 : 0;
      filled[i] = c.filled ? 1 : 0;
      // The longest lead goes before the settling lead; both have the same type, so swapping them
      // would still compile.
      const PixelVotes out = VotePixels(frame.data(), picture.data(), votes.data(), once.data(), filled.data(), count, kMostLead,
                                        kSettle, c.keepLast);
      SCOPED_TRACE(::testing::Message() << c.what << ", pixel " << at << " of " << count);
      EXPECT_EQ(votes[i], c.voteAfter);
      EXPECT_EQ(picture[i], c.pictureAfter);
      // The flag is sticky: a pixel that settled once keeps it after its lead falls below 3.
      EXPECT_EQ(once[i], (c.voteAfter >> 24) >= kSettle || c.settledOnce ? 1 : 0);
      EXPECT_EQ(out.settled, static_cast<std::uint32_t>(count - 1) + ((c.voteAfter >> 24) >= kSettle ? 1u : 0u));
      EXPECT_EQ(out.changed, c.picture != c.pictureAfter ? 1u : 0u);
      for (std::size_t j = 0; j < frame.size(); ++j) {
        if (j != i) {
          EXPECT_EQ(votes[j], Vote(kMostLead, kCloth)) << "pixel " << j;
        }
      }
    }
  }
}

// A whole vote of 0 means never shown, whereas a lead of 0 with a colour still names the last
// leader. A filled pixel keeps its picture until its lead reaches 3. With keepLast, a pixel that
// has settled before holds its old picture while unsettled; one that never has shows the leader,
// even at lead 0.
INSTANTIATE_TEST_SUITE_P(
    Votes, OnePixel,
    ::testing::Values(
        PixelCase{"never shown before", 0, kCloth, kOld, false, false, false, Vote(1, kCloth), kCloth},
        PixelCase{"never shown, black", 0, 0x000000, kOld, false, false, false, Vote(1, 0x000000), 0x000000},
        PixelCase{"never shown, filled from a mirror", 0, kCloth, kOld, false, true, false, Vote(1, kCloth), kOld},
        PixelCase{"the leader again", Vote(2, kCloth), kCloth, kOld, false, false, false, Vote(3, kCloth), kCloth},
        PixelCase{"the leader at the longest lead", Vote(kMostLead, kBall), kBall, kBall, true, false, false,
                  Vote(kMostLead, kBall), kBall},
        PixelCase{"another colour against the lead", Vote(4, kCloth), kBall, kCloth, true, false, false, Vote(3, kCloth), kCloth},
        PixelCase{"the lead falls below settled", Vote(3, kCloth), kBall, kCloth, true, false, false, Vote(2, kCloth), kCloth},
        PixelCase{"no lead left: the colour shown leads", Vote(0, kCloth), kBall, kCloth, false, false, false, Vote(1, kBall), kBall},
        PixelCase{"unsettled, filled: the fill keeps it", Vote(1, kBall), kBall, kCloth, false, true, false, Vote(2, kBall), kCloth},
        PixelCase{"settles over the fill", Vote(2, kBall), kBall, kCloth, false, true, false, Vote(3, kBall), kBall},
        PixelCase{"learned: keeps the colour it last settled with", Vote(1, kCloth), kBall, kOld, true, false, true,
                  Vote(0, kCloth), kOld},
        PixelCase{"learned, never settled: shows the leader", Vote(1, kBall), kCloth, kOld, false, false, true, Vote(0, kBall),
                  kBall}));

TEST(PixelVote, AFrameWithTopBytesSetVotesByItsColour) {
  // Screen copies leave the top byte clear, but a frame that has it set votes by its colour alone.
  std::vector<Colour> frame(20, 0xFF000000u | kCloth), picture(20, kCloth);
  std::vector<std::uint32_t> votes(20, Vote(kMostLead, kCloth));
  std::vector<std::uint8_t> once(20, 1), filled(20, 0);
  frame[7] = 0xFF000000u | kBall;
  const PixelVotes out = VotePixels(frame.data(), picture.data(), votes.data(), once.data(), filled.data(), 20, kMostLead, kSettle, false);
  // Pixel 7 drops from 6 to 5, still at least 3, so all 20 stay settled.
  EXPECT_EQ(out.settled, 20u);
  EXPECT_EQ(out.changed, 0u);
  EXPECT_EQ(votes[6], Vote(kMostLead, kCloth));
  EXPECT_EQ(votes[7], Vote(kMostLead - 1, kCloth));
  EXPECT_EQ(picture[7], kCloth);
}

TEST(PixelVote, TheFirstVotesLeadByOneAndLeaveTheFillAlone) {
  std::vector<Colour> frame = {kCloth, 0xFF000000u | kBall, 0x000000, kCloth}, picture = {kOld, kOld, kOld, kCloth};
  std::vector<std::uint32_t> votes(4, 0);
  const std::vector<std::uint8_t> filled = {0, 0, 1, 0};
  const PixelVotes out = FirstVotes(frame.data(), picture.data(), votes.data(), filled.data(), 4);
  EXPECT_EQ(votes, (std::vector<std::uint32_t>{Vote(1, kCloth), Vote(1, kBall), Vote(1, 0x000000), Vote(1, kCloth)}));
  EXPECT_EQ(picture, (std::vector<Colour>{kCloth, kBall, kOld, kCloth}));
  EXPECT_EQ(out.settled, 0u);
  // Only the first two pixels change: the third keeps its fill and the fourth already had the
  // colour shown.
  EXPECT_EQ(out.changed, 2u);
}

}  // namespace
}  // namespace vyr::testing
