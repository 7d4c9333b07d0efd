#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>

#include "image/bmp.h"
#include "unit/desk.h"
#include "unit/learning_tables.h"
#include "ball_art.h"

namespace vyr::testing {
namespace {

constexpr int kLayout = 3;
constexpr int kLeft = 100, kTop = 50;
constexpr int kF2 = 0x71;
const std::string kPictureFile = "3.bmp", kProgressFile = "3.progress";
const double kRadius = static_cast<double>(kBallRadiusTable[kLayout]);

// Vyr learning beside a game window at (100, 50), 800 x 600, that shows `table` with balls on it.
struct LearnDesk : Desk {
  LearnDesk(Image truth, Image builtInPicture, const std::function<void(LearnDesk&)>& beforeStart = {})
      : table(std::move(truth)), builtIn(std::move(builtInPicture)) {
    app.detection.builtIn[kLayout] = builtIn;
    app.detection.pic[kLayout] = builtIn;
    if (beforeStart) beforeStart(*this);
    StartLearning(app);
    started = Start();
    game = AddGame({kLeft, kTop, kLeft + 800, kTop + 600}, Window({}));
    app.settings.option1 = 2;  // aims with F2
  }

  Image Window(const std::vector<PlacedBall>& balls) const {
    Image window = Scene(table, kLayout, balls);
    window.Resize(800, 600, 0x32302A);
    return window;
  }
  void Show(const std::vector<PlacedBall>& balls) { sim.GetWindow(game).content = Window(balls); }
  void Ticks(int n) { sim.AdvanceTime(2000 * n); }
  // A new scene: the balls elsewhere, then two ticks (the second one sees a still frame).
  void PlayScene(std::uint32_t seed) {
    Show(RandomBalls(kLayout, 6, seed));
    Ticks(2);
  }
  // Scenes until the line says `text`; the number of scenes played, or -1.
  int PlayUntil(std::string_view text, int most = 40, std::uint32_t seed = 1) {
    for (int s = 0; s < most; ++s) {
      if (sim.TableText() == text) return s;
      PlayScene(seed + static_cast<std::uint32_t>(s));
    }
    return sim.TableText() == text ? most : -1;
  }
  TableLearner& Learner() { return *app.learning.layouts[kLayout].learner; }
  const Image& FinderPicture() const { return app.detection.pic[kLayout]; }
  std::optional<Image> SavedPicture() {
    const auto it = sim.Files().find(kPictureFile);
    if (it == sim.Files().end()) return std::nullopt;
    BmpReadResult read = DecodeBmp(it->second);
    return read ? std::optional<Image>(*read.image) : std::nullopt;
  }
  // F2 with the cursor on a window point: where the cursor went, or nothing when it stayed.
  std::optional<ScreenPoint> F2At(int x, int y) {
    sim.SetCursor(kLeft + x, kTop + y);
    const std::size_t moves = sim.CursorMoves().size();
    sim.PressKey(kF2);
    if (sim.CursorMoves().size() == moves) return std::nullopt;
    return sim.CursorMoves().back();
  }

  Image table, builtIn;
  bool started = false;
  WindowId game = 0;
};

bool IsLearningText(const std::string& text, int* percent = nullptr) {
  static const std::regex pattern("球台：学习中 ([0-9]{1,2})%");
  std::smatch m;
  if (!std::regex_match(text, m, pattern)) return false;
  if (percent) *percent = std::stoi(m[1]);
  return true;
}

TEST(Learning, LearnsTheTableAndTheFinderFollows) {
  LearnDesk d(TexturedTable(kLayout), SymmetricTable(kLayout));
  ASSERT_TRUE(d.started);
  EXPECT_EQ(d.sim.TableText(), "");  // nothing before the first tick
  d.Ticks(1);
  EXPECT_EQ(d.sim.TableText(), "球台：内置图片");  // not yet checked
  EXPECT_EQ(d.FinderPicture(), d.builtIn);
  const std::vector<PlacedBall> ball = {{300, 250, scene::EightBallLook(1)}};
  d.Show(ball);
  d.Ticks(2);
  EXPECT_EQ(d.sim.TableText(), "球台：学习中 0%");
  // From the first still scene on the finder compares with the cloth that scene showed round the
  // ball, not with a built-in picture that does not fit.
  const auto first = d.F2At(302, 251);
  ASSERT_TRUE(first) << "no ball found with the cloth of the first scene";
  EXPECT_NE(*first, (ScreenPoint{kLeft + 302, kTop + 251}));
  const int scenes = d.PlayUntil("球台：已学会");
  ASSERT_GT(scenes, 0);

  // The line went from the built-in picture through learning to learned, and said nothing else.
  const std::vector<std::string>& texts = d.sim.TableTexts();
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts.front(), "球台：内置图片");
  EXPECT_EQ(texts.back(), "球台：已学会");
  int partly = 0;
  for (std::size_t i = 1; i + 1 < texts.size(); ++i) {
    int percent = 0;
    if (texts[i] == "光标下没有找到球") continue;  // the F2 above
    EXPECT_TRUE(IsLearningText(texts[i], &percent)) << texts[i];
    if (percent > 0) ++partly;
  }
  EXPECT_GT(partly, 0);

