// The practice table's command line and what it draws: the ball sets, the rack on the tables'
// chalk marks, random places that never overlap and repeat for a seed, the cue, and the table's
// state as keys, shuffles and drags change it.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "cloth_art.h"
#include "cue.h"
#include "detection/table_files.h"
#include "game_play.h"
#include "image/bmp.h"
#include "make_assets.h"
#include "options.h"
#include "placement.h"
#include "scene.h"
#include "table_geometry.h"
#include "tracking/tracking.h"

namespace vyr::practice {
namespace {

using scene::BallSet;
using scene::Rack;

// --- options ------------------------------------------------------------------------------------

struct GoodCase {
  std::vector<std::string> args;
  const char* what;
};

TEST(PracticeOptions, NewOptionsAreRead) {
  // A refused line is reported here with the parser's own message, and default options stand in
  // for the missing ones. The expectations that follow then fail one by one and no empty optional
  // is dereferenced.
  const auto parse = [](std::vector<std::string> args) {
    ParseResult r = ParseOptions(args);
    EXPECT_TRUE(r.options) << r.error;
    return r.options.value_or(Options{});
  };
  // 4294967295 is 2^32 - 1, the largest seed an unsigned 32-bit number holds. The bad command
  // lines try 4294967296, one more, and expect a refusal.
  const Options random = parse({"--ball-count", "7", "--shuffle", "0.25", "--seed", "4294967295", "--cue"});
  EXPECT_EQ(random.ballCount, 7);
  // An exact comparison is fine because 0.25 has an exact binary form.
  EXPECT_EQ(random.shuffleSeconds, 0.25);
  EXPECT_EQ(random.seed, 4294967295u);
  EXPECT_TRUE(random.cue);
  EXPECT_FALSE(random.rack);
  // Asking for a number of balls does not count as giving their places. This flag belongs to
  // --balls alone.
  EXPECT_FALSE(random.ballsGiven);

  const Options rack = parse({"--rack", "--layout", "2", "--shuffle", "3"});
  EXPECT_TRUE(rack.rack);
  EXPECT_EQ(rack.layout, 2);

  const Options picture = parse({"--picture", "Z:\\art\\cloth.bmp", "--layout", "3", "--tint", "2"});
  EXPECT_EQ(picture.picturePath, "Z:\\art\\cloth.bmp");
  EXPECT_EQ(picture.tint, 2);

  const Options game = parse({"--rack", "--play", "12", "--play-log", "Z:\\log.txt", "--seed", "3", "--cue"});
  EXPECT_EQ(game.playSeconds, 12.0);
  EXPECT_EQ(game.playLogPath, "Z:\\log.txt");
  EXPECT_EQ(game.seed, 3u);

  const Options none = parse({"--balls", "", "--shuffle", "1"});  // nothing to move, but nothing wrong
  // The flag tells an empty list from no list. --shuffle on its own is refused for want of balls,
  // yet with --balls "" the same option passes, although there is nothing to move.
  EXPECT_TRUE(none.ballsGiven);
  EXPECT_TRUE(none.balls.empty());

  // 22 balls are accepted because layout 1 is a snooker table. Without a layout the 8-ball limit
  // of 16 applies, and even 17 is refused.
  EXPECT_TRUE(parse({"--layout", "1", "--ball-count", "22"}).ballCount);
  // --help wins over the unknown argument behind it, so a user who asks for help gets it whatever
  // else is on the line.
  EXPECT_TRUE(parse({"--help", "--bogus"}).help);

  const Options drawn = parse({"--rack", "--play", "12", "--cue", "--dotted", "--moving-panel"});
  EXPECT_TRUE(drawn.dotted);
  EXPECT_TRUE(drawn.movingPanel);
  EXPECT_FALSE(parse({"--rack"}).movingPanel);
}

TEST(PracticeOptions, BadCommandLinesGetOneLineSayingWhy) {
  // These lists sit at and just past the limits: sixteen is the longest the 8-ball set takes,
  // seventeen is one too many for it, and twentythree is one too many for snooker's 22.
  std::string sixteen, seventeen, twentythree;
  for (int i = 0; i < 23; ++i) {
    // The separator goes in front of every item but the first, so the list begins "20,100;40,100"
    // and has no empty item at its end.
    const std::string item = (i ? ";" : "") + std::to_string(20 * i + 20) + ",100";
    if (i < 16) sixteen += item;
    if (i < 17) seventeen += item;
    twentythree += item;
  }
  // Each case pairs a command line with a fragment its error must contain, so the rest of the
  // wording may change. Value tests carry the option's companions, such as --rack beside --shuffle
  // or --ball-count beside --seed, to keep the value itself the only thing wrong. "1e3" would be
  // 1000 and in range, but exponents are not accepted.
  const struct {
    std::vector<std::string> args;
    const char* mention;
  } cases[] = {
      {{"--ball-count", "0"}, "--ball-count wants"},
      {{"--ball-count", "23"}, "from 1 to 22"},
      {{"--ball-count", "3.5"}, "--ball-count wants"},
      {{"--ball-count", "17"}, "the 8-ball set has 16"},
      {{"--layout", "4", "--ball-count", "17"}, "the 8-ball set has 16"},
      {{"--layout", "3", "--balls", seventeen}, "at most 16"},
      {{"--layout", "1", "--balls", twentythree}, "at most 22"},
      {{"--shuffle", "0", "--rack"}, "--shuffle wants"},
      {{"--shuffle", "-1", "--rack"}, "--shuffle wants"},
      {{"--shuffle", "0.001", "--rack"}, "0.01 to 86400"},
      {{"--shuffle", "86401", "--rack"}, "--shuffle wants"},
      {{"--shuffle", "1e3", "--rack"}, "--shuffle wants"},
      {{"--shuffle", "nan", "--rack"}, "--shuffle wants"},
      {{"--shuffle", "2"}, "--shuffle needs balls"},
      {{"--seed", "-1", "--ball-count", "2"}, "--seed wants"},
      {{"--seed", "4294967296", "--ball-count", "2"}, "--seed wants"},
      {{"--seed", "x", "--ball-count", "2"}, "--seed wants"},
      {{"--seed", "5"}, "--seed needs"},
      {{"--seed", "5", "--rack"}, "--seed needs"},
      {{"--ball-count", "3", "--balls", "1,1"}, "cannot go together"},
      {{"--balls", "", "--ball-count", "3"}, "cannot go together"},
      {{"--rack", "--balls", "1,1"}, "--rack and --balls cannot go together"},
      {{"--rack", "--ball-count", "4"}, "--rack and --ball-count cannot go together"},
      {{"--picture", "a.bmp", "--layout", "0"}, "--layout 0"},
      {{"--picture", ""}, "--picture needs"},
      {{"--picture"}, "--picture needs a value"},
      {{"--cue", "--cue"}, "--cue is given twice"},
      {{"--cue", "1"}, "unknown argument '1'"},
      {{"--rack", "--rack"}, "twice"},
      {{"--layout", "3", "--balls", "1,1:16"}, "':16' is no ball of the 8-ball set"},
      {{"--layout", "3", "--balls", "1,1:pink"}, "':pink' is no ball of the 8-ball set"},
      {{"--layout", "1", "--balls", "1,1;2,2:8"}, "':8' is no ball of the snooker set"},
      {{"--layout", "1", "--balls", "1,1:Red"}, "':Red'"},
      {{"--balls", "1,1:"}, "names no ball"},
      {{"--balls", "1,1:3:4"}, "':3:4'"},
      {{"--play", "12"}, "--play needs --rack"},
      {{"--play", "12", "--ball-count", "5"}, "--play needs --rack"},
      {{"--play", "0.05", "--rack"}, "0.1 to 86400"},
      {{"--play", "x", "--rack"}, "--play wants"},
      {{"--play", "5", "--rack", "--shuffle", "5"}, "--play and --shuffle cannot go together"},
      {{"--play-log", "a.txt", "--rack"}, "--play-log needs --play"},
      {{"--play-log", "", "--rack", "--play", "1"}, "--play-log needs a file name"},
      {{"--dotted", "--rack"}, "--dotted needs --cue"},
      {{"--moving-panel", "--moving-panel"}, "twice"},
  };
  for (const auto& c : cases) {
    const ParseResult r = ParseOptions(c.args);
    // The brackets keep an empty argument visible in a failure message, as [].
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "] ";
    EXPECT_FALSE(r.options) << shown;
    EXPECT_NE(r.error.find(c.mention), std::string::npos) << shown << "-> " << r.error;
    // A refusal has to fit on one line, so a line break anywhere in the message fails the case.
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
  }
  // The counterpart to the refused list of seventeen: it shows that the list's form is accepted
  // and that the count alone makes the difference.
  EXPECT_TRUE(ParseOptions({"--layout", "3", "--balls", sixteen}).options);
}

TEST(PracticeOptions, BallsNamedAfterAColon) {
  const ParseResult eight = ParseOptions({"--layout", "3", "--balls", "200,150;300,200:8;400,220:11;500,100:0"});
  ASSERT_TRUE(eight.options) << eight.error;
  EXPECT_EQ(eight.options->balls.size(), 4u);
  // The names run parallel to the balls. A ball without a colon gets an empty string and not a
  // missing entry, so name i still belongs to ball i.
  EXPECT_EQ(eight.options->ballNames, (std::vector<std::string>{"", "8", "11", "0"}));
  const ParseResult snooker = ParseOptions({"--layout", "2", "--balls", "200,150:cue;300,200:red;400,220:pink;1,1:black"});
  ASSERT_TRUE(snooker.options) << snooker.error;
  EXPECT_EQ(snooker.options->ballNames, (std::vector<std::string>{"cue", "red", "pink", "black"}));
  // Names are matched as written and not read as numbers: "8" is a ball and "08" is not. In the
  // snooker set "red" stands for index 1, the first of fifteen alike, and "3" is no name although
  // 3 is a valid index there.
  const struct {
    scene::BallSet set;
    const char* name;
    // No value means that the set has no ball of that name.
    std::optional<int> index;
  } names[] = {
      {scene::BallSet::EightBall, "0", 0},       {scene::BallSet::EightBall, "8", 8},
      {scene::BallSet::EightBall, "15", 15},     {scene::BallSet::EightBall, "16", std::nullopt},
      {scene::BallSet::EightBall, "08", std::nullopt}, {scene::BallSet::EightBall, "red", std::nullopt},
      {scene::BallSet::Snooker, "cue", 0},       {scene::BallSet::Snooker, "red", 1},
      {scene::BallSet::Snooker, "yellow", scene::kYellow}, {scene::BallSet::Snooker, "green", scene::kGreen},
      {scene::BallSet::Snooker, "brown", scene::kBrown},   {scene::BallSet::Snooker, "blue", scene::kBlue},
      {scene::BallSet::Snooker, "pink", scene::kPink},     {scene::BallSet::Snooker, "black", scene::kBlack},
      {scene::BallSet::Snooker, "3", std::nullopt},
  };
  for (const auto& n : names) EXPECT_EQ(scene::BallNamed(n.set, n.name), n.index) << n.name;
}

// With a picture and no layout the parser cannot tell which set is meant, so it lets 22 balls
// through. The count is tested again by CheckBallCount when the picture has shown which set it is.
// Without a picture, 17 balls are already refused while parsing.
TEST(PracticeOptions, APictureWithoutALayoutLeavesTheSetToThePicture) {
  const ParseResult r = ParseOptions({"--picture", "a.bmp", "--ball-count", "22"});
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_FALSE(BallSetOf(*r.options));
  // An empty string means no objection. 22 balls are exactly the snooker set, while the next call
  // has to name the 8-ball limit of 16.
  EXPECT_EQ(CheckBallCount(*r.options, BallSet::Snooker), "");
  EXPECT_NE(CheckBallCount(*r.options, BallSet::EightBall).find("16"), std::string::npos);
}

// --- the sets and the rack ------------------------------------------------------------------------

TEST(BallSets, SnookerOnLayouts1And2AndEightBallElsewhere) {
  // This list and the one below are read in step, entry by entry. No layout at all and layout 0
  // both fall back to the 8-ball set.
  const std::optional<int> layouts[] = {std::nullopt, 0, 1, 2, 3, 4};
  const BallSet sets[] = {BallSet::EightBall, BallSet::EightBall, BallSet::Snooker,
                          BallSet::Snooker,   BallSet::EightBall, BallSet::EightBall};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(scene::BallSetFor(layouts[i]), sets[i]) << i;
  // 22 is the cue ball, fifteen reds and six colours. The 8-ball set is the cue ball and fifteen
  // numbered balls, which makes 16.
  EXPECT_EQ(scene::BallSetSize(BallSet::Snooker), 22);
  EXPECT_EQ(scene::BallSetSize(BallSet::EightBall), 16);
  // Ball 0 is the white cue ball in both; the last snooker ball is the black, ball 8 is black.
  for (const BallSet set : {BallSet::Snooker, BallSet::EightBall}) {
    EXPECT_EQ(scene::LookOf(set, 0).colour, 0xFFFFFFu);
    EXPECT_FALSE(scene::LookOf(set, 0).striped);
  }
  EXPECT_EQ(scene::LookOf(BallSet::Snooker, scene::kBlack).colour, scene::LookOf(BallSet::EightBall, 8).colour);
  EXPECT_TRUE(scene::LookOf(BallSet::EightBall, 9).striped);
  // Ball 15 is the last red. The reds fill indexes 1 to 15 and the colours follow from kYellow on,
  // an order that the rack and the game tests also rely on.
  EXPECT_EQ(scene::LookOf(BallSet::Snooker, 15).colour, scene::LookOf(BallSet::Snooker, 1).colour);  // reds
}

// The spots the rack stands on are the chalk marks of the reference pictures.
TEST(TableGeometry, SpotsLieOnTheChalkOfTheTablePictures) {
  for (int layout = 1; layout <= 4; ++layout) {
    SCOPED_TRACE("layout " + std::to_string(layout));
    const assets::TablePicture picture = assets::DrawTable(layout);
    const scene::TableGeometry g = scene::LayoutGeometry(layout);
    // The cast drops the fraction, so a spot between two pixels is looked up in the pixel that
    // contains it.
    const auto marked = [&](scene::BallCentre c) {
      return picture.PartAt(static_cast<int>(c.x), static_cast<int>(c.y)) == assets::TablePart::Marking;
    };
    // The spots and the line are gathered per set first, so that one group of expectations below
    // serves both kinds of table.
    std::vector<scene::BallCentre> spots;
    int line = 0;
    if (g.set == BallSet::Snooker) {
      const scene::SnookerSpots s = scene::SnookerSpotsOf(g.cloth);
      spots = {s.yellow, s.green, s.brown, s.blue, s.pink, s.black};
      line = s.baulkLine;
      // The D: a chalk point on its arc, straight left of the brown spot.
      EXPECT_TRUE(marked({s.brown.x - s.dRadius, s.brown.y}));
    } else {
      const scene::PoolSpots s = scene::PoolSpotsOf(g.cloth);
      spots = {s.head, s.centre, s.foot};
      line = s.headString;
    }
    for (const auto& spot : spots) EXPECT_TRUE(marked(spot)) << spot.x << "," << spot.y;
    // The line is chalk from cushion to cushion; the column beside it is not.
    for (const int y : {g.cloth.top + 20, (g.cloth.top + g.cloth.bottom) / 2 + 7, g.cloth.bottom - 20}) {
      EXPECT_TRUE(marked({static_cast<double>(line), static_cast<double>(y)})) << y;
      // The two expectations pin the line to its column. If the geometry were one column too far
      // right, the first would read this column, which is not chalk, and fail.
      EXPECT_FALSE(marked({static_cast<double>(line + 1), static_cast<double>(y)})) << y;
    }
    // The field is inside the cloth.
    EXPECT_GE(g.field.left, g.cloth.left);
    EXPECT_LE(g.field.right, g.cloth.right);
  }
}

// The distance is from centre to centre, so two balls of radius r overlap when it is below 2 * r.
double Distance(scene::BallCentre a, scene::BallCentre b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Every ball of a rack stands wholly in the field, none overlaps another, and every ball of the
// triangle touches a neighbour with at most a pixel between them.
void ExpectTightAndInside(const std::vector<scene::BallCentre>& balls, const scene::TableGeometry& g, int first,
                          int last) {
  const double r = g.radius;
  for (std::size_t i = 0; i < balls.size(); ++i) {
    const auto& b = balls[i];
    EXPECT_TRUE(b.x - r >= g.field.left && b.x + r <= g.field.right && b.y - r >= g.field.top &&
                b.y + r <= g.field.bottom)
        << "ball " << i << " at " << b.x << "," << b.y;
    // The start value is far larger than any table. A ball that finds no neighbour in the pack
    // keeps it and fails the closeness limit below.
    double nearest = 1e9;
    for (std::size_t j = 0; j < balls.size(); ++j) {
      if (j == i) continue;
      // Overlap is tested against every other ball, including those outside the pack such as the
      // cue ball and snooker's colours.
      EXPECT_GE(Distance(b, balls[j]), 2 * r) << "balls " << i << " and " << j << " overlap";
      // Only neighbours from first to last count towards the nearest one. A ball of the pack that
      // merely stood beside a ball outside it, such as the pink, would not pass as part of the
      // rack.
      if (static_cast<int>(j) >= first && static_cast<int>(j) <= last) nearest = std::min(nearest, Distance(b, balls[j]));
    }
    if (static_cast<int>(i) >= first && static_cast<int>(i) <= last) {
      // For a radius of 12.6 the nearest neighbour's centre must lie between 25.2 and 26.2 pixels
      // away: the lower bound comes from the overlap test, the upper one from here.
      EXPECT_LE(nearest, 2 * r + 1.0) << "ball " << i << " stands apart from the rack";
    }
  }
}

TEST(Rack, EightBallTriangleOnTheFootSpotCueBallOnTheHeadString) {
  for (const int layout : {3, 4}) {
    SCOPED_TRACE("layout " + std::to_string(layout));
    const scene::TableGeometry g = scene::LayoutGeometry(layout);
    const scene::PoolSpots spots = scene::PoolSpotsOf(g.cloth);
    const auto balls = Rack(g);
    ASSERT_EQ(balls.size(), 16u);
    // Balls 1 to 15 form the triangle. Ball 0 is left out of the closeness test because it stands
    // at the other end of the table.
    ExpectTightAndInside(balls, g, 1, 15);
    EXPECT_EQ(balls[0], spots.head);
    EXPECT_EQ(balls[1], spots.foot);  // the apex
    // Three quarters along the cloth.
    EXPECT_NEAR(spots.foot.x - g.cloth.left, 0.75 * (g.cloth.right + 1 - g.cloth.left), 1.0);
    // The 8 in the middle of the third row: level with the apex, two rows behind it.
    const double row = scene::RackSpacing(g.radius) * std::sqrt(3.0) / 2.0;
    // Rows of a triangular pack lie the ball spacing times sqrt(3) / 2 apart. With a spacing of
    // 26, for example, that is about 22.5 pixels, which puts the 8 about 45 pixels behind the
    // apex.
    EXPECT_DOUBLE_EQ(balls[8].y, spots.foot.y);
    EXPECT_NEAR(balls[8].x, spots.foot.x + 2 * row, 1e-9);
    // The back corners: the two balls farthest from the apex, one solid and one stripe.
    std::vector<int> order(15);
    // The vector holds ball numbers and not positions, so it starts at 1 and leaves the cue ball
    // out.
    for (int i = 0; i < 15; ++i) order[static_cast<std::size_t>(i)] = i + 1;
    // The farthest balls come first. The corners of the fifth row are 4 spacings from the apex and
    // the next ones in that row sqrt(13), about 3.6, so the first two places are surely the
    // corners. Their order among themselves does not matter below.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
      return Distance(balls[static_cast<std::size_t>(a)], spots.foot) > Distance(balls[static_cast<std::size_t>(b)], spots.foot);
    });
    // A number above 8 is a stripe. A set keeps equal values once, so it has two members only if
    // one corner is a stripe and the other is not.
    const std::set<bool> corners = {order[0] > 8, order[1] > 8};
    EXPECT_EQ(corners.size(), 2u) << order[0] << " and " << order[1];
    EXPECT_NE(order[0], 8);
    EXPECT_NE(order[1], 8);
    // Every ball of the set once: no two share a place.
    std::set<std::pair<double, double>> places;
    for (const auto& b : balls) places.insert({b.x, b.y});
    EXPECT_EQ(places.size(), 16u);
  }
}

TEST(Rack, SnookerRedsBehindThePinkColoursOnTheirSpotsCueBallInTheD) {
  for (const int layout : {1, 2}) {
    SCOPED_TRACE("layout " + std::to_string(layout));
    const scene::TableGeometry g = scene::LayoutGeometry(layout);
    const scene::SnookerSpots s = scene::SnookerSpotsOf(g.cloth);
    const auto balls = Rack(g);
    ASSERT_EQ(balls.size(), 22u);
    // The reds are the triangle here. The colours and the cue ball have to be clear of it and
    // inside the field, but need no close neighbour.
    ExpectTightAndInside(balls, g, 1, 15);
    EXPECT_EQ(balls[scene::kYellow], s.yellow);
    EXPECT_EQ(balls[scene::kGreen], s.green);
    EXPECT_EQ(balls[scene::kBrown], s.brown);
    EXPECT_EQ(balls[scene::kBlue], s.blue);
    EXPECT_EQ(balls[scene::kPink], s.pink);
    EXPECT_EQ(balls[scene::kBlack], s.black);
    EXPECT_EQ(s.yellow.x, s.baulkLine);
    double nearestToPink = 1e9;
    for (int red = 1; red <= 15; ++red) {
      const auto& b = balls[static_cast<std::size_t>(red)];
      EXPECT_GT(b.x, s.pink.x) << red;
      // This compares the red's far edge with the black's near edge, so the whole disc has to fit
      // in front of the black.
      EXPECT_LT(b.x + g.radius, s.black.x - g.radius) << "red " << red << " reaches the black";
      nearestToPink = std::min(nearestToPink, Distance(b, s.pink));
    }
    // The red nearest to the pink has to stand right behind it. The overlap test in the helper
    // gives the lower limit of two radii, and this is the upper one.
    EXPECT_LE(nearestToPink, 2 * g.radius + 1.0);
    // The cue ball in the D: behind the baulk line, within the D's radius of the brown spot.
    EXPECT_LT(balls[0].x, s.baulkLine);
    EXPECT_LT(Distance(balls[0], s.brown) + g.radius, s.dRadius + g.radius);
  }
}

// --- ball pictures --------------------------------------------------------------------------------

TEST(BallArt, ASpriteIsOnePictureLaidAtWholePixels) {
  const Colour cloth = Rgb(40, 130, 60);
  const double r = 12.6;
  const scene::BallLook look = scene::EightBallLook(11);
  scene::BallDrawing sprite;
  sprite.sprite = true;
  // The block of pixels round a whole-pixel centre.
  const auto block = [&](const Image& image, int cx, int cy) {
    // The block is 31 by 31 pixels. With a radius of 12.6 the disc and its soft edge fit inside
    // the 15 pixels on each side, so equal blocks mean equal ball pictures.
    std::vector<Colour> pixels;
    for (int y = cy - 15; y <= cy + 15; ++y) {
      for (int x = cx - 15; x <= cx + 15; ++x) pixels.push_back(image.At(x, y));
    }
    return pixels;
  };
  Image a(200, 100, cloth), b(200, 100, cloth), aa(200, 100, cloth);
  // The nearest whole pixel to (50.3, 40.45) is (50, 40), where the comparison below looks for the
  // sprite.
  scene::DrawBall(a, 50.3, 40.45, r, look, sprite);
  scene::DrawBall(a, 120.6, 60.5, r, look, sprite);  // shows at (121, 61): halves go up
  // This ball is drawn without the sprite flag, but its centre already lies on a whole pixel. It
  // serves as the reference: a sprite has to look exactly like it.
  scene::DrawBall(b, 50.0, 40.0, r, look, {});
  EXPECT_EQ(block(a, 50, 40), block(b, 50, 40)) << "the sprite stands at the nearest whole pixel";
  EXPECT_EQ(block(a, 121, 61), block(a, 50, 40)) << "the same picture wherever it is laid";
  // The same fractional centre as the first sprite, now without the flag. If this matched the
  // whole-pixel ball too, the sprite test above would prove nothing.
  scene::DrawBall(aa, 50.3, 40.45, r, look, {});
  EXPECT_NE(block(aa, 50, 40), block(b, 50, 40)) << "anti-aliased, the fraction shows";
  // Halves go up, so -0.5 becomes 0. std::round takes halves away from zero and would give -1,
  // which would make a sprite jump differently left of the origin.
  EXPECT_EQ(scene::SpriteCentre(-0.5), 0.0);
  EXPECT_EQ(scene::SpriteCentre(2.49), 2.0);
}

// --- random places --------------------------------------------------------------------------------

TEST(RandomPlaces, NumbersFollowTheStandardGeneratorOnEveryLibrary) {
  // std::mt19937's first outputs for its default seed are fixed by the standard: 3499211612,
  // 581869302, 3890346734, 3586334585, 545404204; taken modulo 10 (none is rejected).
  scene::Random random(5489u);
  std::vector<int> digits;
  // Ten values from 0 to 9 mean the output modulo 10: 3499211612 gives 2, 3586334585 gives 5. The
  // standard fixes the engine's outputs but not the algorithm of std::uniform_int_distribution,
  // whose results may differ between libraries.
  for (int i = 0; i < 5; ++i) digits.push_back(random.Between(0, 9));
  EXPECT_EQ(digits, (std::vector<int>{2, 2, 4, 5, 4}));

  scene::Random spread(7u);
  int counts[10] = {};
  for (int i = 0; i < 20000; ++i) ++counts[spread.Between(0, 9)];
  // 20000 draws over ten values give 2000 of each on average, with a standard deviation of about
  // 42. The margin of 200 is wide, and the fixed seed makes the outcome the same on every run.
  for (const int c : counts) EXPECT_NEAR(c, 2000, 200);
  scene::Random ends(8u);
  std::set<int> seen;
  // Both ends of the range are included and the range may start below zero. 200 draws are ample to
  // meet all five values.
  for (int i = 0; i < 200; ++i) seen.insert(ends.Between(-2, 2));
  EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
  EXPECT_EQ(ends.Between(5, 5), 5);
  // This range has 2^32 values, one more than a 32-bit unsigned number can hold, and its width
  // overflows an int.
  const int any = ends.Between(INT_MIN, INT_MAX);  // the widest range stays defined
  // Any int meets this bound. What matters is that the call above returns.
  EXPECT_GE(any, INT_MIN);

  // Fractions: 27 bits of one output and 26 of the next, over 2^53.
  scene::Random fractions(5489u);
  const double first = fractions.Uniform(0.0, 1.0);
  // Dividing by 32 and flooring drops the low 5 bits of the first output, and dividing by 64 drops
  // 6 of the second. 67108864 is 2^26 and makes room for the second part. The result is about
  // 0.8147.
  EXPECT_DOUBLE_EQ(first, (std::floor(3499211612.0 / 32) * 67108864.0 + std::floor(581869302.0 / 64)) / 9007199254740992.0);
  scene::Random wide(9u);
  double low = 1, high = 0, sum = 0;
  for (int i = 0; i < 20000; ++i) {
    const double u = wide.Uniform(-2.0, 3.0);
    ASSERT_GE(u, -2.0);
    // The upper end itself is excluded, as in the usual half-open range. The assertions leave the
    // test at the first bad number and do not repeat the failure thousands of times.
    ASSERT_LT(u, 3.0);
    low = std::min(low, u);
    high = std::max(high, u);
    sum += u;
  }
  // Over a width of 5, about 40 of the 20000 draws fall within 0.01 of either end, so both ends
  // have to be reached this closely.
  EXPECT_LT(low, -1.99);
  EXPECT_GT(high, 2.99);
  // The middle of -2 to 3 is 0.5. The mean of 20000 draws strays from it by about 0.01, well
  // inside the margin.
  EXPECT_NEAR(sum / 20000, 0.5, 0.05);
  EXPECT_EQ(wide.Uniform(4.0, 4.0), 4.0);
}

TEST(RandomPlaces, WholeSetsStandApartInsideTheFieldAndRepeatForASeed) {
  for (int layout = 1; layout <= 4; ++layout) {
    SCOPED_TRACE("layout " + std::to_string(layout));
    const scene::TableGeometry g = scene::LayoutGeometry(layout);
    const int count = scene::BallSetSize(g.set);
    const scene::PixelRect visible{0, 0, 1023, 767};
    // The box bounds the balls' centres and not their edges. It combines the table's field with
    // the visible part of the window.
    const scene::PixelRect box = scene::CentreBox(g, visible);
    // Generators a and b share a seed and must give the same places. Generator c has another seed
    // and must not.
    scene::Random a(42), b(42), c(43);
    const auto first = scene::PlaceAtRandom(box, g.radius, count, a);
    // An empty result would mean that the balls did not fit. It has to be ruled out before the
    // value is used.
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), static_cast<std::size_t>(count));
    EXPECT_EQ(scene::PlaceAtRandom(box, g.radius, count, b), first);
    EXPECT_NE(scene::PlaceAtRandom(box, g.radius, count, c), first);
    // Generator a has moved on since its first use, so the same call now gives other places. A
    // shuffle relies on this.
    const auto second = scene::PlaceAtRandom(box, g.radius, count, a);  // the next shuffle
    EXPECT_NE(second, first);
    for (const auto& balls : {*first, *second}) {
      for (std::size_t i = 0; i < balls.size(); ++i) {
        const auto& p = balls[i];
        // The whole disc and a pixel round it on the field.
        EXPECT_GE(p.x - g.radius - 1, g.field.left);
        EXPECT_LE(p.x + g.radius + 1, g.field.right);
        EXPECT_GE(p.y - g.radius - 1, g.field.top);
        EXPECT_LE(p.y + g.radius + 1, g.field.bottom);
        // Random centres lie on whole pixels, unlike those of a rack, whose rows have fractional
        // distances.
        EXPECT_EQ(p.x, std::round(p.x));
        for (std::size_t j = i + 1; j < balls.size(); ++j) {
          // More than a pixel between the discs.
          EXPECT_GE(Distance(p, balls[j]), 2 * g.radius + 2) << i << " and " << j;
        }
      }
    }
  }
}

