#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <unistd.h>

#include "detection/table_files.h"
#include "learning/table_learner.h"
#include "tracking/tracking.h"
#include "unit/table_pictures.h"

namespace vyr::testing {
namespace {

namespace fs = std::filesystem;

// A picture that passes for a capture of the layout's table.
Image Capture(int layout, int width = 0, int height = 0) {
  Image picture = BusyTable(width ? width : kPictureWidth[layout], height ? height : kPictureHeight[layout],
                            static_cast<std::uint32_t>(layout));
  picture.Set(400, 30, kMainProbeColour[layout]);
  picture.Set(10, 15, kFrameProbeColour);
  return picture;
}

class TableFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("vyr-tables-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "user");
    fs::create_directories(root / "beside");
  }
  void TearDown() override { fs::remove_all(root); }

  void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void Write(const fs::path& path, const Image& picture) { Write(path, EncodeBmp24(picture)); }

  fs::path root;
  const Image builtIn = BusyTable(1, 1);
};

TEST_F(TableFiles, ValidCaptureReplacesTheBuiltInPicture) {
  const Image capture = Capture(3);
  Write(root / "user" / "3.bmp", capture);
  const TableChoice choice = ChooseTablePicture(3, {root / "user", root / "beside"}, builtIn);
  EXPECT_EQ(choice.source, root / "user" / "3.bmp");
  EXPECT_EQ(choice.picture, capture);
  ASSERT_EQ(choice.files.size(), 1u);
  EXPECT_EQ(choice.files[0].reason, "");
}

TEST_F(TableFiles, ACaptureOfALargerWindowIsCutToTheTable) {
  Image capture = Capture(4, 1024, 768);
  Write(root / "beside" / "4.bmp", capture);
  const TableChoice choice = ChooseTablePicture(4, {root / "user", root / "beside"}, builtIn);
  ASSERT_EQ(choice.source, root / "beside" / "4.bmp");
  EXPECT_EQ(choice.picture.Width(), 1024);
  EXPECT_EQ(choice.picture.Height(), 588);
  EXPECT_EQ(choice.picture.At(1023, 587), capture.At(1023, 587));
}

TEST_F(TableFiles, InvalidFilesAreRejectedWithTheirReason) {
  const std::vector<std::uint8_t> good = EncodeBmp24(Capture(3));
  std::vector<std::uint8_t> eightBit = good;
  eightBit[28] = 8;
  Image wrongColour = Capture(3);
  wrongColour.Set(400, 30, kMainProbeColour[1]);
  Image noLogo = Capture(3);
  noLogo.Set(10, 15, 0x123456);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)),
       "truncated"},
      {"eight-bit", eightBit, "8-bit"},
      {"wrong size", EncodeBmp24(Capture(3, 800, 400)), "smaller than the 800 x 464"},
      {"wrong colour", EncodeBmp24(wrongColour), "(400, 30) is 0x1A394E, not 0x415C94"},
      {"no logo", EncodeBmp24(noLogo), "(10, 15)"},
      {"not a picture", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}, "not a BMP"},
      {"empty", {}, "empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(root / "user" / "3.bmp", c.bytes);
    const TableChoice choice = ChooseTablePicture(3, {root / "user"}, builtIn);
    EXPECT_TRUE(choice.source.empty());
    EXPECT_EQ(choice.picture, builtIn);
    ASSERT_EQ(choice.files.size(), 1u);
    EXPECT_NE(choice.files[0].reason.find(c.reason), std::string::npos) << choice.files[0].reason;
  }
  // The good file itself passes; a 32-bit capture is refused: the pictures are 24-bit.
  EXPECT_EQ(CheckTablePicture(3, DecodeBmp(good), nullptr), "");
  BmpReadResult thirtyTwo = DecodeBmp(good);
  thirtyTwo.bitsPerPixel = 32;
  EXPECT_NE(CheckTablePicture(3, thirtyTwo, nullptr).find("24-bit"), std::string::npos);
}