  // The finder compares with the learned table, and the picture is saved for the next start.
  EXPECT_EQ(d.FinderPicture(), d.table);
  EXPECT_EQ(d.SavedPicture(), d.table);
  EXPECT_EQ(d.sim.Files().count(kProgressFile), 1u);
  d.Show(ball);
  d.Ticks(1);
  const auto cursor = d.F2At(302, 251);
  ASSERT_TRUE(cursor);
  EXPECT_NE(*cursor, (ScreenPoint{kLeft + 302, kTop + 251}));
}

TEST(Learning, WhileLearningTheFinderHasWhatTheScenesShowed) {
  LearnDesk d(TexturedTable(kLayout), SymmetricTable(kLayout));
  d.Ticks(1);
  for (std::uint32_t s = 1; s <= 4; ++s) d.PlayScene(s);
  ASSERT_TRUE(IsLearningText(d.sim.TableText()));
  long long decided = 0, shownOnly = 0;
  const Image& picture = d.FinderPicture();
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const Colour c = picture.At(x, y);
      if (d.Learner().Decided(x, y)) {
        EXPECT_EQ(c, d.table.At(x, y));
        ++decided;
      } else if (c == d.table.At(x, y)) {
        ++shownOnly;  // shown by a scene, not yet settled
      } else {
        EXPECT_EQ(c, d.builtIn.At(x, y));  // never shown, or under Vyr's window
      }
    }
  }
  EXPECT_GT(decided, 0);
  EXPECT_GT(shownOnly, 0);
}

TEST(Learning, ATriggerCopiesTheScreenForTheLearnerOnlyWhereNothingWasEverShown) {
  // Each copy of the screen costs a trigger time under Wine. With the built-in picture in use, or
  // with every pixel round the cursor shown by some scene, F2 copies only what the finder reads,
  // as without learning; next to a ball that stood there since the first look, it copies more.
  const std::vector<PlacedBall> balls = {{300, 250, scene::SnookerLook(17)}};
  const auto copiesOfF2 = [&](LearnDesk& d, int x, int y) {
    const int before = d.sim.CaptureCount();
    EXPECT_TRUE(d.F2At(x, y));
    return d.sim.CaptureCount() - before;
  };
  LearnDesk plain(SymmetricTable(kLayout), SymmetricTable(kLayout));
  plain.app.learning.enabled = false;
  plain.Show(balls);
  plain.Ticks(1);
  const int finderOnly = copiesOfF2(plain, 302, 251);

  LearnDesk builtIn(SymmetricTable(kLayout), SymmetricTable(kLayout));
  builtIn.Show(balls);
  builtIn.Ticks(3);
  ASSERT_EQ(builtIn.Learner().Phase(), LearnPhase::BuiltIn);
  EXPECT_EQ(copiesOfF2(builtIn, 302, 251), finderOnly);

  LearnDesk learned(TexturedTable(kLayout), SymmetricTable(kLayout));
  learned.Ticks(1);
  for (std::uint32_t s = 1; s < 40 && learned.sim.TableText() != "球台：已学会"; ++s) {
    std::vector<PlacedBall> scene = RandomBalls(kLayout, 6, s, 300, 250, kRadius + 8);
    scene.push_back(balls[0]);
    learned.Show(scene);
    learned.Ticks(2);
  }
  ASSERT_EQ(learned.sim.TableText(), "球台：已学会");
  ASSERT_FALSE(learned.Learner().Decided(300, 250));
  EXPECT_GT(copiesOfF2(learned, 302, 251), finderOnly);  // the cloth under the ball was never shown
  learned.Show({{600, 400, scene::SnookerLook(17)}});
  EXPECT_EQ(copiesOfF2(learned, 602, 401), finderOnly);  // everything round there was
}

TEST(Learning, ABuiltInPictureThatFitsIsKeptAndLookedAtTwiceAMinute) {
  LearnDesk d(SymmetricTable(kLayout), SymmetricTable(kLayout));
  d.Show(RandomBalls(kLayout, 8, 5));
  d.Ticks(3);
  EXPECT_EQ(d.sim.TableText(), "球台：内置图片");
  EXPECT_EQ(d.Learner().Phase(), LearnPhase::BuiltIn);
  const int captures = d.sim.CaptureCount();
  d.Ticks(150);  // five minutes at rest
  const int checks = d.sim.CaptureCount() - captures;
  EXPECT_GE(checks, 9);
  EXPECT_LE(checks, 2 * 11);
  EXPECT_TRUE(d.sim.Files().empty());
  EXPECT_EQ(d.FinderPicture(), d.builtIn);
}