TEST(RandomPlaces, TooManyForTheBoxIsRefusedAndNoneIsFine) {
  // One generator serves the whole test, so the draws of one call affect the next. The outcomes
  // tested depend on whether balls fit and not on the numbers drawn.
  scene::Random random(1);
  const double r = 12.6;
  EXPECT_FALSE(scene::PlaceAtRandom({0, 0, 20, 20}, r, 3, random));  // two fit, on a diagonal
  // Centres have to be 2 * 12.6 + 2 = 27.2 pixels apart and the box's diagonal is about 28.3. Two
  // balls therefore fit only near opposite corners, and the search has to find such a pair.
  EXPECT_TRUE(scene::PlaceAtRandom({0, 0, 20, 20}, r, 2, random));
  EXPECT_FALSE(scene::PlaceAtRandom({10, 10, 5, 5}, r, 1, random));
  // A box whose right end lies left of its left end holds no centre. One ball is refused there,
  // but no balls at all is a success with an empty list and not a failure.
  EXPECT_EQ(scene::PlaceAtRandom({10, 10, 5, 5}, r, 0, random), std::vector<scene::BallCentre>{});
  // The ends of a box belong to it, so a box with equal ends still offers one place.
  const auto one = scene::PlaceAtRandom({30, 40, 30, 40}, r, 1, random);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->front(), (scene::BallCentre{30, 40}));
  // The window clips the box: a window narrower than the table keeps the balls on screen.
  const scene::TableGeometry g = scene::LayoutGeometry(4);
  const scene::PixelRect box = scene::CentreBox(g, {0, 0, 299, 767});
  // The window's last column is 299. The ball's edge has to stay a pixel short of it, just as the
  // next line asks for a pixel at the field's left edge.
  EXPECT_LE(box.right + r, 299 - 1);
  EXPECT_GE(box.left - r, g.field.left + 1);
}

