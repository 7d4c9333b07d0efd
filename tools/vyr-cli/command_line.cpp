/*
 * Turns the arguments of vyr-cli into a CommandLine, and builds the help texts from the same
 * tables that drive the parsing. Each ArgumentSpec and OptionSpec carries a function that checks
 * one text and stores it in the CommandLine; Commands() groups them by command. ParseCommandLine
 * finds the command, feeds each argument to the matching function and finally checks that nothing
 * required is absent. Anything wrong is thrown as a Refusal, so a caller gets either a complete
 * CommandLine or an exception. A new option therefore needs its spec and a place in Commands(),
 * and then appears in parsing, usage and error texts alike.
 */
#include "command_line.h"

#include <algorithm>
#include <charconv>

namespace vyr::cli {

// Accepts a decimal number that fills the whole text and lies from `low` to `high`, both included.
// from_chars takes a leading minus but neither a plus sign nor leading spaces, so "-5" passes
// while "+5" and " 5" are refused.
long long ParseInt(std::string_view text, std::string_view what, long long low, long long high) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // For "12px" the conversion succeeds with 12 but stops at the p, so the end has to be compared
  // too. A number too big for long long also ends here, as an error of from_chars.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw Refusal(std::string(what) + ": not a whole number: '" + std::string(text) + "'");
  }
  if (value < low || value > high) {
    throw Refusal(std::string(what) + ": " + std::string(text) + " is outside " + std::to_string(low) + " to " +
                  std::to_string(high));
  }
  return value;
}

// Splits at the first comma and holds both halves to the same range: "10,-4" gives 10 and -4. In
// "1,2,3" the second half is "2,3", which ParseInt refuses because it stops at the comma. The
// braces below evaluate from left to right, so a bad X is reported before a bad Y.
std::pair<int, int> ParsePair(std::string_view text, std::string_view what, long long low, long long high) {
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) {
    throw Refusal(std::string(what) + ": expected X,Y but got '" + std::string(text) + "'");
  }
  return {static_cast<int>(ParseInt(text.substr(0, comma), what, low, high)),
          static_cast<int>(ParseInt(text.substr(comma + 1), what, low, high))};
}

