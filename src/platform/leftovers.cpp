// The names of the writer's temporary files, and the removal of those that writes cut short (a
// killed process, a power loss) left behind. Shared by both implementations of the writer.

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/safe_file.h"

namespace vyr {
namespace {

// A current name is the target's name, this marker, sixteen hex digits and the suffix, as in
// "a.bmp.vyr-00000000000000ff.tmp". TemporaryFileName builds that shape and IsLeftoverOf
// recognises it, so the two must change together.
constexpr std::string_view kMarker = ".vyr-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kRandomDigits = 16;
// Earlier versions ended the name with the writing process's id.
constexpr std::size_t kMostProcessDigits = 10;

// Empty text fails, so a plain "a.bmp.tmp" with no digits after it is not taken for a leftover.
bool AllOf(std::string_view text, bool (*digit)(char)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), digit);
}
// Lower case only, matching the digits TemporaryFileName writes.
bool HexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool DecimalDigit(char c) { return c >= '0' && c <= '9'; }

std::string Utf8Name(const std::filesystem::path& path) {
  const std::u8string text = path.filename().u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::string TemporaryFileName(std::string_view targetName, std::uint64_t random) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name(targetName);
  name += kMarker;
  // Goes from the top four bits down and keeps leading zeros, so the count is always
  // kRandomDigits.
  for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(random >> shift) & 15u];
  name += kSuffix;
  return name;
}

bool IsLeftoverOf(std::string_view name, std::string_view targetName) {
  if (targetName.empty() || name.size() <= targetName.size() || name.substr(0, targetName.size()) != targetName) {
    return false;
  }
  const std::string_view rest = name.substr(targetName.size());
  if (rest.size() == kMarker.size() + kRandomDigits + kSuffix.size() && rest.starts_with(kMarker) &&
      rest.ends_with(kSuffix)) {
    return AllOf(rest.substr(kMarker.size(), kRandomDigits), HexDigit);
  }
  // The older form, such as "a.bmp.tmp1234". The prefix test comes first because the size
  // subtraction would wrap round on a shorter rest.
  return rest.starts_with(kSuffix) && rest.size() - kSuffix.size() <= kMostProcessDigits &&
         AllOf(rest.substr(kSuffix.size()), DecimalDigit);
}

LeftoverCleaner::LeftoverCleaner(std::filesystem::path folder, std::vector<std::string> targetNames,
                                 std::size_t mostLooked, std::size_t mostRemoved)
    : folder_(std::move(folder)), targets_(std::move(targetNames)), mostLooked_(mostLooked), mostRemoved_(mostRemoved) {}

// Looks at up to `entries` more directory entries and returns whether work remains. The iterator
// and both totals persist between calls, so a long scan can be spread out.
bool LeftoverCleaner::Step(std::size_t entries) {
  namespace fs = std::filesystem;
  if (done_) return false;
  std::error_code error;
  if (!opened_) {
    // Set before the attempt, so a folder that cannot be opened is not tried again: the end
    // iterator then finishes the scan.
    opened_ = true;
    entries_ = fs::directory_iterator(folder_, fs::directory_options::skip_permission_denied, error);
    if (error) entries_ = fs::directory_iterator();
  }
  for (const fs::directory_iterator end; entries > 0 && entries_ != end; --entries) {
    // These limits span all steps, unlike `entries`, which is per call.
    if (looked_ >= mostLooked_ || removed_.size() >= mostRemoved_) break;
    ++looked_;
    const fs::path path = entries_->path();
    const std::string name = Utf8Name(path);
    // The writer makes regular files only: anything else under such a name is someone else's.
    if (std::any_of(targets_.begin(), targets_.end(), [&](const std::string& target) { return IsLeftoverOf(name, target); }) &&
        RemoveRegularFile(path)) {
      removed_.push_back(name);
    }
    entries_.increment(error);
    if (error) entries_ = fs::directory_iterator();
  }
  // Tested after the loop, so the step that reaches the end already returns false.
  done_ = entries_ == fs::directory_iterator() || looked_ >= mostLooked_ || removed_.size() >= mostRemoved_;
  return !done_;
}

std::vector<std::string> RemoveLeftovers(const std::filesystem::path& folder, const std::vector<std::string>& targetNames) {
  LeftoverCleaner cleaner(folder, targetNames);
  while (cleaner.Step(256)) {
  }
  std::vector<std::string> removed = cleaner.Removed();
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(removed.begin(), removed.end());
  return removed;
}

}  // namespace vyr
