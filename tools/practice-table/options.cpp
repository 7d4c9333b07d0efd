/*
 * Turns the program's arguments into an Options value or one line of error text. ParseOptions
 * walks the arguments once, checks each name against two sets, sets flags itself and hands a name
 * with its value to ReadValue, which checks the range and stores the result. Rules that span
 * several options run only after the walk, so the order on the command line doesn't matter. The
 * helpers report failure as a non-empty string and success as an empty one; the first failure ends
 * the parse, and the half-filled options are dropped.
 */
#include "options.h"

#include <charconv>
#include <cmath>
#include <set>
#include <string_view>
#include <system_error>

namespace vyr::practice {
namespace {

// Far beyond any screen, well inside what Windows accepts for a window's position; a side of
// 4096 keeps the window's pictures (background, table, frame with the cue, back buffer) within
// 300 MB.
constexpr int kMaxPosition = 30000;
// At four bytes a pixel, one picture of 4096 by 4096 takes 64 MiB, so the four take 256 MiB.
constexpr int kMaxSide = 4096;
// A ball may lie partly or wholly off the window, but not absurdly far.
constexpr double kMaxBallCoordinate = 100000.0;
// The shuffle's period: Windows' timers tick at most every 10 ms; at least once a day.
constexpr double kMinShuffleSeconds = 0.01;
// This is also the upper limit of --play. In milliseconds it is 86,400,000, which still fits the
// UINT the window's timers take.
constexpr double kMaxShuffleSeconds = 86400.0;
// A shot at most every tenth of a second: the cue is held at shares of the wait between shots.
constexpr double kMinPlaySeconds = 0.1;
// The largest ball set (snooker's).
constexpr int kMostBalls = 22;

// The whole text must be the number: from_chars stops at the first character it can't use, so
// "12px" leaves end short of last and is refused. A leading minus is accepted, but a leading plus
// or space is not. A number too large for int comes back as an error rather than wrapped.
std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || text.empty()) return std::nullopt;
  return value;
}