TEST_F(TableFiles, TheFirstValidFileWinsAndTheRestAreListed) {
  Write(root / "user" / "2.bmp", std::vector<std::uint8_t>{'x'});
  Write(root / "beside" / "2.bmp", Capture(2));
  TableChoice choice = ChooseTablePicture(2, {root / "user", root / "beside"}, builtIn);
  EXPECT_EQ(choice.source, root / "beside" / "2.bmp");
  ASSERT_EQ(choice.files.size(), 2u);
  EXPECT_NE(choice.files[0].reason, "");
  EXPECT_EQ(choice.files[1].reason, "");
  // Both valid: the player's own folder comes first; the other is named as passed over.
  Write(root / "user" / "2.bmp", Capture(2));
  choice = ChooseTablePicture(2, {root / "user", root / "beside"}, builtIn);
  EXPECT_EQ(choice.source, root / "user" / "2.bmp");
  EXPECT_NE(choice.files[1].reason.find("comes first"), std::string::npos);
  // Folders that do not exist, and no files: the built-in picture.
  choice = ChooseTablePicture(1, {root / "nowhere", root / "user"}, builtIn);
  EXPECT_TRUE(choice.source.empty());
  EXPECT_TRUE(choice.files.empty());
  EXPECT_EQ(choice.picture, builtIn);
}

// What may stand in a tables folder in place of a picture, made for real on this system.
enum class Special { Fifo, LinkToDevice, Folder, Dangling, LoopOfLinks };

struct SpecialCase {
  const char* name;
  Special kind;
  const char* reason;
};

const SpecialCase kSpecialCases[] = {
    {"FIFO", Special::Fifo, "not a regular file: a FIFO"},
    {"link to /dev/zero", Special::LinkToDevice, "not a regular file: a device"},
    {"folder", Special::Folder, "not a regular file: a folder"},
    {"dangling link", Special::Dangling, "a link to nothing (dangling)"},
    {"loop of links", Special::LoopOfLinks, "a loop of links"},
};

void MakeSpecial(Special kind, const fs::path& path) {
  switch (kind) {
    case Special::Fifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      break;
    case Special::LinkToDevice:
      fs::create_symlink("/dev/zero", path);
      break;
    case Special::Folder:
      fs::create_directory(path);
      break;
    case Special::Dangling:
      fs::create_symlink(path.parent_path() / "nothing-here.bmp", path);
      break;
    case Special::LoopOfLinks:
      fs::create_symlink(path.parent_path() / "other.bmp", path);
      fs::create_symlink(path, path.parent_path() / "other.bmp");
      break;
  }
}

// Runs `read` with a watchdog: a read that waits on a FIFO fails the test instead of hanging it
// (the watchdog then writes nothing into the FIFO and closes it, which lets the read end).
template <typename Read>
auto WithoutHanging(const fs::path& path, Read read) {
  auto done = std::async(std::launch::async, read);
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "reading " << path << " hangs";
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  }
  return done.get();
}

TEST_F(TableFiles, OnlyRegularFilesAreReadAndTheRestAreListedWithWhatTheyAre) {
  Write(root / "beside" / "3.bmp", Capture(3));
  for (const SpecialCase& c : kSpecialCases) {
    SCOPED_TRACE(c.name);
    const fs::path path = root / "user" / "3.bmp";
    fs::remove_all(root / "user");
    fs::create_directories(root / "user");
    MakeSpecial(c.kind, path);
    const TableChoice choice =
        WithoutHanging(path, [&] { return ChooseTablePicture(3, {root / "user", root / "beside"}, builtIn); });
    // Passed over with its reason; the next folder's capture is used.
    ASSERT_EQ(choice.files.size(), 2u);
    EXPECT_EQ(choice.files[0].path, path);
    EXPECT_NE(choice.files[0].reason.find(c.reason), std::string::npos) << choice.files[0].reason;
    EXPECT_EQ(choice.source, root / "beside" / "3.bmp");
    // The same holds for any picture read from a file, a screenshot given to vyr-cli among them.
    const BmpReadResult read = WithoutHanging(path, [&] { return ReadBmpFile(path); });
    EXPECT_FALSE(read);
    EXPECT_NE(read.error.find(c.reason), std::string::npos) << read.error;
    // Found after the chosen file, it is still named for what it is.
    const TableChoice after = ChooseTablePicture(3, {root / "beside", root / "user"}, builtIn);
    ASSERT_EQ(after.files.size(), 2u);
    EXPECT_NE(after.files[1].reason.find(c.reason), std::string::npos) << after.files[1].reason;
  }
}

TEST_F(TableFiles, ALinkToAValidCaptureIsFollowed) {
  const Image capture = Capture(3);
  Write(root / "beside" / "capture.bmp", capture);
  fs::create_symlink(root / "beside" / "capture.bmp", root / "user" / "3.bmp");
  const TableChoice choice = ChooseTablePicture(3, {root / "user"}, builtIn);
  EXPECT_EQ(choice.source, root / "user" / "3.bmp");
  EXPECT_EQ(choice.picture, capture);
}

