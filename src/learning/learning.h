#pragma once

// Vyr learns the picture of the player's own table while the game's table is on screen, with no
// step from the player, and says on the main panel's second line what it compares with. The
// tracker tick samples the game window into the learner of its layout; the ball finder compares
// with the picture the learner has in use; what was learned is kept in Vyr's folder of tables.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "learning/table_learner.h"

namespace vyr {

struct App;

// The second line of the main panel.
inline constexpr std::string_view kTableBuiltIn = "球台：内置图片";
inline constexpr std::string_view kTableLearning = "球台：学习中 ";  // followed by the settled share, "NN%"
inline constexpr std::string_view kTableLearned = "球台：已学会";
inline constexpr std::string_view kTableChanged = "球台：图片不符，重新学习";
inline constexpr std::string_view kTableCannotSave = "球台：无法保存";
// Vyr's folder of tables is a link to a folder elsewhere: it is read, never written.
inline constexpr std::string_view kTableCannotSaveLinked = "球台：无法保存，文件夹链接到别处";
// Part of the table lies off the screen: nothing is learned until the whole table shows.
inline constexpr std::string_view kTablePartlyOffScreen = "球台：部分在屏幕外，全部显示后才学习";
inline constexpr std::string_view kNoBallUnderCursor = "光标下没有找到球";
inline constexpr std::string_view kNoShotOnTable = "没有可打的球";  // F10 found no shot to play
inline constexpr std::string_view kUnknownTable = "认不出球台：请在设置里选择球台类型";  // F2, F10 on a table of no known layout
inline constexpr std::string_view kGuideMissing = "找不到使用说明.txt（应在 vyr.exe 旁边）";  // the "?" area
inline constexpr std::string_view kCueBallUnderCursor = "光标下是母球，请指向要打的球";  // F2 or the right button on it

// How long the line says that a trigger found no ball, or F10 no shot.
inline constexpr std::int64_t kNoBallShownMs = 2000;
// A table that is learned, or whose built-in picture fits, is looked at again this often.
inline constexpr std::int64_t kCheckIntervalMs = 30000;
// A check takes frames on consecutive ticks until one is still, at most this many.
inline constexpr int kCheckFrames = 5;
// A learned table that has yet to learn what a window hid before it went (TableLearner::OpenInView)
// is looked at on every tick, as while learning, until it has or no new scene came for this many
// frames.
inline constexpr int kCatchUpQuietFrames = 15;
inline bool CatchingUp(const TableLearner& learner, int quietFrames) {
  return learner.Phase() == LearnPhase::Learned && !learner.Suspect() && learner.OpenInView() > 0 && quietFrames < kCatchUpQuietFrames;
}
// Progress is saved every so many new scenes while learning, and after learning.
inline constexpr int kSaveEveryScenesLearning = 3;
inline constexpr int kSaveEveryScenesLearned = 10;

// One layout: its learner and what is owed to the files.
struct LayoutLearning {
  std::unique_ptr<TableLearner> learner;
  std::int64_t nextCheckMs = 0;  // when a learned or fitting table is looked at next
  int checkFrames = 0;           // frames taken by the check under way
  int quietFrames = 0;           // frames of a learned table taken since its last new scene
  std::vector<PixelBox> windowsAtLook;  // the windows over the table at the last look
  int scenesSinceSave = 0;
  bool progressDirty = false;
  bool pictureDirty = false;
  bool staleFiles = false;  // files of a picture that no longer fits could not be deleted
  bool saveFailed = false;  // the last save failed: learning goes on in memory
  std::string saveError;    // why
  bool folderLinked = false;  // the failure came of a folder that is a link to a folder elsewhere
  std::string unsavedReason;  // why a learned picture is kept as progress only (not a valid table picture)
  std::uint64_t syncedVersion = 0;  // the learner's picture version the finder has
  std::vector<std::string> rejected;  // files refused at start, "3.progress: reason"
};

struct LearningState {
  bool enabled = false;  // vyr.exe learns; tools that borrow the logic do not
  std::array<LayoutLearning, 5> layouts;  // by layout, index 0 unused
  std::uint8_t layout = 0;  // the layout of the last tracker tick; 0: none (no game, minimised, unknown)
  bool tableOffScreen = false;  // part of that layout's picture lay off the screen at the last tick
  std::string tableText;    // what the second line shows
  std::int64_t noBallUntilMs = -1;  // the line says `notice` until then
  std::string_view notice = kNoBallUnderCursor;
  SampleMask sampleMask;  // working space of the samples
  Image triggerCopy;      // a trigger's copy round the cursor
};

// Loads what was learned before (the pictures already chosen for the finder count as learned
// when they are not the built-in ones) and switches learning on.
void StartLearning(App& app);
// The pixels of a sample of the game window (`width` x `height` from its top-left corner) that
// are not the game's: Vyr's main window over it, other programs' windows above it, and every
// pixel of Vyr's drawing that a screen copy would see. Builds them in `mask` and returns it.
SampleMask& NotTheGame(App& app, int width, int height, SampleMask& mask);
// The learning part of the tracker tick, after the layout is known.
void LearningTick(App& app, bool located);
// "重新学习球台": forgets the current layout's learned picture and progress, files included.
void RelearnTable(App& app);
// The aim solver for a trigger of the player's (F2 in the hot-key mode, the right button in the
// right-button mode); the second line says so when it found no ball.
void SolveAimForTrigger(App& app);
// F10 found no shot that can be made: the second line says so for two seconds.
void SayNoShot(App& app);
// On a game window whose table has no layout Vyr knows (none recognised, none chosen by hand), the
// second line says what to do for two seconds, and true comes back: a trigger has nothing to do.
bool SayIfTableUnknown(App& app);
// The second line says `notice` for two seconds (kNoBallShownMs), also without a table it knows.
void ShowNotice(App& app, std::string_view notice);
// Brings the second line up to date (the "no ball" text times out).
void RefreshTableLine(App& app);
// What the second line should say now.
std::string TableLineText(const App& app);

}  // namespace vyr