// Reads into a wider type first, so that 4294967296 is seen as too large instead of wrapping to 0.
// from_chars takes no minus sign for an unsigned type, so "-1" fails too.
std::optional<std::uint32_t> ParseUnsigned32(std::string_view text) {
  unsigned long long value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || text.empty() || value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// The fixed format leaves an exponent unread, so "1e3" stops at the "e" and is refused. from_chars
// does accept "inf" and "nan"; the isfinite test turns them away, which matters because a NaN
// would pass the callers' range checks, every comparison with it being false.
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
  // "1,2,3" fails on its second comma. An empty half, as in ",5", gets through here and is refused
  // by the number parsers. On failure a and b are left as they were.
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

// The options member stays empty, and that is how the caller tells a failure from a success.
ParseResult Fail(std::string why) {
  ParseResult r;
  r.error = std::move(why);
  return r;
}

// Each name here needs its own branch in ReadValue, whose last branch takes whatever is left as
// --seed. The views point at string literals, so they stay valid for the whole run.
const std::set<std::string_view> kValued = {"--at",      "--size",       "--layout",  "--balls",
                                            "--clicks",  "--tint",       "--picture", "--ball-count",
                                            "--shuffle", "--seed",      "--play",       "--play-log"};
// ParseOptions needs a branch for each of these names; without one, a flag would go on to the
// value path and swallow the next argument.
const std::set<std::string_view> kFlags = {"--cue", "--rack", "--dotted", "--moving-panel"};

// Reads the value of one "--name value" option into `options`; the error text, or empty.
std::string ReadValue(std::string_view name, std::string_view value, Options& options) {
  std::string quoted = "'";
  quoted.append(value).append("'");
  if (name == "--at") {
    const auto pair = ParseIntPair(value);
    if (!pair || pair->first < -kMaxPosition || pair->first > kMaxPosition || pair->second < -kMaxPosition ||
        pair->second > kMaxPosition) {
      // The limits are written out in the messages, here and below, so a changed constant needs
      // its text changed as well.
      return "--at wants X,Y: two whole numbers from -30000 to 30000, got " + quoted;
    }
    options.left = pair->first;
    options.top = pair->second;
  } else if (name == "--size") {
    const auto pair = ParseIntPair(value);
    if (!pair || pair->first < 1 || pair->second < 1 || pair->first > kMaxSide || pair->second > kMaxSide) {
      return "--size wants W,H: two whole numbers from 1 to 4096, got " + quoted;
    }
    // Width and height are set together; wWinMain tests only the width before it reads both.
    options.width = pair->first;
    options.height = pair->second;
  } else if (name == "--layout") {
    const auto layout = ParseInt(value);
    if (!layout || *layout < 0 || *layout > 4) return "--layout wants a number from 0 to 4, got " + quoted;
    // Layout 0 is a choice of its own, the unknown table, and differs from an empty optional,
    // which means that no layout was given.
    options.layout = *layout;
  } else if (name == "--balls") {
    // An empty list is allowed (no balls); otherwise every item is "x,y".
    options.ballsGiven = true;
    // With "10,20;30,40:8" the first pass takes "10,20" and leaves "30,40:8". The second finds no
    // semicolon, so substr takes the whole rest, and the loop ends after storing that ball with
    // the name "8".
    std::string_view rest = value;
    while (!rest.empty()) {
      const std::size_t semicolon = rest.find(';');
      std::string_view item = rest.substr(0, semicolon);
      // "x,y:N" or "x,y:name" says which ball stands there.
      const std::size_t colon = item.find(':');
      std::string ball;
      // The name is cut off before the pair is split, so the number parsers see only "x,y".
      // Whether such a ball exists depends on the table's set, so CheckBallCount decides that
      // later.
      if (colon != std::string_view::npos) {
        ball = std::string(item.substr(colon + 1));
        if (ball.empty()) return "--balls: the item '" + std::string(item) + "' names no ball after its ':'";
        item = item.substr(0, colon);
      }
      std::string_view a, b;
      const bool paired = SplitPair(item, a, b);
      const auto x = paired ? ParseNumber(a) : std::nullopt;
      const auto y = paired ? ParseNumber(b) : std::nullopt;
      if (!x || !y || std::fabs(*x) > kMaxBallCoordinate || std::fabs(*y) > kMaxBallCoordinate) {
        return "--balls wants \"x,y;x,y;...\" with numbers for x and y, got the item '" + std::string(item) + "'";
      }
      // The two lists grow in step: ballNames[i] belongs to balls[i] and is empty when the item
      // named no ball.
      options.balls.push_back({*x, *y});
      options.ballNames.push_back(std::move(ball));
      if (semicolon == std::string_view::npos) break;
      rest = rest.substr(semicolon + 1);
      // Without this test "1,2;" would end the loop quietly as one ball. An empty item in the
      // middle, as in "1,2;;3,4", fails as a pair instead.
      if (rest.empty()) return "--balls ends with ';': an item is missing";
    }
  } else if (name == "--tint") {
    const auto tint = ParseInt(value);
    if (!tint || *tint < 0 || *tint > 64) return "--tint wants a number of shades from 0 to 64, got " + quoted;
    options.tint = *tint;
  } else if (name == "--clicks") {
    if (value.empty()) return "--clicks needs a file name";
    options.clicksPath = std::string(value);
  } else if (name == "--picture") {
    if (value.empty()) return "--picture needs the name of a BMP file";
    options.picturePath = std::string(value);
  } else if (name == "--ball-count") {
    const auto count = ParseInt(value);
    // This is only the limit of the largest set; CheckBallCount applies the limit of the table in
    // use.
    if (!count || *count < 1 || *count > kMostBalls) {
      return "--ball-count wants a whole number of balls from 1 to 22, got " + quoted;
    }
    options.ballCount = *count;
  } else if (name == "--shuffle") {
    const auto seconds = ParseNumber(value);
    if (!seconds || *seconds < kMinShuffleSeconds || *seconds > kMaxShuffleSeconds) {
      return "--shuffle wants the seconds between shuffles, a number from 0.01 to 86400, got " + quoted;
    }
    options.shuffleSeconds = *seconds;
  } else if (name == "--play") {
    const auto seconds = ParseNumber(value);
    if (!seconds || *seconds < kMinPlaySeconds || *seconds > kMaxShuffleSeconds) {
      return "--play wants the seconds between shots, a number from 0.1 to 86400, got " + quoted;
    }
    options.playSeconds = *seconds;
  } else if (name == "--play-log") {
    if (value.empty()) return "--play-log needs a file name";
    options.playLogPath = std::string(value);
  } else {  // --seed
    // Reached by elimination, which holds because ParseOptions lets only names from kValued
    // through.
    const auto seed = ParseUnsigned32(value);
    if (!seed) return "--seed wants a whole number from 0 to 4294967295, got " + quoted;
    options.seed = *seed;
  }
  return {};
}

// The options that cannot go together, and those that need another.
std::string CheckCombinations(const Options& o) {
  // The first rule broken is the one reported. ballsGiven is tested rather than the list's size,
  // so that an empty --balls list still counts as given.
  if (o.ballCount && o.ballsGiven) {
    return "--ball-count and --balls cannot go together: --balls says where every ball stands";
  }
  if (o.rack && (o.ballsGiven || o.ballCount)) {
    // The check above has already ruled out both being given, so naming one of them is enough.
    return std::string("--rack and ") + (o.ballsGiven ? "--balls" : "--ball-count") +
           " cannot go together: the rack places every ball of the set";
  }
  // Comparing an empty optional with 0 gives false, so a picture without --layout passes.
  if (!o.picturePath.empty() && o.layout == 0) {
    return "--picture and --layout 0 cannot go together: the unknown table has no picture to replace";
  }
  if (o.shuffleSeconds && !o.ballsGiven && !o.ballCount && !o.rack) {
    return "--shuffle needs balls to move: give --balls, --ball-count or --rack";
  }
  if (o.playSeconds && !o.rack) {
    return "--play needs --rack: the game starts by breaking the rack";
  }
  if (o.playSeconds && o.shuffleSeconds) {
    return "--play and --shuffle cannot go together: the game's shots move the balls";
  }
  if (!o.playLogPath.empty() && !o.playSeconds) {
    return "--play-log needs --play: it records the game's shots";
  }
  if (o.dotted && !o.cue) return "--dotted needs --cue: it draws the cue's aim line in dots";
  // A rack alone uses no random places, so "--rack --seed 5" is refused, while adding --play makes
  // it valid.
  if (o.seed && !o.ballCount && !o.shuffleSeconds && !o.playSeconds) {
    return "--seed needs --ball-count, --shuffle or --play: nothing else is random";
  }
  return {};
}

}  // namespace

