// The names of the writer's temporary files, and the removal of those that writes cut short (a
// killed process, a power loss) left behind. Shared by both implementations of the writer.

#include <algorithm>
#include <system_error>

#include "platform/safe_file.h"

namespace vyr {
namespace {

constexpr std::string_view kMarker = ".vyr-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kRandomDigits = 16;
// Earlier versions ended the name with the writing process's id.
constexpr std::size_t kMostProcessDigits = 10;

bool AllOf(std::string_view text, bool (*digit)(char)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), digit);
}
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
  return rest.starts_with(kSuffix) && rest.size() - kSuffix.size() <= kMostProcessDigits &&
         AllOf(rest.substr(kSuffix.size()), DecimalDigit);
}

std::vector<std::string> RemoveLeftovers(const std::filesystem::path& folder, const std::vector<std::string>& targetNames) {
  namespace fs = std::filesystem;
  std::vector<std::string> removed;
  std::error_code error;
  fs::directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
  if (error) return removed;
  std::vector<fs::path> candidates;
  for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) break;
    const std::string name = Utf8Name(entries->path());
    if (std::any_of(targetNames.begin(), targetNames.end(),
                    [&](const std::string& target) { return IsLeftoverOf(name, target); })) {
      candidates.push_back(entries->path());
    }
  }
  // The writer makes regular files only: anything else under such a name is someone else's.
  for (const fs::path& path : candidates) {
    if (RemoveRegularFile(path)) removed.push_back(Utf8Name(path));
  }
  std::sort(removed.begin(), removed.end());
  return removed;
}

}  // namespace vyr