// --- the cue ----------------------------------------------------------------------------------------

TEST(Cue, LiesBehindTheCueBallAndTheLineRunsToTheCursor) {
  const double r = 12.6;
  const scene::BallCentre ball{200, 300};
  const scene::CueDrawing d = scene::CueFor(ball, r, {500, 300});
  ASSERT_TRUE(d.visible);
  ASSERT_TRUE(d.hasAimLine);
  // The line starts a pixel clear of the ball's edge, here at 200 + 12.6 + 1 = 213.6, so that it
  // leaves the ball's own pixels alone.
  EXPECT_NEAR(d.aimLine.from.x, 200 + r + 1, 1e-9);
  EXPECT_EQ(d.aimLine.to, (scene::BallCentre{500, 300}));
  // The cue's first end is its tip. It stands kCueTipGap off the ball's edge on the side away from
  // the cursor, and the expectations below have the stick run on in that direction and widen.
  EXPECT_NEAR(d.cue.from.x, 200 - r - scene::kCueTipGap, 1e-9);
  EXPECT_LT(d.cue.to.x, d.cue.from.x);
  EXPECT_DOUBLE_EQ(d.cue.from.y, 300);
  EXPECT_DOUBLE_EQ(d.cue.to.y, 300);
  EXPECT_LT(d.cue.fromWidth, d.cue.toWidth);

  // Rows count downwards. A cursor at row 100 is above the ball, and the cue has to begin below
  // row 312.6.
  const scene::CueDrawing up = scene::CueFor(ball, r, {200, 100});
  EXPECT_GT(up.cue.from.y, 300 + r);  // below the ball, the cursor above
  // The cursor is about 0.36 pixels from the centre, too near to give a direction, so nothing is
  // drawn.
  EXPECT_FALSE(scene::CueFor(ball, r, {200.3, 300.2}).visible);  // on the centre: no direction
  const scene::CueDrawing inside = scene::CueFor(ball, r, {205, 300});
  EXPECT_TRUE(inside.visible);
  // 5 pixels from the centre give a direction for the cue. The aim line would start 13.6 pixels
  // out, past the cursor, so there is none.
  EXPECT_FALSE(inside.hasAimLine);
}

