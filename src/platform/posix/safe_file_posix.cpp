// The writer on POSIX systems (vyr-cli on Linux): open(O_CREAT | O_EXCL | O_NOFOLLOW) for the
// temporary file, fsync, rename(2).

#include "platform/posix/safe_file_posix.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/safe_file.h"

namespace vyr {
namespace posix {
namespace {

// So many names are tried before the writer gives up: a clash of two random names is all but
// impossible, so a clash every time means that something prepares names on purpose.
constexpr int kNameTries = 16;

std::string SystemReason(int code) { return std::generic_category().message(code); }

std::string Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Why the target may not be replaced; empty when it is absent, a regular file or a link. Nothing
// under the name is opened or followed.
std::string TargetProblem(const std::filesystem::path& target) {
  struct stat st {};
  if (lstat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return "cannot look at it: " + SystemReason(errno);
  }
  if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return {};
  const char* what = S_ISDIR(st.st_mode)                          ? "a folder"
                     : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                     : S_ISFIFO(st.st_mode)                       ? "a FIFO (named pipe)"
                     : S_ISSOCK(st.st_mode)                       ? "a socket"
                                                                  : "something else";
  return std::string("not a regular file: ") + what + ", left as it is";
}

// Eight bytes from the system's source of random numbers.
bool RandomNumber(std::uint64_t* out) {
  std::uint8_t bytes[8];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  std::uint64_t value = 0;
  for (const std::uint8_t b : bytes) value = value << 8 | b;
  *out = value;
  return true;
}

// Closes a descriptor once, on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes it now; the system's reason when the close reports an error of the write.
  std::string Close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return SystemReason(errno);
    return {};
  }

 private:
  int fd_;
};

}  // namespace

std::string WriteAndSync(int descriptor, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemReason(errno);
    }
    if (n == 0) return SystemReason(EIO);
    done += static_cast<std::size_t>(n);
  }
  while (::fsync(descriptor) != 0) {
    if (errno != EINTR) return SystemReason(errno);
  }
  return {};
}

bool WriteFileSafelyWith(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, std::string* error,
                         const RandomSource& random) {
  namespace fs = std::filesystem;
  const auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  const fs::path name = target.filename();
  if (name.empty() || name == "." || name == "..") return fail("names a folder, not a file");
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT) return fail("the folder " + Text(folder) + " does not exist");
    if (errno == ENOTDIR) return fail(Text(folder) + " is not a folder");
    return fail("cannot reach the folder " + Text(folder) + ": " + SystemReason(errno));
  }
  if (!S_ISDIR(st.st_mode)) return fail(Text(folder) + " is not a folder");
  if (std::string why = TargetProblem(target); !why.empty()) return fail(std::move(why));

  // A new file under a name nobody could prepare: created only where nothing, not even a
  // dangling link, stands under that name.
  fs::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < kNameTries && fd < 0; ++attempt) {
    std::uint64_t number = 0;
    if (!random(&number)) return fail("the system gives no random numbers for a temporary name");
    temporary = folder / TemporaryFileName(Text(name), number);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      return fail("cannot create a file in " + Text(folder) + ": " + SystemReason(errno));
    }
  }
  if (fd < 0) return fail("cannot create a file in " + Text(folder) + ": every temporary name was taken");
  Descriptor file(fd);
  const auto discard = [&](std::string why) {
    ::unlink(temporary.c_str());
    return fail(std::move(why));
  };
  if (std::string why = WriteAndSync(file.get(), bytes); !why.empty()) return discard("cannot write: " + why);
  if (std::string why = file.Close(); !why.empty()) return discard("cannot write: " + why);
  // Whatever came under the target's name meanwhile is judged again: rename(2) would replace a
  // FIFO or a device as readily as a file.
  if (std::string why = TargetProblem(target); !why.empty()) return discard(std::move(why));
  if (::rename(temporary.c_str(), target.c_str()) != 0) return discard("cannot replace it: " + SystemReason(errno));
  // The rename itself reaches the disk with the folder.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace posix

bool WriteFileSafely(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, std::string* error) {
  return posix::WriteFileSafelyWith(target, bytes, error, posix::RandomNumber);
}

// unlink(2) never follows a link: it removes the name, whatever the name points to.
bool RemoveFileSafely(const std::filesystem::path& path, std::string* error) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    if (error) *error = posix::SystemReason(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    if (error) *error = S_ISDIR(st.st_mode) ? "not a regular file: a folder, left as it is" : "not a regular file, left as it is";
    return false;
  }
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  if (error) *error = posix::SystemReason(errno);
  return false;
}

bool RemoveRegularFile(const std::filesystem::path& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0;
}

bool IsLinkedFolder(const std::filesystem::path& folder) {
  struct stat st {};
  return lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace vyr
