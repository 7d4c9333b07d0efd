#include "learning/scene_objects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "learning/printed_disc.h"
#include "learning/scene_fingerprint.h"
#include "learning/table_learner.h"

namespace vyr {
namespace {

constexpr std::uint32_t kColourMask = 0xFFFFFFu;
// The game blends a ball's edge from samples a quarter of a pixel apart: the outermost lie this far
// from the pixel's centre.
constexpr double kSampleReach = 0.375;
// How far round a ball its finding looks (its rim's rays reach 5 pixels beyond the radius, their
// samples a pixel to the side and one more for the blending): what must be unchanged for the ball
// to be where it was.
constexpr double kLookReach = 7.0;
// Two balls' centres lie at least this many radii apart.
constexpr double kApart = 1.3;
// A ball is still where it stood while at most this share (percent) of its disc changed: a guide
// line drawn across it, the cue laid over it. One that left, or was pushed even a little, changes
// nearly all of it (its shading moves with it).
constexpr long long kMostDiffering = 50;
// A ball found this near where one stood is the one that stood there.
constexpr double kSamePlace = 1.0;
// A ball found farther from where one stood, within kApart radii of it, with its rim seen on this
// many of the rays all round, has been pushed there: the one that stood there has gone.
constexpr int kCleanRimRays = kRimRays * 7 / 8;

bool Near(const RestingBall& a, const RestingBall& b, double radius) {
  const double apart = kApart * radius;
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) < apart * apart;
}

// The box of pixels within `reach` of a centre, cut to the frame.
PixelBox Around(double cx, double cy, double reach, int width, int height) {
  const int left = static_cast<int>(std::floor(cx - reach)), top = static_cast<int>(std::floor(cy - reach));
  const int right = static_cast<int>(std::ceil(cx + reach)), bottom = static_cast<int>(std::ceil(cy + reach));
  return ClipBox({left, top, right - left + 1, bottom - top + 1}, width, height);
}

// The parts of the layout's boxes of ball centres that lie in `box`.
std::vector<PixelBox> CentresIn(const LearnGeometry& geometry, PixelBox box) {
  std::vector<PixelBox> centres;
  for (const PixelBox& b : geometry.ballCentres) {
    const PixelBox part = IntersectBox(b, box);
    if (!part.Empty()) centres.push_back(part);
  }
  return centres;
}

}  // namespace

bool Touches(const RestingBall& ball, double radius, int x, int y) {
  const double nx = std::max(0.0, std::fabs(x - ball.x) - kSampleReach), ny = std::max(0.0, std::fabs(y - ball.y) - kSampleReach);
  const double reach = radius + ball.Uncertainty();
  return nx * nx + ny * ny < reach * reach;
}

void SceneObjects::Reset() {
  hasPrevious_ = false;
  standing_.clear();
  balls_.clear();
  artwork_ = 0;
  changed_ = 0;
}

void SceneObjects::Prepare(const LearnGeometry& geometry, const Image* reference) {
  reference_ = reference;
  previous_ = Image(geometry.width, geometry.height, 0);
  previousHidden_.Reset(geometry.width, geometry.height);
  explained_.Reset(geometry.width, geometry.height);
  PrepareRestingBallWork(work_, geometry.ballCentres, geometry.ballRadius, geometry.width, geometry.height);
}

bool SceneObjects::MostlySame(const Image& frame, const SampleMask& hidden, const RestingBall& ball, double radius) const {
  const double r = std::max(1.0, radius - 1.0);
  const PixelBox box = Around(ball.x, ball.y, r, frame.Width(), frame.Height());
  const bool masked = !hidden.Empty(), wasMasked = !previousHidden_.Empty();
  long long pixels = 0, differ = 0;
  for (int y = box.top; y < box.top + box.height; ++y) {
    for (int x = box.left; x < box.left + box.width; ++x) {
      if ((x - ball.x) * (x - ball.x) + (y - ball.y) * (y - ball.y) > r * r) continue;
      if ((masked && hidden.Out(x, y)) || (wasMasked && previousHidden_.Out(x, y))) continue;
      ++pixels;
      differ += ((frame.At(x, y) ^ previous_.At(x, y)) & kColourMask) != 0;
    }
  }
  return pixels > 0 && differ * 100 <= pixels * kMostDiffering;
}

