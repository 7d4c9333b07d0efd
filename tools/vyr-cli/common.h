#pragma once

// What the commands of vyr-cli share: refusals, argument parsing, screenshots and the pictures.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "detection/table_files.h"
#include "image/image.h"
#include "json.h"

namespace vyr::cli {

// A refusal with its one-line reason, naming the file or argument: exit status 2.
struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Args = std::vector<std::string>;

long long ParseInt(std::string_view text, std::string_view what, long long low, long long high);
std::pair<int, int> ParsePair(std::string_view text, std::string_view what, long long low, long long high);

// A screenshot from a BMP file; a file that cannot be read is refused, naming it.
Image ReadShot(const std::string& path);
void WriteShot(const std::string& path, const Image& picture);

// A pixel of a screenshot as a screen read gives it: the invalid colour off the picture.
Colour ProbeRead(const Image& shot, int x, int y);

// Where the player's own tables are looked for: the --tables folders first, then (on Windows)
// %APPDATA%\Vyr\tables and the tables folder beside the program.
std::vector<std::filesystem::path> TableFolders(const std::vector<std::string>& given);

// The picture each layout compares with (index 0 unused), as vyr.exe would choose it.
std::vector<TableChoice> ChooseTables(const std::vector<std::filesystem::path>& folders);

// The commands.
void Classify(const Args& args, Json& json);
void Find(const Args& args, Json& json);
void Aim(const Args& args, Json& json);
void Tables(const Args& args, Json& json);
void Learn(const Args& args, Json& json, std::ostream& err);
void Diagnose(const Args& args, Json& json);
void Capture(const Args& args, Json& json);
void Shots(const Args& args, Json& json);

}  // namespace vyr::cli
