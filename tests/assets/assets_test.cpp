// The committed reference pictures and icon: what the ball finder, the table classification and
// Windows need of them, and that the generator still makes exactly these bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ball_colours.h"
#include "image/bmp.h"
#include "make_assets.h"
#include "tracking/tracking.h"

namespace vyr::assets {
namespace {

const std::filesystem::path kAssetsDir = VYR_ASSETS_DIR;

std::vector<std::uint8_t> ReadCommitted(const std::string& name) {
  std::string error;
  std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(kAssetsDir / name, &error);
  if (!bytes) ADD_FAILURE() << "cannot read " << (kAssetsDir / name) << ": " << error;
  return bytes.value_or(std::vector<std::uint8_t>{});
}

std::uint32_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b.at(at)) | (static_cast<std::uint32_t>(b.at(at + 1)) << 8);
}
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }
std::int64_t S32(const std::vector<std::uint8_t>& b, std::size_t at) {
  const std::uint32_t u = U32(b, at);
  return u >= 0x80000000u ? static_cast<std::int64_t>(u) - 0x100000000LL : static_cast<std::int64_t>(u);
}

std::string Hex(Colour c) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(c));
  return text;
}

// One row per layout: the game window that the picture stands for.
struct LayoutCase {
  int layout;
  const char* file;
  int width;
  int height;
  Colour mainProbe;  // the colour at (400, 30) by which the layout is recognised
  bool snooker;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.file; }

const LayoutCase kLayouts[] = {
    {1, "table1.bmp", 800, 462, 0x1A394E, true},
    {2, "table2.bmp", 1024, 587, 0x4F598D, true},
    {3, "table3.bmp", 800, 464, 0x415C94, false},
    {4, "table4.bmp", 1024, 588, 0x161310, false},
};

// The rectangle the aim loop treats as the table: spanned by the pocket points.
struct AimRect {
  int left, top, right, bottom;
};
AimRect AimRectOf(int layout) {
  return {kPocketBaseX[layout][1], kPocketBaseY[layout][2], kPocketBaseX[layout][3], kPocketBaseY[layout][5]};
}

class CommittedTable : public ::testing::TestWithParam<LayoutCase> {
 protected:
  void SetUp() override {
    bytes_ = ReadCommitted(GetParam().file);
    ASSERT_FALSE(bytes_.empty());
    BmpReadResult read = DecodeBmp(bytes_);
    ASSERT_TRUE(read) << read.error;
    image_ = std::move(*read.image);
    ASSERT_EQ(image_.Width(), GetParam().width);
    ASSERT_EQ(image_.Height(), GetParam().height);
  }
  // Which part of the table each pixel shows, from the generator (whose bytes the committed
  // picture has, see RegeneratingGivesTheCommittedBytes).
  const TablePicture& Parts() {
    if (!drawn_) drawn_ = DrawTable(GetParam().layout);
    return *drawn_;
  }
  Colour At(int x, int y) const { return image_.At(x, y); }

  std::vector<std::uint8_t> bytes_;
  Image image_;
  std::optional<TablePicture> drawn_;
};

TEST_P(CommittedTable, IsAnUncompressed24BitBmpStoredBottomUp) {
  const LayoutCase& c = GetParam();
  ASSERT_GE(bytes_.size(), 54u);
  EXPECT_EQ(bytes_[0], 'B');
  EXPECT_EQ(bytes_[1], 'M');
  EXPECT_EQ(U32(bytes_, 14), 40u) << "BITMAPINFOHEADER";
  EXPECT_EQ(S32(bytes_, 18), c.width);
  EXPECT_EQ(S32(bytes_, 22), c.height) << "a positive height: rows stored bottom-up";
  EXPECT_EQ(U16(bytes_, 26), 1u) << "planes";
  EXPECT_EQ(U16(bytes_, 28), 24u) << "bits per pixel";
  EXPECT_EQ(U32(bytes_, 30), 0u) << "BI_RGB, no compression";
  const std::size_t stride = (static_cast<std::size_t>(c.width) * 3 + 3) / 4 * 4;
  EXPECT_EQ(bytes_.size(), U32(bytes_, 10) + stride * static_cast<std::size_t>(c.height));
  EXPECT_EQ(U32(bytes_, 2), bytes_.size()) << "file size in the header";
}