bool SceneObjects::StillThere(const Image& frame, const RestingBall& ball, double radius) const {
  return hasPrevious_ && frame.Width() == previous_.Width() && frame.Height() == previous_.Height() &&
         MostlySame(frame, SampleMask(), ball, radius);
}

bool SceneObjects::Unchanged(const Image& frame, const SampleMask& hidden, const RestingBall& ball, double radius) const {
  const PixelBox box = Around(ball.x, ball.y, radius + kLookReach, frame.Width(), frame.Height());
  const bool masked = !hidden.Empty(), wasMasked = !previousHidden_.Empty();
  for (int y = box.top; y < box.top + box.height; ++y) {
    const Colour* now = frame.Row(y);
    const Colour* before = previous_.Row(y);
    for (int x = box.left; x < box.left + box.width; ++x) {
      // What cannot be seen now tells nothing (Vyr's own ring drawn round an aim held still, say);
      // what could not be seen then and shows now may have changed.
      if (masked && hidden.Out(x, y)) continue;
      if (wasMasked && previousHidden_.Out(x, y)) return false;
      if (((now[x] ^ before[x]) & kColourMask) != 0) return false;
    }
  }
  return true;
}

void SceneObjects::MeasureTexture(const Image& frame, const SampleMask& hidden, PixelBox area) {
  area = ClipBox(area, frame.Width(), frame.Height());
  for (auto& d : differences_) d.clear();
  const bool masked = !hidden.Empty();
  for (int y = area.top; y < area.top + area.height; y += 7) {
    const Colour* row = frame.Row(y);
    for (int x = area.left; x + 1 < area.left + area.width; x += 5) {
      if (masked && (hidden.Out(x, y) || hidden.Out(x + 1, y))) continue;
      const Colour a = row[x], b = row[x + 1];
      for (int c = 0; c < 3; ++c) {
        differences_[c].push_back(std::abs(static_cast<int>((a >> (8 * c)) & 0xFFu) - static_cast<int>((b >> (8 * c)) & 0xFFu)));
      }
    }
  }
  for (int c = 0; c < 3; ++c) {
    std::vector<int>& d = differences_[c];
    texture_[c] = 0;
    if (d.empty()) continue;
    // Balls and their edges are a small part of the table: nine in ten differences are the cloth's.
    const auto at = d.begin() + static_cast<std::ptrdiff_t>(d.size() * 9 / 10);
    std::nth_element(d.begin(), at, d.end());
    texture_[c] = *at;
  }
}

