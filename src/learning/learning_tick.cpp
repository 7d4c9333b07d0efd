#include <algorithm>

#include "app/app.h"
#include "detection/table_files.h"
#include "image/bmp.h"
#include "learning/learning.h"

namespace vyr {
namespace {

bool ValidLayout(int layout) { return layout >= 1 && layout <= 4; }

LayoutLearning& Ensure(App& app, std::uint8_t layout) {
  LayoutLearning& l = app.learning.layouts[layout];
  if (!l.learner) {
    l.learner = std::make_unique<TableLearner>(layout, app.detection.builtIn[layout]);
    l.syncedVersion = 0;
  }
  return l;
}

// The ball finder compares with the picture the learner has in use.
void SyncPicture(App& app, std::uint8_t layout) {
  LayoutLearning& l = app.learning.layouts[layout];
  if (!l.learner || l.syncedVersion == l.learner->InUseVersion()) return;
  app.detection.pic[layout] = l.learner->InUse();
  l.syncedVersion = l.learner->InUseVersion();
}

void ShowTableLine(App& app) {
  std::string text = TableLineText(app);
  if (text == app.learning.tableText) return;
  app.learning.tableText = std::move(text);
  app.platform.SetTableText(app.learning.tableText);
}

// Whether a window of the game's process still has the rectangle the frame was copied from.
bool WindowUnmoved(App& app, const GameWindowRect& before) {
  for (const WindowId window : app.platform.TopLevelWindows()) {
    if (app.platform.WindowProcessId(window) != app.tracking.gameProcessId) continue;
    const auto rect = app.platform.WindowRect(window);
    if (rect && ToGameWindowRect(*rect) == before) return true;
  }
  return false;
}

}  // namespace

namespace {

// Vyr's own window, where it lies over the game, and other programs' windows above it.
std::vector<PixelBox> WindowsOverGame(App& app, int width, int height) {
  std::vector<PixelBox> boxes = WindowsAboveGame(app, width, height);
  const PixelBox own = MainWindowOverGame(app, width, height);
  if (!own.Empty()) boxes.push_back(own);
  return boxes;
}

SampleMask& NotTheGame(App& app, int width, int height, SampleMask& mask, std::vector<PixelBox>& windows) {
  mask.Reset(width, height);
  windows = WindowsOverGame(app, width, height);
  for (const PixelBox& box : windows) mask.AddBox(box);
  // Every pixel of Vyr's drawing that a screen copy sees.
  const Overlay& overlay = app.overlay;
  const PixelBox drawn = overlay.DrawnBox();
  const Image& surface = overlay.Surface();
  const GameWindowRect& game = app.tracking.gameWindowRect;
  bool drawingSeen = false;
  for (int sy = drawn.top; sy < drawn.top + drawn.height; ++sy) {
    const long long y = static_cast<long long>(overlay.Top()) + sy - game.top;
    if (y < 0 || y >= height) continue;
    for (int sx = drawn.left; sx < drawn.left + drawn.width; ++sx) {
      const long long x = static_cast<long long>(overlay.Left()) + sx - game.left;
      if (x < 0 || x >= width || surface.At(sx, sy) == kSeeThrough) continue;
      if (overlay.SeenInCopiesAt(overlay.Left() + sx, overlay.Top() + sy)) {
        mask.AddPixel(static_cast<int>(x), static_cast<int>(y));
        drawingSeen = true;
      }
    }
  }
  // The ball of an aim under way lies under Vyr's ring, which hides its rim from the learner's
  // finding of balls: it is a ball, and left out with its edge.
  const std::uint8_t layout = app.tracking.tableType;
  if (drawingSeen && app.aim.aimEngaged && layout >= 1 && layout <= 4) {
    const double radius = static_cast<double>(app.tracking.ballRadiusTable[layout]);
    mask.AddDisc(app.aim.currentBall.x, app.aim.currentBall.y, radius + kFootprintReach + 1.0);
  }
  return mask;
}

}  // namespace

SampleMask& NotTheGame(App& app, int width, int height, SampleMask& mask) {
  std::vector<PixelBox> windows;
  return NotTheGame(app, width, height, mask, windows);
}

namespace {

// Copies the game window's picture area into the learner and lets it judge the frame; nothing
// when no trustworthy copy could be made.
std::optional<FrameOutcome> Sample(App& app, LayoutLearning& l) {
  TableLearner& learner = *l.learner;
  const GameWindowRect before = app.tracking.gameWindowRect;
  const int width = learner.Geometry().width, height = learner.Geometry().height;
  // A window moved or resized during the copy gives a frame of two places.
  if (app.learning.tableOffScreen ||
      !app.platform.CaptureScreenBox(before.left, before.top, learner.FrameBuffer(), {0, 0, width, height}) ||
      !WindowUnmoved(app, before)) {
    learner.DropFrame();
    return std::nullopt;
  }
  return learner.TakeFrame(NotTheGame(app, width, height, app.learning.sampleMask, l.windowsAtLook));
}

// Whether the layout's picture (`width` x `height` from the game window's top-left corner) lies
// wholly inside the window and on the screen: what lies off the screen copies as black, which is no
// picture of the table.
bool TableShownWhole(App& app, int width, int height) {
  const GameWindowRect& w = app.tracking.gameWindowRect;
  if (w.width < width || w.height < height) return false;
  const int right = w.left + width - 1, bottom = w.top + height - 1;
  for (const auto& [x, y] : {std::pair{w.left + 0, w.top + 0}, std::pair{right, w.top + 0}, std::pair{w.left + 0, bottom},
                             std::pair{right, bottom}}) {
    if (app.platform.ScreenPixel(x, y) == kInvalidColour) return false;
  }
  return true;
}

bool WantsFrame(const LayoutLearning& l, std::int64_t now) {
  const LearnPhase phase = l.learner->Phase();
  if (phase == LearnPhase::Unchecked || phase == LearnPhase::Learning || l.learner->Suspect()) return true;
  return CatchingUp(*l.learner, l.quietFrames) || l.checkFrames > 0 || now >= l.nextCheckMs;
}

// Writes what the files owe: stale files deleted, the learned picture, the progress. A failure
// keeps the work owed, so that the next due save tries again.
void Save(App& app, std::uint8_t layout) {
  LayoutLearning& l = app.learning.layouts[layout];
  const TableLearner& learner = *l.learner;
  Platform& p = app.platform;
  const std::string pictureName = LearnedPictureName(layout), progressName = LearnedProgressName(layout);
  bool ok = true;
  std::string why;
  if (learner.Phase() != LearnPhase::Learned) l.pictureDirty = false;
  if (l.staleFiles) {
    const bool pictureGone = l.pictureDirty || p.DeleteTableFile(pictureName);
    const bool progressGone = l.progressDirty || p.DeleteTableFile(progressName);
    l.staleFiles = !(pictureGone && progressGone);
    if (l.staleFiles) {
      ok = false;
      why = "the files of a picture that no longer fits could not be deleted";
    }
  }
  if (l.pictureDirty) {
    BmpReadResult asRead;
    asRead.image = learner.Learned();
    asRead.bitsPerPixel = 24;
    l.unsavedReason = CheckTablePicture(layout, asRead, nullptr);
    std::string error;
    if (!l.unsavedReason.empty()) {
      // Not a picture that start-up would take for this table (a layout chosen by hand): the
      // progress keeps it, and no older picture may stand in for it.
      l.pictureDirty = false;
      if (!p.DeleteTableFile(pictureName)) {
        ok = false;
        why = "an older picture could not be deleted";
      }
    } else if (p.WriteTableFile(pictureName, EncodeBmp24(*asRead.image), &error)) {
      l.pictureDirty = false;
    } else {
      ok = false;
      why = error;
    }
  }
  if (l.progressDirty) {
    std::string error;
    if (p.WriteTableFile(progressName, learner.SaveProgress(), &error)) {
      l.progressDirty = false;
      l.scenesSinceSave = 0;
    } else {
      ok = false;
      why = error;
    }
  }
  l.saveFailed = !ok;
  l.saveError = ok ? std::string() : why;
  l.folderLinked = !ok && p.TablesFolderLinked();
}

void AfterFrame(App& app, std::uint8_t layout, const std::optional<FrameOutcome>& outcome, std::int64_t now) {
  LayoutLearning& l = app.learning.layouts[layout];
  const TableLearner& learner = *l.learner;
  const LearnPhase phase = learner.Phase();
  // A learned or fitting table is looked at every half minute: frames on consecutive ticks until
  // one is still, or a few in vain.
  if ((phase == LearnPhase::BuiltIn || phase == LearnPhase::Learned) && !learner.Suspect()) {
    ++l.checkFrames;
    if ((outcome && outcome->judged) || l.checkFrames >= kCheckFrames) {
      l.checkFrames = 0;
      l.nextCheckMs = now + kCheckIntervalMs;
    }
    l.quietFrames = outcome && outcome->voted ? 0 : std::min(l.quietFrames + 1, kCatchUpQuietFrames);
  } else {
    l.checkFrames = 0;
    l.quietFrames = 0;
  }
  if (!outcome) return;
  if (outcome->changeConfirmed) {
    // The old picture no longer fits: it goes, and the progress is replaced by the new one's.
    l.pictureDirty = false;
    l.staleFiles = true;
    l.scenesSinceSave = 0;
  }
  if (outcome->voted) {
    l.progressDirty = true;
    ++l.scenesSinceSave;
  }
  if (phase == LearnPhase::Learned && (outcome->becameLearned || outcome->changedPixels > 0)) l.pictureDirty = true;
  const int every = phase == LearnPhase::Learned ? kSaveEveryScenesLearned : kSaveEveryScenesLearning;
  const bool due = outcome->becameLearned || outcome->changeConfirmed || l.pictureDirty ||
                   (l.progressDirty && l.scenesSinceSave >= every) || (l.saveFailed && (outcome->voted || l.staleFiles));
  if (due) Save(app, layout);
}

}  // namespace

void StartLearning(App& app) {
  LearningState& s = app.learning;
  s.enabled = true;
  Platform& p = app.platform;
  for (std::uint8_t layout = 1; layout <= 4; ++layout) {
    std::string progressError, pictureError;
    const auto progress = p.ReadTableFile(LearnedProgressName(layout), &progressError);
    const auto picture = p.ReadTableFile(LearnedPictureName(layout), &pictureError);
    std::vector<std::string> rejected;
    if (!progressError.empty()) rejected.push_back(LearnedProgressName(layout) + ": " + progressError);
    if (!pictureError.empty()) rejected.push_back(LearnedPictureName(layout) + ": " + pictureError);
    // A learned picture counts as learned; so does a picture the player put beside the program,
    // which the finder already has in place of the built-in one.
    Image adopted;
    bool haveAdopted = false;
    if (picture) {
      const std::string reason = CheckTablePicture(layout, DecodeBmp(*picture), &adopted);
      haveAdopted = reason.empty();
      if (!haveAdopted) rejected.push_back(LearnedPictureName(layout) + ": " + reason);
    }
    const Image& inUse = app.detection.pic[layout];
    if (!haveAdopted && !inUse.Empty() && !(inUse == app.detection.builtIn[layout])) {
      adopted = inUse;
      haveAdopted = true;
    }
    if (!progress && !haveAdopted && rejected.empty()) continue;  // nothing learned: a learner comes with the first tick
    LayoutLearning& l = Ensure(app, layout);
    l.rejected = std::move(rejected);
    if (progress) {
      const std::string reason = l.learner->RestoreProgress(*progress);
      if (!reason.empty()) l.rejected.push_back(LearnedProgressName(layout) + ": " + reason);
    }
    if (haveAdopted) l.learner->AdoptPicture(adopted);
    SyncPicture(app, layout);
  }
}

void LearningTick(App& app, bool located) {
  LearningState& s = app.learning;
  const std::uint8_t type = app.tracking.tableType;
  const std::uint8_t layout = located && ValidLayout(type) ? type : 0;
  // Frames of another layout, or from before the game went away, are nothing to compare with;
  // and a table that comes back may have come back with other artwork: it is looked at at once.
  if (layout != s.layout && layout != 0 && s.layouts[layout].learner) {
    s.layouts[layout].learner->DropFrame();
    s.layouts[layout].nextCheckMs = 0;
    s.layouts[layout].checkFrames = 0;
  }
  s.layout = layout;
  s.tableOffScreen = false;
  if (s.enabled && layout != 0) {
    LayoutLearning& l = Ensure(app, layout);
    const std::int64_t now = app.platform.MonotonicMs();
    s.tableOffScreen = !TableShownWhole(app, l.learner->Geometry().width, l.learner->Geometry().height);
    // What a window hid at the last look shows again (it closed, moved, or went behind the game):
    // the table is looked at at once.
    if (!l.windowsAtLook.empty() && !WantsFrame(l, now)) {
      const LearnGeometry& g = l.learner->Geometry();
      if (WindowsOverGame(app, g.width, g.height) != l.windowsAtLook) l.nextCheckMs = now;
    }
    if (WantsFrame(l, now)) AfterFrame(app, layout, Sample(app, l), now);
    SyncPicture(app, layout);
  }
  ShowTableLine(app);
}

void RelearnTable(App& app) {
  // The table on screen at the last tick; without one there is nothing to forget.
  const std::uint8_t layout = app.learning.layout;
  if (!app.learning.enabled || !ValidLayout(layout)) return;
  LayoutLearning& l = Ensure(app, layout);
  l.learner->Forget();
  l.progressDirty = l.pictureDirty = false;
  l.scenesSinceSave = 0;
  l.checkFrames = 0;
  l.nextCheckMs = 0;
  l.unsavedReason.clear();
  const bool pictureGone = app.platform.DeleteTableFile(LearnedPictureName(layout));
  const bool progressGone = app.platform.DeleteTableFile(LearnedProgressName(layout));
  l.staleFiles = !(pictureGone && progressGone);
  l.saveFailed = l.staleFiles;
  l.saveError = l.staleFiles ? "the learned files could not be deleted" : "";
  l.folderLinked = l.staleFiles && app.platform.TablesFolderLinked();
  SyncPicture(app, layout);
  ShowTableLine(app);
}

namespace {

// Round the cursor, what no scene has shown the learner yet is shown to the finder as the screen
// shows it now (a ball that stood there since the first look has left it, and the learner has not
// looked since).
void ShowUnseenAroundCursor(App& app) {
  LearningState& s = app.learning;
  const std::uint8_t layout = app.tracking.tableType;
  if (!s.enabled || !ValidLayout(layout) || layout != s.layout || !s.layouts[layout].learner) return;
  TableLearner& learner = *s.layouts[layout].learner;
  const GameWindowRect& game = app.tracking.gameWindowRect;
  const ScreenPoint cursor = app.platform.CursorPos();
  const int width = learner.Geometry().width, height = learner.Geometry().height;
  if (game.width < width || game.height < height) return;
  const long long x = static_cast<long long>(cursor.x) - game.left, y = static_cast<long long>(cursor.y) - game.top;
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  constexpr int kAround = 60;  // more than the finder reads round the cursor
  const PixelBox box = ClipBox({static_cast<int>(x) - kAround, static_cast<int>(y) - kAround, 2 * kAround + 1, 2 * kAround + 1}, width, height);
  // Most of the time every pixel there has been shown (or the built-in picture is in use): no copy.
  if (!learner.MayShowUnseen(box)) return;
  // The copy holds the balls whose edge reaches into the box.
  const int grow = 2 * learner.Geometry().ballDiameter;
  const PixelBox copied = ClipBox({box.left - grow, box.top - grow, box.width + 2 * grow, box.height + 2 * grow}, width, height);
  Image& copy = s.triggerCopy;
  if (copy.Width() != width || copy.Height() != height) copy = Image(width, height, 0);
  if (!app.platform.CaptureScreenBox(game.left, game.top, copy, copied)) return;
  if (learner.ShowUnseen(copy, box, NotTheGame(app, width, height, s.sampleMask)) > 0) SyncPicture(app, layout);
}

// With the smart pocket choice, the aim looks at the whole table for the balls in the way: where a
// ball of the learner's last look has gone since, what no scene has shown is shown as the screen
// shows it now, so that no ball is seen where one was.
void ShowUnseenWhereBallsLeft(App& app) {
  LearningState& s = app.learning;
  const std::uint8_t layout = app.tracking.tableType;
  if (app.settings.smartPocket != 1 || !s.enabled || !ValidLayout(layout) || layout != s.layout || !s.layouts[layout].learner) return;
  TableLearner& learner = *s.layouts[layout].learner;
  const std::vector<PixelBox> places = learner.UnseenBallPlaces();
  if (places.empty()) return;
  const GameWindowRect& game = app.tracking.gameWindowRect;
  const int width = learner.Geometry().width, height = learner.Geometry().height;
  if (game.width < width || game.height < height) return;
  Image& copy = s.triggerCopy;
  if (copy.Width() != width || copy.Height() != height) copy = Image(width, height, 0);
  // Only round those places: each grown by what the finding of balls there reads.
  const int grow = 2 * learner.Geometry().ballDiameter;
  for (const PixelBox& box : places) {
    const PixelBox copied = ClipBox({box.left - grow, box.top - grow, box.width + 2 * grow, box.height + 2 * grow}, width, height);
    if (!app.platform.CaptureScreenBox(game.left, game.top, copy, copied)) return;
  }
  if (learner.ShowUnseenWhereBallsLeft(copy, NotTheGame(app, width, height, s.sampleMask)) > 0) SyncPicture(app, layout);
}

}  // namespace

void SolveAimForTrigger(App& app) {
  const bool searches = ValidLayout(app.tracking.tableType);
  ShowUnseenAroundCursor(app);
  ShowUnseenWhereBallsLeft(app);
  SolveAim(app);
  if (!searches || app.detection.ballFound) return;
  LearningState& s = app.learning;
  const std::int64_t now = app.platform.MonotonicMs();
  s.noBallUntilMs = now + kNoBallShownMs;
  s.notice = kNoBallUnderCursor;
  // A learned picture may still hold a ball that has moved since: new scenes correct it, so the
  // table is looked at again at the next tick.
  if (ValidLayout(s.layout) && s.layouts[s.layout].learner) {
    s.layouts[s.layout].nextCheckMs = std::min(s.layouts[s.layout].nextCheckMs, now);
  }
  ShowTableLine(app);
}

void SayNoShot(App& app) {
  LearningState& s = app.learning;
  s.noBallUntilMs = app.platform.MonotonicMs() + kNoBallShownMs;
  s.notice = kNoShotOnTable;
  ShowTableLine(app);
}

void RefreshTableLine(App& app) { ShowTableLine(app); }

std::string TableLineText(const App& app) {
  const LearningState& s = app.learning;
  if (!ValidLayout(s.layout)) return {};
  if (s.noBallUntilMs >= 0 && app.platform.MonotonicMs() < s.noBallUntilMs) return std::string(s.notice);
  if (!s.enabled) return {};
  const LayoutLearning& l = s.layouts[s.layout];
  if (!l.learner) return std::string(kTableBuiltIn);
  if (l.saveFailed) return std::string(l.folderLinked ? kTableCannotSaveLinked : kTableCannotSave);
  // Nothing is learned, nor a picture checked, while part of the table lies off the screen.
  const LearnPhase phase = l.learner->Phase();
  if (s.tableOffScreen && (phase == LearnPhase::Unchecked || phase == LearnPhase::Learning)) {
    return std::string(kTablePartlyOffScreen);
  }
  switch (phase) {
    case LearnPhase::Unchecked:
    case LearnPhase::BuiltIn:
      return std::string(kTableBuiltIn);
    case LearnPhase::Learning:
      if (l.learner->Relearning()) return std::string(kTableChanged);
      return std::string(kTableLearning) + std::to_string(std::min(l.learner->SettledPercent(), 99)) + "%";
    case LearnPhase::Learned:
      return std::string(kTableLearned);
  }
  return {};
}

}  // namespace vyr
