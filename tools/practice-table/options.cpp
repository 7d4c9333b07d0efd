#include "options.h"

#include <charconv>
#include <cmath>
#include <set>
#include <string_view>
#include <system_error>

#include "ball_colours.h"

namespace vyr::practice {
namespace {

// Far beyond any screen, well inside what Windows accepts for a window's position; a side of
// 4096 keeps the window's three pictures (background, canvas, back buffer) within 200 MB.
constexpr int kMaxPosition = 30000;
constexpr int kMaxSide = 4096;
// A ball may lie partly or wholly off the window, but not absurdly far.
constexpr double kMaxBallCoordinate = 100000.0;

std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || text.empty()) return std::nullopt;
  return value;
}

std::optional<double> ParseNumber(std::string_view text) {
  double value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
  if (error != std::errc() || end != last || text.empty() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// "A,B" with exactly one comma.
bool SplitPair(std::string_view text, std::string_view& a, std::string_view& b) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) return false;
  a = text.substr(0, comma);
  b = text.substr(comma + 1);
  return true;
}

std::optional<std::pair<int, int>> ParseIntPair(std::string_view text) {
  std::string_view a, b;
  if (!SplitPair(text, a, b)) return std::nullopt;
  const auto x = ParseInt(a);
  const auto y = ParseInt(b);
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

ParseResult Fail(std::string why) {
  ParseResult r;
  r.error = std::move(why);
  return r;
}

}  // namespace

int MaxBalls() { return static_cast<int>(std::size(kBallColours)); }

const char* UsageLine() {
  return "usage: practice-table [--at X,Y] [--size W,H] [--layout 0-4] [--balls \"x,y;x,y;...\"] [--clicks FILE] "
         "[--tint 0-64]";
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
  Options options;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    const std::string& name = args[i];
    if (name != "--at" && name != "--size" && name != "--layout" && name != "--balls" && name != "--clicks" &&
        name != "--tint") {
      return Fail("unknown argument '" + name + "'");
    }
    if (!seen.insert(name).second) return Fail(name + " is given twice");
    if (i + 1 >= args.size()) return Fail(name + " needs a value");
    const std::string_view value = args[i + 1];

    if (name == "--at") {
      const auto pair = ParseIntPair(value);
      if (!pair || pair->first < -kMaxPosition || pair->first > kMaxPosition || pair->second < -kMaxPosition ||
          pair->second > kMaxPosition) {
        return Fail("--at wants X,Y: two whole numbers from -30000 to 30000, got '" + std::string(value) + "'");
      }
      options.left = pair->first;
      options.top = pair->second;
    } else if (name == "--size") {
      const auto pair = ParseIntPair(value);
      if (!pair || pair->first < 1 || pair->second < 1 || pair->first > kMaxSide || pair->second > kMaxSide) {
        return Fail("--size wants W,H: two whole numbers from 1 to 4096, got '" + std::string(value) + "'");
      }
      options.width = pair->first;
      options.height = pair->second;
    } else if (name == "--layout") {
      const auto layout = ParseInt(value);
      if (!layout || *layout < 0 || *layout > 4) {
        return Fail("--layout wants a number from 0 to 4, got '" + std::string(value) + "'");
      }
      options.layout = *layout;
    } else if (name == "--balls") {
      // An empty list is allowed (no balls); otherwise every item is "x,y".
      std::string_view rest = value;
      while (!rest.empty()) {
        const std::size_t semicolon = rest.find(';');
        const std::string_view item = rest.substr(0, semicolon);
        std::string_view a, b;
        const bool paired = SplitPair(item, a, b);
        const auto x = paired ? ParseNumber(a) : std::nullopt;
        const auto y = paired ? ParseNumber(b) : std::nullopt;
        if (!x || !y || std::fabs(*x) > kMaxBallCoordinate || std::fabs(*y) > kMaxBallCoordinate) {
          return Fail("--balls wants \"x,y;x,y;...\" with numbers for x and y, got the item '" + std::string(item) +
                      "'");
        }
        options.balls.push_back({*x, *y});
        if (semicolon == std::string_view::npos) break;
        rest = rest.substr(semicolon + 1);
        if (rest.empty()) return Fail("--balls ends with ';': an item is missing");
      }
      if (static_cast<int>(options.balls.size()) > MaxBalls()) {
        return Fail("--balls gives " + std::to_string(options.balls.size()) + " balls; the table shows at most " +
                    std::to_string(MaxBalls()) + ", one per ball colour");
      }
    } else if (name == "--tint") {
      const auto tint = ParseInt(value);
      if (!tint || *tint < 0 || *tint > 64) {
        return Fail("--tint wants a number of shades from 0 to 64, got '" + std::string(value) + "'");
      }
      options.tint = *tint;
    } else {  // --clicks
      if (value.empty()) return Fail("--clicks needs a file name");
      options.clicksPath = std::string(value);
    }
  }
  ParseResult result;
  result.options = std::move(options);
  return result;
}

}  // namespace vyr::practice