void SceneObjects::AddFootprint(const Image& frame, const SampleMask& hidden, const RestingBall& ball, double radius,
                                std::span<const std::uint32_t> votes, SampleMask& mask) {
  const bool masked = !hidden.Empty();
  const PixelBox box = Around(ball.x, ball.y, radius + kFootprintReach + 1, frame.Width(), frame.Height());
  const double margin = ball.Uncertainty();
  const double inner = radius - margin, outer = radius + margin, reach = radius + kFootprintReach;
  const double rim = radius - 1.0;
  for (int y = box.top; y < box.top + box.height; ++y) {
    const Colour* row = frame.Row(y);
    for (int x = box.left; x < box.left + box.width; ++x) {
      const double dx = x - ball.x, dy = y - ball.y;
      const double d = std::sqrt(dx * dx + dy * dy);
      // The pixel's sample nearest the centre: the ball blends into the pixel when it reaches it.
      const double nx = std::max(0.0, std::fabs(dx) - kSampleReach), ny = std::max(0.0, std::fabs(dy) - kSampleReach);
      const double nearest = std::sqrt(nx * nx + ny * ny);
      if (nearest >= outer && d > reach) continue;
      const std::uint32_t vote = votes[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.Width()) + static_cast<std::size_t>(x)];
      const bool known = (vote >> 24) >= 1;
      const bool cloth = known && ((row[x] ^ vote) & kColourMask) == 0;
      bool ball_ = false;
      if (nearest < inner) {
        // Inside: the ball, unless at its rim the pixel shows exactly the cloth seen there before.
        ball_ = !(cloth && d >= rim);
      } else if (nearest < outer) {
        // Where the centre's uncertainty leaves it open, the cloth seen there before decides; where
        // none was seen, whether the pixel looks like the cloth just beyond it, within the
        // cloth's own texture.
        if (known) {
          ball_ = !cloth;
        } else {
          const double ux = dx / std::max(d, 1e-9), uy = dy / std::max(d, 1e-9);
          const int ox = x + static_cast<int>(std::lround(ux * 1.5)), oy = y + static_cast<int>(std::lround(uy * 1.5));
          // (What a window hides shows nothing of the cloth.)
          bool like = !(ox < 0 || oy < 0 || ox >= frame.Width() || oy >= frame.Height()) &&
                      !(masked && (hidden.Out(x, y) || hidden.Out(ox, oy)));
          const Colour a = row[x], b = like ? frame.At(ox, oy) : a;
          for (int c = 0; c < 3 && like; ++c) {
            like = std::abs(static_cast<int>((a >> (8 * c)) & 0xFFu) - static_cast<int>((b >> (8 * c)) & 0xFFu)) <= texture_[c];
          }
          // Presumed to be cloth, it shows in the picture the finder compares with; but it does
          // not vote: it may still hold a trace of the ball's edge, which a vote would keep.
          ball_ = true;
          if (like) presumed_.push_back(static_cast<std::uint32_t>(static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.Width()) +
                                                                   static_cast<std::size_t>(x)));
        }
      } else {
        // A little beyond: a pixel that differs from the cloth seen there before is still its edge.
        ball_ = known && !cloth;
      }
      if (ball_) mask.AddPixel(x, y);
    }
  }
}

bool SceneObjects::Printed(const Image& frame, const SampleMask& hidden, const RestingBall& ball, double radius,
                           std::span<const std::uint32_t> votes) const {
  static const Image kNone;
  return PrintedDisc(frame, hidden, ball.x, ball.y, radius, reference_ != nullptr ? *reference_ : kNone, votes);
}

std::vector<RestingBall> SceneObjects::FindIn(const Image& frame, const SampleMask& hidden, const LearnGeometry& geometry, PixelBox box,
                                              std::span<const std::uint32_t> votes) {
  if (!hasPrevious_) return {};
  const std::vector<PixelBox> centres = CentresIn(geometry, box);
  if (centres.empty()) return {};
  const SampleMask& seen = hidden.Width() == frame.Width() && hidden.Height() == frame.Height() ? hidden : SampleMask();
  std::vector<RestingBall> balls = FindRestingBalls(frame, centres, geometry.ballRadius, seen, cloth_, work_);
  std::erase_if(balls, [&](const RestingBall& b) { return Printed(frame, seen, b, geometry.ballRadius, votes); });
  return balls;
}