TEST_F(TableFiles, AFileLargerThanTheLimitIsRefusedUnread) {
  // Sparse files: their size costs no disk, and reading them would cost time and memory.
  const fs::path table = root / "user" / "3.bmp";
  Write(table, EncodeBmp24(Capture(3)));
  fs::resize_file(table, (std::uintmax_t{64} << 20) + 1);
  const TableChoice choice = ChooseTablePicture(3, {root / "user"}, builtIn);
  ASSERT_EQ(choice.files.size(), 1u);
  EXPECT_NE(choice.files[0].reason.find("67108865 bytes is far larger"), std::string::npos) << choice.files[0].reason;

  const fs::path huge = root / "user" / "huge.bmp";
  Write(huge, EncodeBmp24(Capture(3)));
  fs::resize_file(huge, std::uintmax_t{2} << 30);
  const BmpReadResult read = ReadBmpFile(huge);
  EXPECT_FALSE(read);
  EXPECT_NE(read.error.find("a file of 2147483648 bytes is larger"), std::string::npos) << read.error;
  // A lower limit of the caller's counts the same way.
  const BmpReadResult limited = ReadBmpFile(table, 1000);
  EXPECT_NE(limited.error.find("at most 1000 bytes"), std::string::npos) << limited.error;
}

TEST(ProgressFiles, TheSizeOfAProgressFileFollowsFromItsLayout) {
  for (int layout = 1; layout <= 4; ++layout) {
    EXPECT_EQ(TableLearner(layout, Image()).SaveProgress().size(), ProgressFileBytes(layout)) << layout;
    const std::uintmax_t size = ProgressFileBytes(layout);
    const std::string name = LearnedProgressName(layout);
    EXPECT_EQ(TablesFolderSizeProblem(name, size), "");
    EXPECT_EQ(TablesFolderSizeProblem(name, 0), "");  // a shorter one is read, for its contents to say what it is
    EXPECT_EQ(TablesFolderSizeProblem(name, size + 1),
              "too long: " + std::to_string(size + 1) + " bytes where the progress of table " + std::to_string(layout) +
                  " takes " + std::to_string(size) + "; not read");
  }
  // Other names are held to the limit of a picture.
  EXPECT_EQ(TablesFolderSizeProblem("3.bmp", kMaxTableFileBytes), "");
  EXPECT_EQ(TablesFolderSizeProblem("5.progress", kMaxTableFileBytes), "");
  EXPECT_NE(TablesFolderSizeProblem("3.bmp", kMaxTableFileBytes + 1).find("not read"), std::string::npos);
}

TEST_F(TableFiles, AProgressFileIsRefusedByItsSizeBeforeItIsRead) {
  const fs::path progress = root / "user" / "3.progress";
  const std::vector<std::uint8_t> saved = TableLearner(3, Image()).SaveProgress();
  Write(progress, saved);
  std::string why;
  EXPECT_EQ(ReadTablesFolderFile(progress, &why), saved) << why;
  // A gigabyte, sparse: read, it would cost a second and a gigabyte of memory.
  fs::resize_file(progress, std::uintmax_t{1} << 30);
  EXPECT_EQ(ReadTablesFolderFile(progress, &why), std::nullopt);
  EXPECT_EQ(why, "too long: 1073741824 bytes where the progress of table 3 takes " + std::to_string(saved.size()) +
                     "; not read");
  // Shorter, it is read, and its contents say what is wrong.
  fs::resize_file(progress, 100);
  ASSERT_TRUE(ReadTablesFolderFile(progress, &why));
  EXPECT_NE(TableLearner(3, Image()).RestoreProgress(*ReadTablesFolderFile(progress, &why)).find("truncated"),
            std::string::npos);
  // What is no file is named for what it is, as a picture is.
  fs::remove(progress);
  fs::create_symlink(root / "user" / "gone", progress);
  EXPECT_EQ(ReadTablesFolderFile(progress, &why), std::nullopt);
  EXPECT_EQ(why, "a link to nothing (dangling)");
}

TEST_F(TableFiles, AMissingScreenshotSaysSo) {
  const BmpReadResult read = ReadBmpFile(root / "user" / "missing.bmp");
  EXPECT_FALSE(read);
  EXPECT_EQ(read.error, "cannot read: No such file or directory");
}

}  // namespace
}  // namespace vyr::testing
