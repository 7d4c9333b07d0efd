// The writer of every file Vyr and vyr-cli write, on real files: what it replaces, what it refuses
// and leaves alone, the links it never follows, a full disk, a folder it may not write, and the
// leftovers of writes cut short.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/posix/safe_file_posix.h"
#include "platform/safe_file.h"

namespace vyr::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::uint8_t> kNew = {'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'};

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What stands under a name, links not followed.
fs::file_type Kind(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type();
}

class SafeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("vyr-safe-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "out");
    fs::create_directories(root / "elsewhere");
    // A file of the user's that a write must never reach through a link.
    Put(root / "elsewhere" / "precious.txt", "the user's own file");
  }
  void TearDown() override {
    std::error_code error;
    fs::permissions(root / "out", fs::perms::owner_all, error);
    fs::remove_all(root, error);
  }
  fs::path Target() const { return root / "out" / "o.bmp"; }
  std::string Precious() const { return Contents(root / "elsewhere" / "precious.txt"); }

  fs::path root;
};

TEST_F(SafeFile, WritesWhatIsAbsentAndReplacesAFileOrALinkButNeverWhatALinkPointsTo) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& target, const fs::path& root);
  };
  const Case cases[] = {
      {"nothing there", [](const fs::path&, const fs::path&) {}},
      {"a regular file", [](const fs::path& t, const fs::path&) { Put(t, "old"); }},
      {"a link to the user's file", [](const fs::path& t, const fs::path& r) { fs::create_symlink(r / "elsewhere" / "precious.txt", t); }},
      {"a dangling link", [](const fs::path& t, const fs::path& r) { fs::create_symlink(r / "elsewhere" / "gone", t); }},
      {"a link to a folder", [](const fs::path& t, const fs::path& r) { fs::create_symlink(r / "elsewhere", t); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root / "out");
    fs::create_directory(root / "out");
    c.make(Target(), root);
    std::string why;
    ASSERT_TRUE(WriteFileSafely(Target(), kNew, &why)) << why;
    EXPECT_EQ(Kind(Target()), fs::file_type::regular);
    EXPECT_EQ(Contents(Target()), "new bytes");
    EXPECT_EQ(Names(root / "out"), std::vector<std::string>{"o.bmp"});  // no temporary file left
    EXPECT_EQ(Precious(), "the user's own file");
    EXPECT_EQ(Names(root / "elsewhere"), std::vector<std::string>{"precious.txt"});
  }
}