void SceneObjects::MarkChangedTiles(const Image& frame, const SampleMask& seen, PixelBox reach, double radius) {
  tilesWide_ = (reach.width + kTile - 1) / kTile;
  tilesHigh_ = (reach.height + kTile - 1) / kTile;
  changedTiles_.assign(static_cast<std::size_t>(tilesWide_) * static_cast<std::size_t>(tilesHigh_), 0);
  for (int y = reach.top; y < reach.top + reach.height; ++y) {
    const Colour* now = frame.Row(y);
    const Colour* before = previous_.Row(y);
    std::uint8_t* tiles = changedTiles_.data() + static_cast<std::size_t>((y - reach.top) / kTile) * static_cast<std::size_t>(tilesWide_);
    for (int t = 0; t < tilesWide_; ++t) {
      if (tiles[t]) continue;
      const int from = reach.left + t * kTile, to = std::min(from + kTile, reach.left + reach.width);
      tiles[t] = std::memcmp(now + from, before + from, static_cast<std::size_t>(to - from) * sizeof(Colour)) != 0;
    }
  }
  // What cannot be seen now or could not be then may have changed.
  for (const SampleMask* mask : std::array<const SampleMask*, 2>{&seen, &previousHidden_}) {
    const PixelBox box = IntersectBox(mask->Bounds(), reach);
    for (int y = box.top; y < box.top + box.height; ++y) {
      std::uint8_t* tiles = changedTiles_.data() + static_cast<std::size_t>((y - reach.top) / kTile) * static_cast<std::size_t>(tilesWide_);
      for (int x = box.left; x < box.left + box.width; ++x) {
        if (mask->Out(x, y)) tiles[(x - reach.left) / kTile] = 1;
      }
    }
  }

  // Where the change is a ball's size and shape, not a thin line: a ball that came, or went.
  // Blocks of 4 x 4 pixels in changed tiles count as changed when half their pixels changed; a
  // square of blocks as wide as a ball, three in five of them changed, is what a disc changes (a
  // cue or a guide line crossing it, two blocks wide at most, changes two in five of the
  // narrowest such square).
  const int bw = (reach.width + kBlock - 1) / kBlock, bh = (reach.height + kBlock - 1) / kBlock;
  const std::size_t stride = static_cast<std::size_t>(bw) + 1;
  blockSums_.assign(stride * (static_cast<std::size_t>(bh) + 1), 0);
  const bool masked = !seen.Empty(), wasMasked = !previousHidden_.Empty();
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      const int x0 = reach.left + bx * kBlock, y0 = reach.top + by * kBlock;
      int changed = 0;
      if (changedTiles_[static_cast<std::size_t>((y0 - reach.top) / kTile) * static_cast<std::size_t>(tilesWide_) +
                        static_cast<std::size_t>((x0 - reach.left) / kTile)]) {
        const int x1 = std::min(x0 + kBlock, reach.left + reach.width), y1 = std::min(y0 + kBlock, reach.top + reach.height);
        for (int y = y0; y < y1; ++y) {
          const Colour* now = frame.Row(y);
          const Colour* before = previous_.Row(y);
          for (int x = x0; x < x1; ++x) {
            changed += ((now[x] ^ before[x]) & kColourMask) != 0 || (masked && seen.Out(x, y)) || (wasMasked && previousHidden_.Out(x, y));
          }
        }
      }
      const std::size_t at = (static_cast<std::size_t>(by) + 1) * stride + static_cast<std::size_t>(bx) + 1;
      blockSums_[at] = (2 * changed >= kBlock * kBlock ? 1 : 0) + blockSums_[at - 1] + blockSums_[at - stride] - blockSums_[at - stride - 1];
    }
  }
  arrivalTiles_.assign(changedTiles_.size(), 0);
  const int side = std::max(2, static_cast<int>(std::floor(2.0 * radius / kBlock)));
  const int least = (3 * side * side + 4) / 5;
  for (int by = 0; by + side <= bh; ++by) {
    for (int bx = 0; bx + side <= bw; ++bx) {
      const auto sum = [&](int x, int y) { return blockSums_[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)]; };
      if (sum(bx + side, by + side) - sum(bx, by + side) - sum(bx + side, by) + sum(bx, by) < least) continue;
      const int tx0 = bx * kBlock / kTile, tx1 = ((bx + side) * kBlock - 1) / kTile;
      const int ty0 = by * kBlock / kTile, ty1 = ((by + side) * kBlock - 1) / kTile;
      for (int ty = ty0; ty <= std::min(ty1, tilesHigh_ - 1); ++ty) {
        for (int tx = tx0; tx <= std::min(tx1, tilesWide_ - 1); ++tx) arrivalTiles_[static_cast<std::size_t>(ty * tilesWide_ + tx)] = 1;
      }
    }
  }
}

void SceneObjects::MarkArrival(PixelBox reach, const RestingBall& ball, double radius) {
  const PixelBox box = IntersectBox(Around(ball.x, ball.y, radius, reach.left + reach.width, reach.top + reach.height), reach);
  if (box.Empty()) return;
  for (int ty = (box.top - reach.top) / kTile; ty <= (box.top + box.height - 1 - reach.top) / kTile && ty < tilesHigh_; ++ty) {
    for (int tx = (box.left - reach.left) / kTile; tx <= (box.left + box.width - 1 - reach.left) / kTile && tx < tilesWide_; ++tx) {
      arrivalTiles_[static_cast<std::size_t>(ty * tilesWide_ + tx)] = 1;
    }
  }
}

