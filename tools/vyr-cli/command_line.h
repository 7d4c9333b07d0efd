#pragma once

// The command line of vyr-cli: which command, its arguments and its options. Every command
// declares what it takes in one table (Commands()), and one parser reads them all. Parsing is a
// function of the arguments alone: it touches no file, so that it can be tested and fuzzed alone.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyr::cli {

// A refusal with its one-line reason, naming the file or argument: exit status 2.
struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Args = std::vector<std::string>;

// A whole number in [low, high], or a pair of them as "X,Y"; refused naming `what` otherwise.
long long ParseInt(std::string_view text, std::string_view what, long long low, long long high);
std::pair<int, int> ParsePair(std::string_view text, std::string_view what, long long low, long long high);

// What a command line asks for. A command fills what it declares; the rest keeps its default.
struct CommandLine {
  std::string command;              // "help" for --help (or -h), "version" for --version
  std::string topic;                // help: the command whose usage is asked for; empty: all
  std::vector<std::string> shots;   // SHOT.bmp: the screenshots, in order
  int x = 0, y = 0;                 // X Y: a point in the screenshot
  std::optional<int> layout;        // --layout N
  int mode = 2;                     // --mode: 0 auto, 1 right, 2 hotkey
  std::optional<std::pair<int, int>> target, offset;  // --target X,Y, --offset DX,DY
  bool guides = true, cursor = true;                  // --no-guides, --no-cursor
  std::vector<std::string> tables;  // --tables DIR, each time it is given
  std::string output;               // -o FILE
  std::optional<std::pair<int, int>> ball;  // --ball X,Y: the cursor on the ball to plan for
  std::string group;                // --group: all, solids, stripes, reds or colours; empty when not given
  int count = 3;                    // --count K
};

// Puts one argument's text (a positional argument, or an option's value; "" for a switch) into
// the command line, or refuses it.
using Take = void (*)(CommandLine&, const std::string&);

struct ArgumentSpec {
  std::string_view name;  // "SHOT.bmp", "X"
  Take take;
  std::string_view help;  // what it is, for vyr-cli COMMAND --help
};

struct OptionSpec {
  std::string_view name;   // "--layout"
  std::string_view value;  // what its value is, "N"; empty for a switch
  Take take;
  bool required = false;
  std::string_view help;   // what it does, for vyr-cli COMMAND --help
};

struct CommandSpec {
  std::string_view name;
  std::vector<ArgumentSpec> arguments;  // positional, in this order
  bool lastRepeats = false;             // the last argument may come again and again ("SHOT.bmp...")
  std::vector<OptionSpec> options;
  std::string_view note;                // shown after the usage line, "(Windows)"
  std::string_view summary;             // what the command does, for vyr-cli COMMAND --help
};

// Every command, in the order the usage lists them.
const std::vector<CommandSpec>& Commands();

// The text of vyr-cli --help.
std::string Usage();
// The text of vyr-cli COMMAND --help: the command's usage line, what it does and what each of its
// arguments and options is. Empty for a command that does not exist.
std::string CommandUsage(std::string_view command);

// Reads the command line (the arguments after the program's name). Options may come before,
// between and after the positional arguments; an argument that starts with '-' is an option unless
// a digit follows (-5 is a number, - a file name), and everything after "--" is positional. Throws Refusal with one
// line: no or an unknown command, an option the command does not take, an option without its
// value, a bad value, too few or too many arguments, anything after --help or --version. Help
// is --help (or -h) alone, or a command followed by it alone; the version is --version alone.
CommandLine ParseCommandLine(const Args& args);

}  // namespace vyr::cli