namespace {

// The arguments and options that several commands share.
const ArgumentSpec kShot{"SHOT.bmp", [](CommandLine& c, const std::string& v) { c.shots.push_back(v); },
                         "a picture of the game window from its top-left corner (a BMP of 24 or 32 bits)"};
// The range keeps the number well within an int but does not tie it to the picture, whose size is
// not known while parsing. A negative value such as -5 gets here because LooksLikeOption lets a
// minus before a digit pass as a value.
const ArgumentSpec kX{"X",
                      [](CommandLine& c, const std::string& v) {
                        c.x = static_cast<int>(ParseInt(v, "X", -1000000, 1000000));
                      },
                      "the point's column in the screenshot, in pixels"};
const ArgumentSpec kY{"Y",
                      [](CommandLine& c, const std::string& v) {
                        c.y = static_cast<int>(ParseInt(v, "Y", -1000000, 1000000));
                      },
                      "the point's row"};

// 0 is the layout of a table Vyr does not know: find then searches nothing.
const OptionSpec kLayout{"--layout", "N",
                         [](CommandLine& c, const std::string& v) {
                           c.layout = static_cast<int>(ParseInt(v, "--layout", 0, 4));
                         },
                         false,
                         "the table, when the screenshot does not show which: 1 snooker 800 wide, 2 snooker 1024 "
                         "wide, 3 8-ball 800 wide, 4 8-ball 1024 wide, 0 a table Vyr does not know"};
// An aim needs pockets, and only the four tables have them.
const OptionSpec kAimLayout{"--layout", "N",
                            [](CommandLine& c, const std::string& v) {
                              // Caught ahead of ParseInt so that the message can say why 0 will
                              // not do, rather than only that it is outside 1 to 4. Another
                              // spelling such as "00" still fails on that range.
                              if (v == "0") {
                                throw Refusal("--layout 0 is a table Vyr does not know, without pockets to aim at: "
                                              "give 1 to 4");
                              }
                              c.layout = static_cast<int>(ParseInt(v, "--layout", 1, 4));
                            },
                            false,
                            "the table, when the screenshot does not show which: 1 snooker 800 wide, 2 snooker "
                            "1024 wide, 3 8-ball 800 wide, 4 8-ball 1024 wide"};
// Has the name --layout like the two above, but no 0; learn, shots and suggest use it. A command
// may list just one of the three, as options are looked up by name and the first match wins.
const OptionSpec kLearnLayout{"--layout", "N",
                              [](CommandLine& c, const std::string& v) {
                                c.layout = static_cast<int>(ParseInt(v, "--layout", 1, 4));
                              },
                              false,
                              "the table, when the screenshots do not show which: 1 snooker 800 wide, 2 snooker "
                              "1024 wide, 3 8-ball 800 wide, 4 8-ball 1024 wide"};
// The numbers stored here go unchanged into the program's option1 setting when a Session is built,
// so they must keep agreeing with what that setting expects. The words are matched exactly, in
// lower case.
const OptionSpec kMode{"--mode", "auto|right|hotkey",
                       [](CommandLine& c, const std::string& v) {
                         if (v == "auto") {
                           c.mode = 0;
                         } else if (v == "right") {
                           c.mode = 1;
                         } else if (v == "hotkey") {
                           c.mode = 2;
                         } else {
                           throw Refusal("--mode: expected auto, right or hotkey but got '" + v + "'");
                         }
                       },
                       false,
                       "the aim mode (hotkey when not given): in auto a ball must have the table's size"};
// Appends where the other options with a value overwrite: giving it twice keeps both folders in
// the order given, while a second --layout replaces the first.
const OptionSpec kTables{"--tables", "DIR", [](CommandLine& c, const std::string& v) { c.tables.push_back(v); }, false,
                         "look for the player's own pictures 1.bmp to 4.bmp in DIR first (may come again)"};
// The limits are those of a 16-bit signed number because Aim casts both halves to std::int16_t.
// The same holds for --offset.
const OptionSpec kTarget{"--target", "X,Y",
                         [](CommandLine& c, const std::string& v) { c.target = ParsePair(v, "--target", -32768, 32767); },
                         false, "the combination target: the previous shot's aim point, in window pixels"};
const OptionSpec kOffset{"--offset", "DX,DY",
                         [](CommandLine& c, const std::string& v) { c.offset = ParsePair(v, "--offset", -32768, 32767); },
                         false, "the fine-tune offset added to the aim point"};
// The empty value text marks a plain switch: the parser then calls the function with an empty
// string and leaves the next argument alone.
const OptionSpec kNoGuides{"--no-guides", "", [](CommandLine& c, const std::string&) { c.guides = false; }, false,
                           "draw no guide lines"};
const OptionSpec kNoCursor{"--no-cursor", "", [](CommandLine& c, const std::string&) { c.cursor = false; }, false,
                           "leave the cursor where it is"};
// The true marks the option as required, which ParseCommandLine checks once all arguments are
// read.
const OptionSpec kBall{"--ball", "X,Y",
                       [](CommandLine& c, const std::string& v) { c.ball = ParsePair(v, "--ball", -32768, 32767); },
                       true, "the cursor on the ball whose shots are planned"};
// Only the spelling is checked. Whether the group suits the table cannot be judged here, as the
// layout may have to come from the screenshot.
const OptionSpec kGroup{"--group", "all|solids|stripes|reds|colours",
                        [](CommandLine& c, const std::string& v) {
                          if (v != "all" && v != "solids" && v != "stripes" && v != "reds" && v != "colours") {
                            throw Refusal("--group: '" + v + "' is none of all, solids, stripes, reds, colours");
                          }
                          c.group = v;
                        },
                        false,
                        "the player's balls: solids or stripes on the 8-ball tables, reds or colours on the snooker "
                        "tables; the black counts on an 8-ball table once the group is gone. When not given: every "
                        "ball on the 8-ball tables, snooker's order on snooker (the reds while reds remain, then the "
                        "lowest-valued colour)"};
const OptionSpec kCount{"--count", "K",
                        [](CommandLine& c, const std::string& v) { c.count = static_cast<int>(ParseInt(v, "--count", 1, 99)); },
                        false, "how many shots (3 when not given)"};
const OptionSpec kOutput{"-o", "FILE", [](CommandLine& c, const std::string& v) { c.output = v; }, false,
                         "where the picture goes (capture.bmp when not given); a regular file there is replaced, "
                         "anything else is left alone"};
// Differs from kOutput in being required, so a command that uses it has no file name to fall back
// on.
const OptionSpec kRequiredOutput{"-o", "FILE", [](CommandLine& c, const std::string& v) { c.output = v; }, true,
                                 "where the learned picture goes; a regular file there is replaced, anything else is "
                                 "left alone"};

bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// "-x", "--name": an option; "-", "-5" and "-5,3" are values.
bool LooksLikeOption(std::string_view arg) {
  // The digit test is what lets negative coordinates through as values. A minus before anything
  // else counts as an option, so "-.5" does too, and so does "--".
  return arg.size() >= 2 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

// The helpers below build with += throughout: GCC 12 warns falsely (-Wrestrict) on a short
// literal + std::string.
std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted += text;
  quoted += '\'';
  return quoted;
}

std::string OptionText(const OptionSpec& option) {
  std::string text(option.name);
  if (!option.value.empty()) {
    text += ' ';
    text += option.value;
  }
  return text;
}

// Gives "SHOT.bmp X Y" for find and "SHOT.bmp..." for learn, where the dots say that the last
// argument may come again.
std::string ArgumentsText(const CommandSpec& spec) {
  std::string text;
  for (const ArgumentSpec& argument : spec.arguments) {
    if (!text.empty()) text += ' ';
    text += argument.name;
  }
  if (spec.lastRepeats) text += "...";
  return text;
}

// "find SHOT.bmp X Y [--layout N] [--mode auto|right|hotkey] [--tables DIR]"
std::string UsageLine(const CommandSpec& spec) {
  // Brackets mark what may be left out, so learn reads "learn SHOT.bmp... [--layout N] -o FILE".
  std::string line(spec.name);
  if (!spec.arguments.empty()) {
    line += ' ';
    line += ArgumentsText(spec);
  }
  for (const OptionSpec& option : spec.options) {
    line += option.required ? " " : " [";
    line += OptionText(option);
    if (!option.required) line += ']';
  }
  return line;
}

std::string OptionsText(const CommandSpec& spec) {
  if (spec.options.empty()) return "it takes none";
  std::string text = "it takes";
  for (const OptionSpec& option : spec.options) {
    text += ' ';
    text += OptionText(option);
  }
  return text;
}

// Appends the words and a line break, wrapped at word ends to lines of at most 100 characters;
// the text before them fills the line up to `indent`, and every further line starts there.
void AppendWrapped(std::string& text, std::string_view words, std::size_t indent) {
  // The caller must already have filled the line up to `indent`, as the column is counted from
  // there and not measured from the text.
  constexpr std::size_t kLine = 100;
  std::size_t column = indent;
  while (!words.empty()) {
    const std::size_t space = words.find(' ');
    const std::string_view word = words.substr(0, space);
    // The 1 is the space before the word: at column 95 a word of 4 letters ends at 100 and stays,
    // one of 5 would reach 101 and moves down. The first word of a line is exempt, so a word
    // longer than the line is written whole instead of breaking for ever onto empty lines.
    if (column > indent && column + 1 + word.size() > kLine) {
      text += '\n';
      text.append(indent, ' ');
      column = indent;
    } else if (column > indent) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
    // After the last word no space is found, and the empty view ends the loop; adding 1 to npos
    // would wrap round to 0 and repeat the word.
    words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
  }
  text += '\n';
}

}  // namespace