// Wood is told by red above green above blue and by enough brightness. The cloth colour used
// below, (28, 122, 80), already fails the first comparison.
bool Woody(Colour c) { return RedOf(c) > GreenOf(c) && GreenOf(c) > BlueOf(c) && RedOf(c) > 80; }

TEST(Cue, DrawsAThinLineAndAWoodenCueAndNothingElse) {
  const Colour cloth = Rgb(28, 122, 80);
  Image canvas(800, 600, cloth);
  const double r = 12.6;
  scene::DrawCue(canvas, scene::CueFor({400, 300}, r, {700, 300}));
  // The line: on row 300 from the ball's edge to the cursor, one pixel thick.
  for (int x = 420; x <= 695; x += 25) {
    EXPECT_NE(canvas.At(x, 300), cloth) << x;
    // Rows 298 and 302 have to stay cloth. The rows right beside the line are not looked at, as a
    // soft edge may touch them.
    EXPECT_EQ(canvas.At(x, 298), cloth) << x;
    EXPECT_EQ(canvas.At(x, 302), cloth) << x;
  }
  EXPECT_EQ(canvas.At(705, 300), cloth);  // not past the cursor
  // The cue: behind the ball, a few pixels wide, wood coloured, wider towards the butt.
  const double tip = 400 - r - scene::kCueTipGap;
  const double butt = tip - scene::kCueLengthInRadii * r;
  const int near = static_cast<int>(tip - 30);
  EXPECT_TRUE(Woody(canvas.At(near, 300))) << ColourText(canvas.At(near, 300));
  // 30 pixels behind the tip the wood reaches row 301 but not 303. Near the butt it reaches 302
  // but not 305, which shows the widening.
  EXPECT_TRUE(Woody(canvas.At(near, 301)));
  EXPECT_EQ(canvas.At(near, 303), cloth);
  const int far = static_cast<int>(butt + 10);
  EXPECT_TRUE(Woody(canvas.At(far, 302))) << ColourText(canvas.At(far, 302));
  EXPECT_EQ(canvas.At(far, 305), cloth);
  EXPECT_EQ(canvas.At(static_cast<int>(butt) - 2, 300), cloth) << "the cue ends";
  // This pixel lies between the tip and the ball's edge, in the gap that kCueTipGap leaves.
  EXPECT_EQ(canvas.At(static_cast<int>(tip) + 2, 300), cloth) << "the tip stands off the ball";
  // Nothing on the ball itself, nor anywhere off the two strokes.
  for (int x = 390; x <= 410; ++x) EXPECT_EQ(canvas.At(x, 300), cloth) << x;
  int changed = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      if (canvas.At(x, y) == cloth) continue;
      ++changed;
      // No changed pixel may be more than 4 rows from the row through the ball, since both strokes
      // lie along it.
      EXPECT_LE(std::abs(y - 300), 4) << x << "," << y;
    }
  }
  // The limit is the area the strokes may cover: the cue's length times its greatest width plus 2,
  // and three rows along the 300 pixels to the cursor.
  EXPECT_LT(changed, static_cast<int>(scene::kCueLengthInRadii * r * (scene::kCueButtWidth + 2) + 300 * 3));
}

TEST(Cue, ADottedLineLeavesGapsAndTheCueAsItWas) {
  const Colour cloth = Rgb(28, 122, 80);
  Image solid(800, 600, cloth), dotted(800, 600, cloth);
  scene::CueDrawing cue = scene::CueFor({400, 300}, 12.6, {700, 300});
  scene::DrawCue(solid, cue);
  // Both pictures come from the same cue. This flag is the one thing that differs, so any other
  // difference between them is caused by it.
  cue.dotted = true;
  scene::DrawCue(dotted, cue);
  // Along the line: dots kAimDot long every kAimDot + kAimDotGap pixels, cloth between them.
  int dots = 0, gaps = 0;
  for (int x = 420; x < 690; ++x) {
    // The solid line has no gap on these 270 columns, so the cloth found in the other picture
    // comes from the dotting and not from where the line lies.
    EXPECT_NE(solid.At(x, 300), cloth) << x;
    (dotted.At(x, 300) == cloth ? gaps : dots) += 1;
  }
  EXPECT_GT(gaps, 270 / 2);
  // More than half of the 270 columns have to be cloth and more than a fifth have to be line. The
  // dots are thus shorter than the gaps but still show.
  EXPECT_GT(dots, 270 / 5);
  // The cue itself is not dotted.
  for (int x = 0; x < 380; ++x) EXPECT_EQ(dotted.At(x, 300), solid.At(x, 300)) << x;
}

TEST(Cue, StrokesOffTheCanvasAreClipped) {
  Image canvas(50, 40, 0x102030);
  const Image before = canvas;
  // The cue lies opposite the cursor, so it leads from (-100, -100) to the right and upwards. Both
  // strokes pass above or left of the canvas.
  scene::DrawCue(canvas, scene::CueFor({-100, -100}, 12.6, {-300, -50}));
  EXPECT_EQ(canvas, before);
  // The line is about 92000 pixels long and crosses the canvas near its start, so the part inside
  // has to be drawn although the far end lies way outside.
  scene::DrawCue(canvas, scene::CueFor({25, 20}, 12.6, {60000, -70000}));
  EXPECT_NE(canvas, before);
  // An image without pixels leaves nothing to compare. The drawing call just has to return.
  Image empty;
  scene::DrawCue(empty, scene::CueFor({25, 20}, 12.6, {30, 30}));
}

// FNV-1a over (x, y, colour) of every pixel of `made` that differs from `original`, row by row.
std::uint64_t Fingerprint(const Image& made, const Image& original) {
  std::uint64_t h = 0xCBF29CE484222325u;
  for (int y = 0; y < made.Height(); ++y) {
    for (int x = 0; x < made.Width(); ++x) {
      // The mask keeps the three colour bytes, so a difference in the top byte alone does not
      // count as a changed pixel.
      const Colour c = made.At(x, y) & 0xFFFFFFu;
      if (c == (original.At(x, y) & 0xFFFFFFu)) continue;
      for (const std::uint64_t v : {static_cast<std::uint64_t>(x), static_cast<std::uint64_t>(y), static_cast<std::uint64_t>(c)}) {
        // A whole 64-bit value goes in with one xor and one multiplication, where the usual FNV-1a
        // works byte by byte. The stored prints depend on this, so a library hash cannot take its
        // place. The product wraps modulo 2^64, as unsigned arithmetic does.
        h = (h ^ v) * 0x100000001B3u;
      }
    }
  }
  // Pictures that are alike in every pixel give the start value.
  return h;
}

