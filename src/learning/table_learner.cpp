#include "learning/table_learner.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "detection/table_files.h"
#include "learning/progress_file.h"
#include "learning/scene_fingerprint.h"
#include "learning/scene_vote.h"
#include "tracking/tracking.h"

namespace vyr {
namespace {

constexpr std::uint32_t kColourMask = 0xFFFFFFu;

}  // namespace

LearnGeometry LearnGeometryOf(int layout) {
  LearnGeometry g;
  if (layout < 1 || layout > 4) return g;
  g.layout = layout;
  g.width = kPictureWidth[layout];
  g.height = kPictureHeight[layout];
  int minX = kPocketBaseX[layout][1], maxX = minX, minY = kPocketBaseY[layout][1], maxY = minY;
  for (int i = 2; i <= 6; ++i) {
    minX = std::min<int>(minX, kPocketBaseX[layout][i]);
    maxX = std::max<int>(maxX, kPocketBaseX[layout][i]);
    minY = std::min<int>(minY, kPocketBaseY[layout][i]);
    maxY = std::max<int>(maxY, kPocketBaseY[layout][i]);
  }
  g.ballRadius = static_cast<double>(kBallRadiusTable[layout]);
  g.ballDiameter = static_cast<int>(std::ceil(2.0 * g.ballRadius));
  const int d = g.ballDiameter;
  g.reach = ClipBox({minX - d, minY - d, maxX - minX + 2 * d + 1, maxY - minY + 2 * d + 1}, g.width, g.height);
  {
    // The cloth reaches from the side pockets' line to the corner pockets' points grown by the
    // cushions' slant.
    const auto& px = kPocketBaseX[layout];
    const auto& py = kPocketBaseY[layout];
    const int inset = ((py[1] - py[2]) + (py[5] - py[4])) / 2;
    const int r = static_cast<int>(std::floor(g.ballRadius)) - 2;
    const int left = px[1] - inset + r, right = px[3] + inset - r, top = py[2] + r, bottom = py[5] - r;
    g.ballCentres.push_back(ClipBox({left, top, right - left + 1, bottom - top + 1}, g.width, g.height));
  }
  g.mirrorX = minX + maxX;
  g.mirrorY = minY + maxY;
  return g;
}

std::string LearnedPictureName(int layout) { return std::to_string(layout) + ".bmp"; }
std::string LearnedProgressName(int layout) { return std::to_string(layout) + ".progress"; }

TableLearner::TableLearner(int layout, const Image& builtIn) : geometry_(LearnGeometryOf(layout)) {
  const std::size_t pixels = static_cast<std::size_t>(geometry_.width) * static_cast<std::size_t>(geometry_.height);
  reachArea_ = static_cast<long long>(geometry_.reach.width) * geometry_.reach.height;
  if (!builtIn.Empty()) {
    builtIn_ = builtIn;
    builtIn_.Resize(geometry_.width, geometry_.height, 0);
  }
  votes_.assign(pixels, 0);
  everSettled_.assign(pixels, 0);
  fill_.Reset(pixels);
  ResetPicture();
  // The working space of a scene, ready before the first one (which would otherwise wait for its
  // memory, megabytes of it).
  for (SampleMask* mask : {&hidden_, &previousHidden_, &stillMask_, &ballsMask_, &changesMask_, &voteMask_}) mask->Reset(geometry_.width, geometry_.height);
  for (Image& frame : frames_) frame = Image(geometry_.width, geometry_.height, 0);
  objects_.Prepare(geometry_, &builtIn_);
}

Image& TableLearner::FrameBuffer() {
  Image& frame = frames_[static_cast<std::size_t>(current_)];
  if (frame.Width() != geometry_.width || frame.Height() != geometry_.height) {
    frame = Image(geometry_.width, geometry_.height, 0);
  }
  return frame;
}

FrameOutcome TableLearner::TakeFrame() { return TakeFrame(SampleMask()); }

FrameOutcome TableLearner::TakeFrame(const SampleMask& hidden) {
  const Image& frame = FrameBuffer();
  const Image& previous = frames_[static_cast<std::size_t>(1 - current_)];
  FrameOutcome out;
  hidden_.Reset(geometry_.width, geometry_.height);
  hidden_.Add(hidden);
  // Nothing of the table shows: nothing to judge, nor to compare the next frame with.
  if (hidden_.CountIn(geometry_.reach) >= reachArea_) {
    hasPrevious_ = false;
    return out;
  }
  const bool comparable = hasPrevious_ && previous.Width() == frame.Width() && previous.Height() == frame.Height();
  // Still means unchanged wherever both frames show the table: what either of them hid (Vyr's
  // drawing where an aim moved on or ended between them, a window that moved) is no change of it.
  bool still = false;
  if (comparable) {
    stillMask_.Reset(geometry_.width, geometry_.height);
    stillMask_.Add(hidden_);
    stillMask_.Add(previousHidden_);
    still = SameArea(frame, previous, geometry_.reach, stillMask_);
  }
  // The frame just taken is the one the next frame is compared with.
  current_ = 1 - current_;
  hasPrevious_ = true;
  previousHidden_.Reset(geometry_.width, geometry_.height);
  previousHidden_.Add(hidden_);
  if (!comparable) return out;
  out.kind = FrameOutcome::Kind::Moving;
  if (!still) return out;
  return Judge(frame, out);
}

void TableLearner::DropFrame() { hasPrevious_ = false; }

bool TableLearner::AnyUnseen(PixelBox box, const SampleMask* hidden) const {
  for (int y = box.top; y < box.top + box.height; ++y) {
    for (int x = box.left; x < box.left + box.width; ++x) {
      const std::size_t i = Index(x, y);
      if (votes_[i] == 0 && !fill_.Filled(i) && !(hidden != nullptr && hidden->Out(x, y))) return true;
    }
  }
  return false;
}

bool TableLearner::MayShowUnseen(PixelBox box) const {
  if (phase_ == LearnPhase::Unchecked || phase_ == LearnPhase::BuiltIn || suspect_) return false;
  return AnyUnseen(IntersectBox(ClipBox(box, geometry_.width, geometry_.height), geometry_.reach), nullptr);
}

long long TableLearner::ShowUnseen(const Image& copy, PixelBox box, const SampleMask& hidden) {
  if (phase_ == LearnPhase::Unchecked || phase_ == LearnPhase::BuiltIn || suspect_) return 0;
  const LearnGeometry& g = geometry_;
  box = IntersectBox(ClipBox(box, std::min(copy.Width(), g.width), std::min(copy.Height(), g.height)), g.reach);
  const bool masked = hidden.Width() == copy.Width() && hidden.Height() == copy.Height() && !hidden.Empty();
  const auto unseen = [&](int x, int y) {
    const std::size_t i = Index(x, y);
    return votes_[i] == 0 && !fill_.Filled(i) && !(masked && hidden.Out(x, y));
  };
  if (!AnyUnseen(box, masked ? &hidden : nullptr)) return 0;
  // The balls there now keep their place in the picture as it was, those whose centre lies a
  // little outside the box too (the copy must hold the box grown by a ball).
  const int grow = static_cast<int>(std::ceil(g.ballRadius + kFootprintReach)) + 1;
  const PixelBox around = ClipBox({box.left - grow, box.top - grow, box.width + 2 * grow, box.height + 2 * grow}, g.width, g.height);
  const std::vector<RestingBall> balls = objects_.FindIn(copy, hidden, g, around, votes_);
  const auto underABall = [&](int x, int y) {
    return std::any_of(balls.begin(), balls.end(), [&](const RestingBall& b) { return Touches(b, g.ballRadius, x, y); });
  };
  long long changed = 0;
  for (int y = box.top; y < box.top + box.height; ++y) {
    const Colour* c = copy.Row(y);
    Colour* p = picture_.Row(y);
    for (int x = box.left; x < box.left + box.width; ++x) {
      if (!unseen(x, y) || (p[x] & kColourMask) == (c[x] & kColourMask) || underABall(x, y)) continue;
      p[x] = c[x] & kColourMask;
      ++changed;
    }
  }
  if (changed > 0) Bump();
  return changed;
}

PixelBox TableLearner::PlaceOf(const RestingBall& ball) const {
  const int reach = static_cast<int>(std::ceil(geometry_.ballRadius + kFootprintReach)) + 1;
  return {static_cast<int>(std::floor(ball.x)) - reach, static_cast<int>(std::floor(ball.y)) - reach, 2 * reach + 2, 2 * reach + 2};
}

std::vector<PixelBox> TableLearner::UnseenBallPlaces() const {
  std::vector<PixelBox> places;
  for (const RestingBall& b : objects_.Balls()) {
    if (MayShowUnseen(PlaceOf(b))) places.push_back(PlaceOf(b));
  }
  return places;
}

long long TableLearner::ShowUnseenWhereBallsLeft(const Image& copy, const SampleMask& hidden) {
  long long changed = 0;
  // A copy of the balls: ShowUnseen looks for balls with the same working space.
  const std::vector<RestingBall> balls = objects_.Balls();
  for (const RestingBall& b : balls) {
    if (!MayShowUnseen(PlaceOf(b)) || objects_.StillThere(copy, b, geometry_.ballRadius)) continue;
    changed += ShowUnseen(copy, PlaceOf(b), hidden);
  }
  return changed;
}

FrameOutcome TableLearner::LearnScene(const Image& frame) {
  FrameOutcome out;
  if (frame.Width() < geometry_.width || frame.Height() < geometry_.height) return out;
  if (frame.Width() != geometry_.width || frame.Height() != geometry_.height) {
    // A capture of the whole window is the capture of its picture-sized corner: every pixel is
    // decided alike whatever else the window showed.
    Image area(geometry_.width, geometry_.height);
    for (int y = 0; y < geometry_.height; ++y) std::copy_n(frame.Row(y), geometry_.width, area.Row(y));
    return LearnScene(area);
  }
  if (phase_ == LearnPhase::Unchecked || phase_ == LearnPhase::BuiltIn) BeginLearning(false);
  const std::uint64_t before = inUseVersion_;
  hidden_.Reset(geometry_.width, geometry_.height);
  out.judged = true;
  out.kind = Remember(HashArea(frame, geometry_.reach, hidden_)) ? FrameOutcome::Kind::NewScene : FrameOutcome::Kind::SeenBefore;
  if (out.kind == FrameOutcome::Kind::NewScene) VoteFrame(frame, out);
  out.pictureChanged = inUseVersion_ != before;
  return out;
}

FrameOutcome TableLearner::Judge(const Image& frame, FrameOutcome out) {
  const std::uint64_t hash = HashArea(frame, geometry_.reach, hidden_);
  const bool newScene = Remember(hash);
  const std::uint64_t before = inUseVersion_;
  out.kind = newScene ? FrameOutcome::Kind::NewScene : FrameOutcome::Kind::SeenBefore;
  out.judged = true;
  // After a confirmed change the scene that confirmed it is the first one of the new table. Only
  // a table that had a whole picture of its own has changed; one still being learned for the
  // first time (or one that matched the built-in picture) is simply a table seen for the first time.
  const auto learnAgain = [&] {
    BeginLearning(phase_ == LearnPhase::Learned || relearning_);
    Remember(hash);
    VoteFrame(frame, out);
  };
  switch (phase_) {
    case LearnPhase::Unchecked:
      out.disagreement = Disagreement(frame, builtIn_, false, nullptr);
      if (out.disagreement <= kFitsShare) {
        SetPhase(LearnPhase::BuiltIn);
      } else {
        BeginLearning(false);
        Remember(hash);
        VoteFrame(frame, out);
      }
      break;
    case LearnPhase::BuiltIn:
      out.disagreement = Disagreement(frame, builtIn_, false, nullptr);
      if (Strike(out, newScene)) learnAgain();
      break;
    case LearnPhase::Learning: {
      // What has settled must keep agreeing; too little settled says nothing yet.
      long long compared = 0;
      if (settledInReach_ * 5 >= reachArea_) {
        out.disagreement = Disagreement(frame, picture_, true, &compared);
        if (Strike(out, newScene)) {
          learnAgain();
          break;
        }
      } else if (suspect_) {
        suspect_ = false;
        strikes_ = 0;
        Bump();
      }
      if (!suspect_ && newScene) VoteFrame(frame, out);
      break;
    }
    case LearnPhase::Learned:
      out.disagreement = Disagreement(frame, picture_, false, nullptr);
      if (Strike(out, newScene)) {
        learnAgain();
      } else if (!suspect_ && newScene) {
        VoteFrame(frame, out);
      }
      break;
  }
  out.pictureChanged = inUseVersion_ != before;
  return out;
}

bool TableLearner::Remember(std::uint64_t sceneHash) {
  for (std::size_t i = 0; i < recentCount_; ++i) {
    if (recent_[i] == sceneHash) return false;
  }
  recent_[recentNext_] = sceneHash;
  recentNext_ = (recentNext_ + 1) % kRememberedScenes;
  recentCount_ = std::min(recentCount_ + 1, kRememberedScenes);
  return true;
}

double TableLearner::Disagreement(const Image& frame, const Image& picture, bool onlySettled, long long* compared) const {
  const PixelBox r = geometry_.reach;
  if (picture.Width() < geometry_.width || picture.Height() < geometry_.height) {
    if (compared) *compared = reachArea_;
    return 1.0;
  }
  // A share needs no more than every fourth row: a ball covers many rows, a changed cloth all.
  constexpr int kRowStep = 4;
  long long differ = 0, count = 0;
  for (int y = r.top; y < r.top + r.height; y += kRowStep) {
    hidden_.ForOpenRuns(y, r.left, r.left + r.width, [&](int from, int to) {
      const Colour* f = frame.Row(y);
      const Colour* p = picture.Row(y);
      if (onlySettled) {
        const std::uint32_t* v = votes_.data() + Index(0, y);
        for (int x = from; x < to; ++x) {
          const bool settled = v[x] >= static_cast<std::uint32_t>(kSettleVotes) << 24;
          count += settled;
          differ += settled && ((f[x] ^ p[x]) & kColourMask) != 0;
        }
      } else {
        count += to - from;
        for (int x = from; x < to; ++x) differ += ((f[x] ^ p[x]) & kColourMask) != 0;
      }
    });
  }
  if (compared) *compared = count;
  return count > 0 ? static_cast<double>(differ) / static_cast<double>(count) : 0.0;
}

bool TableLearner::Strike(FrameOutcome& out, bool newScene) {
  if (out.disagreement > kChangedShare) {
    // Not the table this picture shows: the finder goes back to the built-in picture at once,
    // and distinct scenes decide whether the artwork really changed.
    if (!suspect_) {
      suspect_ = true;
      Bump();
    }
    out.suspect = true;
    if (newScene) ++strikes_;
    out.changeConfirmed = strikes_ >= kConfirmScenes;
    return out.changeConfirmed;
  }
  if (suspect_) {
    suspect_ = false;
    Bump();
  }
  strikes_ = 0;
  return false;
}

void TableLearner::VoteFrame(const Image& frame, FrameOutcome& out) {
  const LearnGeometry& g = geometry_;
  ballsMask_.Reset(g.width, g.height);
  changesMask_.Reset(g.width, g.height);
  objects_.Look(frame, hidden_, g, votes_, ballsMask_, changesMask_);
  out.balls = static_cast<int>(objects_.Balls().size());
  voteMask_.Reset(g.width, g.height);
  voteMask_.Add(hidden_);
  voteMask_.Add(ballsMask_);
  voteMask_.Add(changesMask_);

  VoteRules rules;
  rules.settle = kSettleVotes;
  rules.mostLead = kMaxLead;
  rules.keepLast = phase_ == LearnPhase::Learned;
  // Learning begins with no vote at all (a table that was learned before starts from its votes).
  rules.first = phase_ == LearnPhase::Learning && scenes_ == 0;
  // While learning the vote marks the blocks of the reach that hold a pixel not settled, for the fill.
  const bool learning = phase_ == LearnPhase::Learning;
  if (learning) fill_.ClearHoles(g);
  const VoteTally tally = VoteScene(frame, voteMask_, g, rules, votes_, everSettled_, fill_, learning ? &fill_ : nullptr, picture_);
  long long changed = tally.changed;
  settledInReach_ = tally.settledInReach;
  // What the scene shows at a ball's very edge where nothing was seen before: the finder compares
  // with it (it is most likely the cloth), though it does not vote.
  for (const std::uint32_t i : objects_.PresumedCloth()) {
    if (votes_[i] != 0 || fill_.Filled(i)) continue;
    const Colour c = frame.Row(0)[i] & kColourMask;
    if ((picture_.Row(0)[i] & kColourMask) != c) {
      picture_.Row(0)[i] = c;
      ++changed;
    }
  }
  changed += ShowUnvoted(frame);
  ++scenes_;
  out.voted = true;
  if (learning) changed += fill_.Apply(g, votes_, kSettleVotes, settledInReach_, true, picture_, builtIn_);
  // Pixels the scene could not show wait until what covers them has moved: under the balls at rest
  // (unless those cover so much that the finding of balls is in doubt), and under a window or Vyr's
  // own drawing where an earlier scene has voted for them. A pixel no scene has voted for counts
  // only under a ball; what changed for another reason (the cue) does not wait: it is seen again in
  // the next scene.
  long long underWindows = 0, underBalls = 0;
  const PixelBox r = g.reach;
  const auto count = [&](const SampleMask& mask, long long& into, bool voted) {
    const PixelBox box = IntersectBox(mask.Bounds(), r);
    for (int y = box.top; y < box.top + box.height; ++y) {
      mask.ForRuns(y, box.left, box.left + box.width, [&](int from, int to, bool left) {
        if (!left) return;
        for (int x = from; x < to; ++x) {
          into += !Decided(x, y) && (voted ? (votes_[Index(x, y)] >> 24) != 0 : !hidden_.Out(x, y));
        }
      });
    }
  };
  count(hidden_, underWindows, true);
  count(ballsMask_, underBalls, false);
  if (underBalls * 100 > reachArea_ * kMostUnderBallsPercent) underBalls = 0;
  waitingInReach_ = underWindows + underBalls;
  if (learning && settledInReach_ + fill_.FilledInReach() + waitingInReach_ == reachArea_) {
    picture_ = Composed();
    relearning_ = false;
    SetPhase(LearnPhase::Learned);
    out.becameLearned = true;
  }
  out.changedPixels += changed;
  if (changed > 0 && !suspect_) Bump();
}

long long TableLearner::ShowUnvoted(const Image& frame) {
  // A pixel without a lead that changed since the last scene, or that the last scene could not
  // show, may show the cue as well as the cloth: it does not vote, but the finder compares with
  // what it shows now. The next scene that shows it the same gives it its first vote, as does one
  // that shows again the colour it showed first.
  const LearnGeometry& g = geometry_;
  long long changed = 0;
  openInView_ = 0;
  const PixelBox box = IntersectBox(changesMask_.Bounds(), g.reach);
  for (int y = box.top; y < box.top + box.height; ++y) {
    changesMask_.ForRuns(y, box.left, box.left + box.width, [&](int from, int to, bool left) {
      if (!left) return;
      const Colour* f = frame.Row(y);
      Colour* p = picture_.Row(y);
      for (int x = from; x < to; ++x) {
        const std::size_t i = Index(x, y);
        if ((votes_[i] >> 24) != 0 || fill_.Filled(i) || ballsMask_.Out(x, y) || hidden_.Out(x, y)) continue;
        const Colour c = f[x] & kColourMask;
        // The colour first shown is kept, without a lead; shown again after another in between,
        // it takes its first vote.
        if (votes_[i] == 0) {
          votes_[i] = c;
        } else if (votes_[i] == c) {
          votes_[i] = 1u << 24 | c;
        }
        openInView_ += (votes_[i] >> 24) == 0;
        if ((p[x] & kColourMask) != c) {
          p[x] = c;
          ++changed;
        }
      }
    });
  }
  return changed;
}

void TableLearner::BeginLearning(bool afterChange) {
  std::fill(votes_.begin(), votes_.end(), 0u);
  std::fill(everSettled_.begin(), everSettled_.end(), std::uint8_t{0});
  fill_.Clear();
  ResetPicture();
  settledInReach_ = waitingInReach_ = openInView_ = 0;
  objects_.Reset();
  scenes_ = 0;
  suspect_ = false;
  strikes_ = 0;
  recentCount_ = recentNext_ = 0;
  relearning_ = afterChange;
  phase_ = LearnPhase::Learning;
  Bump();
}

void TableLearner::ResetPicture() {
  // Copied into the picture's own memory: a new image of this size would be fresh memory, which
  // the system takes its time to hand over.
  if (builtIn_.Empty()) {
    if (picture_.Width() == geometry_.width && picture_.Height() == geometry_.height) {
      picture_.Fill(0);
    } else {
      picture_ = Image(geometry_.width, geometry_.height, 0);
    }
  } else {
    picture_ = builtIn_;
  }
}

void TableLearner::SetPhase(LearnPhase phase) {
  if (phase == phase_) return;
  phase_ = phase;
  Bump();
}

void TableLearner::Recount() {
  const PixelBox r = geometry_.reach;
  settledInReach_ = 0;
  for (int y = r.top; y < r.top + r.height; ++y) {
    for (int x = r.left; x < r.left + r.width; ++x) settledInReach_ += Settled(Index(x, y));
  }
}

void TableLearner::AdoptPicture(const Image& picture) {
  picture_ = picture;
  picture_.Resize(geometry_.width, geometry_.height, 0);
  if (scenes_ == 0) {
    for (int y = 0; y < geometry_.height; ++y) {
      const Colour* p = picture_.Row(y);
      std::uint32_t* v = votes_.data() + Index(0, y);
      for (int x = 0; x < geometry_.width; ++x) v[x] = static_cast<std::uint32_t>(kMaxLead) << 24 | (p[x] & kColourMask);
    }
    std::fill(everSettled_.begin(), everSettled_.end(), std::uint8_t{1});
  }
  fill_.Clear();
  waitingInReach_ = openInView_ = 0;
  objects_.Reset();
  Recount();
  suspect_ = false;
  strikes_ = 0;
  relearning_ = false;
  phase_ = LearnPhase::Learned;
  Bump();
}

std::vector<std::uint8_t> TableLearner::SaveProgress() const {
  Progress progress;
  progress.layout = geometry_.layout;
  progress.width = geometry_.width;
  progress.height = geometry_.height;
  progress.scenes = scenes_;
  progress.votes = votes_;
  return EncodeProgress(progress);
}

std::string TableLearner::RestoreProgress(std::span<const std::uint8_t> bytes) {
  const LearnGeometry& g = geometry_;
  Progress progress;
  if (std::string reason = DecodeProgress(bytes, g.layout, g.width, g.height, kMaxLead, progress); !reason.empty()) return reason;
  votes_ = std::move(progress.votes);
  scenes_ = progress.scenes;
  ResetPicture();
  for (std::size_t i = 0; i < votes_.size(); ++i) {
    everSettled_[i] = Settled(i) ? 1 : 0;
    if (votes_[i] != 0) picture_.Row(0)[i] = votes_[i] & kColourMask;
  }
  Recount();
  suspect_ = false;
  strikes_ = 0;
  relearning_ = false;
  recentCount_ = recentNext_ = 0;
  fill_.Clear();
  waitingInReach_ = openInView_ = 0;
  objects_.Reset();
  phase_ = scenes_ > 0 ? LearnPhase::Learning : LearnPhase::Unchecked;
  fill_.Apply(g, votes_, kSettleVotes, settledInReach_, false, picture_, builtIn_);
  if (scenes_ > 0 && settledInReach_ + fill_.FilledInReach() == reachArea_) {
    picture_ = Composed();
    phase_ = LearnPhase::Learned;
  }
  Bump();
  return {};
}

void TableLearner::Forget() {
  BeginLearning(false);
  phase_ = LearnPhase::Unchecked;
  hasPrevious_ = false;
  Bump();
}

double TableLearner::SettledShare() const {
  if (reachArea_ <= 0) return 0.0;
  return static_cast<double>(settledInReach_ + fill_.FilledInReach() + waitingInReach_) / static_cast<double>(reachArea_);
}

int TableLearner::SettledPercent() const {
  if (reachArea_ <= 0) return 0;
  return static_cast<int>((settledInReach_ + fill_.FilledInReach() + waitingInReach_) * 100 / reachArea_);
}

Image TableLearner::Composed() const {
  Image out = picture_;
  if (scenes_ == 0) return out;
  for (std::size_t i = 0; i < votes_.size(); ++i) {
    // A pixel never seen (under Vyr's own window) keeps what the picture has.
    if (!Settled(i) && !fill_.Filled(i) && votes_[i] != 0) out.Row(0)[i] = votes_[i] & kColourMask;
  }
  return out;
}

long long TableLearner::Undecided(PixelBox* box) const {
  long long count = 0;
  int left = geometry_.width, top = geometry_.height, right = -1, bottom = -1;
  for (int y = 0; y < geometry_.height; ++y) {
    for (int x = 0; x < geometry_.width; ++x) {
      const std::size_t i = Index(x, y);
      if (Settled(i) || fill_.Filled(i)) continue;
      ++count;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (box) *box = count > 0 ? PixelBox{left, top, right - left + 1, bottom - top + 1} : PixelBox{};
  return count;
}

}  // namespace vyr