// The one list behind parsing and help. Each entry gives the name, the arguments in order, whether
// the last one repeats, the options, a note for the usage line and the summary. It is built on the
// first call and lives until the program ends, so views and iterators into it stay valid after the
// callers return.
const std::vector<CommandSpec>& Commands() {
  static const std::vector<CommandSpec> commands = {
      {"classify", {kShot}, false, {}, {},
       "Which of the four tables the screenshot shows, by the colours at Vyr's probe points."},
      {"find", {kShot, kX, kY}, false, {kLayout, kMode, kTables}, {},
       "The ball under the point, as Vyr finds it: whether there is one, its centre and radius."},
      {"aim", {kShot, kX, kY}, false, {kAimLayout, kMode, kTarget, kOffset, kNoGuides, kNoCursor, kTables}, {},
       "The aim Vyr makes at the ball under the point: pockets, aim points, the chosen pocket, the cursor "
       "and the guide lines."},
      {"tables", {}, false, {kTables}, {},
       "Which picture each table is compared with, every file passed over with its reason, and the "
       "learning progress files."},
      {"capture", {}, false, {kOutput}, "(Windows)",
       "Copies the game window from the screen into a BMP, as Vyr's ball finder sees it."},
      {"learn", {kShot}, true, {kLearnLayout, kRequiredOutput}, {},
       "Learns the empty table from captures with the balls in different places, and writes its picture."},
      {"diagnose", {kShot}, false, {kTables}, {},
       "Compares a screenshot with every table's picture and says what is likely wrong."},
      {"shots", {kShot}, false, {kLearnLayout, kBall, kTables}, {},
       "Every ball on the screenshot, the cue ball, and the shots of the ball at --ball as Vyr's shot "
       "planner sees them."},
      {"suggest", {kShot}, false, {kLearnLayout, kGroup, kCount, kTables}, {},
       "Every ball on the screenshot with its kind, and the easiest shots on the whole table for the "
       "player's balls, easiest first."},
  };
  return commands;
}

