#pragma once

// A game played on the practice table with the whole of Vyr beside it on the simulated desktop:
// the practice table's own scene (a cloth Vyr has never seen, the rack, the break, then shots that
// move the cue ball and one object ball while the others rest, the cue held still before each
// shot) as the game's window, Vyr's tracker, aim loop and learner on the desktop's clock, in the
// automatic aim mode, with screen copies that see Vyr's overlay (as under Wine and on older
// Windows). Every few seconds the player may rest the cursor on a ball at rest, which aims at it;
// each shot is a release of the left button. How long the table takes to be learned, with and
// without those aims, is what the learning benchmark compares.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "cloth_art.h"
#include "learning/learning.h"
#include "make_assets.h"
#include "platform/sim/sim_desktop.h"
#include "scene.h"
#include "unit/game_replay.h"

namespace vyr::testing {

struct AimedGameSetup {
  int layout = 3;
  scene::Artwork artwork = scene::Artwork::Textured;
  std::uint32_t seed = 31;
  std::int64_t shotMs = 12000;  // a shot every so many milliseconds, the first one the break
  // The cursor rests on a ball at rest every so many milliseconds (an aim in the automatic mode);
  // 0: the cursor stays beside the table and nothing is aimed at.
  std::int64_t aimEveryMs = 0;
  bool copiesSeeOverlay = true;
  // Each shot is a release of the left button (the player shoots); otherwise the game shoots by
  // itself, as the practice table's game does, and an aim ends only when the cursor leaves its ball.
  bool clickShots = false;
  bool presentsLate = false;  // the overlay's paint reaches the screen at the next look at the queue
  bool windowOrderLags = false;
};

class AimedGame {
 public:
  static constexpr int kLeft = 40, kTop = 30;  // the game window's place on the screen
  static constexpr std::uint32_t kProcess = 4242;

  explicit AimedGame(const AimedGameSetup& setup) : setup_(setup), app_(sim_) {
    sim_.Attach(app_);
    for (int layout = 1; layout <= 4; ++layout) {
      const Image picture = assets::DrawTable(layout).image;
      app_.detection.builtIn[static_cast<std::size_t>(layout)] = picture;
      app_.detection.pic[static_cast<std::size_t>(layout)] = picture;
    }
    const Image& builtIn = app_.detection.builtIn[static_cast<std::size_t>(setup.layout)];
    truth_ = scene::WithArtwork(builtIn, setup.layout, setup.artwork);
    practice::SceneSetup s;
    s.layout = setup.layout;
    s.ownPicture = &truth_;
    s.placement = practice::Placement::Game;
    s.seed = setup.seed;
    s.cue = true;
    scene_ = std::make_unique<practice::Scene>(s, [](int) -> const Image* { return nullptr; });
    scene_->Start(scene_->DefaultSize());
    holds_ = scene_->CueHolds();
    sim_.SetCopiesSeeOverlay(setup.copiesSeeOverlay);
    sim_.SetPresentsShowLate(setup.presentsLate);
    sim_.SetWindowOrderLags(setup.windowOrderLags);
    const practice::Size size = scene_->WindowSize();
    game_ = sim_.AddWindow(std::string(kGameWindowTitle), kProcess, {kLeft, kTop, kLeft + size.width, kTop + size.height},
                           scene_->Frame());
    sim_.SetCursor(kRestX, kRestY);
    StartLearning(app_);
    sim_.Run([this] { Startup(app_); });
    app_.settings.option1 = 0;  // the automatic mode
    nextShotMs_ = setup.shotMs;
    nextAimMs_ = setup.aimEveryMs > 0 ? setup.aimEveryMs : -1;
  }

  App& Vyr() { return app_; }
  SimDesktop& Desktop() { return sim_; }
  // When the second line first said "球台：已学会"; -1: not yet.
  std::int64_t LearnedAtMs() const { return learnedAtMs_; }
  int ShotsPlayed() const { return scene_->ShotsPlayed(); }
  // Balls aimed at, one after another (as the tracker's ticks saw them).
  int AimsEngaged() const { return aimsEngaged_; }
  // Scenes that voted.
  int Voted() const { return voted_; }

