#include "learning/table_learner.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "detection/table_files.h"
#include "tracking/tracking.h"

namespace vyr {
namespace {

constexpr std::uint32_t kColourMask = 0xFFFFFFu;

// The progress file: a header, then one little-endian 32-bit vote per pixel, rows top-down.
constexpr char kProgressMagic[8] = {'V', 'y', 'r', 'L', 'e', 'a', 'r', 'n'};
constexpr std::uint32_t kProgressVersion = 1;
constexpr std::size_t kProgressHeader = 40;  // magic, version, layout, width, height, scenes, 0, checksum

std::uint32_t ReadLe32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
void WriteLe32(std::uint8_t* out, std::uint32_t v) {
  out[0] = static_cast<std::uint8_t>(v);
  out[1] = static_cast<std::uint8_t>(v >> 8);
  out[2] = static_cast<std::uint8_t>(v >> 16);
  out[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 31;
  h *= 0x7FB5D329728EA185ull;
  h ^= h >> 27;
  h *= 0x81DADEF4BC2DD44Dull;
  h ^= h >> 33;
  return h;
}

// A checksum of bytes, four lanes of eight bytes at a time so that it runs at memory speed.
std::uint64_t Checksum(std::span<const std::uint8_t> bytes) {
  std::uint64_t lane[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull};
  std::size_t i = 0;
  const auto word = [&](std::size_t at) {
    std::uint64_t w = 0;
    for (int k = 7; k >= 0; --k) w = w << 8 | bytes[at + static_cast<std::size_t>(k)];
    return w;
  };
  for (; i + 32 <= bytes.size(); i += 32) {
    for (std::size_t k = 0; k < 4; ++k) lane[k] = (lane[k] ^ word(i + 8 * k)) * 0x100000001B3ull + (lane[k] >> 29);
  }
  std::uint64_t h = Mix(lane[0]) ^ Mix(lane[1] + 1) ^ Mix(lane[2] + 2) ^ Mix(lane[3] + 3) ^ bytes.size();
  for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
  return Mix(h);
}

// A fingerprint of the box of a picture, to recognise a scene that comes again. Every other row
// is enough: whatever moves on a table (a ball, a cue) spans more than one.
std::uint64_t HashArea(const Image& frame, PixelBox box, const SampleMask& hidden) {
  std::uint64_t lane[4] = {1, 2, 3, 4};
  const auto pair = [](const Colour* p) {
    return static_cast<std::uint64_t>(p[0] & kColourMask) | static_cast<std::uint64_t>(p[1] & kColourMask) << 32;
  };
  for (int y = box.top; y < box.top + box.height; y += 2) {
    hidden.ForOpenRuns(y, box.left, box.left + box.width, [&](int from, int to) {
      const Colour* row = frame.Row(y) + from;
      const int width = to - from;
      int x = 0;
      for (; x + 8 <= width; x += 8) {
        for (int l = 0; l < 4; ++l) lane[l] = (lane[l] ^ pair(row + x + 2 * l)) * 0x9E3779B97F4A7C15ull;
      }
      for (; x < width; ++x) lane[0] = (lane[0] ^ (row[x] & kColourMask)) * 0x9E3779B97F4A7C15ull;
    });
  }
  return Mix(lane[0]) ^ Mix(lane[1] + 0x51) ^ Mix(lane[2] + 0xA3) ^ Mix(lane[3] + 0xF5);
}

bool SameArea(const Image& a, const Image& b, PixelBox box, const SampleMask& hidden) {
  for (int y = box.top; y < box.top + box.height; ++y) {
    bool same = true;
    hidden.ForOpenRuns(y, box.left, box.left + box.width, [&](int from, int to) {
      const std::size_t bytes = static_cast<std::size_t>(to - from) * sizeof(Colour);
      same = same && std::memcmp(a.Row(y) + from, b.Row(y) + from, bytes) == 0;
    });
    if (!same) return false;
  }
  return true;
}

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
  filled_.assign(pixels, 0);
  picture_ = builtIn_.Empty() ? Image(geometry_.width, geometry_.height, 0) : builtIn_;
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
  const bool still = comparable && SameArea(frame, previous, geometry_.reach, hidden_);
  // The frame just taken is the one the next frame is compared with.
  current_ = 1 - current_;
  hasPrevious_ = true;
  if (!comparable) return out;
  out.kind = FrameOutcome::Kind::Moving;
  if (!still) return out;
  return Judge(frame, out);
}

void TableLearner::DropFrame() { hasPrevious_ = false; }

FrameOutcome TableLearner::LearnScene(const Image& frame) {
  FrameOutcome out;
  if (frame.Width() < geometry_.width || frame.Height() < geometry_.height) return out;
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

namespace {

// How a disc found at a centre looks: its pixels within a ball's radius, less one.
std::uint64_t DiscLook(const Image& frame, double cx, double cy, double radius) {
  const int x0 = static_cast<int>(std::lround(cx)), y0 = static_cast<int>(std::lround(cy));
  const int r = std::max(1, static_cast<int>(radius) - 1);
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(x0) << 32 ^ static_cast<std::uint64_t>(y0);
  for (int y = std::max(0, y0 - r); y <= std::min(frame.Height() - 1, y0 + r); ++y) {
    for (int x = std::max(0, x0 - r); x <= std::min(frame.Width() - 1, x0 + r); ++x) {
      if ((x - x0) * (x - x0) + (y - y0) * (y - y0) <= r * r) h = (h ^ (frame.At(x, y) & 0xFFFFFFu)) * 0x100000001B3ull;
    }
  }
  return Mix(h);
}

}  // namespace

void TableLearner::MaskBalls(const Image& frame, FrameOutcome& out) {
  const LearnGeometry& g = geometry_;
  balls_ = findBalls_ ? FindRestingBalls(frame, g.ballCentres, g.ballRadius, hidden_, ballWork_) : std::vector<RestingBall>();
  out.balls = static_cast<int>(balls_.size());
  voteMask_.Reset(g.width, g.height);
  voteMask_.Add(hidden_);
  const auto near = [](double ax, double ay, double bx, double by) { return std::fabs(ax - bx) <= 1.5 && std::fabs(ay - by) <= 1.5; };
  // A disc that stands unchanged through many voting scenes is artwork, not a ball at rest.
  std::vector<Standing> next;
  next.reserve(balls_.size());
  const double maskRadius = RestingBallMaskRadius(g.ballRadius);
  for (const RestingBall& b : balls_) {
    const std::uint64_t look = DiscLook(frame, b.x, b.y, g.ballRadius);
    int scenes = 1;
    for (const Standing& s : standing_) {
      if (s.look == look && near(s.x, s.y, b.x, b.y)) scenes = std::min(s.scenes, kArtworkScenes) + 1;
    }
    next.push_back({b.x, b.y, look, scenes});
    if (scenes <= kArtworkScenes) voteMask_.AddDisc(b.x, b.y, maskRadius);
  }
  standing_ = std::move(next);
}

void TableLearner::VoteFrame(const Image& frame, FrameOutcome& out) {
  MaskBalls(frame, out);
  const PixelBox r = geometry_.reach;
  long long changed = 0, settled = 0;
  // One scene, one vote per pixel: the colour that leads gains, any other colour takes a vote
  // off its lead and replaces it once the lead is gone. With the balls left out, what a scene
  // shows is the table: the picture shows the colour that leads at once, and the vote goes on
  // correcting it. While learning the vote also marks the blocks of the reach that hold an
  // unsettled pixel, for the fill.
  const bool markHoles = phase_ == LearnPhase::Learning;
  if (markHoles) ClearHoles();
  // While learning, the picture shows what is settled now and the built-in picture elsewhere; a
  // learned picture keeps each pixel's last settled colour until another one settles.
  const bool keepLast = phase_ == LearnPhase::Learned;
  const auto run = [&](const Colour* f, std::uint32_t* v, Colour* p, const Colour* b, std::uint8_t* holes, int from, int to,
                       bool inReach) {
    constexpr std::uint32_t kFullLead = static_cast<std::uint32_t>(kMaxLead) << 24;
    for (int x = from; x < to; ++x) {
      const std::uint32_t c = f[x] & kColourMask;
      const std::uint32_t value = v[x];
      // Most pixels of most scenes: the settled colour again, with the longest lead already.
      if (value == (kFullLead | c)) {
        settled += inReach;
        continue;
      }
      std::uint32_t colour = value & kColourMask, lead = value >> 24;
      const bool wasSettled = lead >= static_cast<std::uint32_t>(kSettleVotes);
      if (c == colour) {
        if (lead < static_cast<std::uint32_t>(kMaxLead)) ++lead;
      } else if (lead == 0) {
        colour = c;
        lead = 1;
      } else {
        --lead;
      }
      v[x] = lead << 24 | colour;
      if (lead >= static_cast<std::uint32_t>(kSettleVotes)) {
        settled += inReach;
        if ((p[x] & kColourMask) != colour) {
          p[x] = colour;
          ++changed;
        }
        continue;
      }
      if (holes != nullptr) holes[(x - r.left) / kHoleBlock] = 1;
      if (wasSettled && !keepLast) {
        const Colour back = b != nullptr ? b[x] : 0;
        if (p[x] != back) {
          p[x] = back;
          ++changed;
        }
      }
    }
  };
  // What the scene cannot show keeps what it had, and may be filled.
  const auto runOpen = [&](int y, const Colour* f, std::uint32_t* v, Colour* p, const Colour* b, std::uint8_t* holes, int from,
                           int to, bool inReach) {
    voteMask_.ForOpenRuns(y, from, to, [&](int a, int z) { run(f, v, p, b, holes, a, z, inReach); });
  };
  const bool haveBuiltIn = !builtIn_.Empty();
  for (int y = 0; y < geometry_.height; ++y) {
    const Colour* f = frame.Row(y);
    std::uint32_t* v = votes_.data() + Index(0, y);
    Colour* p = picture_.Row(y);
    const Colour* b = haveBuiltIn ? builtIn_.Row(y) : nullptr;
    if (y >= r.top && y < r.top + r.height) {
      std::uint8_t* holes = markHoles ? HoleRow(y) : nullptr;
      runOpen(y, f, v, p, b, nullptr, 0, r.left, false);
      runOpen(y, f, v, p, b, holes, r.left, r.left + r.width, true);
      runOpen(y, f, v, p, b, nullptr, r.left + r.width, geometry_.width, false);
    } else {
      runOpen(y, f, v, p, b, nullptr, 0, geometry_.width, false);
    }
  }
  const PixelBox unseen = IntersectBox(voteMask_.Bounds(), r);
  for (int y = unseen.top; y < unseen.top + unseen.height; ++y) {
    std::uint8_t* holes = markHoles ? HoleRow(y) : nullptr;
    for (int x = unseen.left; x < unseen.left + unseen.width; ++x) {
      if (!voteMask_.Out(x, y)) continue;
      if (Settled(Index(x, y))) {
        ++settled;
      } else if (holes != nullptr) {
        holes[(x - r.left) / kHoleBlock] = 1;
      }
    }
  }
  settledInReach_ = settled;
  ++scenes_;
  out.voted = true;
  if (phase_ == LearnPhase::Learning) changed += Fill(true);
  // Pixels the scene could not show wait until what covers them has moved: under a window, and
  // under the balls at rest, unless those cover so much that the finding of balls is in doubt.
  long long underWindows = 0, underBalls = 0;
  for (int y = unseen.top; y < unseen.top + unseen.height; ++y) {
    for (int x = unseen.left; x < unseen.left + unseen.width; ++x) {
      if (!voteMask_.Out(x, y) || Decided(x, y)) continue;
      (hidden_.Out(x, y) ? underWindows : underBalls) += 1;
    }
  }
  if (underBalls * 100 > reachArea_ * kMostUnderBallsPercent) underBalls = 0;
  waitingInReach_ = underWindows + underBalls;
  if (phase_ == LearnPhase::Learning && settledInReach_ + filledInReach_ + waitingInReach_ == reachArea_) {
    picture_ = Composed();
    relearning_ = false;
    SetPhase(LearnPhase::Learned);
    out.becameLearned = true;
  }
  out.changedPixels += changed;
  if (changed > 0 && !suspect_) Bump();
}

void TableLearner::ClearHoles() {
  const PixelBox r = geometry_.reach;
  holesWide_ = (r.width + kHoleBlock - 1) / kHoleBlock;
  holes_.assign(static_cast<std::size_t>(holesWide_) * static_cast<std::size_t>((r.height + kHoleBlock - 1) / kHoleBlock), 0);
}

std::uint8_t* TableLearner::HoleRow(int y) {
  return holes_.data() + static_cast<std::size_t>((y - geometry_.reach.top) / kHoleBlock) * static_cast<std::size_t>(holesWide_);
}

long long TableLearner::Fill(bool holesMarked) {
  const PixelBox r = geometry_.reach;
  const LearnGeometry& g = geometry_;
  // The fill is worked out anew from the vote; a pixel it no longer fills shows the built-in
  // picture again, unless it has settled by now.
  long long changed = 0;
  std::vector<std::uint32_t> previous;
  previous.swap(filledList_);
  for (const std::uint32_t i : previous) filled_[i] = 0;
  filledInReach_ = 0;
  const auto revert = [&] {
    for (const std::uint32_t i : previous) {
      if (filled_[i] || Settled(i)) continue;
      const Colour back = builtIn_.Empty() ? 0 : builtIn_.Row(0)[i];
      Colour& pixel = picture_.Row(0)[i];
      if (pixel != back) {
        pixel = back;
        ++changed;
      }
    }
    previous.clear();
  };
  // Nothing to fill, or too little settled to judge the table's symmetry by.
  if (settledInReach_ == reachArea_ || settledInReach_ * 2 < reachArea_) {
    revert();
    return changed;
  }

  // Blocks of the reach: those holding an unsettled pixel (holes), and those within a ball's
  // diameter of one, around which the symmetry is checked.
  constexpr int kBlock = kHoleBlock;
  constexpr std::uint32_t kSettled = static_cast<std::uint32_t>(kSettleVotes) << 24;
  const int bw = (r.width + kBlock - 1) / kBlock, bh = (r.height + kBlock - 1) / kBlock;
  const int k = (g.ballDiameter + kBlock - 1) / kBlock;
  const std::size_t blocks = static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh);
  if (!holesMarked) {
    ClearHoles();
    for (int y = r.top; y < r.top + r.height; ++y) {
      const std::uint32_t* v = votes_.data() + Index(r.left, y);
      std::uint8_t* row = HoleRow(y);
      for (int x = 0; x < r.width; ++x) {
        if (v[x] < kSettled) row[x / kBlock] = 1;
      }
    }
  }
  // Grown by k blocks, across then down.
  std::vector<std::uint8_t>& across = scratch_;
  across.assign(blocks, 0);
  near_.assign(blocks, 0);
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      if (!holes_[static_cast<std::size_t>(by * bw + bx)]) continue;
      for (int nx = std::max(0, bx - k); nx <= std::min(bw - 1, bx + k); ++nx) across[static_cast<std::size_t>(by * bw + nx)] = 1;
    }
  }
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      if (!across[static_cast<std::size_t>(by * bw + bx)]) continue;
      for (int ny = std::max(0, by - k); ny <= std::min(bh - 1, by + k); ++ny) near_[static_cast<std::size_t>(ny * bw + bx)] = 1;
    }
  }

  // For each mirror: per block, how many pixels have both themselves and their mirror settled,
  // and in how many of those the two differ; summed over the grid, so that any window of blocks
  // is four look-ups.
  struct Mirror {
    bool x, y;
  };
  constexpr Mirror kMirrors[3] = {{true, false}, {false, true}, {true, true}};
  const std::size_t stride = static_cast<std::size_t>(bw) + 1;
  for (int m = 0; m < 3; ++m) {
    const Mirror mirror = kMirrors[m];
    std::vector<std::int32_t>& comp = compared_[static_cast<std::size_t>(m)];
    std::vector<std::int32_t>& mism = mismatched_[static_cast<std::size_t>(m)];
    comp.assign(stride * (static_cast<std::size_t>(bh) + 1), 0);
    mism.assign(comp.size(), 0);
    for (int by = 0; by < bh; ++by) {
      for (int bx = 0; bx < bw; ++bx) {
        std::int32_t c = 0, d = 0;
        if (near_[static_cast<std::size_t>(by * bw + bx)]) {
          const int y0 = r.top + by * kBlock, y1 = std::min(y0 + kBlock, r.top + r.height);
          // The block's columns whose mirror lies in the picture.
          int x0 = r.left + bx * kBlock, x1 = std::min(x0 + kBlock, r.left + r.width);
          if (mirror.x) {
            x0 = std::max(x0, g.mirrorX - (g.width - 1));
            x1 = std::min(x1, g.mirrorX + 1);
          }
          for (int y = y0; y < y1; ++y) {
            const int my = mirror.y ? g.mirrorY - y : y;
            if (my < 0 || my >= g.height) continue;
            const std::uint32_t* v = votes_.data() + Index(0, y);
            const std::uint32_t* w = votes_.data() + Index(0, my);
            for (int x = x0; x < x1; ++x) {
              const std::uint32_t a = v[x], b = w[mirror.x ? g.mirrorX - x : x];
              if (a < kSettled || b < kSettled) continue;
              ++c;
              d += ((a ^ b) & kColourMask) != 0;
            }
          }
        }
        // Entry (bx + 1, by + 1) holds the sums over the blocks up to (bx, by).
        const std::size_t at = (static_cast<std::size_t>(by) + 1) * stride + static_cast<std::size_t>(bx) + 1;
        comp[at] = c + comp[at - 1] + comp[at - stride] - comp[at - stride - 1];
        mism[at] = d + mism[at - 1] + mism[at - stride] - mism[at - stride - 1];
      }
    }
  }
  const auto windowSum = [&](const std::vector<std::int32_t>& table, int bx0, int by0, int bx1, int by1) {
    const auto at = [&](int bx, int by) { return table[static_cast<std::size_t>(by) * stride + static_cast<std::size_t>(bx)]; };
    return at(bx1 + 1, by1 + 1) - at(bx0, by1 + 1) - at(bx1 + 1, by0) + at(bx0, by0);
  };

  // A pixel under a ball takes its mirror's settled colour where, around it, every pair of
  // settled pixels agrees in that mirror and enough of them were compared: a logo, a light from
  // one side or a texture shows as pairs that differ.
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      if (!holes_[static_cast<std::size_t>(by * bw + bx)]) continue;
      const int bx0 = std::max(0, bx - k), by0 = std::max(0, by - k);
      const int bx1 = std::min(bw - 1, bx + k), by1 = std::min(bh - 1, by + k);
      const long long windowX = std::min(r.left + (bx1 + 1) * kBlock, r.left + r.width) - (r.left + bx0 * kBlock);
      const long long windowY = std::min(r.top + (by1 + 1) * kBlock, r.top + r.height) - (r.top + by0 * kBlock);
      // Which mirrors this block's window allows.
      bool symmetric[3];
      for (int m = 0; m < 3; ++m) {
        symmetric[m] = windowSum(mismatched_[static_cast<std::size_t>(m)], bx0, by0, bx1, by1) == 0 &&
                       windowSum(compared_[static_cast<std::size_t>(m)], bx0, by0, bx1, by1) * 10LL >= windowX * windowY * 3;
      }
      if (!symmetric[0] && !symmetric[1] && !symmetric[2]) continue;
      const int y0 = r.top + by * kBlock, y1 = std::min(y0 + kBlock, r.top + r.height);
      const int x0 = r.left + bx * kBlock, x1 = std::min(x0 + kBlock, r.left + r.width);
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          const std::size_t i = Index(x, y);
          if (Settled(i)) continue;
          for (int m = 0; m < 3; ++m) {
            if (!symmetric[m]) continue;
            const int mx = kMirrors[m].x ? g.mirrorX - x : x, my = kMirrors[m].y ? g.mirrorY - y : y;
            if (mx < 0 || my < 0 || mx >= g.width || my >= g.height || (mx == x && my == y)) continue;
            const std::size_t j = Index(mx, my);
            if (!Settled(j)) continue;
            const Colour colour = votes_[j] & kColourMask;
            Colour& pixel = picture_.Row(y)[x];
            if ((pixel & kColourMask) != colour) {
              pixel = colour;
              ++changed;
            }
            filled_[i] = 1;
            filledList_.push_back(static_cast<std::uint32_t>(i));
            ++filledInReach_;
            break;
          }
        }
      }
    }
  }
  revert();
  return changed;
}