TEST(ClothArt, PrintsAreThoseTheEndToEndTestsShowThePracticeTable) {
  // tests/pylib/table_art.py makes the same pictures for the practice table under Wine (its test
  // holds the same fingerprints).
  const struct {
    // The cases cover one snooker table and one 8-ball table, since the artwork is laid out by
    // layout.
    int layout;
    std::uint64_t faint, round, spots;
  } cases[] = {{1, 0x35146D73D53DF6B1u, 0x3743EE211F4364DFu, 0x3E3FEEDC5169CA28u},
               {3, 0xBDDBC33DE581B048u, 0x57B27BCC4D46D41Cu, 0xA5CFC477A580D469u}};
  for (const auto& c : cases) {
    const Image original = assets::DrawTable(c.layout).image;
    EXPECT_EQ(Fingerprint(scene::WithFaintLogo(original, c.layout), original), c.faint) << c.layout;
    EXPECT_EQ(Fingerprint(scene::WithRoundLogo(original, c.layout), original), c.round) << c.layout;
    EXPECT_EQ(Fingerprint(scene::WithSpotsAndLines(original, c.layout), original), c.spots) << c.layout;
    // Only the cloth changes; the prints lie on it.
    for (const scene::Artwork artwork : scene::kArtworks) {
      const Image made = scene::WithArtwork(original, c.layout, artwork);
      long long off = 0, on = 0;
      for (int y = 0; y < made.Height(); ++y) {
        for (int x = 0; x < made.Width(); ++x) {
          const bool cloth = scene::IsClothPixel(original, c.layout, x, y);
          const bool changed = made.At(x, y) != original.At(x, y);
          // Two counts have to stay zero: changed pixels off the cloth, and cloth pixels left as
          // they were. The second means that an artwork recolours the whole cloth, not just the
          // part under its print.
          off += changed && !cloth;
          on += cloth && !changed;
        }
      }
      EXPECT_EQ(off, 0) << scene::ArtworkName(artwork);
      EXPECT_EQ(on, 0) << scene::ArtworkName(artwork);
    }
  }
}

// --- the table's state ------------------------------------------------------------------------------

Image Picture(int layout) {
  // Each call draws the picture afresh. The fixture below keeps the results, since its tests ask
  // for the same layouts again and again.
  Image picture = assets::DrawTable(layout).image;
  return picture;
}

// The fixture builds scenes whose built-in pictures come from the drawing code and not from files.
// BuiltIn draws a layout's picture when it is first wanted and keeps it, and Make hands scenes a
// way to call BuiltIn.
class PracticeScene : public ::testing::Test {
 protected:
  const Image* BuiltIn(int layout) {
    // There are pictures for layouts 1 to 4 only. A null pointer tells the scene that there is
    // none.
    if (layout < 1 || layout > 4) return nullptr;
    auto& slot = pictures_[static_cast<std::size_t>(layout)];
    // An empty slot means not drawn yet. The pointer returned leads into the fixture's array and
    // stays valid until the test ends.
    if (slot.Empty()) slot = Picture(layout);
    return &slot;
  }
  Scene Make(SceneSetup setup) {
    // The lambda holds the fixture's address, so a scene must not outlive the fixture. The scenes
    // here are local to a test body and end before it.
    return Scene(std::move(setup), [this](int layout) { return BuiltIn(layout); });
  }
  // Five slots let a layout number be the index directly. Slot 0 stays empty.
  Image pictures_[5];
};