TEST(Learning, OnceLearnedItSamplesOnlyForChecks) {
  LearnDesk d(TexturedTable(kLayout), SymmetricTable(kLayout));
  d.Ticks(1);
  ASSERT_GT(d.PlayUntil("球台：已学会"), 0);
  // While learning every tick took a frame.
  const int captures = d.sim.CaptureCount();
  d.Ticks(150);
  const int checks = d.sim.CaptureCount() - captures;
  EXPECT_GE(checks, 9);
  EXPECT_LE(checks, 2 * 11);
  EXPECT_EQ(d.sim.TableText(), "球台：已学会");
}

TEST(Learning, AFrameCopiedWhileTheWindowMovedIsDropped) {
  LearnDesk d(TexturedTable(kLayout), SymmetricTable(kLayout));
  d.Show(RandomBalls(kLayout, 6, 1));
  d.Ticks(2);
  ASSERT_EQ(d.Learner().Scenes(), 1);
  d.Show(RandomBalls(kLayout, 6, 2));
  d.Ticks(1);  // the frame that moved
  // The next copy is taken at the old place, then the window moves: that frame is not counted.
  d.sim.AtCapture(d.sim.CaptureCount() + 1, [&] { d.sim.MoveWindow(d.game, {kLeft + 10, kTop, kLeft + 810, kTop + 600}); });
  d.Ticks(1);
  EXPECT_EQ(d.Learner().Scenes(), 1);
  d.Ticks(1);  // at its new place: nothing to compare with yet
  EXPECT_EQ(d.Learner().Scenes(), 1);
  d.Ticks(1);
  EXPECT_EQ(d.Learner().Scenes(), 2);
  // A window partly off the screen shows black there: no frame is taken.
  d.sim.MoveWindow(d.game, {-40, kTop, 760, kTop + 600});
  d.Show(RandomBalls(kLayout, 6, 3));
  const int captures = d.sim.CaptureCount();
  d.Ticks(3);
  EXPECT_EQ(d.sim.CaptureCount(), captures);
  EXPECT_EQ(d.Learner().Scenes(), 2);
}

TEST(Learning, WhilePartOfTheTableIsOffTheScreenTheLineSaysNothingIsLearned) {
  LearnDesk d(TexturedTable(kLayout), SymmetricTable(kLayout));
  // Over the right edge of the screen from the first look: the built-in picture is never judged.
  d.sim.MoveWindow(d.game, {600, kTop, 1400, kTop + 600});
  d.Show(RandomBalls(kLayout, 6, 1));
  d.Ticks(3);
  EXPECT_EQ(d.sim.TableText(), "球台：部分在屏幕外，全部显示后才学习");
  EXPECT_EQ(d.Learner().Phase(), LearnPhase::Unchecked);
  // Back on the screen: it looks, learns, and says so.
  d.sim.MoveWindow(d.game, {kLeft, kTop, kLeft + 800, kTop + 600});
  d.Ticks(2);
  int percent = 0;
  EXPECT_TRUE(IsLearningText(d.sim.TableText(), &percent)) << d.sim.TableText();
  // Off again while learning: learning waits, and the line says why.
  d.sim.MoveWindow(d.game, {kLeft, 700, kLeft + 800, 1300});
  d.PlayScene(5);
  EXPECT_EQ(d.sim.TableText(), "球台：部分在屏幕外，全部显示后才学习");
  EXPECT_EQ(d.Learner().Scenes(), 1);
  // Once learned, the line says so wherever the window goes.
  d.sim.MoveWindow(d.game, {kLeft, kTop, kLeft + 800, kTop + 600});
  ASSERT_GE(d.PlayUntil("球台：已学会", 40, 10), 0);
  d.sim.MoveWindow(d.game, {-200, kTop, 600, kTop + 600});
  d.Ticks(2);
  EXPECT_EQ(d.sim.TableText(), "球台：已学会");
}

struct FaultCase {
  const char* name;
  SimDesktop::FileFault fault;
  const char* line;  // what the second line says while saves fail
};

class FailingSaves : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FailingSaves, LearningGoesOnInMemoryAndALaterSaveSucceeds) {
  LearnDesk d(TexturedTable(kLayout), SymmetricTable(kLayout));
  d.sim.SetFileFault(GetParam().fault);
  d.Ticks(1);
  for (std::uint32_t s = 1; s <= static_cast<std::uint32_t>(kSaveEveryScenesLearning); ++s) d.PlayScene(s);
  EXPECT_EQ(d.sim.TableText(), GetParam().line);
  EXPECT_FALSE(d.app.learning.layouts[kLayout].saveError.empty());
  // It learns all the same, and the finder uses what it learned.
  for (std::uint32_t s = 10; s < 50 && d.Learner().Phase() != LearnPhase::Learned; ++s) d.PlayScene(s);
  ASSERT_EQ(d.Learner().Phase(), LearnPhase::Learned);
  EXPECT_EQ(d.FinderPicture(), d.table);
  EXPECT_EQ(d.sim.TableText(), GetParam().line);
  EXPECT_TRUE(d.sim.Files().empty());
  // The disk has room again: the next check's scene is saved.
  d.sim.SetFileFault(SimDesktop::FileFault::None);
  for (std::uint32_t s = 60; s < 70 && d.sim.TableText() != "球台：已学会"; ++s) {
    d.Show(RandomBalls(kLayout, 6, s));
    d.Ticks(16);
  }
  EXPECT_EQ(d.sim.TableText(), "球台：已学会");
  EXPECT_EQ(d.SavedPicture(), d.table);
  EXPECT_EQ(d.sim.Files().count(kProgressFile), 1u);
}

