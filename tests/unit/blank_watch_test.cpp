#include "platform/blank_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace vyr::testing {
namespace {

constexpr Colour kKey = 0xFFFFC0, kRed = 0x0000FF, kCyan = 0xFFFF00, kCloth = 0x1B754D;

// Whether the screen shows a repaint blank, for the screen before the repaint and after it; a
// sample is a red or a cyan pixel of the drawing.
struct Case {
  const char* what;
  std::vector<Colour> before, after;
  bool blank;
};

TEST(BlankWatch, TheRepaintShowsOnceOneShownSampleHasChanged) {
  const std::vector<BlankSample> samples{{10, 10, kRed}, {20, 12, kCyan}, {30, 14, kRed}};
  const std::vector<Case> cases{
      {"the screen still shows the drawing", {kRed, kCyan, kRed}, {kRed, kCyan, kRed}, false},
      {"it shows the cloth again", {kRed, kCyan, kRed}, {kCloth, kCloth, kCloth}, true},
      // The game shows red under the last red sample: that one never changes.
      {"the game's own red under a red ring", {kRed, kCyan, kRed}, {kCloth, kCloth, kRed}, true},
      // Under another window, a sample never showed the drawing: it tells nothing.
      {"a sample under another window", {0x808080, kCyan, kRed}, {0x808080, kCyan, kRed}, false},
      {"and the others then change", {0x808080, kCyan, kRed}, {0x808080, kCloth, kCloth}, true},
      {"no sample on the screen", {0x808080, kCloth, kCloth}, {0x808080, kCloth, kCloth}, true},
  };
  for (const Case& c : cases) {
    const std::vector<BlankSample> watched = ShownSamples(samples, c.before);
    // What the screen shows after the repaint at each watched sample.
    std::vector<Colour> after;
    for (const BlankSample& w : watched) {
      for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i].x == w.x && samples[i].y == w.y) after.push_back(c.after[i]);
      }
    }
    EXPECT_EQ(ShowsRepaint(watched, after), c.blank) << c.what;
  }
}

TEST(BlankWatch, SamplesSpreadOverTheDrawingAndNeverTheSeeThroughColour) {
  // A line of 40 drawn pixels on row 5 of a 50 x 10 window, see-through elsewhere.
  const auto colourAt = [](int x, int y) { return y == 5 && x >= 5 && x < 45 ? kRed : kKey; };
  const std::vector<BlankSample> samples = DrawnSamples({0, 0, 50, 10}, 4, kKey, colourAt);
  ASSERT_EQ(samples.size(), 4u);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(samples[i].y, 5);
    EXPECT_EQ(samples[i].x, 5 + 10 * static_cast<int>(i));  // every tenth drawn pixel
    EXPECT_EQ(samples[i].drawn, kRed);
  }
  // Only the box is looked at; a box with nothing drawn gives none.
  EXPECT_TRUE(DrawnSamples({0, 0, 50, 5}, 4, kKey, colourAt).empty());
  EXPECT_EQ(DrawnSamples({0, 0, 50, 10}, 100, kKey, colourAt).size(), 40u);
}

}  // namespace
}  // namespace vyr::testing
