/*
 * Builds all files in memory, tables first and the icon last, so a drawing or encoding failure
 * throws before the caller receives anything to write.
 */
#include "make_assets.h"

#include <stdexcept>

#include "image/bmp.h"

namespace vyr::assets {

std::vector<AssetFile> MakeAssets() {
  std::vector<AssetFile> files;
  for (int layout = 1; layout <= 4; ++layout) {
    files.push_back({"table" + std::to_string(layout) + ".bmp", EncodeBmp24(DrawTable(layout).image)});
  }
  std::vector<IconPicture> icons;
  for (const int size : kIconSizes) icons.push_back(DrawIcon(size));
  std::string error;
  std::optional<std::vector<std::uint8_t>> ico = EncodeIco(icons, &error);
  // DrawIcon's pictures are square with one opacity per pixel, so a refusal means a programming
  // error.
  if (!ico) throw std::logic_error("the icon cannot be encoded: " + error);
  files.push_back({"vyr.ico", std::move(*ico)});
  return files;
}

}  // namespace vyr::assets
