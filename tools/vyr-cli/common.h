#pragma once

// What the commands of vyr-cli share: the command line, screenshots and the pictures.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_line.h"
#include "detection/table_files.h"
#include "image/image.h"
#include "json.h"

namespace vyr::cli {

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

// Adds "progress": the learning progress files of the layout in the folders (Vyr's own
// N.progress), each with its settled share or the reason it is refused; nothing when there are none.
bool DescribeProgress(Json& json, int layout, const std::vector<std::filesystem::path>& folders);

// The commands, on their parsed command line (see Commands() for what each takes).
void Classify(const CommandLine& line, Json& json);
void Find(const CommandLine& line, Json& json);
void Aim(const CommandLine& line, Json& json);
void Tables(const CommandLine& line, Json& json);
void Learn(const CommandLine& line, Json& json);
void Diagnose(const CommandLine& line, Json& json);
void Capture(const CommandLine& line, Json& json);
void Shots(const CommandLine& line, Json& json);
void Suggest(const CommandLine& line, Json& json);

}  // namespace vyr::cli