std::vector<PixelBox> SceneObjects::ChangedRegions(PixelBox reach, double radius) const {
  // A ball that came (or one that went, and what lay under it) may be found where the change has a
  // ball's shape: those tiles grown by what the finding of a ball reads round it, in connected
  // regions, each as its box.
  const int grow = static_cast<int>(std::ceil((radius + kLookReach) / kTile));
  const int w = tilesWide_, h = tilesHigh_;
  std::vector<std::uint8_t> grown(changedTiles_.size(), 0);
  for (int ty = 0; ty < h; ++ty) {
    for (int tx = 0; tx < w; ++tx) {
      if (!arrivalTiles_[static_cast<std::size_t>(ty * w + tx)]) continue;
      for (int y = std::max(0, ty - grow); y <= std::min(h - 1, ty + grow); ++y) {
        for (int x = std::max(0, tx - grow); x <= std::min(w - 1, tx + grow); ++x) grown[static_cast<std::size_t>(y * w + x)] = 1;
      }
    }
  }
  std::vector<PixelBox> regions;
  std::vector<int> stack;
  for (int start = 0; start < w * h; ++start) {
    if (grown[static_cast<std::size_t>(start)] != 1) continue;
    int left = start % w, right = left, top = start / w, bottom = top;
    grown[static_cast<std::size_t>(start)] = 2;
    stack.assign(1, start);
    while (!stack.empty()) {
      const int t = stack.back();
      stack.pop_back();
      const int tx = t % w, ty = t / w;
      left = std::min(left, tx);
      right = std::max(right, tx);
      top = std::min(top, ty);
      bottom = std::max(bottom, ty);
      const int next[4][2] = {{tx - 1, ty}, {tx + 1, ty}, {tx, ty - 1}, {tx, ty + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h || grown[static_cast<std::size_t>(n[1] * w + n[0])] != 1) continue;
        grown[static_cast<std::size_t>(n[1] * w + n[0])] = 2;
        stack.push_back(n[1] * w + n[0]);
      }
    }
    regions.push_back(IntersectBox({reach.left + left * kTile, reach.top + top * kTile, (right - left + 1) * kTile, (bottom - top + 1) * kTile}, reach));
  }
  return regions;
}

