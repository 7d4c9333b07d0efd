#pragma once

// A game played on the practice table, as Vyr's learner meets it in real play, without a screen:
// the practice table's own scene (a cloth Vyr has never seen, the rack, the break, then shots that
// move the cue ball and one object ball while every other ball rests, the cue held still before
// each shot, its aim line solid or dotted; a panel below the table still or animated) on the game's
// clock, sampled by the learner every tracker tick. After each shot, while the balls rest, F2 is
// tried on the balls at rest: the whole aim (the ball found and the aim point the cursor goes to,
// the nearest pocket's and, with 智能选袋, the easiest shot's) with the learner's picture in use
// against the same with the true picture of the empty table.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "cloth_art.h"
#include "learning/learning.h"
#include "learning/table_learner.h"
#include "make_assets.h"
#include "platform/sim/sim_desktop.h"
#include "scene.h"

namespace vyr::testing {

struct ReplaySetup {
  int layout = 3;
  scene::Artwork artwork = scene::Artwork::Textured;
  bool sprites = false;       // every ball one picture put at whole pixels, not anti-aliased at its centre
  bool dotted = false;        // the cue's aim line in dots
  bool movingPanel = false;   // an animation in the panel below the table
  std::uint32_t seed = 31;
  std::int64_t shotMs = 12000;  // a shot every so many milliseconds, the first one the break
  bool cue = true;              // the cue held still before each shot
  std::int64_t tickMs = 2000;   // the tracker's tick
  std::int64_t firstTickMs = 700;
  int aimsPerShot = 0;          // F2 on at most so many balls after each shot (0: on every ball at rest)
  // A window of another program over the table (picture pixels) until `coverUntilMs`.
  PixelBox cover;
  std::int64_t coverUntilMs = 0;
};

// What one F2 did: the ball found (window pixels) and where the cursor went.
struct ReplayF2 {
  bool found = false;
  int x = 0, y = 0;
  int cursorX = 0, cursorY = 0;        // the nearest pocket's aim point
  int smartX = 0, smartY = 0;          // with 智能选袋: the easiest shot's
  bool automatic = false;              // the automatic mode takes the ball there (its size band)
  bool operator==(const ReplayF2&) const = default;
};

// One F2 on a ball at rest, right after a shot.
struct ReplayAim {
  int shot = 0;
  int ball = 0;
  int rested = 0;        // shots the ball has rested through
  int x = 0, y = 0;      // the point, window pixels
  ReplayF2 truth, learned;  // with the true picture, and with the learner's picture in use
  bool Exact() const { return learned == truth; }
  std::string Describe() const {
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on chains of operator+.
    std::string out;
    const auto add = [&out](const char* text, int a, int b) {
      out.append(text).append("(").append(std::to_string(a)).append(", ").append(std::to_string(b)).append(")");
    };
    const auto f2 = [&](const char* name, const ReplayF2& f) {
      out.append(name);
      if (!f.found) {
        out.append("none");
        return;
      }
      add("", f.x, f.y);
      add(" aim ", f.cursorX, f.cursorY);
      add(" smart ", f.smartX, f.smartY);
      out.append(f.automatic ? " automatic" : " not in the automatic mode");
    };
    out.append("shot ").append(std::to_string(shot)).append(" ball ").append(std::to_string(ball));
    out.append(" at rest ").append(std::to_string(rested)).append(" shots, ");
    add("point ", x, y);
    f2(": true picture ", truth);
    f2(", learner's ", learned);
    return out;
  }
};

class GameReplay {
  // Vyr beside the game window at the screen's corner, in the hot-key mode, the cursor placed on
  // the aim point.
  struct Desk {
    Desk(const Image& window, int layout) : sim(window.Width() + 200, window.Height() + 200), app(sim) {
      sim.Attach(app);
      game = sim.AddWindow(std::string(kGameWindowTitle), 1, {0, 0, window.Width(), window.Height()}, window);
      for (int l = 1; l <= 4; ++l) app.tracking.ballRadiusTable[static_cast<std::size_t>(l)] = kBallRadiusTable[l];
      sim.Run([&] { TrackerTick(app); });
      app.tracking.tableType = static_cast<std::uint8_t>(layout);
      app.settings.option1 = 2;
      app.settings.check3 = 1;
    }
    SimDesktop sim;
    App app;
    WindowId game = 0;
  };