TEST_P(CommittedTable, ProbePixelsIdentifyItsLayout) {
  const LayoutCase& c = GetParam();
  EXPECT_EQ(Hex(At(400, 30)), Hex(c.mainProbe)) << "main probe";
  EXPECT_EQ(Hex(At(10, 15)), Hex(0x7C5B0F)) << "the logo in the title strip";
  if (c.layout == 4) {
    EXPECT_EQ(Hex(At(36, 150)), Hex(0x265A9A)) << "the left rail";
  } else {
    EXPECT_NE(Hex(At(400, 30)), Hex(0x161310));
  }
  // What the tracker concludes when it sees this picture.
  const ProbeVerdict verdict = JudgeProbes([&](int x, int y) { return At(x, y); });
  EXPECT_EQ(verdict.kind, ProbeVerdict::Kind::Layout);
  EXPECT_EQ(verdict.layout, c.layout);
}

TEST_P(CommittedTable, NoPixelHasABallColour) {
  int found = 0;
  std::string first;
  for (int y = 0; y < image_.Height(); ++y) {
    for (int x = 0; x < image_.Width(); ++x) {
      const Colour p = At(x, y);
      if (std::find(std::begin(kBallColours), std::end(kBallColours), p) == std::end(kBallColours)) continue;
      if (found++ == 0) first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + Hex(p);
    }
  }
  EXPECT_EQ(found, 0) << found << " pixels of ball colours, the first " << first;
}

// Every pixel of the pocket points' rectangle is cloth (or a chalk mark on it), and looks green.
TEST_P(CommittedTable, ClothCoversThePocketPointsRectangle) {
  const AimRect r = AimRectOf(GetParam().layout);
  int wrong = 0;
  std::string first;
  for (int y = r.top; y <= r.bottom; ++y) {
    for (int x = r.left; x <= r.right; ++x) {
      const TablePart part = Parts().PartAt(x, y);
      const Colour p = At(x, y);
      const bool cloth = part == TablePart::Cloth || part == TablePart::Marking;
      const bool green = GreenOf(p) > RedOf(p) && GreenOf(p) > BlueOf(p);
      if (cloth && green) continue;
      if (wrong++ == 0) first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + Hex(p);
    }
  }
  EXPECT_EQ(wrong, 0) << wrong << " pixels off the cloth, the first " << first;
}

// The cloth is shaded: many colours, none of which covers much of it.
TEST_P(CommittedTable, ClothHasNoSingleColour) {
  const AimRect r = AimRectOf(GetParam().layout);
  std::map<Colour, int> counts;
  int total = 0;
  for (int y = r.top; y <= r.bottom; ++y) {
    for (int x = r.left; x <= r.right; ++x) {
      if (Parts().PartAt(x, y) != TablePart::Cloth) continue;
      ++counts[At(x, y)];
      ++total;
    }
  }
  ASSERT_GT(total, 0);
  EXPECT_GT(counts.size(), 1u);
  const int most = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                     return a.second < b.second;
                   })->second;
  EXPECT_LT(most * 10, total) << "one colour covers " << most << " of " << total << " cloth pixels";
}

// A pocket point lies on the cloth near its pocket: within two ball radii of it, on the side away
// from the playing surface, lie pixels of the pocket's hole (very dark, never black), and a middle
// pocket's opening is centred on the point's column.
TEST_P(CommittedTable, EachPocketPointLiesOnClothNearItsPocket) {
  const int t = GetParam().layout;
  const double reach = 2.0 * kBallRadiusTable[t];
  const int span = static_cast<int>(reach) + 1;
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE("pocket " + std::to_string(i));
    const int px = kPocketBaseX[t][i];
    const int py = kPocketBaseY[t][i];
    EXPECT_EQ(Parts().PartAt(px, py), TablePart::Cloth);
    const int outX = (i == 1 || i == 4) ? -1 : (i == 3 || i == 6) ? 1 : 0;
    const int outY = i <= 3 ? -1 : 1;
    int holes = 0;
    int nearestLeft = px + span, nearestRight = px - span;  // the hole's extent on the row next to the cloth
    const int mouthRow = py + outY;
    for (int y = py - span; y <= py + span; ++y) {
      for (int x = px - span; x <= px + span; ++x) {
        if (!image_.Contains(x, y)) continue;
        const double dx = x - px, dy = y - py;
        if (dx * dx + dy * dy > reach * reach) continue;
        if ((y - py) * outY <= 0) continue;
        if (outX != 0 && (x - px) * outX <= 0) continue;
        const Colour p = At(x, y);
        const bool dark = std::max({RedOf(p), GreenOf(p), BlueOf(p)}) <= 32 && p != 0;
        if (Parts().PartAt(x, y) != TablePart::Pocket || !dark) continue;
        ++holes;
        if (y == mouthRow) {
          nearestLeft = std::min(nearestLeft, x);
          nearestRight = std::max(nearestRight, x);
        }
      }
    }
    EXPECT_GT(holes, 0) << "no pocket hole within " << reach << " pixels of (" << px << ", " << py << ")";
    if (outX == 0) {
      ASSERT_LE(nearestLeft, nearestRight) << "the hole does not reach the row next to the cloth";
      EXPECT_LE(std::abs((px - nearestLeft) - (nearestRight - px)), 1)
          << "opening from " << nearestLeft << " to " << nearestRight << " around x = " << px;
    }
  }
}