const char* UsageLine() {
  return "usage: practice-table [--at X,Y] [--size W,H] [--layout 0-4] [--picture FILE.bmp] [--tint 0-64] "
         "[--balls \"x,y;x,y;...\" | --ball-count N | --rack] [--shuffle SECONDS | --play SECONDS] "
         "[--play-log FILE] [--seed N] [--cue [--dotted]] [--moving-panel] [--clicks FILE]";
}

const char* HelpText() {
  return "practice-table: a stand-in for the game's table window\n"
         "  --at X,Y            the window's top-left corner on the screen (default 100,50)\n"
         "  --size W,H          the window's size (default: the table's own)\n"
         "  --layout N          1 snooker 800, 2 snooker 1024, 3 8-ball 800, 4 8-ball 1024, 0 unknown table\n"
         "  --picture FILE.bmp  show this picture of the empty table (24 or 32 bits)\n"
         "  --tint N            the cloth N shades greener than the picture\n"
         "  --balls \"x,y;...\"   balls at these window pixels, the first the cue ball, then in order;\n"
         "                      \"x,y:8\" (8-ball) or \"x,y:pink\" (snooker) says which ball stands there\n"
         "  --ball-count N      N balls at random places\n"
         "  --rack              the opening rack of the table's ball set\n"
         "  --shuffle SECONDS   new random places for every ball this often\n"
         "  --play SECONDS      a game from the rack: the break, then a shot this often that moves the\n"
         "                      cue ball and one object ball (now and then a second a little)\n"
         "  --play-log FILE     write where the balls rest after every shot, and where the cue is held\n"
         "  --seed N            the same random places (or game) on every run\n"
         "  --cue               a cue and an aim line from the cue ball towards the mouse; in a game\n"
         "                      the cue is held still before each shot, its angle changed once or twice\n"
         "  --dotted            the aim line in dots\n"
         "  --moving-panel      an animation in the panel below the table, ten steps a second\n"
         "  --clicks FILE       append every button release to FILE\n"
         "Keys 1 to 4 show that built-in table; drag a ball with the left button (not in a game).\n";
}