 public:
  explicit GameReplay(const ReplaySetup& setup)
      : setup_(setup), geometry_(LearnGeometryOf(setup.layout)) {
    builtIn_ = assets::DrawTable(setup.layout).image;
    truth_ = scene::WithArtwork(builtIn_, setup.layout, setup.artwork);
    learner_ = std::make_unique<TableLearner>(setup.layout, builtIn_);
    practice::SceneSetup s;
    s.layout = setup.layout;
    s.ownPicture = &truth_;
    s.placement = practice::Placement::Game;
    s.seed = setup.seed;
    s.cue = setup.cue;
    s.drawing.sprite = setup.sprites;
    s.dottedAimLine = setup.dotted;
    s.movingPanel = setup.movingPanel;
    scene_ = std::make_unique<practice::Scene>(s, [](int) -> const Image* { return nullptr; });
    scene_->Start(scene_->DefaultSize());
    holds_ = scene_->CueHolds();
    movedAt_.assign(scene_->Balls().size(), 0);
    nextTickMs_ = setup.firstTickMs;
    nextShotMs_ = setup.shotMs;
  }

  TableLearner& Learner() { return *learner_; }
  const Image& Truth() const { return truth_; }
  int ShotsPlayed() const { return scene_->ShotsPlayed(); }
  std::int64_t NowMs() const { return nowMs_; }
  const std::vector<ReplayAim>& Aims() const { return aims_; }
  // When the learner first said the table is learned; -1: not yet.
  std::int64_t LearnedAtMs() const { return learnedAtMs_; }
  // The most pixels of the finder's reach that the picture in use showed, after any frame, in a
  // colour of neither the true table nor the built-in picture: a ball, the cue, a wrong colour.
  long long MostForeignPixels() const { return mostForeign_; }
  // Every frame the learner judged: whether it voted as a new scene, and how long the learner took.
  const std::vector<std::pair<bool, double>>& FrameTimes() const { return frameTimes_; }

  // Plays until the clock reaches `untilMs`; after each shot (at `aimAfterMs` into its rest) tries
  // F2 on every ball that has rested through `minRest` shots or more.
  void PlayUntil(std::int64_t untilMs, int minRest = 1, std::int64_t aimAfterMs = 1500) {
    while (true) {
      std::int64_t next = std::min(nextTickMs_, nextShotMs_);
      const std::int64_t hold = NextHoldMs();
      if (hold >= 0) next = std::min(next, hold);
      const std::int64_t aim = aimPending_ ? lastShotMs_ + aimAfterMs : -1;
      if (aim >= 0) next = std::min(next, aim);
      if (next > untilMs) break;
      nowMs_ = next;
      if (next == nextShotMs_) {
        Shoot();
      } else if (next == hold) {
        scene_->HoldCue(holds_[nextHold_++].aim);
      } else if (next == aim) {
        aimPending_ = false;
        TryAims(minRest);
      } else {
        Tick();
      }
    }
    nowMs_ = untilMs;
  }

  // The whole window as it shows now (the panel below the table too).
  const Image& Window() {
    scene_->SetClock(nowMs_);
    return scene_->Frame();
  }

  // The frame the window shows now, cut to the layout's picture (with the window over it, if any).
  Image Frame() {
    const Image& window = Window();
    Image frame(geometry_.width, geometry_.height, 0);
    for (int y = 0; y < geometry_.height && y < window.Height(); ++y) {
      std::copy_n(window.Row(y), std::min(geometry_.width, window.Width()), frame.Row(y));
    }
    if (Covered()) {
      frame.FillRect(setup_.cover.left, setup_.cover.top, setup_.cover.width, setup_.cover.height, kCoverColour);
    }
    return frame;
  }
  static constexpr Colour kCoverColour = 0xD0C8C8;

  // What F2 does at (x, y) of the game window `window` with `reference` as the empty table, in the
  // hot-key mode: the ball found and where the cursor goes, without and with 智能选袋. `beforeSmart`
  // runs before the aim with 智能选袋 (what F2 does then, besides).
  ReplayF2 F2(const Image& window, const Image& reference, int x, int y, const std::function<void()>& beforeSmart = {}) {
    ReplayF2 out;
    for (const int smart : {0, 1}) {
      if (smart == 1 && beforeSmart) beforeSmart();
      // One running Vyr for every F2 of the game, each aim starting afresh.
      if (!desk_) desk_ = std::make_unique<Desk>(window, setup_.layout);
      Desk& d = *desk_;
      d.sim.GetWindow(d.game).content = window;
      d.app.detection.pic[static_cast<std::size_t>(setup_.layout)] = reference;  // as it is now
      d.app.aim = AimState{};
      d.app.tracking.pocketTable.x[0] = d.app.tracking.pocketTable.y[0] = 0;
      d.app.settings.smartPocket = smart;
      d.sim.SetCursor(x, y);
      d.sim.Run([&] { SolveAim(d.app); });
      if (!d.app.detection.ballFound) return out;
      out.found = true;
      out.x = d.app.aim.currentBall.x;
      out.y = d.app.aim.currentBall.y;
      (smart ? out.smartX : out.cursorX) = d.sim.Cursor().x;
      (smart ? out.smartY : out.cursorY) = d.sim.Cursor().y;
    }
    // The automatic mode's finder at the same point.
    Desk& d = *desk_;
    d.app.settings.option1 = 0;
    d.sim.Run([&] { FindBall(d.app, ScreenPoint{x, y}); });
    out.automatic = d.app.detection.ballFound;
    d.app.settings.option1 = 2;
    return out;
  }