void TableLearner::BeginLearning(bool afterChange) {
  std::fill(votes_.begin(), votes_.end(), 0u);
  std::fill(filled_.begin(), filled_.end(), std::uint8_t{0});
  filledList_.clear();
  picture_ = builtIn_.Empty() ? Image(geometry_.width, geometry_.height, 0) : builtIn_;
  settledInReach_ = filledInReach_ = waitingInReach_ = 0;
  balls_.clear();
  standing_.clear();
  scenes_ = 0;
  suspect_ = false;
  strikes_ = 0;
  recentCount_ = recentNext_ = 0;
  relearning_ = afterChange;
  phase_ = LearnPhase::Learning;
  Bump();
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
  }
  std::fill(filled_.begin(), filled_.end(), std::uint8_t{0});
  filledList_.clear();
  filledInReach_ = waitingInReach_ = 0;
  Recount();
  suspect_ = false;
  strikes_ = 0;
  relearning_ = false;
  phase_ = LearnPhase::Learned;
  Bump();
}

std::vector<std::uint8_t> TableLearner::SaveProgress() const {
  std::vector<std::uint8_t> out(kProgressHeader + votes_.size() * 4);
  std::memcpy(out.data(), kProgressMagic, sizeof kProgressMagic);
  WriteLe32(&out[8], kProgressVersion);
  WriteLe32(&out[12], static_cast<std::uint32_t>(geometry_.layout));
  WriteLe32(&out[16], static_cast<std::uint32_t>(geometry_.width));
  WriteLe32(&out[20], static_cast<std::uint32_t>(geometry_.height));
  WriteLe32(&out[24], static_cast<std::uint32_t>(scenes_));
  WriteLe32(&out[28], 0);
  for (std::size_t i = 0; i < votes_.size(); ++i) WriteLe32(&out[kProgressHeader + 4 * i], votes_[i]);
  // The checksum covers the header before it and every vote after it.
  std::vector<std::uint8_t> covered(out.begin(), out.begin() + 32);
  const std::uint64_t sum = Checksum(covered) ^ Checksum(std::span<const std::uint8_t>(out).subspan(kProgressHeader));
  WriteLe32(&out[32], static_cast<std::uint32_t>(sum));
  WriteLe32(&out[36], static_cast<std::uint32_t>(sum >> 32));
  return out;
}