INSTANTIATE_TEST_SUITE_P(Faults, FailingSaves,
                         ::testing::Values(FaultCase{"disk_full", SimDesktop::FileFault::DiskFull, "球台：无法保存"},
                                           FaultCase{"read_only", SimDesktop::FileFault::ReadOnly, "球台：无法保存"},
                                           // The folder is a link elsewhere: the line says so.
                                           FaultCase{"folder_linked", SimDesktop::FileFault::Linked,
                                                     "球台：无法保存，文件夹链接到别处"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Learning, TheRelearnButtonForgetsTheCurrentTable) {
  LearnDesk d(TexturedTable(kLayout), SymmetricTable(kLayout));
  d.Ticks(1);
  ASSERT_GT(d.PlayUntil("球台：已学会"), 0);
  ASSERT_EQ(d.sim.Files().size(), 2u);
  d.sim.Deliver(ControlClicked{ControlId::Command3});
  EXPECT_TRUE(d.sim.Files().empty());
  EXPECT_EQ(d.FinderPicture(), d.builtIn);
  EXPECT_EQ(d.sim.TableText(), "球台：内置图片");
  d.Ticks(2);
  // Learning starts over: only the pixels under the balls of this scene, which wait for them to
  // move, count.
  int percent = -1;
  EXPECT_TRUE(IsLearningText(d.sim.TableText(), &percent)) << d.sim.TableText();
  EXPECT_LE(percent, 2);
  EXPECT_GT(d.PlayUntil("球台：已学会", 40, 200), 0);
  // Without a table there is nothing to forget.
  d.sim.CloseWindow(d.game);
  d.Ticks(1);
  d.sim.Deliver(ControlClicked{ControlId::Command3});
  EXPECT_EQ(d.sim.Files().size(), 2u);
}

TEST(Learning, ATableThatComesBackIsLookedAtAtOnce) {
  LearnDesk d(SymmetricTable(kLayout), SymmetricTable(kLayout));
  d.Show(RandomBalls(kLayout, 6, 1));
  d.Ticks(2);
  ASSERT_EQ(d.Learner().Phase(), LearnPhase::BuiltIn);
  d.Ticks(1);
  // The game closes and opens again: the next two ticks take frames, not half a minute later.
  d.sim.MinimiseWindow(d.game);
  d.Ticks(1);
  d.sim.RestoreWindow(d.game);
  const int captures = d.sim.CaptureCount();
  d.Ticks(2);
  EXPECT_EQ(d.sim.CaptureCount() - captures, 2);
  d.Ticks(5);
  EXPECT_EQ(d.sim.CaptureCount() - captures, 2);
}

TEST(Learning, ChangedArtworkIsNoticedAndLearnedAgain) {
  LearnDesk d(TexturedTable(kLayout, 1), SymmetricTable(kLayout));
  d.Ticks(1);
  ASSERT_GT(d.PlayUntil("球台：已学会"), 0);
  const Image before = d.table;
  // The player switches the cloth: the next check disagrees, and from then on every tick looks.
  d.table = TexturedTable(kLayout, 2);
  d.Show(RandomBalls(kLayout, 6, 300));
  for (int tick = 0; tick < 18 && d.Learner().Suspect() == false; ++tick) d.Ticks(1);
  ASSERT_TRUE(d.Learner().Suspect());
  EXPECT_EQ(d.FinderPicture(), d.builtIn);  // never the old picture for a table it does not fit
  EXPECT_EQ(d.sim.TableText(), "球台：已学会");
  d.PlayScene(301);
  d.PlayScene(302);
  EXPECT_EQ(d.sim.TableText(), "球台：图片不符，重新学习");
  EXPECT_EQ(d.sim.Files().count(kPictureFile), 0u);
  EXPECT_EQ(d.Learner().Phase(), LearnPhase::Learning);
  EXPECT_GT(d.PlayUntil("球台：已学会", 40, 400), 0);
  EXPECT_EQ(d.FinderPicture(), d.table);
  EXPECT_EQ(d.SavedPicture(), d.table);
  EXPECT_NE(d.table, before);
}

TEST(Learning, VyrsOwnWindowOverTheGameIsLeftOut) {
  LearnDesk d(TexturedTable(kLayout), SymmetricTable(kLayout));
  // Vyr's window lies over the cloth; what it shows changes with every scene.
  const ScreenRect own{kLeft + 450, kTop + 300, kLeft + 650, kTop + 400};
  const WindowId vyr = d.sim.AddWindow("Vyr", 1, own, Image(200, 100, 0xF0F0F0));
  d.sim.SetMainWindowRect(own);
  d.Ticks(1);
  for (std::uint32_t s = 1; s < 30; ++s) {
    d.sim.GetWindow(vyr).content = Image(200, 100, 0xF0F0F0 - s);
    d.PlayScene(s);
  }
  // What the window hides has no vote: the table is not said to be learned while it is there.
  EXPECT_EQ(d.sim.TableText().rfind("球台：学习中 ", 0), 0u) << d.sim.TableText();
  long long wrong = 0, underVyr = 0;
  for (int y = 0; y < 464; ++y) {
    for (int x = 0; x < 800; ++x) {
      const bool under = x >= 450 && x < 650 && y >= 300 && y < 400;
      (under ? underVyr : wrong) += d.FinderPicture().At(x, y) != d.table.At(x, y);
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(underVyr, 0);  // not learned from Vyr's window: the built-in picture there
  // The player moves it beside the table: what lay under it is learned.
  const ScreenRect beside{kLeft + 820, kTop + 300, kLeft + 1020, kTop + 400};
  d.sim.MoveWindow(vyr, beside);
  d.sim.SetMainWindowRect(beside);
  EXPECT_GT(d.PlayUntil("球台：已学会", 10, 100), 0);
  EXPECT_EQ(d.FinderPicture(), d.table);
}

// What lies over the table while it is learned, in the same place through every scene: another
// program's window, or Vyr's own drawing where screen copies see it.
enum class Cover { OtherWindow, OwnDrawingSeen, OwnDrawingLeftOut };

class CoveredTable : public ::testing::TestWithParam<Cover> {};

TEST_P(CoveredTable, OnlyTheGamesOwnPixelsAreLearned) {
  LearnDesk d(TexturedTable(kLayout), SymmetricTable(kLayout));
  d.Ticks(1);
  constexpr Colour kChat = 0x808080;
  WindowId chat = 0;
  // Pixels of the game window that the cover hides, and its colour.
  std::vector<std::pair<int, int>> covered;
  Colour colour = kChat;
  if (GetParam() == Cover::OtherWindow) {
    chat = d.sim.AddWindow("chat", kOtherProcess, {kLeft + 300, kTop + 200, kLeft + 480, kTop + 320}, Image(180, 120, kChat));
    for (int y = 200; y < 320; ++y) {
      for (int x = 300; x < 480; ++x) covered.emplace_back(x, y);
    }
  } else {
    d.sim.SetCopiesSeeOverlay(GetParam() == Cover::OwnDrawingSeen);
    colour = kMagenta;
    d.app.overlay.Show();
    d.app.overlay.Line(120, 230, 680, 260, kMagenta);
    d.app.overlay.Circle(400, 250, 40, kMagenta);
    const Image& surface = d.app.overlay.Surface();
    ASSERT_EQ(d.app.overlay.Left(), kLeft);
    ASSERT_EQ(d.app.overlay.Top(), kTop);
    for (int y = 0; y < std::min(464, surface.Height()); ++y) {
      for (int x = 0; x < std::min(800, surface.Width()); ++x) {
        if (surface.At(x, y) == kMagenta) covered.emplace_back(x, y);
      }
    }
  }
  ASSERT_GT(covered.size(), 100u);
  if (GetParam() == Cover::OtherWindow) {
    // What the window hides has no vote: the table is not said to be learned while it is there.
    for (std::uint32_t s = 1; s < 30; ++s) d.PlayScene(s);
    EXPECT_EQ(d.sim.TableText().rfind("球台：学习中 ", 0), 0u) << d.sim.TableText();
  } else {
    ASSERT_GT(d.PlayUntil("球台：已学会"), 0);
  }
  long long wrong = 0, coverColour = 0;
  for (const auto& [x, y] : covered) coverColour += d.FinderPicture().At(x, y) == colour;
  for (int y = 0; y < 464; ++y) {
    for (int x = 0; x < 800; ++x) wrong += d.Learner().Decided(x, y) && d.FinderPicture().At(x, y) != d.table.At(x, y);
  }
  EXPECT_EQ(coverColour, 0) << "the cover was learned as table";
  EXPECT_EQ(wrong, 0);
  if (GetParam() == Cover::OwnDrawingLeftOut) {
    // Copies never saw the drawing: the whole table is learned.
    EXPECT_EQ(d.FinderPicture(), d.table);
    return;
  }
  // Once the cover has gone, what lay under it is learned too.
  if (chat != 0) d.sim.CloseWindow(chat);
  d.app.overlay.Clear();
  // A learned table looks at once when a window that hid part of it has gone, and at every scene
  // while it has yet to learn what lay under it, not only twice a minute: two scenes are enough.
  int scenes = 0;
  for (; scenes < 100 && d.FinderPicture() != d.table; ++scenes) d.PlayScene(100 + static_cast<std::uint32_t>(scenes));
  EXPECT_EQ(d.FinderPicture(), d.table);
  EXPECT_LE(scenes, 3);
  if (GetParam() == Cover::OtherWindow) {
    EXPECT_GT(d.PlayUntil("球台：已学会", 5, 200), -1);
  }
  // Then, at rest, it goes back to the checks.
  const int captures = d.sim.CaptureCount();
  d.Ticks(150);
  EXPECT_LE(d.sim.CaptureCount() - captures, 2 * 11 + kCatchUpQuietFrames);
}

INSTANTIATE_TEST_SUITE_P(Learning, CoveredTable,
                         ::testing::Values(Cover::OtherWindow, Cover::OwnDrawingSeen, Cover::OwnDrawingLeftOut),
                         [](const auto& param) {
                           return std::string(param.param == Cover::OtherWindow      ? "other_window"
                                              : param.param == Cover::OwnDrawingSeen ? "own_drawing_seen"
                                                                                     : "own_drawing_left_out");
                         });

TEST(Learning, AnAimHeldStillNeverTeachesItsBallAsTheTable) {
  // Where copies of the screen see Vyr's drawing, the ring round the ball aimed at hides that
  // ball's rim from the learner: the aim is held while the other balls are played, scene after
  // scene, and the learner looks while the ring is drawn.
  LearnDesk d(TexturedTable(kLayout), SymmetricTable(kLayout));
  d.sim.SetCopiesSeeOverlay(true);
  d.Ticks(1);
  d.PlayScene(1);
  const PlacedBall held{300, 250, scene::EightBallLook(1)};
  const auto scene = [&](std::uint32_t seed) {
    std::vector<PlacedBall> balls = RandomBalls(kLayout, 6, seed, held.x, held.y, kRadius + 4);
    balls.push_back(held);
    return balls;
  };
  d.Show(scene(2));
  ASSERT_TRUE(d.F2At(302, 251)) << "no aim";
  ASSERT_TRUE(d.app.aim.aimEngaged);
  for (std::uint32_t s = 3; s < 30; ++s) {
    d.Show(scene(s));
    for (int tick = 0; tick < 2; ++tick) {
      // The ring round the ball, as the aim that found it draws it, just before the tracker looks.
      d.sim.AdvanceTime(1990);
      d.app.overlay.Circle(d.app.aim.currentBall.x, d.app.aim.currentBall.y, static_cast<float>(kRadius), kRed);
      d.sim.AdvanceTime(10);
    }
    ASSERT_TRUE(d.app.aim.aimEngaged) << "the aim ended";
  }
  // No pixel of the ball is in the picture the finder compares with, nor learned.
  const Image shown = d.Window({held});
  long long learned = 0, inUse = 0, pixels = 0;
  for (int y = 240; y <= 260; ++y) {
    for (int x = 290; x <= 310; ++x) {
      if (std::hypot(x - held.x, y - held.y) > kRadius - 1 || shown.At(x, y) == d.table.At(x, y)) continue;
      ++pixels;
      inUse += d.FinderPicture().At(x, y) == shown.At(x, y);
      learned += d.Learner().Decided(x, y);
    }
  }
  ASSERT_GT(pixels, 300);
  EXPECT_EQ(inUse, 0) << "pixels of the ball aimed at in the finder's picture, of " << pixels;
  EXPECT_EQ(learned, 0);
}

TEST(Learning, AWindowOverTheClothIsLeftOutAfterTheOrderCameToListTheGameInFront) {
  // Wine lifts the game window in its z-order when Vyr's drawing over it changes, though the
  // screen goes on showing the chat window over the cloth.
  LearnDesk d(TexturedTable(kLayout), SymmetricTable(kLayout));
  d.sim.SetWindowOrderLags(true);
  d.Ticks(1);
  constexpr Colour kChat = 0x808080;
  const WindowId chat = d.sim.AddWindow("chat", kOtherProcess, {kLeft + 300, kTop + 200, kLeft + 480, kTop + 320}, Image(180, 120, kChat));
  d.Ticks(1);
  d.sim.ListOnTop(d.game);
  ASSERT_TRUE(d.sim.ShownWindowsAbove(d.game).empty());
  // What the window hides has no vote: the table is not said to be learned while it is there.
  for (std::uint32_t s = 1; s < 30; ++s) d.PlayScene(s);
  EXPECT_EQ(d.sim.TableText().rfind("球台：学习中 ", 0), 0u) << d.sim.TableText();
  long long chatColour = 0, wrong = 0;
  for (int y = 200; y < 320; ++y) {
    for (int x = 300; x < 480; ++x) chatColour += d.FinderPicture().At(x, y) == kChat;
  }
  for (int y = 0; y < 464; ++y) {
    for (int x = 0; x < 800; ++x) wrong += d.Learner().Decided(x, y) && d.FinderPicture().At(x, y) != d.table.At(x, y);
  }
  EXPECT_EQ(chatColour, 0) << "the chat window was learned as table";
  EXPECT_EQ(wrong, 0);
  // Moved off the table, it shows the cloth beneath, which is learned then.
  d.sim.MoveWindow(chat, {kLeft + 900, kTop, kLeft + 1080, kTop + 120});
  EXPECT_GT(d.PlayUntil("球台：已学会", 10, 100), 0);
  EXPECT_EQ(d.FinderPicture(), d.table);
  const auto saved = d.SavedPicture();
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, d.table);
}

TEST(Learning, F2NextToWhereABallStoodSinceTheFirstLookIsExact) {
  // A ball stands on one place from the first look on (a colour on its spot), while the table is
  // learned round it; then it is played next to its place, and F2 on it comes before Vyr looks at
  // the table again. The cloth it left was never seen, yet the aim is the true picture's.
  const PlacedBall spot{300, 250, scene::SnookerLook(17)};
  LearnDesk d(TexturedTable(kLayout), SymmetricTable(kLayout));
  d.Ticks(1);
  for (std::uint32_t s = 1; s < 40 && d.sim.TableText() != "球台：已学会"; ++s) {
    std::vector<PlacedBall> balls = RandomBalls(kLayout, 6, s, spot.x, spot.y, kRadius + 8);
    balls.push_back(spot);
    d.Show(balls);
    d.Ticks(2);
  }
  ASSERT_EQ(d.sim.TableText(), "球台：已学会");
  ASSERT_FALSE(d.Learner().Decided(300, 250));
  const std::vector<PlacedBall> after = {{300 - 1.5 * kRadius, 252, scene::SnookerLook(17)}};
  d.Show(after);
  const auto learned = d.F2At(static_cast<int>(after[0].x) + 2, 251);
  // The same F2 with the true picture of the empty table.
  LearnDesk truth(d.table, d.table);
  truth.app.learning.enabled = false;
  truth.Show(after);
  truth.Ticks(1);
  const auto expected = truth.F2At(static_cast<int>(after[0].x) + 2, 251);
  ASSERT_TRUE(expected);
  ASSERT_TRUE(learned) << "no ball found";
  EXPECT_EQ(*learned, *expected);
}

TEST(Learning, ASampleWithTheWholeTableCoveredIsDropped) {
  LearnDesk d(TexturedTable(kLayout), SymmetricTable(kLayout));
  d.Ticks(1);
  d.PlayScene(1);
  const int scenes = d.Learner().Scenes();
  ASSERT_GT(scenes, 0);
  const WindowId browser = d.sim.AddWindow("browser", kOtherProcess, {kLeft - 10, kTop - 10, kLeft + 820, kTop + 620}, Image(830, 630, 0xFFFFFF));
  for (std::uint32_t s = 2; s < 6; ++s) d.PlayScene(s);
  EXPECT_EQ(d.Learner().Scenes(), scenes);
  d.sim.CloseWindow(browser);
  d.PlayScene(7);
  EXPECT_EQ(d.Learner().Scenes(), scenes + 1);
}

TEST(Learning, NoLayoutNoLine) {
  LearnDesk d(TexturedTable(kLayout), SymmetricTable(kLayout));
  d.Ticks(1);
  EXPECT_EQ(d.sim.TableText(), "球台：内置图片");
  d.sim.MinimiseWindow(d.game);
  d.Ticks(1);
  EXPECT_EQ(d.sim.TableText(), "");
  d.sim.RestoreWindow(d.game);
  d.Ticks(1);
  EXPECT_EQ(d.sim.TableText(), "球台：内置图片");
  d.sim.CloseWindow(d.game);
  d.Ticks(1);
  EXPECT_EQ(d.sim.TableText(), "");
}

TEST(Learning, ATableChosenByHandIsLearnedAndKeptAsProgress) {
  // The frame is not one the tracker knows: no layout until the player chooses one.
  Image unknown = TexturedTable(kLayout);
  unknown.Set(kMainProbe.dx, kMainProbe.dy, 0x123456);
  LearnDesk d(unknown, SymmetricTable(kLayout));
  d.Ticks(2);
  EXPECT_EQ(d.sim.StatusText(), "状态：未知类型。请设置");
  EXPECT_EQ(d.sim.TableText(), "");
  d.sim.Deliver(ComboSelectionChanged{kLayout - 1});
  d.Ticks(1);
  EXPECT_EQ(d.sim.TableText(), "球台：内置图片");
  ASSERT_GT(d.PlayUntil("球台：已学会"), 0);
  EXPECT_EQ(d.FinderPicture(), d.table);
  // The picture would not pass for this table at the next start: the progress keeps it.
  EXPECT_EQ(d.sim.Files().count(kPictureFile), 0u);
  EXPECT_NE(d.app.learning.layouts[kLayout].unsavedReason.find("(400, 30)"), std::string::npos);
  const auto files = d.sim.Files();
  LearnDesk again(unknown, SymmetricTable(kLayout), [&](LearnDesk& n) { n.sim.Files() = files; });
  EXPECT_EQ(again.FinderPicture(), unknown);
}

TEST(Learning, WhatWasLearnedComesBackAtStart) {
  const Image table = TexturedTable(kLayout);
  LearnDesk first(table, SymmetricTable(kLayout));
  first.Ticks(1);
  ASSERT_GT(first.PlayUntil("球台：已学会"), 0);
  const auto files = first.sim.Files();

  // Learned at once, and checked by the first still frame.
  LearnDesk d(table, SymmetricTable(kLayout), [&](LearnDesk& n) { n.sim.Files() = files; });
  EXPECT_EQ(d.FinderPicture(), table);
  d.Ticks(1);
  EXPECT_EQ(d.sim.TableText(), "球台：已学会");
  d.Ticks(1);
  EXPECT_EQ(d.Learner().Phase(), LearnPhase::Learned);
  EXPECT_FALSE(d.Learner().Suspect());

  // The picture alone (the player's own, or one of vyr-cli learn's) counts as learned too.
  LearnDesk pictureOnly(table, SymmetricTable(kLayout), [&](LearnDesk& n) { n.sim.Files()[kPictureFile] = files.at(kPictureFile); });
  EXPECT_EQ(pictureOnly.FinderPicture(), table);
  EXPECT_EQ(pictureOnly.Learner().Phase(), LearnPhase::Learned);
  // So does the progress alone.
  LearnDesk progressOnly(table, SymmetricTable(kLayout), [&](LearnDesk& n) { n.sim.Files()[kProgressFile] = files.at(kProgressFile); });
  EXPECT_EQ(progressOnly.FinderPicture(), table);
}

TEST(Learning, BrokenFilesAreRefusedWithTheirReasonAndLearningStartsOver) {
  const Image table = TexturedTable(kLayout);
  LearnDesk first(table, SymmetricTable(kLayout));
  first.Ticks(1);
  ASSERT_GT(first.PlayUntil("球台：已学会"), 0);
  std::vector<std::uint8_t> picture = first.sim.Files().at(kPictureFile);
  std::vector<std::uint8_t> progress = first.sim.Files().at(kProgressFile);
  picture.resize(picture.size() / 2);
  progress[progress.size() / 2] ^= 0x40;
  LearnDesk d(table, SymmetricTable(kLayout), [&](LearnDesk& n) {
    n.sim.Files()[kPictureFile] = picture;
    n.sim.Files()[kProgressFile] = progress;
  });
  const std::vector<std::string>& rejected = d.app.learning.layouts[kLayout].rejected;
  ASSERT_EQ(rejected.size(), 2u);
  EXPECT_NE(rejected[0].find("3.bmp: "), std::string::npos) << rejected[0];
  EXPECT_NE(rejected[0].find("truncated"), std::string::npos) << rejected[0];
  EXPECT_NE(rejected[1].find("3.progress: damaged"), std::string::npos) << rejected[1];
  EXPECT_EQ(d.FinderPicture(), d.builtIn);
  d.Ticks(1);
  EXPECT_EQ(d.sim.TableText(), "球台：内置图片");
  ASSERT_GT(d.PlayUntil("球台：已学会"), 0);
  // The broken files were replaced.
  EXPECT_EQ(d.SavedPicture(), table);
}

TEST(Learning, ATriggerWithoutABallSaysSoForTwoSeconds) {
  LearnDesk d(SymmetricTable(kLayout), SymmetricTable(kLayout));
  d.Show({{300, 250, scene::EightBallLook(2)}});
  d.Ticks(2);
  ASSERT_EQ(d.sim.TableText(), "球台：内置图片");
  EXPECT_FALSE(d.F2At(500, 300));  // empty cloth
  EXPECT_EQ(d.sim.TableText(), "光标下没有找到球");
  d.sim.AdvanceTime(1500);
  EXPECT_EQ(d.sim.TableText(), "光标下没有找到球");
  d.sim.AdvanceTime(1000);
  EXPECT_EQ(d.sim.TableText(), "球台：内置图片");
  // A ball found says nothing.
  EXPECT_TRUE(d.F2At(302, 251));
  EXPECT_EQ(d.sim.TableText(), "球台：内置图片");
  d.sim.Deliver(WorkPosted{PostedWork::Reset});
  // The right button in its own mode says it too.
  d.app.settings.option1 = 1;
  d.sim.SetCursor(kLeft + 500, kTop + 300);
  d.sim.ReleaseButton(MouseButton::Right);
  EXPECT_EQ(d.sim.TableText(), "光标下没有找到球");
  d.sim.AdvanceTime(2500);
  EXPECT_EQ(d.sim.TableText(), "球台：内置图片");
  // The automatic mode's own searches every half second do not.
  d.app.settings.option1 = 0;
  const std::size_t changes = d.sim.TableTexts().size();
  const int captures = d.sim.CaptureCount();
  d.sim.AdvanceTime(3000);
  EXPECT_GE(d.sim.CaptureCount() - captures, 5);  // it searched
  EXPECT_EQ(d.sim.TableTexts().size(), changes);
  EXPECT_EQ(d.sim.TableText(), "球台：内置图片");
}

}  // namespace
}  // namespace vyr::testing