std::string Usage() {
  std::string text;
  for (const CommandSpec& spec : Commands()) {
    // Only the first command finds the text empty and gets "usage:"; the others get seven spaces
    // in its place, so that the commands line up.
    text += text.empty() ? "usage: vyr-cli " : "       vyr-cli ";
    text += UsageLine(spec);
    if (!spec.note.empty()) {
      text += "   ";
      text += spec.note;
    }
    text += '\n';
  }
  text +=
      "SHOT.bmp is a picture of the game window from its top-left corner; X and Y are points in it.\n"
      "--tables DIR looks for the player's own pictures 1.bmp to 4.bmp in DIR first.\n"
      "vyr-cli COMMAND --help says more of one command; vyr-cli --version gives the version.\n";
  return text;
}

std::string CommandUsage(std::string_view command) {
  const std::vector<CommandSpec>& commands = Commands();
  const auto spec = std::find_if(commands.begin(), commands.end(), [&](const CommandSpec& c) { return c.name == command; });
  // An unknown command gives an empty text, not an exception. Topics set by ParseCommandLine come
  // from this same list and are always found.
  if (spec == commands.end()) return {};
  std::string text = "usage: vyr-cli ";
  text += UsageLine(*spec);
  if (!spec->note.empty()) {
    text += "   ";
    text += spec->note;
  }
  text += '\n';
  AppendWrapped(text, spec->summary, 0);
  text += '\n';
  // One line for each argument and option, their descriptions in one column.
  std::vector<std::pair<std::string, std::string_view>> rows;
  for (const ArgumentSpec& argument : spec->arguments) rows.emplace_back(std::string(argument.name), argument.help);
  for (const OptionSpec& option : spec->options) rows.emplace_back(OptionText(option), option.help);
  std::size_t width = 0;
  for (const auto& row : rows) width = std::max(width, row.first.size());
  // Two spaces in front, the widest name, and two spaces behind it. For find the widest is "--mode
  // auto|right|hotkey" with 24 characters, so descriptions start at column 28; the row for X gets
  // 24 - 1 + 2 = 25 spaces after its name and ends at the same column.
  const std::size_t indent = 2 + width + 2;
  for (const auto& [name, help] : rows) {
    text += "  ";
    text += name;
    text.append(width - name.size() + 2, ' ');
    AppendWrapped(text, help, indent);
  }
  return text;
}

