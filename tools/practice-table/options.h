#pragma once

// The command line of the practice table, parsed without any Windows type so that the rules are
// plain to read: options come as "--name value" pairs, each at most once.

#include <optional>
#include <string>
#include <vector>

namespace vyr::practice {

// A ball's centre in window pixels (a half pixel is allowed: centres found from edges often are).
struct BallCentre {
  double x = 0;
  double y = 0;
};

struct Options {
  int left = 100;  // --at X,Y: the window's screen position
  int top = 50;
  std::optional<int> width;   // --size W,H: the window's outer size; absent: the layout's own size
  std::optional<int> height;
  std::optional<int> layout;  // --layout N, 0 to 4; absent: the plain green table
  std::vector<BallCentre> balls;  // --balls "x,y;x,y;..."
  std::string clicksPath;         // --clicks FILE (UTF-8); empty: clicks are not recorded
  int tint = 0;                   // --tint N: the cloth N shades greener than the reference picture
};

struct ParseResult {
  std::optional<Options> options;
  std::string error;  // one line, for stderr, when `options` is empty
};

// How many balls the table can show: one per distinct ball colour.
int MaxBalls();

// `args` are the arguments after the program name, in UTF-8.
ParseResult ParseOptions(const std::vector<std::string>& args);

// One line describing the options, for the error message.
const char* UsageLine();

}  // namespace vyr::practice