// Snooker shows the baulk line a fifth of the way along with the D behind it; 8-ball and 9-ball
// show the head string a quarter of the way along and nothing behind it.
TEST_P(CommittedTable, MarkingsAreThoseOfItsGame) {
  const LayoutCase& c = GetParam();
  const AimRect r = AimRectOf(c.layout);
  std::vector<int> lines;
  for (int x = r.left; x <= r.right; ++x) {
    int marked = 0;
    for (int y = r.top; y <= r.bottom; ++y) marked += Parts().PartAt(x, y) == TablePart::Marking ? 1 : 0;
    if (marked * 10 >= (r.bottom - r.top + 1) * 9) lines.push_back(x);
  }
  ASSERT_EQ(lines.size(), 1u) << "one line across the table";
  const double along = static_cast<double>(lines[0] - r.left) / (r.right - r.left);
  const int middleRow = (r.top + r.bottom) / 2;
  int behind = 0;
  for (int x = r.left; x < lines[0] - 3; ++x) behind += Parts().PartAt(x, middleRow) == TablePart::Marking ? 1 : 0;
  if (c.snooker) {
    EXPECT_NEAR(along, 0.20, 0.02) << "baulk line";
    EXPECT_GT(behind, 0) << "the D";
  } else {
    EXPECT_NEAR(along, 0.25, 0.02) << "head string";
    EXPECT_EQ(behind, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CommittedTable, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase>& param) {
                           return "Layout" + std::to_string(param.param.layout);
                         });

TEST(CommittedAssets, RegeneratingGivesTheCommittedBytes) {
  const std::vector<AssetFile> files = MakeAssets();
  std::vector<std::string> names;
  for (const AssetFile& f : files) {
    names.push_back(f.name);
    const std::vector<std::uint8_t> committed = ReadCommitted(f.name);
    EXPECT_EQ(committed.size(), f.bytes.size()) << f.name;
    EXPECT_TRUE(committed == f.bytes) << f.name << " differs from what the generator makes now";
  }
  EXPECT_EQ(names, (std::vector<std::string>{"table1.bmp", "table2.bmp", "table3.bmp", "table4.bmp", "vyr.ico"}));
}

// The committed icon, read field by field as Windows reads it.
TEST(CommittedIcon, Holds16And32And48Pixel32BitPicturesWithMasks) {
  const std::vector<std::uint8_t> ico = ReadCommitted("vyr.ico");
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(U16(ico, 0), 0u);
  EXPECT_EQ(U16(ico, 2), 1u) << "type: icon";
  const std::uint32_t sizes[] = {16, 32, 48};
  ASSERT_EQ(U16(ico, 4), 3u);
  std::size_t expectedOffset = 6 + 3 * 16;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::uint32_t s = sizes[i];
    SCOPED_TRACE("size " + std::to_string(s));
    const std::size_t entry = 6 + 16 * i;
    EXPECT_EQ(ico.at(entry), s);
    EXPECT_EQ(ico.at(entry + 1), s);
    EXPECT_EQ(ico.at(entry + 2), 0u) << "no palette";
    EXPECT_EQ(U16(ico, entry + 4), 1u) << "planes";
    EXPECT_EQ(U16(ico, entry + 6), 32u) << "bits per pixel";
    const std::uint32_t maskStride = (s + 31) / 32 * 4;
    const std::uint32_t bytes = U32(ico, entry + 8);
    EXPECT_EQ(bytes, 40 + s * s * 4 + maskStride * s);
    const std::uint32_t at = U32(ico, entry + 12);
    ASSERT_EQ(at, expectedOffset) << "pictures follow each other";
    ASSERT_LE(static_cast<std::size_t>(at) + bytes, ico.size());
    expectedOffset += bytes;

    EXPECT_EQ(U32(ico, at), 40u) << "BITMAPINFOHEADER";
    EXPECT_EQ(S32(ico, at + 4), s);
    EXPECT_EQ(S32(ico, at + 8), 2 * s) << "the height counts the colours and the mask";
    EXPECT_EQ(U16(ico, at + 12), 1u);
    EXPECT_EQ(U16(ico, at + 14), 32u);
    EXPECT_EQ(U32(ico, at + 16), 0u);
    const std::size_t colours = at + 40;
    const std::size_t mask = colours + s * s * 4;
    const auto alpha = [&](std::uint32_t x, std::uint32_t y) { return ico.at(colours + ((s - 1 - y) * s + x) * 4 + 3); };
    const auto masked = [&](std::uint32_t x, std::uint32_t y) {
      return (ico.at(mask + (s - 1 - y) * maskStride + x / 8) & (0x80u >> (x % 8))) != 0;
    };
    int mismatches = 0;
    for (std::uint32_t y = 0; y < s; ++y) {
      for (std::uint32_t x = 0; x < s; ++x) mismatches += masked(x, y) != (alpha(x, y) == 0) ? 1 : 0;
    }
    EXPECT_EQ(mismatches, 0) << "the mask hides exactly the transparent pixels";
    EXPECT_EQ(alpha(s / 2, s / 2), 255u) << "the table is opaque";
    EXPECT_EQ(alpha(0, 0), 0u) << "the corners are clear";
    EXPECT_TRUE(masked(0, 0));
  }
  EXPECT_EQ(expectedOffset, ico.size());
}