// Pixels that differ from `background` lie within a pixel of some ball, and every ball's middle
// differs.
void ExpectBallsOnlyWhereTheyStand(const Image& frame, const Image& background,
                                   const std::vector<scene::BallCentre>& balls, std::size_t count, double r) {
  for (int y = 0; y < frame.Height(); ++y) {
    for (int x = 0; x < frame.Width(); ++x) {
      if (frame.At(x, y) == background.At(x, y)) continue;
      bool near = false;
      // One pixel beyond the radius is allowed for the blended edge. The loop stops at the first
      // ball that is near enough.
      for (std::size_t i = 0; i < count && !near; ++i) near = Distance({double(x), double(y)}, balls[i]) <= r + 1;
      // The assertion ends this helper at the first stray pixel, which spares thousands of like
      // failures. The calling test goes on.
      ASSERT_TRUE(near) << "pixel " << x << "," << y << " changed away from every ball";
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    // Centres may have fractions, so the pixel nearest to the middle is taken.
    const int x = static_cast<int>(std::lround(balls[i].x)), y = static_cast<int>(std::lround(balls[i].y));
    EXPECT_NE(frame.At(x, y), background.At(x, y)) << "ball " << i;
  }
}

TEST_F(PracticeScene, BallsAreShadedWithTheCueBallWhite) {
  SceneSetup setup;
  // With no names given, the balls are taken in the order of the set: the cue ball first, then
  // balls 1 and 2.
  setup.balls = {{100, 100}, {300, 300}, {500, 200}};
  Scene scene = Make(setup);
  // Start returns an error text, and an empty one means success. It comes before anything else is
  // asked of a scene throughout these tests.
  ASSERT_EQ(scene.Start(scene.DefaultSize()), "");
  const Image& frame = scene.Frame();
  const Image plain(800, 600, kPlainCloth);
  ExpectBallsOnlyWhereTheyStand(frame, plain, scene.Balls(), 3, 12.6);
  std::set<Colour> colours;
  for (int y = 90; y <= 110; ++y) {
    for (int x = 90; x <= 110; ++x) colours.insert(frame.At(x, y));
  }
  EXPECT_GT(colours.size(), 40u) << "a shaded ball shows many colours";
  const Colour middle = frame.At(100, 100);
  EXPECT_GT(std::min({RedOf(middle), GreenOf(middle), BlueOf(middle)}), 200u) << ColourText(middle);
  // The edge is blended: a pixel partly on the ball lies between the cloth and the ball inside it.
  const Colour rim = frame.At(109, 109), inner = frame.At(108, 108);
  // Pixel (109, 109) is 9 * sqrt(2), about 12.7, from the centre. That is just past the radius of
  // 12.6, so the ball covers part of it. Pixel (108, 108) at about 11.3 is well inside. The blend
  // therefore has to lie between the two.
  EXPECT_GT(RedOf(rim), RedOf(kPlainCloth)) << ColourText(rim);
  EXPECT_LT(RedOf(rim), RedOf(inner)) << ColourText(rim) << " " << ColourText(inner);
  // Ball 1 of the 8-ball set is yellow: much red and green, little blue.
  const Colour one = frame.At(306, 306);
  EXPECT_GT(RedOf(one), 2 * BlueOf(one) + 40) << ColourText(one);
}

TEST_F(PracticeScene, NamedBallsAreDrawnAsThatBall) {
  // Only the black and a stripe left on the 8-ball table, and the cue ball: drawn exactly as the
  // set's balls 8 and 11 (and 0), not as balls 1 and 2 of the order.
  SceneSetup setup;
  setup.layout = 3;
  setup.balls = {{200, 150}, {300, 200}, {400, 220}};
  // An empty name leaves the ball to its place in the order, here 0, the cue ball.
  setup.ballNames = {"", "8", "11"};
  Scene scene = Make(setup);
  ASSERT_EQ(scene.Start(scene.DefaultSize()), "");
  const Image& frame = scene.Frame();
  const TableGeometry table = scene.Geometry();
  int looked = 0;
  for (const auto& [index, centre] : {std::pair{0, scene::BallCentre{200, 150}}, {8, {300, 200}}, {11, {400, 220}}}) {
    // The single ball is drawn on black and not on the cloth. That does not matter for the 11 by
    // 11 block compared, whose corners are about 7.1 pixels from the centre and so fully covered
    // by the ball.
    Image alone(frame.Width(), frame.Height(), 0);
    scene::DrawShadedBall(alone, centre.x, centre.y, table.radius, scene::LookOf(table.set, index));
    for (int y = static_cast<int>(centre.y) - 5; y <= static_cast<int>(centre.y) + 5; ++y) {
      for (int x = static_cast<int>(centre.x) - 5; x <= static_cast<int>(centre.x) + 5; ++x) {
        EXPECT_EQ(frame.At(x, y), alone.At(x, y)) << "ball " << index << " at " << x << "," << y;
        ++looked;
      }
    }
  }
  // The count shows that the comparison ran over all three blocks of 11 * 11 = 121 pixels.
  EXPECT_EQ(looked, 3 * 121);
  // Shown as a snooker table (key 1), names of the 8-ball set fall back to the order.
  ASSERT_TRUE(scene.ShowLayout(1));
  const Image& snooker = scene.Frame();
  Image alone(snooker.Width(), snooker.Height(), 0);
  const TableGeometry s = scene.Geometry();
  // Ball 1 was named "8", which the snooker set lacks, so it has to appear as that set's ball 1, a
  // red.
  scene::DrawShadedBall(alone, scene.Balls()[1].x, scene.Balls()[1].y, s.radius, scene::LookOf(s.set, 1));
  const int x = static_cast<int>(scene.Balls()[1].x), y = static_cast<int>(scene.Balls()[1].y);
  EXPECT_EQ(snooker.At(x, y), alone.At(x, y));
}

TEST_F(PracticeScene, RandomBallsRepeatForASeedAndAShuffleMovesThemAll) {
  SceneSetup setup;
  setup.layout = 3;
  setup.placement = Placement::Random;
  setup.ballCount = 16;
  setup.seed = 99;
  Scene a = Make(setup), b = Make(setup);
  // Make takes the setup by value, so changing it here leaves the scenes a and b with seed 99.
  setup.seed = 100;
  Scene c = Make(setup);
  for (Scene* s : {&a, &b, &c}) ASSERT_EQ(s->Start(s->DefaultSize()), "");
  EXPECT_EQ(a.Balls(), b.Balls());
  EXPECT_NE(a.Balls(), c.Balls());
  // A copy is needed, as the shuffle replaces the places that are compared below.
  const auto before = a.Balls();
  ASSERT_TRUE(a.Shuffle());
  ASSERT_TRUE(b.Shuffle());
  // Equal seeds have to stay in step over a shuffle as well as at the start.
  EXPECT_EQ(a.Balls(), b.Balls());
  ASSERT_EQ(a.Balls().size(), 16u);
  int moved = 0;
  for (std::size_t i = 0; i < 16; ++i) moved += a.Balls()[i] == before[i] ? 0 : 1;
  // No ball may keep its old place. This holds for the fixed seed, as a draw could in principle
  // hit the same place again.
  EXPECT_EQ(moved, 16);
  const Image background = MakeBackground(3, BuiltIn(3), a.WindowSize());
  ExpectBallsOnlyWhereTheyStand(a.Frame(), background, a.Balls(), 16, a.Geometry().radius);
}

TEST_F(PracticeScene, TheFirstShuffleBreaksTheRackAndGivenBallsShuffleToo) {
  SceneSetup setup;
  setup.layout = 1;
  setup.placement = Placement::Rack;
  Scene racked = Make(setup);
  ASSERT_EQ(racked.Start(racked.DefaultSize()), "");
  EXPECT_EQ(racked.Balls(), Rack(scene::LayoutGeometry(1)));
  ASSERT_TRUE(racked.Shuffle());
  EXPECT_EQ(racked.Balls().size(), 22u);
  EXPECT_NE(racked.Balls(), Rack(scene::LayoutGeometry(1)));

  SceneSetup given;
  given.balls = {{100, 100}, {130, 100}};  // touching: placed by hand
  Scene hand = Make(given);
  ASSERT_EQ(hand.Start(hand.DefaultSize()), "");
  ASSERT_TRUE(hand.Shuffle());
  ASSERT_EQ(hand.Balls().size(), 2u);
  // Places given by hand are taken as they are, but after a shuffle they have to follow the
  // spacing of random places.
  EXPECT_TRUE(scene::KeepApart(hand.Balls()[0], hand.Balls()[1], 12.6));
}

TEST_F(PracticeScene, KeysRackAndPlaceAgainForTheNewTable) {
  SceneSetup setup;
  setup.layout = 3;
  setup.placement = Placement::Rack;
  Scene racked = Make(setup);
  ASSERT_EQ(racked.Start(racked.DefaultSize()), "");
  ASSERT_TRUE(racked.ShowLayout(2));
  EXPECT_EQ(racked.WindowSize(), (Size{1024, 768}));
  // A rack is built anew for the table shown, so changing from an 8-ball to a snooker table takes
  // it from 16 balls to 22.
  EXPECT_EQ(racked.Balls(), Rack(scene::LayoutGeometry(2)));
  EXPECT_EQ(racked.VisibleCount(), 22u);

  // 22 balls by hand on a snooker table: the 8-ball table shows the first 16, and all come back.
  SceneSetup given;
  given.layout = 1;
  // The row runs from x = 60 to 690 in steps of 30. That is more than two radii, so the balls do
  // not overlap and a place belongs to one ball.
  for (int i = 0; i < 22; ++i) given.balls.push_back({60.0 + 30 * i, 200});
  Scene hand = Make(given);
  ASSERT_EQ(hand.Start(hand.DefaultSize()), "");
  ASSERT_TRUE(hand.ShowLayout(4));
  EXPECT_EQ(hand.VisibleCount(), 16u);
  // Ball 17 at x = 570 is hidden on the 8-ball table and cannot be taken there. Ball 15 at x = 510
  // is the last one shown.
  EXPECT_EQ(hand.BallAt(60 + 30 * 17, 200), -1);
  EXPECT_EQ(hand.BallAt(60 + 30 * 15, 200), 15);
  ASSERT_TRUE(hand.ShowLayout(1));
  EXPECT_EQ(hand.VisibleCount(), 22u);
  EXPECT_EQ(hand.Balls(), given.balls);  // keys never move balls placed by hand

  SceneSetup random;
  random.layout = 2;
  random.placement = Placement::Random;
  random.ballCount = 20;
  Scene randomly = Make(random);
  ASSERT_EQ(randomly.Start(randomly.DefaultSize()), "");
  ASSERT_TRUE(randomly.ShowLayout(3));
  // Unlike balls placed by hand, random ones are drawn again for the new table, and the list
  // itself shrinks from 20 to the set's 16.
  EXPECT_EQ(randomly.Balls().size(), 16u);  // as many as the 8-ball set has
  const scene::PixelRect box = scene::CentreBox(randomly.Geometry(), {0, 0, 799, 599});
  for (const auto& b : randomly.Balls()) EXPECT_TRUE(b.x >= box.left && b.x <= box.right && b.y >= box.top && b.y <= box.bottom);
}

TEST_F(PracticeScene, DraggingMovesOneBallAndTheTopmostIsTaken) {
  SceneSetup setup;
  setup.balls = {{200, 200}, {210, 200}};
  Scene scene = Make(setup);
  ASSERT_EQ(scene.Start(scene.DefaultSize()), "");
  // Column 205 is 5 pixels from both centres. The ball later in the list is drawn on top, so it is
  // the one taken.
  EXPECT_EQ(scene.BallAt(205, 200), 1);
  // Here ball 0 is 10 pixels away and ball 1 is 20, outside its radius.
  EXPECT_EQ(scene.BallAt(190, 200), 0);
  EXPECT_EQ(scene.BallAt(300, 300), -1);
  const Image before = scene.Frame();
  scene.MoveBall(1, {400, 300});
  scene.MoveBall(7, {1, 1});  // no such ball: nothing happens
  EXPECT_EQ(scene.Balls(), (std::vector<scene::BallCentre>{{200, 200}, {400, 300}}));
  EXPECT_NE(scene.Frame().At(400, 300), before.At(400, 300));
  // This pixel lay on ball 1 before the drag and is 22 pixels from ball 0, so it has to show the
  // bare cloth again.
  EXPECT_EQ(scene.Frame().At(222, 200), kPlainCloth);
}

TEST_F(PracticeScene, TheCueFollowsTheCursorOnlyWhenAskedFor) {
  SceneSetup setup;
  setup.balls = {{200, 300}, {600, 100}};
  setup.cue = true;
  Scene scene = Make(setup);
  ASSERT_EQ(scene.Start(scene.DefaultSize()), "");
  // A copy keeps the picture as it was before the cursor moved. The later frames are copied for
  // the same reason.
  const Image bare = scene.Frame();  // no cursor yet: no cue
  scene.SetCursor({500, 300});
  const Image right = scene.Frame();
  EXPECT_EQ(bare.At(350, 300), kPlainCloth);
  EXPECT_NE(right.At(350, 300), kPlainCloth);
  // The cursor is to the right of the cue ball, so the cue lies to its left.
  EXPECT_TRUE(Woody(right.At(150, 300)));
  scene.SetCursor({200, 500});
  const Image down = scene.Frame();
  // The old line and the old cue have to be gone after the move. The last expectation of this
  // group tests the same for the place of the cue.
  EXPECT_EQ(down.At(350, 300), kPlainCloth);
  EXPECT_NE(down.At(200, 400), kPlainCloth);
  EXPECT_TRUE(Woody(down.At(200, 250)));
  EXPECT_EQ(down.At(150, 300), kPlainCloth);

  setup.cue = false;
  Scene plain = Make(setup);
  ASSERT_EQ(plain.Start(plain.DefaultSize()), "");
  plain.SetCursor({500, 300});
  EXPECT_EQ(plain.Frame().At(350, 300), kPlainCloth);
}

TEST_F(PracticeScene, AGivenPictureReplacesItsLayoutOrStandsAlone) {
  // A picture of layout 3 with its cloth a shade darker: shown for --layout 3 at 800 x 600.
  Image own = Picture(3);
  for (int y = 100; y < 400; ++y) {
    // Taking one from the green byte is too little to see, but it is enough for the exact
    // comparisons below to tell this picture from the built-in one.
    for (int x = 100; x < 700; ++x) own.Set(x, y, own.At(x, y) - 0x000100);
  }
  SceneSetup setup;
  setup.layout = 3;
  setup.ownPicture = &own;
  setup.balls = {{300, 250}};
  Scene scene = Make(setup);
  EXPECT_EQ(scene.DefaultSize(), (Size{800, 600}));
  ASSERT_EQ(scene.Start(scene.DefaultSize()), "");
  // The expected background is built from the given picture, so the frame away from the ball has
  // to come from it and not from the built-in layout 3.
  const Image background = MakeBackground(3, &own, {800, 600});
  ExpectBallsOnlyWhereTheyStand(scene.Frame(), background, scene.Balls(), 1, 12.6);
  EXPECT_EQ(scene.Frame().At(400, 300), own.At(400, 300));
  ASSERT_TRUE(scene.ShowLayout(1));  // the built-in snooker table
  EXPECT_EQ(scene.Frame().At(400, 300), BuiltIn(1)->At(400, 300));
  ASSERT_TRUE(scene.ShowLayout(3));  // layout 3 is the given picture again
  EXPECT_EQ(scene.Frame().At(400, 300), own.At(400, 300));

  // Without a layout: the picture's own table, recognised for the balls; the window takes its width.
  SceneSetup alone;
  Image snooker = Picture(2);
  alone.ownPicture = &snooker;
  alone.placement = Placement::Rack;
  Scene two = Make(alone);
  EXPECT_EQ(two.DefaultSize(), (Size{1024, 768}));
  ASSERT_EQ(two.Start(two.DefaultSize()), "");
  EXPECT_EQ(two.Geometry().set, BallSet::Snooker);
  EXPECT_EQ(two.Balls(), Rack(scene::LayoutGeometry(2)));
  // The geometry is recognised as layout 2's, yet the scene does not count as showing layout 2.
  // Only the key below makes it the numbered layout.
  EXPECT_FALSE(two.Layout());
  ASSERT_TRUE(two.ShowLayout(2));  // the key shows the built-in picture
  // Row 700 lies below the built-in picture, where the window shows its panel.
  EXPECT_EQ(two.Frame().At(500, 700), kPanel);

  // A picture of no known table: an 8-ball table over the whole picture.
  Image strange(640, 480, Rgb(90, 30, 30));
  alone.ownPicture = &strange;
  alone.placement = Placement::Random;
  alone.ballCount = 16;
  Scene odd = Make(alone);
  EXPECT_EQ(odd.DefaultSize(), (Size{640, 600}));
  ASSERT_EQ(odd.Start(odd.DefaultSize()), "");
  EXPECT_EQ(odd.Geometry().set, BallSet::EightBall);
  // The picture's last row is 479. The balls have to stay on the picture, although the window
  // reaches down to row 599.
  for (const auto& b : odd.Balls()) EXPECT_LE(b.y + 12.6, 479);
  EXPECT_EQ(odd.Frame().At(5, 590), kPanel);
}

TEST(PracticeWindow, PictureSizes) {
  // The width is the picture's, at most 4096. The height is at least 600, or 768 for the wide
  // pictures here, follows a taller picture and also stops at 4096: 640 by 700 keeps its 700,
  // while 9000 becomes 4096.
  const struct {
    int w, h;
    Size expected;
  } cases[] = {{800, 462, {800, 600}},  {1024, 587, {1024, 768}}, {640, 700, {640, 700}},
               {5000, 100, {4096, 768}}, {1, 1, {1, 600}},       {800, 9000, {800, 4096}}};
  for (const auto& c : cases) EXPECT_EQ(PictureWindowSize(Image(c.w, c.h)), c.expected) << c.w << "x" << c.h;
  EXPECT_EQ(LayoutWindowSize(std::nullopt), (Size{800, 600}));
  EXPECT_EQ(LayoutWindowSize(4), (Size{1024, 768}));
}

TEST(PracticeWindow, TintTouchesOnlyThePictureInsideTheBox) {
  const Image picture(100, 80, Rgb(10, 250, 30));
  // The box reaches past the picture and the window. The tint has to stop at the picture's edge,
  // so the 20 columns and rows of panel round it keep their colour.
  const Image tinted = MakeBackground(std::nullopt, &picture, {120, 100}, 10, {20, 20, 200, 200});
  // Column 19 and row 19 are the last ones outside the box, which begins at 20 and includes it.
  EXPECT_EQ(tinted.At(19, 50), picture.At(19, 50));
  EXPECT_EQ(tinted.At(50, 19), picture.At(50, 19));
  // 250 + 10 would be 260, more than a byte holds, so the tint is taken off and gives 240.
  EXPECT_EQ(tinted.At(20, 20), Rgb(10, 240, 30));  // would overflow: less green
  EXPECT_EQ(tinted.At(99, 79), Rgb(10, 240, 30));
  EXPECT_EQ(tinted.At(110, 50), kPanel);
  EXPECT_EQ(tinted.At(50, 90), kPanel);
}

TEST_F(PracticeScene, BallsThatDoNotFitTheWindowAreRefused) {
  SceneSetup setup;
  setup.placement = Placement::Random;
  setup.ballCount = 16;
  Scene scene = Make(setup);
  const std::string error = scene.Start({120, 90});
  EXPECT_NE(error.find("16 balls do not fit"), std::string::npos) << error;
  // A refused start does not spoil the scene. The same one has to start when the window is large
  // enough.
  EXPECT_EQ(scene.Start({800, 600}), "");
}

TEST_F(PracticeScene, TheUnknownTableKeepsItsBallsInsideTheFrame) {
  SceneSetup setup;
  setup.layout = 0;
  setup.placement = Placement::Random;
  setup.ballCount = 16;
  setup.seed = 3;
  Scene scene = Make(setup);
  ASSERT_EQ(scene.Start(scene.DefaultSize()), "");
  const Image& frame = scene.Frame();
  for (const auto& b : scene.Balls()) {
    EXPECT_GE(b.x - 12.6, kUnknownFrameWidth);
    // At the top the balls have to keep clear of the strip as well as the frame below it, so this
    // limit is larger than the one at the left.
    EXPECT_GE(b.y - 12.6, kUnknownStripHeight + kUnknownFrameWidth);
    EXPECT_LE(b.x + 12.6, 800 - kUnknownFrameWidth);
  }
  EXPECT_EQ(frame.At(10, 15), kFrameProbeColour);
}

// --- a game -----------------------------------------------------------------------------------------

// The tables a game is played on: the four layouts, the plain and the unknown table.
std::vector<std::pair<std::string, scene::TableGeometry>> GameTables() {
  std::vector<std::pair<std::string, scene::TableGeometry>> tables;
  for (int layout = 1; layout <= 4; ++layout) tables.push_back({"layout " + std::to_string(layout), scene::LayoutGeometry(layout)});
  // Box ends are included, so 0 to 799 and 0 to 599 cover a window of 800 by 600.
  tables.push_back({"plain", scene::BoxGeometry({0, 0, 799, 599}, BallSet::EightBall, 12.6)});
  tables.push_back({"unknown", scene::BoxGeometry({40, 65, 759, 559}, BallSet::EightBall, 12.6)});
  return tables;
}

// No two balls on the table overlap, and every one lies wholly on the field.
void ExpectOnTheClothApart(const scene::Game& game, const scene::TableGeometry& g) {
  const auto& balls = game.Balls();
  for (std::size_t i = 0; i < balls.size(); ++i) {
    // A pocketed ball keeps its entry in the list so that indexes stay fixed. Its stored place
    // means nothing for this test.
    if (!game.OnTable()[i]) continue;
    EXPECT_GE(balls[i].x - g.radius - 1, g.field.left) << i;
    EXPECT_LE(balls[i].x + g.radius + 1, g.field.right) << i;
    EXPECT_GE(balls[i].y - g.radius - 1, g.field.top) << i;
    EXPECT_LE(balls[i].y + g.radius + 1, g.field.bottom) << i;
    for (std::size_t j = i + 1; j < balls.size(); ++j) {
      if (game.OnTable()[j]) {
        EXPECT_GE(Distance(balls[i], balls[j]), 2 * g.radius) << i << " and " << j;
      }
    }
  }
}

TEST(Game, TheBreakScattersThePackAndEveryLaterShotMovesTheCueBallAndOneObjectBall) {
  for (const auto& [name, g] : GameTables()) {
    SCOPED_TRACE(name);
    const bool snooker = g.set == BallSet::Snooker;
    // The seed is fixed, so the 300 shots below are the same on every run, and the limits at the
    // end either hold or fail for good.
    scene::Game game(g, {0, 0, 1023, 767}, 7);
    EXPECT_EQ(game.Balls(), Rack(g));
    int plain = 0, pocketed = 0, seconds = 0, breaks = 0, racks = 0;
    for (int n = 0; n < 300; ++n) {
      const auto before = game.Balls();
      const auto onBefore = game.OnTable();
      game.CueHolds();  // the player aims between shots
      const scene::ShotResult shot = game.Shoot();
      // The number goes up with every call of Shoot, including one that only racks the balls.
      EXPECT_EQ(shot.number, n + 1);
      ExpectOnTheClothApart(game, g);
      // A ball counts as changed if its place or its being on the table differs. Comparing places
      // alone could miss a ball that was pocketed.
      std::vector<int> changed;
      for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] != game.Balls()[i] || onBefore[i] != game.OnTable()[i]) changed.push_back(static_cast<int>(i));
      }
      // Racking takes a shot of its own, after which the balls stand unbroken. The break is a
      // later shot.
      if (shot.racked) {
        ++racks;
        EXPECT_EQ(game.Balls(), Rack(g));
        continue;
      }
      if (shot.broke) {
        ++breaks;
        // The cue ball and the pack move; snooker's colours stay on their spots.
        for (int i = 0; i < static_cast<int>(before.size()); ++i) {
          // Indexes below kYellow are the cue ball and the reds. At 8-ball the whole set moves.
          const bool moves = !snooker || i < scene::kYellow;
          EXPECT_EQ(before[static_cast<std::size_t>(i)] != game.Balls()[static_cast<std::size_t>(i)], moves) << i;
        }
        continue;
      }
      ++plain;
      // The list has a fixed order: the cue ball, then the object ball, then possibly a second
      // ball that was pushed. The lines below rely on these positions.
      ASSERT_GE(shot.moved.size(), 2u);
      EXPECT_EQ(shot.moved[0], 0) << "the cue ball moves";
      EXPECT_GE(Distance(before[0], game.Balls()[0]), 2 * g.radius);
      const int object = shot.moved[1];
      EXPECT_GE(object, 1);
      // A colour potted while reds remain goes back to a spot and is listed as respotted, not as
      // pocketed. Both count as a pot here, but only a pocketed ball leaves the table, as the next
      // expectations require.
      const bool potted = !shot.pocketed.empty() || !shot.respotted.empty();
      pocketed += potted ? 1 : 0;
      EXPECT_EQ(game.OnTable()[static_cast<std::size_t>(object)], shot.pocketed.empty());
      const auto o = static_cast<std::size_t>(object);
      // A potted ball is left out, since one that is respotted may return to the very place it was
      // played from.
      if (!potted) {
        EXPECT_GE(Distance(before[o], game.Balls()[o]), 2 * g.radius);
      }
      if (shot.moved.size() == 3) {
        ++seconds;
        const auto second = static_cast<std::size_t>(shot.moved[2]);
        EXPECT_TRUE(game.OnTable()[second]);
        EXPECT_LE(Distance(before[second], game.Balls()[second]), scene::kSecondBallPushRadii * g.radius + 0.01);
      }
      EXPECT_LE(shot.moved.size(), 3u);
      // Every other ball stays exactly where it was.
      for (const int i : changed) {
        // Every changed ball has to be listed, but not the other way round: a colour respotted
        // where it stood is listed without having changed.
        EXPECT_NE(std::find(shot.moved.begin(), shot.moved.end(), i), shot.moved.end()) << "ball " << i << " moved";
      }
    }
    EXPECT_GE(breaks, 1);
    EXPECT_GE(racks, 1) << "a game ends and the balls are racked anew";
    // The game starts with a rack that no shot made, so there is one break more than there are
    // racking shots.
    EXPECT_EQ(breaks, racks + 1);
    // The shares below need enough shots to mean something. With 150 of them chance alone moves a
    // share by about 4 points, against the margin of 12.
    ASSERT_GT(plain, 150);
    EXPECT_NEAR(100.0 * pocketed / plain, scene::kPotPercent, 12.0);
    EXPECT_NEAR(100.0 * seconds / plain, scene::kSecondBallPercent, 12.0);
  }
}