  // Pixels of the finder's reach that the learner calls learned in a colour that is not the
  // table's own: a ball, the cue or Vyr's drawing taken for the table.
  long long WrongLearned() const {
    const auto& l = app_.learning.layouts[static_cast<std::size_t>(setup_.layout)];
    if (!l.learner) return 0;
    const TableLearner& learner = *l.learner;
    const PixelBox r = learner.Geometry().reach;
    long long wrong = 0;
    for (int y = r.top; y < r.top + r.height; ++y) {
      for (int x = r.left; x < r.left + r.width; ++x) {
        wrong += learner.Decided(x, y) && ((learner.Learned().At(x, y) ^ truth_.At(x, y)) & 0xFFFFFFu) != 0;
      }
    }
    return wrong;
  }

  // Plays until the clock reaches `untilMs`, or until the table is learned when `stopWhenLearned`.
  void PlayUntil(std::int64_t untilMs, bool stopWhenLearned = false) {
    while (sim_.Now() < untilMs && !(stopWhenLearned && learnedAtMs_ >= 0)) {
      std::int64_t next = std::min<std::int64_t>(untilMs, nextShotMs_);
      const std::int64_t hold = NextHoldMs();
      if (hold >= 0) next = std::min(next, hold);
      if (nextAimMs_ >= 0) next = std::min(next, nextAimMs_);
      // The tracker's ticks are watched one by one, for the line and the learner's verdicts.
      const std::int64_t tick = (sim_.Now() / 2000 + 1) * 2000;
      next = std::min(next, tick);
      const auto before = Counters();
      sim_.AdvanceTime(static_cast<int>(next - sim_.Now()));
      if (app_.aim.aimEngaged && !(app_.aim.currentBall == aimedBall_)) {
        aimedBall_ = app_.aim.currentBall;
        ++aimsEngaged_;
      }
      Count(before);
      if (learnedAtMs_ < 0 && sim_.TableText() == kTableLearned) learnedAtMs_ = sim_.Now();
      if (sim_.Now() == nextShotMs_) {
        Shoot();
      } else if (sim_.Now() == hold) {
        scene_->HoldCue(holds_[nextHold_++].aim);
        Show();
      } else if (sim_.Now() == nextAimMs_) {
        RestCursorOnABall();
        nextAimMs_ += setup_.aimEveryMs;
      }
    }
  }

 private:
  static constexpr int kRestX = 1250, kRestY = 1000;  // beside the table

  std::int64_t NextHoldMs() const {
    if (nextHold_ >= holds_.size()) return -1;
    return lastShotMs_ + static_cast<std::int64_t>(std::llround(holds_[nextHold_].at * static_cast<double>(setup_.shotMs)));
  }

  void Show() { sim_.GetWindow(game_).content = scene_->Frame(); }

  void Shoot() {
    if (setup_.clickShots) sim_.ReleaseButton(MouseButton::Left);  // the shot: the aim under way ends
    scene_->Shoot();
    Show();
    lastShotMs_ = sim_.Now();
    nextShotMs_ = lastShotMs_ + setup_.shotMs;
    holds_ = scene_->CueHolds();
    nextHold_ = 0;
  }

  // The cursor on an object ball at rest, a couple of pixels off its centre; the balls in turn.
  void RestCursorOnABall() {
    const auto& balls = scene_->Balls();
    const auto& on = scene_->OnTable();
    for (std::size_t tries = 0; tries < balls.size(); ++tries) {
      nextBall_ = nextBall_ % (balls.size() - 1) + 1;  // never the cue ball, index 0
      if (!on.empty() && !on[nextBall_]) continue;
      const scene::BallCentre& c = balls[nextBall_];
      sim_.SetCursor(kLeft + static_cast<int>(std::lround(c.x)) + 2, kTop + static_cast<int>(std::lround(c.y)) - 1);
      return;
    }
  }

  struct Learned {
    int scenes = 0;
  };
  Learned Counters() const {
    const auto& l = app_.learning.layouts[static_cast<std::size_t>(setup_.layout)];
    return {l.learner ? l.learner->Scenes() : 0};
  }
  void Count(const Learned& before) {
    const Learned after = Counters();
    voted_ += after.scenes - before.scenes;
  }

  AimedGameSetup setup_;
  SimDesktop sim_;
  App app_;
  Image truth_;
  std::unique_ptr<practice::Scene> scene_;
  WindowId game_ = 0;
  std::vector<scene::CueHold> holds_;
  std::size_t nextHold_ = 0;
  std::size_t nextBall_ = 0;
  std::int64_t nextShotMs_ = 0, lastShotMs_ = 0, nextAimMs_ = -1, learnedAtMs_ = -1;
  ScreenPoint aimedBall_;
  int aimsEngaged_ = 0, voted_ = 0;
};

}  // namespace vyr::testing
