#include <gtest/gtest.h>

#include "learning/sample_mask.h"

namespace vyr::testing {
namespace {

// The open runs of every row, pixel by pixel, against what the mask says of each pixel.
void ExpectRunsMatch(const SampleMask& mask, int left, int right) {
  for (int y = 0; y < mask.Height(); ++y) {
    std::vector<int> open(static_cast<std::size_t>(mask.Width()), 0);
    int lastTo = -1;
    mask.ForOpenRuns(y, left, right, [&](int from, int to) {
      EXPECT_LT(from, to);
      EXPECT_GT(from, lastTo) << "runs overlap or touch in row " << y;
      lastTo = to;
      for (int x = from; x < to; ++x) open[static_cast<std::size_t>(x)] += 1;
    });
    for (int x = 0; x < mask.Width(); ++x) {
      const int expected = x >= left && x < right && !mask.Out(x, y) ? 1 : 0;
      EXPECT_EQ(open[static_cast<std::size_t>(x)], expected) << x << ", " << y;
    }
  }
}

TEST(SampleMask, RunsLeaveOutExactlyWhatIsAdded) {
  SampleMask mask(40, 12);
  ExpectRunsMatch(mask, 0, 40);
  mask.AddBox({-5, 2, 10, 3});   // clipped at the left
  mask.AddBox({30, 4, 100, 2});  // clipped at the right
  mask.AddPixel(17, 7);
  mask.AddPixel(99, 7);  // off the mask: nothing
  mask.AddDisc(20.0, 9.0, 2.0);
  EXPECT_TRUE(mask.Out(0, 2));
  EXPECT_FALSE(mask.Out(5, 2));
  EXPECT_TRUE(mask.Out(39, 5));
  EXPECT_TRUE(mask.Out(22, 9));
  EXPECT_FALSE(mask.Out(22, 11));  // 2.83 from the centre
  EXPECT_EQ(mask.CountIn({0, 0, 40, 12}), 15 + 20 + 1 + 13);
  EXPECT_EQ(mask.CountIn({0, 2, 3, 1}), 3);
  EXPECT_EQ(mask.Bounds(), (PixelBox{0, 2, 40, 10}));
  for (const auto& [left, right] : {std::pair{0, 40}, std::pair{3, 31}, std::pair{17, 18}, std::pair{20, 20}}) ExpectRunsMatch(mask, left, right);

  SampleMask other(40, 12);
  other.AddBox({10, 0, 2, 1});
  mask.Add(other);
  EXPECT_TRUE(mask.Out(11, 0));
  ExpectRunsMatch(mask, 0, 40);

  // Reset leaves nothing out, and the mask can be used again.
  mask.Reset(40, 12);
  EXPECT_TRUE(mask.Empty());
  EXPECT_EQ(mask.CountIn({0, 0, 40, 12}), 0);
  ExpectRunsMatch(mask, 0, 40);
  mask.AddPixel(39, 11);
  EXPECT_EQ(mask.CountIn({0, 0, 40, 12}), 1);
  ExpectRunsMatch(mask, 0, 40);
}

}  // namespace
}  // namespace vyr::testing