TEST(Game, SnookerColoursGoBackToTheirSpotsWhileRedsRemain) {
  for (int layout : {1, 2}) {
    SCOPED_TRACE(layout);
    const scene::TableGeometry g = scene::LayoutGeometry(layout);
    const scene::SnookerSpots spots = scene::SnookerSpotsOf(g.cloth);
    // The order is that of the ball indexes from kYellow on, which lets the code below look up a
    // colour's own spot by subtraction.
    const scene::BallCentre spotOf[6] = {spots.yellow, spots.green, spots.brown, spots.blue, spots.pink, spots.black};
    scene::Game game(g, {0, 0, 1023, 767}, 21);
    int respotted = 0, gone = 0;
    for (int n = 0; n < 200; ++n) {
      // The reds are counted before the shot, because the shot itself may change which of them are
      // on the table.
      const bool redsBefore = n > 0 && std::any_of(game.OnTable().begin() + 1, game.OnTable().begin() + scene::kYellow,
                                                   [](bool on) { return on; });
      const scene::ShotResult shot = game.Shoot();
      if (shot.racked || shot.broke) continue;
      for (const int colour : shot.respotted) {
        ++respotted;
        EXPECT_TRUE(redsBefore);
        EXPECT_TRUE(game.OnTable()[static_cast<std::size_t>(colour)]);
        // On a spot, or beside its own on the line through it.
        const scene::BallCentre at = game.Balls()[static_cast<std::size_t>(colour)];
        const bool onSpot = std::any_of(std::begin(spotOf), std::end(spotOf), [&](auto s) { return s == at; });
        // If its own spot is taken, a colour may go to another spot or stay level with its own,
        // moved along the table's length.
        EXPECT_TRUE(onSpot || at.y == spotOf[colour - scene::kYellow].y) << colour;
      }
      for (const int ball : shot.pocketed) {
        EXPECT_FALSE(game.OnTable()[static_cast<std::size_t>(ball)]);
        if (ball >= scene::kYellow) {
          ++gone;
          // Colours may leave for good only when no red was on the table before the shot.
          EXPECT_FALSE(redsBefore) << "a colour left the table while reds remained";
        }
      }
    }
    // Both rules have to have been met several times, or the expectations in the loop would have
    // proved little.
    EXPECT_GT(respotted, 3);
    EXPECT_GT(gone, 3);
  }
}