  // How many scenes at rest (a shot's rest, from the shot to the next) showed each pixel with no
  // ball within `reach` pixels beyond a ball's radius (nor the window over it for part of the rest).
  std::vector<int> SeenUncovered(double reach = 2.0) const {
    std::vector<int> counts(static_cast<std::size_t>(geometry_.width) * static_cast<std::size_t>(geometry_.height), 0);
    const double r = geometry_.ballRadius + reach;
    for (std::size_t k = 0; k + 1 < rests_.size(); ++k) {
      std::vector<std::uint8_t> covered(counts.size(), 0);
      for (const scene::BallCentre& c : rests_[k]) {
        for (int y = std::max(0, static_cast<int>(c.y - r) - 1); y <= std::min(geometry_.height - 1, static_cast<int>(c.y + r) + 1); ++y) {
          for (int x = std::max(0, static_cast<int>(c.x - r) - 1); x <= std::min(geometry_.width - 1, static_cast<int>(c.x + r) + 1); ++x) {
            if ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= r * r) covered[static_cast<std::size_t>(y * geometry_.width + x)] = 1;
          }
        }
      }
      if (static_cast<std::int64_t>(k) * setup_.shotMs < setup_.coverUntilMs) {
        const PixelBox& w = setup_.cover;
        for (int y = std::max(0, w.top); y < std::min(geometry_.height, w.top + w.height); ++y) {
          for (int x = std::max(0, w.left); x < std::min(geometry_.width, w.left + w.width); ++x) covered[static_cast<std::size_t>(y * geometry_.width + x)] = 1;
        }
      }
      for (std::size_t i = 0; i < counts.size(); ++i) counts[i] += covered[i] == 0;
    }
    return counts;
  }

  // Pixels of the finder's reach shown uncovered in three scenes at rest that the learned picture
  // has wrong, compared pixel by pixel with the true picture.
  long long WrongSeenThrice(long long* checked = nullptr) const {
    const std::vector<int> seen = SeenUncovered();
    const Image& learned = learner_->Learned();
    const PixelBox r = geometry_.reach;
    long long wrong = 0, count = 0;
    for (int y = r.top; y < r.top + r.height; ++y) {
      for (int x = r.left; x < r.left + r.width; ++x) {
        if (seen[static_cast<std::size_t>(y * geometry_.width + x)] < 3) continue;
        ++count;
        wrong += ((learned.At(x, y) ^ truth_.At(x, y)) & 0xFFFFFFu) != 0;
      }
    }
    if (checked) *checked = count;
    return wrong;
  }

 private:
  std::int64_t NextHoldMs() const {
    if (nextHold_ >= holds_.size()) return -1;
    return lastShotMs_ + static_cast<std::int64_t>(std::llround(holds_[nextHold_].at * static_cast<double>(setup_.shotMs)));
  }

