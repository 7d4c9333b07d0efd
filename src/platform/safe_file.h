#pragma once

// The one way Vyr and vyr-cli write a file: whole or not at all, and never through a name that
// someone else has prepared. The bytes go to a new temporary file beside the target, whose name
// nobody can know in advance and which is created only if no file or link of that name exists;
// it is written, flushed to the disk and checked, then renamed over the target. The target is
// replaced only when it is absent, a regular file or a link (the link itself is replaced; what it
// points to is never touched). A folder, a device, a FIFO or a socket under the target's name is
// refused and left alone, and so is a target whose folder does not exist: the writer creates no
// folder. One interface, with a POSIX and a Win32 implementation.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vyr {

// Writes `bytes` as the whole new content of `target`. On failure returns false, says why in
// `error` (one line, in a player's words, without the target's own name) and leaves the target as
// it was, with no temporary file left behind.
bool WriteFileSafely(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, std::string* error);

// Removes what stands under `path` as Vyr removes its own files: a regular file, or a link itself,
// never what a link points to (not even where the system shows a link as what it points to, as
// Wine does), never a folder or anything else. True when nothing stands under the name any more,
// also when nothing stood there; otherwise false, and why in `error`.
bool RemoveFileSafely(const std::filesystem::path& path, std::string* error);

// Whether `folder` is a link to a folder elsewhere, not a folder of its own: a symbolic link or a
// junction (a mount point), or, under Wine, a link of the Linux side that the system shows as the
// folder it points to. A link whose target is gone counts as one; nothing under the name does not.
bool IsLinkedFolder(const std::filesystem::path& folder);

// Removes the regular file at `path` and nothing else: false, touching nothing, for a link, a
// folder or anything else under the name, and for a file that a writer still holds open.
bool RemoveRegularFile(const std::filesystem::path& path);

// The name of one of the writer's temporary files for a target named `targetName`:
// "<targetName>.vyr-<16 lower-case hex digits>.tmp", the digits from `random`.
std::string TemporaryFileName(std::string_view targetName, std::uint64_t random);

// Whether `name` is what an earlier write of a file named `targetName` may have left behind when
// it was cut short: one of the writer's temporary names for it, or "<targetName>.tmp<digits>" as
// earlier versions of Vyr named them.
bool IsLeftoverOf(std::string_view name, std::string_view targetName);

// Removes from `folder` the leftovers (IsLeftoverOf) of the files named `targetNames` with
// RemoveRegularFile: regular files only, never a link, a folder or anything else, and no other
// name. Returns the names removed. A folder that cannot be read removes nothing.
std::vector<std::string> RemoveLeftovers(const std::filesystem::path& folder, const std::vector<std::string>& targetNames);

// The same a few entries at a time, so that a folder full of leftovers never holds up whoever
// cleans it (vyr.exe cleans between its messages). The whole cleaning is bounded: it ends once
// `mostLooked` entries of the folder have been looked at or `mostRemoved` files removed, and what
// is left waits for the next cleaning (the next start of vyr.exe).
class LeftoverCleaner {
 public:
  static constexpr std::size_t kNoBound = static_cast<std::size_t>(-1);
  LeftoverCleaner(std::filesystem::path folder, std::vector<std::string> targetNames, std::size_t mostLooked = kNoBound,
                  std::size_t mostRemoved = kNoBound);
  // Looks at up to `entries` more entries of the folder, removing the leftovers among them; false
  // once the cleaning is done (the folder looked through, a bound reached, or it cannot be read).
  bool Step(std::size_t entries);
  bool Done() const { return done_; }
  std::size_t Looked() const { return looked_; }
  const std::vector<std::string>& Removed() const { return removed_; }  // in the order removed

 private:
  std::filesystem::path folder_;
  std::vector<std::string> targets_;
  std::size_t mostLooked_, mostRemoved_;
  std::filesystem::directory_iterator entries_;
  bool opened_ = false, done_ = false;
  std::size_t looked_ = 0;
  std::vector<std::string> removed_;
};

}  // namespace vyr
