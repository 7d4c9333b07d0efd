/*
 * Picks the picture of the empty table that a layout uses and limits what is read from the tables
 * folders. ChooseTablePicture starts from the built-in picture, tries the folders in order and
 * puts candidates through checks of kind, size and content until one passes. Refusals travel as
 * text, with an empty string for acceptance, so a check's answer can go straight into a verdict or
 * an error. ReadTablesFolderFile shares the kind check but picks its size limit by file name,
 * because a progress file's length follows from its layout.
 */
#include "detection/table_files.h"

#include <system_error>

#include "tracking/tracking.h"

namespace vyr {

std::string CheckTablePicture(int layout, const BmpReadResult& read, Image* usable) {
  // Comes first because the layout indexes the size and colour arrays below.
  if (layout < 1 || layout > 4) return "no such layout";
  if (!read) return read.error;
  // DecodeBmp also accepts 32-bit pictures; they are turned down here.
  if (read.bitsPerPixel != 24) return "a " + std::to_string(read.bitsPerPixel) + "-bit picture; it must be 24-bit";
  const Image& picture = *read.image;
  const int width = kPictureWidth[layout], height = kPictureHeight[layout];
  // Only too small is refused: for layout 1, 1024 x 768 passes and is cut to 800 x 462, while 800
  // x 461 fails.
  if (picture.Width() < width || picture.Height() < height) {
    return std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()) + " is smaller than the " +
           std::to_string(width) + " x " + std::to_string(height) + " of this table";
  }
  // Colours must match exactly; there is no tolerance for a near shade.
  const auto expect = [&](ProbePoint p, Colour wanted, const char* what) -> std::string {
    const Colour seen = picture.At(p.dx, p.dy);
    if (seen == wanted) return {};
    return std::string(what) + " at (" + std::to_string(p.dx) + ", " + std::to_string(p.dy) + ") is " + ColourText(seen) +
           ", not " + ColourText(wanted) + ": not a capture of this table";
  };
  if (auto why = expect(kMainProbe, kMainProbeColour[layout], "the frame colour"); !why.empty()) return why;
  if (auto why = expect(kFrameProbe, kFrameProbeColour, "the logo colour"); !why.empty()) return why;
  // Written only after the last check, so a refused picture leaves the caller's image as it was.
  // Null asks for the verdict alone.
  if (usable != nullptr) {
    *usable = picture;
    usable->Resize(width, height, 0);
  }
  return {};
}

std::filesystem::path TableFileName(int layout) { return std::to_string(layout) + ".bmp"; }

namespace {

// The layout whose progress file bears this name, or 0.
int ProgressLayout(std::string_view name) {
  // The whole name must match: "1.progress" gives 1, but "01.progress" gives 0 and falls under the
  // general limit.
  for (int layout = 1; layout <= 4; ++layout) {
    if (name == std::to_string(layout) + ".progress") return layout;
  }
  return 0;
}

}  // namespace

std::string TablesFolderSizeProblem(std::string_view name, std::uintmax_t size) {
  if (const int layout = ProgressLayout(name); layout != 0) {
    const std::uintmax_t expected = ProgressFileBytes(layout);
    // For layout 1 the limit is 40 + 4 * 800 * 462 = 1478440 bytes.
    if (size <= expected) return {};
    return "too long: " + std::to_string(size) + " bytes where the progress of table " + std::to_string(layout) +
           " takes " + std::to_string(expected) + "; not read";
  }
  if (size <= kMaxTableFileBytes) return {};
  return "a file of " + std::to_string(size) + " bytes is far larger than any capture of the game; not read";
}

std::optional<std::vector<std::uint8_t>> ReadTablesFolderFile(const std::filesystem::path& path, std::string* error) {
  const auto fail = [error](std::string why) -> std::optional<std::vector<std::uint8_t>> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  std::uintmax_t size = 0;
  // The kind is checked before the size, which is filled in only for a regular file.
  if (std::string why = RegularFileProblem(path, &size); !why.empty()) return fail(std::move(why));
  const std::string name = PathToUtf8(path.filename());
  if (std::string why = TablesFolderSizeProblem(name, size); !why.empty()) return fail(std::move(why));
  // A file that grows while it is read stops at the size it may have.
  const int layout = ProgressLayout(name);
  return ReadWholeFile(path, error, layout != 0 ? ProgressFileBytes(layout) : kMaxTableFileBytes);
}

TableChoice ChooseTablePicture(int layout, const std::vector<std::filesystem::path>& folders, const Image& builtIn) {
  TableChoice choice;
  choice.layout = layout;
  choice.picture = builtIn;
  for (const std::filesystem::path& folder : folders) {
    const std::filesystem::path path = folder / TableFileName(layout);
    // Whatever stands under the name is listed, a dangling link as much as a file; nothing there
    // (or no such folder) is passed over in silence.
    std::error_code error;
    // symlink_status looks at the entry itself; status would follow a dangling link and report
    // not_found, hiding it from the list.
    if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found) continue;
    TableFileVerdict verdict{path, {}};
    // Only a regular file is ever opened: a FIFO would hold the program, a device never end.
    std::uintmax_t size = 0;
    verdict.reason = RegularFileProblem(path, &size);
    // Once a source is set, later regular files are listed without being read; entries of another
    // kind keep their own reason.
    if (verdict.reason.empty() && !choice.source.empty()) {
      verdict.reason = "not looked at: " + PathToUtf8(choice.source) + " comes first";
    } else if (verdict.reason.empty() && size > kMaxTableFileBytes) {
      verdict.reason = "a file of " + std::to_string(size) + " bytes is far larger than any capture of the game";
    } else if (verdict.reason.empty()) {
      Image usable;
      // A failed read or decode also comes back as the reason, since CheckTablePicture passes on
      // the reader's error.
      verdict.reason = CheckTablePicture(layout, ReadBmpFile(path, kMaxTableFileBytes), &usable);
      if (verdict.reason.empty()) {
        // Setting the source also marks the search as settled for the folders that follow.
        choice.source = path;
        choice.picture = std::move(usable);
      }
    }
    choice.files.push_back(std::move(verdict));
  }
  return choice;
}

}  // namespace vyr
