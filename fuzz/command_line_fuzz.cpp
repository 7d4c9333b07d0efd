// vyr-cli's command line on any arguments (the input split at NUL bytes, as no argument can hold
// one). The parser either refuses, with a message that is one line of well-formed UTF-8 once
// escaped, or gives a command line that keeps to what its command declares. Each argument is also
// written as a JSON string, which must parse and, for well-formed UTF-8, give the argument back.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "escape.h"
#include "fuzz_check.h"
#include "json.h"

namespace {

using vyr::fuzz::Require;
using namespace vyr::cli;

// Walks the text sequence by sequence, taking a length of 0 from Utf8Length as a malformed spot.
// Empty text counts as well-formed.
bool WellFormed(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8Length(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// One line: no control character, no line or paragraph separator.
bool OneLineText(std::string_view text) {
  // Must come first: the loop below has no test for a length of 0, which would leave it standing
  // on the same byte for good.
  if (!WellFormed(text)) return false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8Length(text, at);
    const char32_t point = Utf8CodePoint(text, at, length);
    // The upper control range matters because its characters are valid UTF-8: the bytes C2 85
    // (U+0085) pass WellFormed and are turned down only here.
    if (point < 0x20 || point == 0x7F || (point >= 0x80 && point <= 0x9F) || point == 0x2028 || point == 0x2029) {
      return false;
    }
    at += length;
  }
  return true;
}

// Three bytes are the most it writes, which is enough for its one caller: four hex digits reach at
// most 0xFFFF, and surrogates are turned away before the call. For example 0xE9 gives 0xC0 | 3 and
// 0x80 | 0x29, the bytes C3 A9.
void AppendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// The text of a JSON string as a strict parser reads it; false when it is no JSON string.
bool ParseJsonString(std::string_view json, std::string& text) {
  // The size test keeps a lone quote from serving as both the opening and the closing one. Decoded
  // characters are appended to `text`, so the caller passes it empty; after a false return it may
  // hold part of the string.
  if (json.size() < 2 || json.front() != '"' || json.back() != '"' || !WellFormed(json)) return false;
  const std::string_view inside = json.substr(1, json.size() - 2);
  for (std::size_t at = 0; at < inside.size(); ++at) {
    // Unsigned, so that bytes from 0x80 up don't turn negative where char is signed and fall under
    // the control character test. They are copied one at a time, which keeps multi-byte sequences
    // whole.
    const auto c = static_cast<unsigned char>(inside[at]);
    if (c < 0x20 || c == '"') return false;
    if (c != '\\') {
      text += static_cast<char>(c);
      continue;
    }
    // A backslash in last place would escape the closing quote, so the string never ends.
    if (++at >= inside.size()) return false;
    switch (inside[at]) {
      case '"': text += '"'; break;
      case '\\': text += '\\'; break;
      case '/': text += '/'; break;
      case 'b': text += '\b'; break;
      case 'f': text += '\f'; break;
      case 'n': text += '\n'; break;
      case 'r': text += '\r'; break;
      case 't': text += '\t'; break;
      case 'u': {
        // `at` stands on the u, so the u and its four digits need five characters.
        if (inside.size() - at < 5) return false;
        char32_t point = 0;
        for (int i = 1; i <= 4; ++i) {
          const char h = inside[at + static_cast<std::size_t>(i)];
          const int digit = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
          if (digit < 0) return false;
          point = point * 16 + static_cast<char32_t>(digit);
        }
        if (point >= 0xD800 && point <= 0xDFFF) return false;  // the writer makes no surrogates
        AppendUtf8(text, point);
        // Skips the four digits; the loop's own step then leaves the last of them behind.
        at += 4;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// Holds the parsed result against the arguments it came from. Help and version return early, since
// the checks after them need the command's declaration.
void CheckParsed(const Args& args, const CommandLine& line) {
  const auto isHelp = [](const std::string& arg) { return arg == "--help" || arg == "-h"; };
  if (line.command == "help") {
    if (line.topic.empty()) {
      Require(args.size() == 1 && isHelp(args[0]), "help is --help or -h alone");
    } else {
      Require(args.size() == 2 && args[0] == line.topic && isHelp(args[1]), "a command's help is COMMAND --help alone");
      Require(!CommandUsage(line.topic).empty(), "a command's help is the help of a declared command");
    }
    return;
  }
  if (line.command == "version") {
    Require(args.size() == 1 && args[0] == "--version", "the version is --version alone");
    return;
  }
  Require(line.topic.empty(), "only help has a topic");
  const std::vector<CommandSpec>& commands = Commands();
  const auto spec = std::find_if(commands.begin(), commands.end(), [&](const CommandSpec& c) { return c.name == line.command; });
  // Require aborts when this fails, so the later uses of `spec` never follow the end iterator.
  Require(spec != commands.end() && args[0] == line.command, "the command is the first argument, a declared one");
  const auto takes = [&](std::string_view option) {
    return std::any_of(spec->options.begin(), spec->options.end(), [&](const OptionSpec& o) { return o.name == option; });
  };
  const bool takesShots = !spec->arguments.empty() && spec->arguments.front().name == "SHOT.bmp";
  Require(takesShots ? !line.shots.empty() : line.shots.empty(), "screenshots come only to a command that takes them");
  Require(spec->lastRepeats || line.shots.size() <= 1, "only a repeating argument comes more than once");
  // From here on, a value that differs from its resting one must belong to an option the command
  // declares. Mode 2 and count 3 are resting values, so giving them explicitly looks the same as
  // leaving them out.
  Require(!line.layout || takes("--layout"), "--layout only where declared");
  Require(!line.layout || (*line.layout >= 0 && *line.layout <= 4), "a layout is 0 to 4");
  // An aim without any layout passes: an empty optional does not equal 0.
  Require(!(line.command == "aim" && line.layout == 0), "aim has a table with pockets");
  Require(line.mode == 2 || takes("--mode"), "--mode only where declared");
  Require(line.mode >= 0 && line.mode <= 2, "a mode is auto, right or hotkey");
  Require(!line.target || takes("--target"), "--target only where declared");
  Require(!line.offset || takes("--offset"), "--offset only where declared");
  Require(line.guides || takes("--no-guides"), "--no-guides only where declared");
  Require(line.cursor || takes("--no-cursor"), "--no-cursor only where declared");
  Require(line.tables.empty() || takes("--tables"), "--tables only where declared");
  // Strictly fewer, because the first argument is the command itself.
  Require(line.tables.size() < args.size(), "a folder comes from an argument");
  Require(line.output.empty() || takes("-o"), "-o only where declared");
  Require(line.group.empty() || takes("--group"), "--group only where declared");
  Require(line.group.empty() || line.group == "all" || line.group == "solids" || line.group == "stripes" || line.group == "reds" ||
              line.group == "colours",
          "a group is one of the five");
  Require(line.count == 3 || takes("--count"), "--count only where declared");
  Require(line.count >= 1 && line.count <= 99, "a count is 1 to 99");
  Require(std::abs(line.x) <= 1000000 && std::abs(line.y) <= 1000000, "X and Y are in range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Args args;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Without this test, empty input would give one empty argument instead of none. Otherwise each
  // NUL separates two arguments, empty ones included: "a", NUL gives "a" and "".
  if (size > 0) {
    for (std::size_t start = 0;;) {
      const std::size_t end = input.find('\0', start);
      args.emplace_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  // Only a Refusal is an expected outcome; any other exception leaves the function and ends the
  // run. A broken property aborts rather than throws, so the catch can't swallow it.
  try {
    CheckParsed(args, ParseCommandLine(args));
  } catch (const Refusal& refusal) {
    const std::string message = OneLine(refusal.what());
    Require(!message.empty(), "a refusal gives its reason");
    Require(OneLineText(message), "a refusal, escaped, is one line of UTF-8");
  }
  // Runs whether the command line was parsed or refused.
  for (const std::string& arg : args) {
    Json json;
    json.String(arg);
    std::string text;
    Require(ParseJsonString(json.Text(), text), "any text is written as a JSON string");
    // Malformed arguments need only give a JSON string that parses; their text may come back
    // different.
    Require(!WellFormed(arg) || text == arg, "well-formed UTF-8 comes back from JSON unchanged");
    Require(OneLineText(OneLine(arg)), "any argument, escaped, is one line of UTF-8");
  }
  return 0;
}