TEST(Game, RepeatsForASeedAndTheCueAimsAtTheNextObjectBall) {
  const scene::TableGeometry g = scene::LayoutGeometry(3);
  scene::Game a(g, {0, 0, 799, 599}, 5), b(g, {0, 0, 799, 599}, 5), c(g, {0, 0, 799, 599}, 6);
  bool differs = false;
  for (int n = 0; n < 40; ++n) {
    const auto holds = a.CueHolds();
    // Games b and c get the same calls in the same order as a. Comparing two games by seed is fair
    // only if they were also played alike.
    b.CueHolds();
    c.CueHolds();
    // The places are kept from before the shot, as the aim is compared with where the object ball
    // stood and not with where it went.
    const auto before = a.Balls();
    if (holds.empty()) {  // no object ball is left: the next shot racks anew, no cue before it
      EXPECT_TRUE(a.Shoot().racked);
      b.Shoot();
      c.Shoot();
      continue;
    }
    ASSERT_LE(holds.size(), 3u);
    ASSERT_GE(holds.size(), 2u);
    EXPECT_GE(holds.front().at, 0.45);
    EXPECT_LE(holds.back().at, 0.90);
    for (std::size_t k = 1; k < holds.size(); ++k) {
      // The holds come in time order with no two at the same moment.
      EXPECT_GT(holds[k].at, holds[k - 1].at);
      // Half a radius is 6.3 pixels for balls of 12.6, so a new hold is a visible change of aim.
      EXPECT_GE(Distance(holds[k].aim, holds[k - 1].aim), 0.5 * g.radius) << "the angle changes";
    }
    const scene::ShotResult shot = a.Shoot();
    b.Shoot();
    c.Shoot();
    EXPECT_EQ(a.Balls(), b.Balls());
    EXPECT_EQ(a.OnTable(), b.OnTable());
    // One differing shot among the 40 is enough. Some shots, such as racking, may well agree
    // between seeds.
    differs = differs || a.Balls() != c.Balls();
    if (shot.broke || shot.racked) continue;
    // The first hold aims at the ball the shot then plays (within the cue's sideways play).
    EXPECT_LE(Distance(holds.front().aim, before[static_cast<std::size_t>(shot.moved[1])]), 1.5 * g.radius + 0.01);
  }
  EXPECT_TRUE(differs);
}

TEST_F(PracticeScene, AMovingPanelChangesBelowThePictureOnly) {
  SceneSetup setup;
  setup.layout = 3;
  setup.placement = Placement::Rack;
  setup.movingPanel = true;
  Scene scene = Make(setup);
  ASSERT_EQ(scene.Start(scene.DefaultSize()), "");
  scene.SetClock(0);
  const Image first = scene.Frame();
  // Half a step is still within step 0, so the picture may not change yet.
  scene.SetClock(kPanelStepMs / 2);
  EXPECT_EQ(scene.Frame(), first) << "the same step";
  scene.SetClock(7 * kPanelStepMs);
  const Image later = scene.Frame();
  int below = 0;
  for (int y = 0; y < later.Height(); ++y) {
    for (int x = 0; x < later.Width(); ++x) {
      if (later.At(x, y) == first.At(x, y)) continue;
      // The picture ends at kPictureHeight[3] and the panel begins there. A change above that row
      // would be one on the table itself.
      ASSERT_GE(y, kPictureHeight[3]) << x << "," << y;
      ++below;
    }
  }
  EXPECT_GT(below, 20);
  // Without it, the panel stands still.
  setup.movingPanel = false;
  Scene still = Make(setup);
  ASSERT_EQ(still.Start(still.DefaultSize()), "");
  const Image before = still.Frame();
  still.SetClock(7 * kPanelStepMs);
  EXPECT_EQ(still.Frame(), before);
}

TEST_F(PracticeScene, AGameDrawsPocketedBallsNoMoreAndHoldsTheCueWhereThePlayerDoes) {
  SceneSetup setup;
  setup.layout = 3;
  setup.placement = Placement::Game;
  setup.seed = 4;
  setup.cue = true;
  Scene scene = Make(setup);
  ASSERT_EQ(scene.Start(scene.DefaultSize()), "");
  EXPECT_EQ(scene.Balls(), Rack(scene::LayoutGeometry(3)));
  // The cue ball does stand at this place, but in a game no ball can be taken.
  EXPECT_EQ(scene.BallAt(static_cast<int>(scene.Balls()[0].x), static_cast<int>(scene.Balls()[0].y)), -1)
      << "no dragging in a game";
  const Image racked = scene.Frame();
  scene.SetCursor({700, 300});
  EXPECT_EQ(scene.Frame(), racked) << "the cue does not follow the mouse in a game";
  const auto holds = scene.CueHolds();
  ASSERT_FALSE(holds.empty());
  // In a game the cue goes where this call puts it. The aim comes from the game's own holds.
  scene.HoldCue(holds[0].aim);
  EXPECT_NE(scene.Frame(), racked);
  // Play until a shot pockets a ball: where it stood the table shows again.
  const Image background = MakeBackground(3, BuiltIn(3), scene.WindowSize());
  for (int n = 0; n < 30; ++n) {
    const auto before = scene.Balls();
    const auto shot = scene.Shoot();
    ASSERT_TRUE(shot);
    EXPECT_EQ(scene.ShotsPlayed(), n + 1);
    const Image& frame = scene.Frame();
    // Breaks and shots without a pocketed ball are passed over, as they leave no single empty
    // place to look at.
    if (shot->pocketed.empty() || shot->broke) continue;
    const auto gone = static_cast<std::size_t>(shot->pocketed[0]);
    EXPECT_FALSE(scene.OnTable()[gone]);
    const int x = static_cast<int>(std::lround(before[gone].x)), y = static_cast<int>(std::lround(before[gone].y));
    bool covered = false;  // another ball may have rolled onto the place
    for (std::size_t i = 0; i < scene.Balls().size(); ++i) {
      // Any ball within 27.2 pixels counts as covering the place. That is more than the disc
      // itself reaches, so its soft edge is allowed for too.
      covered = covered || (scene.OnTable()[i] && Distance(scene.Balls()[i], before[gone]) < 2 * 12.6 + 2);
    }
    if (!covered) {
      EXPECT_EQ(frame.At(x, y), background.At(x, y));
    }
    EXPECT_EQ(PlayLogBalls(scene.ShotsPlayed(), scene.Balls(), scene.OnTable()).find("null") != std::string::npos, true);
    // The first pocketed ball settles the test. Coming out of the loop means that none was seen,
    // which is a failure.
    return;
  }
  ADD_FAILURE() << "no ball was pocketed in 30 shots";
}

TEST(PlayLog, OneJsonObjectALine) {
  // A ball off the table becomes null and keeps its place in the list, so a reader can go on
  // telling balls by position.
  EXPECT_EQ(PlayLogBalls(3, {{10, 20.5}, {30.25, 40}, {1, 2}}, {true, false, true}),
            "{\"shot\":3,\"balls\":[[10.00,20.50],null,[1.00,2.00]]}\n");
  // With an empty list of flags, the balls count as being on the table.
  EXPECT_EQ(PlayLogBalls(0, {{1, 2}}, {}), "{\"shot\":0,\"balls\":[[1.00,2.00]]}\n");
  // Numbers are rounded to two decimals, 300.126 to 300.13, and padded with zeros. The closing
  // line break makes each call one whole line of the log.
  EXPECT_EQ(PlayLogCue(4, scene::BallCentre{300.126, 5}), "{\"shot\":4,\"cue\":[300.13,5.00]}\n");
  EXPECT_EQ(PlayLogCue(4, std::nullopt), "{\"shot\":4,\"cue\":null}\n");
}

}  // namespace
}  // namespace vyr::practice