// A picture without --layout gives no set yet: wWinMain recognises the table in the picture and
// then calls CheckBallCount itself. When both are given, the layout decides.
std::optional<scene::BallSet> BallSetOf(const Options& options) {
  if (!options.picturePath.empty() && !options.layout) return std::nullopt;
  return scene::BallSetFor(options.layout);
}

// Runs as soon as the ball set is known, either at the end of ParseOptions or after a picture has
// been recognised.
std::string CheckBallCount(const Options& options, scene::BallSet set) {
  const int most = scene::BallSetSize(set);
  const std::string which = std::string("the ") + scene::BallSetName(set) + " set has " + std::to_string(most);
  if (static_cast<int>(options.balls.size()) > most) {
    return "--balls gives " + std::to_string(options.balls.size()) + " balls; the table shows at most " +
           std::to_string(most) + " (" + which + ")";
  }
  for (const std::string& name : options.ballNames) {
    // An empty name means the ball takes its place by order, so there is nothing to look up.
    if (!name.empty() && !scene::BallNamed(set, name)) {
      return "--balls: ':" + name + "' is no ball of the " + scene::BallSetName(set) + " set (" +
             (set == scene::BallSet::Snooker ? "cue, red, yellow, green, brown, blue, pink or black" : "0 to 15") + ")";
    }
  }
  if (options.ballCount && *options.ballCount > most) {
    return "--ball-count " + std::to_string(*options.ballCount) + " is more balls than the table has: " + which;
  }
  return {};
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
  Options options;
  std::set<std::string> seen;
  for (const std::string& arg : args) {
    // Help is looked for before anything is checked, so "--layout 9 --help" shows the help instead
    // of an error. The scan doesn't tell names from values: "-h" as a file name asks for help too.
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      options.help = true;
      ParseResult r;
      r.options = std::move(options);
      return r;
    }
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    const bool flag = kFlags.count(name) != 0;
    if (!flag && kValued.count(name) == 0) return Fail("unknown argument '" + name + "'");
    // A repeat has to be refused, not just overridden: a second --balls would add its items to the
    // first list.
    if (!seen.insert(name).second) return Fail(name + " is given twice");
    if (name == "--cue") {
      options.cue = true;
      continue;
    }
    if (name == "--rack") {
      options.rack = true;
      continue;
    }
    if (name == "--dotted") {
      options.dotted = true;
      continue;
    }
    if (name == "--moving-panel") {
      options.movingPanel = true;
      continue;
    }
    if (i + 1 >= args.size()) return Fail(name + " needs a value");
    // The increment steps over the value, so it is never read as a name. It is taken as it stands:
    // "--clicks --cue" records to a file called "--cue" and draws no cue.
    std::string error = ReadValue(name, args[++i], options);
    if (!error.empty()) return Fail(std::move(error));
  }
  if (std::string error = CheckCombinations(options); !error.empty()) return Fail(std::move(error));
  // Skipped when the set has to come from a picture.
  if (const auto set = BallSetOf(options)) {
    if (std::string error = CheckBallCount(options, *set); !error.empty()) return Fail(std::move(error));
  }
  ParseResult result;
  result.options = std::move(options);
  return result;
}

}  // namespace vyr::practice