std::string TableLearner::RestoreProgress(std::span<const std::uint8_t> bytes) {
  const LearnGeometry& g = geometry_;
  const std::size_t expected = kProgressHeader + static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height) * 4;
  if (bytes.size() < kProgressHeader) {
    return bytes.empty() ? "empty" : "too short for a progress file (" + std::to_string(bytes.size()) + " bytes)";
  }
  if (std::memcmp(bytes.data(), kProgressMagic, sizeof kProgressMagic) != 0) return "not a progress file of Vyr";
  if (const std::uint32_t version = ReadLe32(bytes, 8); version != kProgressVersion) {
    return "version " + std::to_string(version) + "; this Vyr reads version " + std::to_string(kProgressVersion);
  }
  if (const std::uint32_t layout = ReadLe32(bytes, 12); layout != static_cast<std::uint32_t>(g.layout)) {
    return "the progress of table " + std::to_string(layout) + ", not of table " + std::to_string(g.layout);
  }
  const std::uint32_t width = ReadLe32(bytes, 16), height = ReadLe32(bytes, 20);
  if (width != static_cast<std::uint32_t>(g.width) || height != static_cast<std::uint32_t>(g.height)) {
    return std::to_string(width) + " x " + std::to_string(height) + ", not the " + std::to_string(g.width) + " x " +
           std::to_string(g.height) + " of table " + std::to_string(g.layout);
  }
  if (bytes.size() != expected) {
    return std::string(bytes.size() < expected ? "truncated" : "too long") + ": " + std::to_string(bytes.size()) +
           " bytes where the progress of table " + std::to_string(g.layout) + " takes " + std::to_string(expected);
  }
  const std::uint64_t stored = static_cast<std::uint64_t>(ReadLe32(bytes, 32)) | static_cast<std::uint64_t>(ReadLe32(bytes, 36)) << 32;
  if ((Checksum(bytes.subspan(0, 32)) ^ Checksum(bytes.subspan(kProgressHeader))) != stored) {
    return "damaged: its checksum does not match its contents";
  }
  const std::uint32_t scenes = ReadLe32(bytes, 24);
  if (scenes > 0x7FFFFFFFu) return "damaged: " + std::to_string(scenes) + " scenes";
  std::vector<std::uint32_t> votes(votes_.size());
  for (std::size_t i = 0; i < votes.size(); ++i) {
    votes[i] = ReadLe32(bytes, kProgressHeader + 4 * i);
    if ((votes[i] >> 24) > static_cast<std::uint32_t>(kMaxLead)) {
      return "damaged: a lead of " + std::to_string(votes[i] >> 24) + " votes, above the most of " + std::to_string(kMaxLead);
    }
  }

  votes_ = std::move(votes);
  scenes_ = static_cast<int>(scenes);
  picture_ = builtIn_.Empty() ? Image(g.width, g.height, 0) : builtIn_;
  for (std::size_t i = 0; i < votes_.size(); ++i) {
    if (Settled(i)) picture_.Row(0)[i] = votes_[i] & kColourMask;
  }
  Recount();
  suspect_ = false;
  strikes_ = 0;
  relearning_ = false;
  recentCount_ = recentNext_ = 0;
  std::fill(filled_.begin(), filled_.end(), std::uint8_t{0});
  filledList_.clear();
  filledInReach_ = waitingInReach_ = 0;
  standing_.clear();
  phase_ = scenes_ > 0 ? LearnPhase::Learning : LearnPhase::Unchecked;
  Fill(false);
  if (scenes_ > 0 && settledInReach_ + filledInReach_ == reachArea_) {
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
  return static_cast<double>(settledInReach_ + filledInReach_ + waitingInReach_) / static_cast<double>(reachArea_);
}

int TableLearner::SettledPercent() const {
  if (reachArea_ <= 0) return 0;
  return static_cast<int>((settledInReach_ + filledInReach_ + waitingInReach_) * 100 / reachArea_);
}

Image TableLearner::Composed() const {
  Image out = picture_;
  if (scenes_ == 0) return out;
  for (std::size_t i = 0; i < votes_.size(); ++i) {
    // A pixel never seen (under Vyr's own window) keeps what the picture has.
    if (!Settled(i) && !filled_[i] && votes_[i] != 0) out.Row(0)[i] = votes_[i] & kColourMask;
  }
  return out;
}

long long TableLearner::Undecided(PixelBox* box) const {
  long long count = 0;
  int left = geometry_.width, top = geometry_.height, right = -1, bottom = -1;
  for (int y = 0; y < geometry_.height; ++y) {
    for (int x = 0; x < geometry_.width; ++x) {
      const std::size_t i = Index(x, y);
      if (Settled(i) || filled_[i]) continue;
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