TEST_F(SafeFile, RefusesWhatIsNoRegularFileAndLeavesItAlone) {
  // The device nodes are made here as /dev/full and /dev/null are (making them needs root).
  const bool canMakeDevices = geteuid() == 0;
  struct Case {
    const char* name;
    fs::path target;
    bool (*make)(const fs::path& target);
    fs::file_type kind;  // what stands there before and after
    const char* reason;
  };
  const Case cases[] = {
      {"a folder", Target(), [](const fs::path& t) { return fs::create_directory(t); }, fs::file_type::directory,
       "not a regular file: a folder, left as it is"},
      {"a FIFO", Target(), [](const fs::path& t) { return mkfifo(t.c_str(), 0666) == 0; }, fs::file_type::fifo,
       "not a regular file: a FIFO (named pipe), left as it is"},
      {"a /dev/full-like device", Target(), [](const fs::path& t) { return mknod(t.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0; },
       fs::file_type::character, "not a regular file: a device, left as it is"},
      {"a /dev/null-like device", Target(), [](const fs::path& t) { return mknod(t.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
       fs::file_type::character, "not a regular file: a device, left as it is"},
      {"a socket", Target(),
       [](const fs::path& t) {
         const int s = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strncpy(address.sun_path, t.c_str(), sizeof address.sun_path - 1);
         const bool bound = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         close(s);
         return bound;
       },
       fs::file_type::socket, "not a regular file: a socket, left as it is"},
      {"a missing folder", root / "out" / "no" / "such" / "o.bmp", [](const fs::path&) { return true; },
       fs::file_type::not_found, "the folder"},
      {"a folder that is a file", root / "out" / "file" / "o.bmp", [](const fs::path& t) {
         Put(t.parent_path(), "a file");
         return true;
       },
       fs::file_type::not_found, "is not a folder"},
      {"a folder for a name", root / "out" / "..", [](const fs::path&) { return true; }, fs::file_type::directory,
       "names a folder, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root / "out");
    fs::create_directory(root / "out");
    if (c.kind == fs::file_type::character && !canMakeDevices) continue;
    ASSERT_TRUE(c.make(c.target));
    std::string why;
    EXPECT_FALSE(WriteFileSafely(c.target, kNew, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    EXPECT_EQ(Kind(c.target), c.kind);
    // Nothing new in the folder: no temporary file, no folder made.
    for (const std::string& name : Names(root / "out")) EXPECT_EQ(name.find(".vyr-"), std::string::npos) << name;
    EXPECT_FALSE(fs::exists(root / "out" / "no"));
  }
}

TEST_F(SafeFile, NeverWritesThroughALinkPlantedAtATemporaryName) {
  // Links wait under the temporary names the writer will draw, and under the names that earlier
  // versions used; the writer passes over every one and leaves them and their targets alone.
  std::deque<std::uint64_t> numbers = {0x0123456789abcdefu, 0xfedcba9876543210u, 0x1111111111111111u};
  const auto planted = [&](std::uint64_t n) { return root / "out" / TemporaryFileName("o.bmp", n); };
  fs::create_symlink(root / "elsewhere" / "precious.txt", planted(numbers[0]));
  fs::create_symlink(root / "elsewhere" / "not-yet", planted(numbers[1]));  // dangling: creating it would make a file there
  fs::create_symlink(root / "elsewhere" / "precious.txt", root / "out" / "o.bmp.tmp");
  fs::create_symlink(root / "elsewhere" / "precious.txt", root / "out" / ("o.bmp.tmp" + std::to_string(getpid())));
  std::string why;
  ASSERT_TRUE(posix::WriteFileSafelyWith(Target(), kNew, &why, [&](std::uint64_t* n) {
    *n = numbers.front();
    numbers.pop_front();
    return true;
  })) << why;
  EXPECT_TRUE(numbers.empty());  // the third name was the first free one
  EXPECT_EQ(Contents(Target()), "new bytes");
  EXPECT_EQ(Precious(), "the user's own file");
  EXPECT_EQ(Names(root / "elsewhere"), std::vector<std::string>{"precious.txt"});
  for (const fs::path& link : {planted(0x0123456789abcdefu), planted(0xfedcba9876543210u), root / "out" / "o.bmp.tmp"}) {
    EXPECT_EQ(Kind(link), fs::file_type::symlink) << link;
  }
  EXPECT_EQ(Names(root / "out").size(), 5u);

  // Every name taken: the writer gives up, and the target keeps what it had.
  why.clear();
  EXPECT_FALSE(posix::WriteFileSafelyWith(Target(), std::vector<std::uint8_t>{'x'}, &why, [](std::uint64_t* n) {
    *n = 0x0123456789abcdefu;
    return true;
  }));
  EXPECT_NE(why.find("every temporary name was taken"), std::string::npos) << why;
  EXPECT_EQ(Contents(Target()), "new bytes");
  EXPECT_EQ(Precious(), "the user's own file");

  // Without random numbers there is no name nobody could guess: nothing is written.
  EXPECT_FALSE(posix::WriteFileSafelyWith(Target(), kNew, &why, [](std::uint64_t*) { return false; }));
  EXPECT_NE(why.find("no random numbers"), std::string::npos) << why;
}

TEST_F(SafeFile, TemporaryNamesAreNewEachTime) {
  // Drawn from the system's random source: two writes never use the same name, so nobody can
  // prepare it.
  std::vector<std::string> seen;
  std::string why;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(posix::WriteFileSafelyWith(Target(), kNew, &why, [&](std::uint64_t* n) {
      std::uint64_t drawn = 0;
      const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
      const bool ok = fd >= 0 && read(fd, &drawn, sizeof drawn) == static_cast<ssize_t>(sizeof drawn);
      if (fd >= 0) close(fd);
      seen.push_back(TemporaryFileName("o.bmp", drawn));
      *n = drawn;
      return ok;
    }));
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
  // And the program's own writer leaves nothing but the file.
  ASSERT_TRUE(WriteFileSafely(Target(), kNew, &why)) << why;
  EXPECT_EQ(Names(root / "out"), std::vector<std::string>{"o.bmp"});
}

TEST_F(SafeFile, AFullDiskFailsTheWriteAndSaysSo) {
  if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  // A device like /dev/full: every write ends with "No space left on device".
  const fs::path full = root / "full";
  ASSERT_EQ(mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0) << std::strerror(errno);
  const int fd = open(full.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string why = posix::WriteAndSync(fd, kNew);
  close(fd);
  EXPECT_EQ(why, std::generic_category().message(ENOSPC));
}

TEST_F(SafeFile, AFolderThatMayNotBeWrittenLeavesTheOldFile) {
  // The folder is read-only for its owner. Root writes anywhere, so as root the write is tried by
  // a child that has become the user nobody, as a player without rights to the folder is.
  Put(Target(), "old");
  fs::permissions(root / "out", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(root, fs::perms::others_exec, fs::perm_options::add);
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(channel[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    std::string why;
    const bool written = WriteFileSafely(Target(), kNew, &why);
    const ssize_t sent = write(channel[1], why.data(), why.size());
    _exit(written ? 0 : sent >= 0 ? 1 : 2);
  }
  close(channel[1]);
  std::string why;
  char buffer[256];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) why.append(buffer, static_cast<std::size_t>(n));
  close(channel[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << why;
  EXPECT_EQ(why, "cannot create a file in " + (root / "out").string() + ": " + std::generic_category().message(EACCES));
  EXPECT_EQ(Contents(Target()), "old");
  EXPECT_EQ(Names(root / "out"), std::vector<std::string>{"o.bmp"});
}

TEST_F(SafeFile, RemovalTakesAFileOrALinkItselfAndNeverWhatALinkPointsTo) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& target, const fs::path& root);
    bool removed;          // by RemoveFileSafely
    bool regularRemoved;   // by RemoveRegularFile, which takes plain files only
  };
  const Case cases[] = {
      {"nothing there", [](const fs::path&, const fs::path&) {}, true, false},
      {"a regular file", [](const fs::path& t, const fs::path&) { Put(t, "old"); }, true, true},
      {"a link to the user's file", [](const fs::path& t, const fs::path& r) { fs::create_symlink(r / "elsewhere" / "precious.txt", t); }, true, false},
      {"a dangling link", [](const fs::path& t, const fs::path& r) { fs::create_symlink(r / "elsewhere" / "gone", t); }, true, false},
      {"a folder", [](const fs::path& t, const fs::path&) { fs::create_directory(t); }, false, false},
      {"a FIFO", [](const fs::path& t, const fs::path&) { mkfifo(t.c_str(), 0666); }, false, false},
  };
  for (const Case& c : cases) {
    for (const bool regularOnly : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (regularOnly ? ", regular files only" : ""));
      fs::remove_all(root / "out");
      fs::create_directory(root / "out");
      c.make(Target(), root);
      const fs::file_type before = Kind(Target());
      std::string why;
      const bool gone = regularOnly ? RemoveRegularFile(Target()) : RemoveFileSafely(Target(), &why);
      const bool expected = regularOnly ? c.regularRemoved : c.removed;
      EXPECT_EQ(gone, expected) << why;
      EXPECT_EQ(Kind(Target()), expected ? fs::file_type::not_found : before);
      EXPECT_EQ(Precious(), "the user's own file");
    }
  }
}

TEST(SafeFileNames, TheLeftoversOfAFileAreKnownByTheirNames) {
  EXPECT_EQ(TemporaryFileName("3.bmp", 0x0123456789abcdefu), "3.bmp.vyr-0123456789abcdef.tmp");
  EXPECT_TRUE(IsLeftoverOf(TemporaryFileName("3.progress", 0xffffffffffffffffu), "3.progress"));
  const struct {
    const char* name;
    bool leftover;
  } cases[] = {
      {"3.bmp.vyr-0123456789abcdef.tmp", true},
      {"3.bmp.tmp4711", true},        // as earlier versions named them: the writing process's id
      {"3.bmp.tmp1234567890", true},
      {"3.bmp.tmp", false},           // no digits
      {"3.bmp.tmp12345678901", false},  // more digits than a process id has
      {"3.bmp.tmp12a", false},
      {"3.bmp.vyr-0123456789ABCDEF.tmp", false},  // the writer's digits are lower case
      {"3.bmp.vyr-0123456789abcde.tmp", false},
      {"3.bmp.vyr-0123456789abcdef0.tmp", false},
      {"3.bmp.vyr-0123456789abcdef.tmpx", false},
      {"3.bmp.vyr-0123456789abcdef", false},
      {"3.bmp", false},
      {"x3.bmp.tmp1", false},
      {"3.bmpx.tmp1", false},
      {"4.bmp.tmp1", false},
      {"3.bm.tmp1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLeftoverOf(c.name, "3.bmp"), c.leftover) << c.name;
  EXPECT_FALSE(IsLeftoverOf(".tmp1", ""));
}

TEST_F(SafeFile, LeftoversOfTheNamedFilesAreRemovedAndNothingElse) {
  const fs::path folder = root / "out";
  const std::vector<std::string> own = {"3.bmp", "3.progress", "4.bmp"};
  for (const char* name : {"3.bmp.vyr-0123456789abcdef.tmp", "3.progress.vyr-00000000000000ff.tmp", "4.bmp.tmp4711",
                           "3.bmp", "3.progress", "notes.txt", "5.bmp.vyr-0123456789abcdef.tmp", "3.bmp.tmp",
                           "3.bmp.vyr-0123456789ABCDEF.tmp"}) {
    Put(folder / name, name);
  }
  // Under the writer's own names, what it never makes: a link (to the user's file) and a folder.
  fs::create_symlink(root / "elsewhere" / "precious.txt", folder / "4.bmp.vyr-1111111111111111.tmp");
  fs::create_directory(folder / "3.bmp.vyr-2222222222222222.tmp");
  const std::vector<std::string> removed = RemoveLeftovers(folder, own);
  EXPECT_EQ(removed, (std::vector<std::string>{"3.bmp.vyr-0123456789abcdef.tmp", "3.progress.vyr-00000000000000ff.tmp",
                                               "4.bmp.tmp4711"}));
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"3.bmp", "3.bmp.tmp", "3.bmp.vyr-0123456789ABCDEF.tmp",
                                                     "3.bmp.vyr-2222222222222222.tmp", "3.progress",
                                                     "4.bmp.vyr-1111111111111111.tmp", "5.bmp.vyr-0123456789abcdef.tmp",
                                                     "notes.txt"}));
  EXPECT_EQ(Precious(), "the user's own file");
  EXPECT_EQ(Contents(folder / "3.bmp"), "3.bmp");
  // A folder that is not there removes nothing.
  EXPECT_TRUE(RemoveLeftovers(root / "nowhere", own).empty());
}

TEST_F(SafeFile, AFolderThatIsALinkIsKnownAsOne) {
  fs::create_directory_symlink(root / "elsewhere", root / "linked");
  fs::create_directory_symlink(root / "gone", root / "dangling");
  fs::create_symlink(root / "elsewhere" / "precious.txt", root / "file-link");
  EXPECT_TRUE(IsLinkedFolder(root / "linked"));
  EXPECT_TRUE(IsLinkedFolder(root / "dangling"));
  EXPECT_TRUE(IsLinkedFolder(root / "file-link"));  // no folder of its own either
  EXPECT_FALSE(IsLinkedFolder(root / "out"));
  EXPECT_FALSE(IsLinkedFolder(root / "linked" / "inside"));  // nothing there
  EXPECT_FALSE(IsLinkedFolder(root / "nowhere"));
}

TEST_F(SafeFile, TwentyThousandLeftoversGoAFewAtATimeAndAtMostSoManyAtAStart) {
  const fs::path folder = root / "out";
  const std::vector<std::string> own = {"3.bmp", "3.progress"};
  constexpr int kPlanted = 20000;
  for (int i = 0; i < kPlanted; ++i) {
    std::ofstream(folder / TemporaryFileName(i % 2 == 0 ? "3.bmp" : "3.progress", static_cast<std::uint64_t>(i) * 7919u));
  }
  for (const char* name : {"3.bmp", "3.progress", "notes.txt"}) Put(folder / name, name);
  const auto leftovers = [&] {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) count += entry.path().filename().string().find(".vyr-") != std::string::npos;
    return count;
  };
  // A start: slices of at most 16 entries, each removing no more than it looked at; the start
  // ends its cleaning after 4096 removals, however many remain.
  constexpr std::size_t kMostRemoved = 4096;
  int starts = 0;
  for (; leftovers() > 0 && starts < 10; ++starts) {
    LeftoverCleaner cleaner(folder, own, LeftoverCleaner::kNoBound, kMostRemoved);
    std::size_t steps = 0, removed = 0, looked = 0;
    while (cleaner.Step(16)) {
      ++steps;
      EXPECT_LE(cleaner.Removed().size() - removed, cleaner.Looked() - looked);
      EXPECT_LE(cleaner.Looked() - looked, 16u);
      removed = cleaner.Removed().size();
      looked = cleaner.Looked();
    }
    EXPECT_GE(steps * 16, cleaner.Removed().size() - 16);
    EXPECT_LE(cleaner.Removed().size(), kMostRemoved);
    EXPECT_EQ(cleaner.Removed().size(), std::min<std::size_t>(kMostRemoved, kPlanted - starts * kMostRemoved));
    EXPECT_FALSE(cleaner.Step(16));  // done for this start
  }
  EXPECT_EQ(starts, 5);  // 20,000 in 4096 a start
  EXPECT_EQ(leftovers(), 0);
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"3.bmp", "3.progress", "notes.txt"}));
  // Bounded by the entries looked at as well: a folder of other files is looked through only so far.
  LeftoverCleaner looking(folder, own, 2, LeftoverCleaner::kNoBound);
  EXPECT_FALSE(looking.Step(100));
  EXPECT_EQ(looking.Looked(), 2u);
  // A folder that is not there is done at once.
  LeftoverCleaner nowhere(root / "nowhere", own);
  EXPECT_FALSE(nowhere.Step(16));
  EXPECT_TRUE(nowhere.Removed().empty());
}

}  // namespace
}  // namespace vyr::testing
