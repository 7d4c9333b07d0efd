#include "common.h"

#include "builtin_pictures.h"
#include "image/bmp.h"

#ifdef _WIN32
#include "platform/win32/table_folders.h"
#endif

namespace vyr::cli {

Image ReadShot(const std::string& path) {
  BmpReadResult read = ReadBmpFile(PathFromUtf8(path));
  if (!read) throw Refusal(path + ": " + read.error);
  return std::move(*read.image);
}

void WriteShot(const std::string& path, const Image& picture) {
  std::string why;
  // Whole or not at all, and only where a regular file may stand: vyr.exe at start sees the old
  // picture or the new one, never half of one, and no link or device is written through.
  if (!WriteBmpFile(PathFromUtf8(path), picture, &why)) throw Refusal(path + ": " + why);
}

Colour ProbeRead(const Image& shot, int x, int y) {
  const std::int32_t read = shot.Read(x, y);
  return read < 0 ? kInvalidColour : static_cast<Colour>(read);
}

std::vector<std::filesystem::path> TableFolders(const std::vector<std::string>& given) {
  std::vector<std::filesystem::path> folders;
  for (const std::string& folder : given) folders.push_back(PathFromUtf8(folder));
#ifdef _WIN32
  for (auto& folder : win32::DefaultTableFolders()) folders.push_back(std::move(folder));
#endif
  return folders;
}

std::vector<TableChoice> ChooseTables(const std::vector<std::filesystem::path>& folders) {
  std::vector<TableChoice> choices(5);
  for (int layout = 1; layout <= 4; ++layout) {
    std::string why;
    const auto bytes = BuiltInPicture(layout, &why);
    if (!bytes) throw Refusal("built-in picture " + std::to_string(layout) + ": " + why);
    BmpReadResult builtIn = DecodeBmp(*bytes);
    if (!builtIn) throw Refusal("built-in picture " + std::to_string(layout) + ": " + builtIn.error);
    choices[static_cast<std::size_t>(layout)] = ChooseTablePicture(layout, folders, *builtIn.image);
  }
  return choices;
}

}  // namespace vyr::cli