void SceneObjects::Look(const Image& frame, const SampleMask& hidden, const LearnGeometry& geometry, std::span<const std::uint32_t> votes,
                        SampleMask& balls, SampleMask& changes) {
  const double r = geometry.ballRadius;
  const SampleMask& seen = hidden.Width() == frame.Width() && hidden.Height() == frame.Height() ? hidden : SampleMask();
  // The balls found: over the whole table in the first scene, and after it where the frame changed
  // since the last scene (elsewhere the last scene's balls are still there, as they were).
  std::vector<RestingBall> found;
  if (!hasPrevious_) {
    const PixelBox all = CentresBox(geometry.ballCentres, frame.Width(), frame.Height());
    cloth_ = MeasureCloth(frame, seen, all);
    MeasureTexture(frame, seen, all);
    found = FindRestingBalls(frame, geometry.ballCentres, r, seen, cloth_, work_);
  } else {
    MarkChangedTiles(frame, seen, geometry.reach, r);
    // A disc of the last scene whose surroundings changed is looked at again: a ball pushed a short
    // way, one of a single colour above all, changes too little to have a ball's shape.
    for (Standing& s : standing_) {
      s.unchanged = Unchanged(frame, seen, s.ball, r);
      if (!s.unchanged) MarkArrival(geometry.reach, s.ball, r);
    }
    for (const PixelBox& region : ChangedRegions(geometry.reach, r)) {
      const std::vector<PixelBox> centres = CentresIn(geometry, region);
      if (centres.empty()) continue;
      for (const RestingBall& b : FindRestingBalls(frame, centres, r, seen, cloth_, work_)) {
        // Regions may overlap: a ball found in two of them is one ball.
        if (std::none_of(found.begin(), found.end(), [&](const RestingBall& f) { return Near(f, b, r); })) found.push_back(b);
      }
    }
  }

  // The discs of the last scene are still there, as they were, where their surroundings have not
  // changed, or their own disc has hardly changed (a guide line drawn across it, the cue's tip laid
  // on it, a ball come to rest against it).
  std::vector<Standing> next, gone;
  if (hasPrevious_) {
    for (const Standing& s : standing_) {
      if (s.unchanged || MostlySame(frame, seen, s.ball, r)) {
        next.push_back(s);
      } else {
        gone.push_back(s);
      }
    }
  }
  std::size_t kept = next.size();
  for (const RestingBall& b : found) {
    std::size_t known = kept;
    for (std::size_t i = 0; i < kept && known == kept; ++i) {
      if (Near(next[i].ball, b, r)) known = i;
    }
    if (known < kept) {
      // Found a little off the place of the one that stood there, its rim clean all round: that one
      // was pushed here (a ball of one colour hardly changes its disc when it is). Else it is the
      // same ball, still there.
      const RestingBall& s = next[known].ball;
      const double dx = s.x - b.x, dy = s.y - b.y;
      if (next[known].unchanged || dx * dx + dy * dy <= kSamePlace * kSamePlace || b.rim < kCleanRimRays) continue;
      gone.push_back(next[known]);
      next.erase(next.begin() + static_cast<std::ptrdiff_t>(known));
      --kept;
    } else {
      // Found again just where one stood (the cue laid across it changed too much of it to tell):
      // the same ball, still there.
      const auto again = std::find_if(gone.begin(), gone.end(), [&](const Standing& s) {
        return std::fabs(s.ball.x - b.x) <= kSamePlace && std::fabs(s.ball.y - b.y) <= kSamePlace;
      });
      if (again != gone.end()) {
        next.insert(next.begin() + static_cast<std::ptrdiff_t>(kept++), *again);
        gone.erase(again);
        continue;
      }
    }
    next.push_back({b, Printed(frame, seen, b, r, votes), false});
  }
  balls_.clear();
  presumed_.clear();
  artwork_ = 0;
  for (const Standing& s : next) {
    if (s.printed) {
      ++artwork_;
      continue;
    }
    balls_.push_back(s.ball);
    AddFootprint(frame, seen, s.ball, r, votes, balls);
  }

  // What changed since the last scene where no ball came or went: a cue held still, a ball missed,
  // and what a window hid then.
  changed_ = 0;
  if (hasPrevious_) {
    explained_.Reset(frame.Width(), frame.Height());
    // Balls that came and balls that went explain what changed round them; one that stayed
    // explains nothing (the cue's guide line from the cue ball, say).
    for (std::size_t i = kept; i < next.size(); ++i) explained_.AddDisc(next[i].ball.x, next[i].ball.y, r + kFootprintReach + 1);
    for (const Standing& s : gone) explained_.AddDisc(s.ball.x, s.ball.y, r + kFootprintReach + 1);
    const PixelBox reach = geometry.reach;
    const bool masked = !seen.Empty(), wasMasked = !previousHidden_.Empty();
    for (int y = reach.top; y < reach.top + reach.height; ++y) {
      const Colour* now = frame.Row(y);
      const Colour* before = previous_.Row(y);
      const std::uint8_t* tiles = changedTiles_.data() + static_cast<std::size_t>((y - reach.top) / kTile) * static_cast<std::size_t>(tilesWide_);
      for (int x = reach.left; x < reach.left + reach.width; ++x) {
        if (!tiles[(x - reach.left) / kTile]) {
          x = reach.left + ((x - reach.left) / kTile + 1) * kTile - 1;
          continue;
        }
        if (((now[x] ^ before[x]) & kColourMask) == 0) continue;
        if (masked && seen.Out(x, y)) continue;
        // A pixel the last scene could not show (a window lay over it) shows now what may as well be
        // the cue as the cloth, whatever moved near it: it votes once two scenes in a row show it
        // the same.
        if (!(wasMasked && previousHidden_.Out(x, y)) && explained_.Out(x, y)) continue;
        changes.AddPixel(x, y);
        ++changed_;
      }
    }
  }

  standing_ = std::move(next);
  previous_ = frame;
  previousHidden_.Reset(frame.Width(), frame.Height());
  previousHidden_.Add(seen);
  hasPrevious_ = true;
}

}  // namespace vyr