  void Shoot() {
    rests_.push_back(OnTableCentres());
    const std::vector<scene::BallCentre> before = scene_->Balls();
    const std::vector<bool> onBefore = scene_->OnTable();
    scene_->Shoot();
    const int shot = scene_->ShotsPlayed();
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (!(before[i] == scene_->Balls()[i]) || onBefore[i] != scene_->OnTable()[i]) movedAt_[i] = shot;
    }
    lastShotMs_ = nowMs_;
    nextShotMs_ = nowMs_ + setup_.shotMs;
    holds_ = scene_->CueHolds();
    nextHold_ = 0;
    aimPending_ = true;
  }

  std::vector<scene::BallCentre> OnTableCentres() const {
    std::vector<scene::BallCentre> out;
    for (std::size_t i = 0; i < scene_->Balls().size(); ++i) {
      if (scene_->OnTable().empty() || scene_->OnTable()[i]) out.push_back(scene_->Balls()[i]);
    }
    return out;
  }

  // Whether the window lies over the table now.
  bool Covered() const { return !setup_.cover.Empty() && nowMs_ < setup_.coverUntilMs; }
  // What the window hides now, if it is there.
  SampleMask Hidden() const {
    SampleMask hidden;
    if (Covered()) {
      hidden.Reset(geometry_.width, geometry_.height);
      hidden.AddBox(setup_.cover);
    }
    return hidden;
  }

  void Tick() {
    // As Vyr samples: every tick while learning, or catching up; a learned table is looked at
    // every half minute, ticks in a row until a frame is still.
    nextTickMs_ += setup_.tickMs;
    // A window that lay over the table at the last look and has gone: a look at once.
    const bool covered = Covered();
    if (coveredAtLook_ && !covered) nextCheckMs_ = std::min(nextCheckMs_, nowMs_);
    if (learner_->Phase() == LearnPhase::Learned && !learner_->Suspect() && nowMs_ < nextCheckMs_ &&
        !CatchingUp(*learner_, quietFrames_)) {
      return;
    }
    coveredAtLook_ = covered;
    learner_->FrameBuffer() = Frame();
    const auto start = std::chrono::steady_clock::now();
    const FrameOutcome out = learner_->TakeFrame(Hidden());
    frameTimes_.emplace_back(out.voted, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (learnedAtMs_ < 0 && learner_->Phase() == LearnPhase::Learned) learnedAtMs_ = nowMs_;
    if (out.voted) mostForeign_ = std::max(mostForeign_, ForeignPixels());
    if (out.judged) nextCheckMs_ = nowMs_ + kCheckIntervalMs;
    quietFrames_ = out.voted ? 0 : std::min(quietFrames_ + 1, kCatchUpQuietFrames);
  }

  long long ForeignPixels() const {
    const Image& inUse = learner_->InUse();
    const Image& builtIn = builtIn_;
    const PixelBox r = geometry_.reach;
    long long count = 0;
    for (int y = r.top; y < r.top + r.height; ++y) {
      for (int x = r.left; x < r.left + r.width; ++x) {
        const Colour c = inUse.At(x, y);
        count += c != truth_.At(x, y) && c != builtIn.At(x, y);
      }
    }
    return count;
  }

  void TryAims(int minRest) {
    const int shot = scene_->ShotsPlayed();
    if (shot < 2) return;
    const Image frame = Window();
    const Image picture = Frame();
    std::vector<std::size_t> balls;
    for (std::size_t i = 1; i < scene_->Balls().size(); ++i) {
      if (!scene_->OnTable().empty() && !scene_->OnTable()[i]) continue;
      if (shot - movedAt_[i] >= minRest) balls.push_back(i);
    }
    // At most so many, spread over the balls and turning from shot to shot.
    const std::size_t n = balls.size(), most = setup_.aimsPerShot > 0 ? static_cast<std::size_t>(setup_.aimsPerShot) : n;
    if (n > most) {
      std::vector<std::size_t> some;
      for (std::size_t j = 0; j < most; ++j) some.push_back(balls[(static_cast<std::size_t>(shot) + j * n / most) % n]);
      balls = some;
    }
    for (const std::size_t i : balls) {
      const int rested = shot - movedAt_[i];
      const scene::BallCentre c = scene_->Balls()[i];
      ReplayAim a;
      a.shot = shot;
      a.ball = static_cast<int>(i);
      a.rested = rested;
      a.x = static_cast<int>(std::lround(c.x)) + 2;
      a.y = static_cast<int>(std::lround(c.y)) - 1;
      a.truth = F2(frame, truth_, a.x, a.y);
      // As F2 does: what no scene has shown the learner round the cursor is shown as it is now.
      learner_->ShowUnseen(picture, {a.x - 60, a.y - 60, 121, 121}, Hidden());
      a.learned = F2(frame, learner_->InUse(), a.x, a.y, [&] { learner_->ShowUnseenWhereBallsLeft(picture, Hidden()); });
      aims_.push_back(a);
    }
  }

  ReplaySetup setup_;
  LearnGeometry geometry_;
  Image builtIn_, truth_;
  std::unique_ptr<TableLearner> learner_;
  std::unique_ptr<practice::Scene> scene_;
  std::vector<scene::CueHold> holds_;
  std::size_t nextHold_ = 0;
  std::vector<int> movedAt_;
  std::vector<std::vector<scene::BallCentre>> rests_;  // the balls of each scene at rest, by shot
  std::int64_t nowMs_ = 0, nextTickMs_ = 0, nextShotMs_ = 0, lastShotMs_ = 0, learnedAtMs_ = -1, nextCheckMs_ = 0;
  bool aimPending_ = false;
  int quietFrames_ = 0;
  bool coveredAtLook_ = false;
  std::vector<ReplayAim> aims_;
  std::unique_ptr<Desk> desk_;
  std::vector<std::pair<bool, double>> frameTimes_;
  long long mostForeign_ = 0;
};

}  // namespace vyr::testing
