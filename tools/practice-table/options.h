#pragma once

// The command line of the practice table, parsed without any Windows type so that the rules are
// plain to read and tested natively: options come as "--name value" pairs or as "--flag", each at
// most once.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "table_geometry.h"

namespace vyr::practice {

using scene::BallCentre;

struct Options {
  int left = 100;  // --at X,Y: the window's screen position
  int top = 50;
  std::optional<int> width;   // --size W,H: the window's outer size; absent: the table's own size
  std::optional<int> height;
  std::optional<int> layout;  // --layout N, 0 to 4; absent: the plain green table
  bool ballsGiven = false;        // --balls was given (perhaps with an empty list)
  std::vector<BallCentre> balls;  // --balls "x,y;x,y;...", ball 0 the cue ball
  std::vector<std::string> ballNames;  // each ball's ":N" or ":name" (see scene::BallNamed); "": in order
  std::string clicksPath;         // --clicks FILE (UTF-8); empty: clicks are not recorded
  int tint = 0;                   // --tint N: the cloth N shades greener than the picture
  std::string picturePath;        // --picture FILE.bmp (UTF-8): the empty table to show
  std::optional<int> ballCount;   // --ball-count N: N balls at random places
  std::optional<double> shuffleSeconds;  // --shuffle SECONDS: new random places this often
  std::optional<double> playSeconds;     // --play SECONDS: a game from the rack, a shot this often
  std::string playLogPath;               // --play-log FILE (UTF-8): where the balls rest after each shot
  std::optional<std::uint32_t> seed;     // --seed N: the same random places (and game) on every run
  bool cue = false;               // --cue: the cue and the aim line follow the mouse
  bool dotted = false;            // --dotted: the cue's aim line in dots
  bool movingPanel = false;       // --moving-panel: an animation in the panel below the table
  bool rack = false;              // --rack: the opening rack of the table's ball set
  bool help = false;              // --help: print the options and end
};

struct ParseResult {
  std::optional<Options> options;
  std::string error;  // one line, for stderr, when `options` is empty
};

// `args` are the arguments after the program name, in UTF-8.
ParseResult ParseOptions(const std::vector<std::string>& args);

// The ball set that the options' table uses, when the options alone say which: not for a
// --picture without --layout, whose set follows the table recognised in the picture.
std::optional<scene::BallSet> BallSetOf(const Options& options);

// Why the balls that the options ask for do not fit the ball set; empty when they do.
// (ParseOptions checks this itself whenever BallSetOf knows the set.)
std::string CheckBallCount(const Options& options, scene::BallSet set);

// One line naming the options; and the options explained, a line each, for --help.
const char* UsageLine();
const char* HelpText();

}  // namespace vyr::practice