// Works in a fixed order: the words that stand alone, the command's name, its own help, then
// arguments and options from left to right, and last the check for what is absent. The first fault
// found is the one reported.
CommandLine ParseCommandLine(const Args& args) {
  if (args.empty()) throw Refusal("no command given (vyr-cli --help lists them)");
  if (IsHelp(args[0]) || args[0] == "--version") {
    // Only reached when --help, -h or --version comes first; whatever follows is refused rather
    // than ignored.
    if (args.size() > 1) throw Refusal(args[0] + " stands alone, but " + Quoted(args[1]) + " follows it");
    CommandLine alone;
    alone.command = IsHelp(args[0]) ? "help" : "version";
    return alone;
  }
  const std::vector<CommandSpec>& commands = Commands();
  const auto spec = std::find_if(commands.begin(), commands.end(),
                                 [&](const CommandSpec& c) { return c.name == args[0]; });
  if (spec == commands.end()) {
    std::string names;
    for (const CommandSpec& c : commands) {
      if (!names.empty()) names += ", ";
      names += c.name;
    }
    throw Refusal(args[0] + ": unknown command (" + names + ")");
  }
  const std::string name(spec->name);
  // The command's own help: the command and --help, nothing else.
  if (args.size() == 2 && IsHelp(args[1])) {
    CommandLine help;
    help.command = "help";
    help.topic = name;
    return help;
  }

  CommandLine line;
  line.command = name;
  // A bad value is refused naming the command, then the argument or option.
  const auto take = [&](Take into, const std::string& text) {
    try {
      into(line, text);
    } catch (const Refusal& refusal) {
      // Puts the command in front of the message, so a bad column reads "find: X: not a whole
      // number: 'abc'".
      throw Refusal(name + ": " + refusal.what());
    }
  };
  std::size_t positional = 0;
  // Names of the options met so far, for the check of required ones at the end. The views point
  // into the specs of Commands(), which outlive this call.
  std::vector<std::string_view> given;
  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The first "--" is dropped and makes everything after it positional, so a file whose name
    // starts with a minus can be given. A second "--" is then an ordinary argument.
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && LooksLikeOption(arg)) {
      // The whole argument must equal the name, so "--layout=1" is refused; the value has to be an
      // argument of its own. A --help that comes after other arguments also ends up here as an
      // unknown option.
      const auto option = std::find_if(spec->options.begin(), spec->options.end(),
                                       [&](const OptionSpec& o) { return o.name == arg; });
      if (option == spec->options.end()) {
        throw Refusal(name + ": " + arg + " is not an option of this command (" + OptionsText(*spec) + ")");
      }
      if (option->value.empty()) {
        take(option->take, {});
      } else {
        // A value never looks like an option: "--tables --layout 1" misses the folder.
        if (i + 1 >= args.size() || LooksLikeOption(args[i + 1])) {
          throw Refusal(name + ": " + arg + " needs a value (" + std::string(option->value) + ")");
        }
        // Moves `i` onto the value, so the loop does not read it again as a positional argument.
        take(option->take, args[++i]);
      }
      given.push_back(option->name);
      continue;
    }
    if (positional < spec->arguments.size()) {
      // Arguments fill their places in order, wherever options stand between them: "find a.bmp
      // --layout 1 5 7" gives X 5 and Y 7.
      take(spec->arguments[positional++].take, arg);
    } else if (spec->lastRepeats && !spec->arguments.empty()) {
      // With learn, the first picture fills the single place and each further one comes here,
      // where the same function appends it to shots.
      take(spec->arguments.back().take, arg);
    } else {
      throw Refusal(name + ": unexpected argument " + Quoted(arg) + " (vyr-cli " + UsageLine(*spec) + ")");
    }
  }
  // Guarantees that each declared argument was given at least once, on which commands that read
  // shots.at(0) rely.
  if (positional < spec->arguments.size()) throw Refusal(name + ": expected " + ArgumentsText(*spec));
  for (const OptionSpec& option : spec->options) {
    // Can only be judged after the loop, because options may come in any order, even after the
    // last argument.
    if (option.required && std::find(given.begin(), given.end(), option.name) == given.end()) {
      throw Refusal(name + ": needs " + OptionText(option));
    }
  }
  return line;
}

}  // namespace vyr::cli