// A 2 x 2 picture whose every byte is known: little-endian fields, rows bottom-up, BGRA order,
// and mask bits from the left.
TEST(EncodeIco, WritesTheKnownBytesOfASmallPicture) {
  IconPicture p;
  p.colour = Image(2, 2);
  p.colour.Set(0, 0, Rgb(255, 0, 0));
  p.colour.Set(1, 0, Rgb(1, 2, 3));  // transparent: its colour is not written
  p.colour.Set(0, 1, Rgb(0, 255, 0));
  p.colour.Set(1, 1, Rgb(0, 0, 255));
  p.alpha = {255, 0, 128, 255};
  std::string error;
  const std::optional<std::vector<std::uint8_t>> ico = EncodeIco(std::span<const IconPicture>(&p, 1), &error);
  ASSERT_TRUE(ico) << error;
  const std::vector<std::uint8_t> expected = {
      0, 0, 1, 0, 1, 0,                                      // ICONDIR
      2, 2, 0, 0, 1, 0, 32, 0, 64, 0, 0, 0, 22, 0, 0, 0,     // ICONDIRENTRY: 40 + 16 + 8 bytes at 22
      40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 32, 0,      // BITMAPINFOHEADER
      0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 255, 0, 128, 255, 0, 0, 255,                        // row y = 1: green half clear, blue
      0, 0, 255, 255, 0, 0, 0, 0,                            // row y = 0: red, clear
      0x00, 0, 0, 0,                                         // mask row y = 1
      0x40, 0, 0, 0,                                         // mask row y = 0: x = 1 shows through
  };
  EXPECT_EQ(*ico, expected);
}

struct BadIcon {
  const char* what;
  int width, height;
  std::size_t alphaValues;
};

TEST(EncodeIco, RefusesPicturesAnIconCannotHold) {
  const BadIcon cases[] = {
      {"not square", 16, 8, 128},
      {"empty", 0, 0, 0},
      {"larger than 256", 257, 257, 257 * 257},
      {"alpha plane too short", 16, 16, 255},
  };
  for (const BadIcon& c : cases) {
    SCOPED_TRACE(c.what);
    IconPicture p;
    p.colour = Image(c.width, c.height);
    p.alpha.assign(c.alphaValues, 255);
    std::string error;
    EXPECT_FALSE(EncodeIco(std::span<const IconPicture>(&p, 1), &error));
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_FALSE(EncodeIco({}, &error));
  EXPECT_FALSE(error.empty());
}

TEST(MakeAssets, RefusesLayoutsAndIconSizesItDoesNotDraw) {
  for (const int layout : {-1, 0, 5}) EXPECT_THROW(DrawTable(layout), std::invalid_argument) << layout;
  for (const int size : {0, 7, 257}) EXPECT_THROW(DrawIcon(size), std::invalid_argument) << size;
}

}  // namespace
}  // namespace vyr::assets
