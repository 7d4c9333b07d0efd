// Whether the ball of an aim still stands where the aim found it: another player's shot may have
// moved or potted it while the aim waits, and an aim on an empty spot puts the cursor on nothing.

#include <algorithm>
#include <cmath>

#include "app/app.h"

namespace vyr {
namespace {

// The ball's disc to its rim, where a move of a pixel shows even on a ball of one flat colour.
int MiddleReach(float radius) { return std::max(1, static_cast<int>(std::floor(static_cast<double>(radius)))); }

// A ball counts as gone once more than this share of its disc differs, and more than a few pixels:
// a still game shows a resting ball the same to the pixel, and a mark the game draws touching the
// ball (a ghost ball of its own at the aim point) reaches a few pixels of its rim at most.
constexpr double kGoneShare = 0.02;
constexpr int kGonePixels = 4;

}  // namespace

void RememberBall(App& app, const Image& copy, std::int64_t x, std::int64_t y) {
  BallLook& look = app.aim.ballLook;
  look = BallLook{};
  look.x = x;
  look.y = y;
  const int reach = MiddleReach(app.detection.ballRadius);
  const int side = 2 * reach + 1;
  look.pixels.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), kInvalidColour);
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      if (dx * dx + dy * dy > reach * reach) continue;
      const long long px = x + dx, py = y + dy;
      if (px < 0 || py < 0 || px >= copy.Width() || py >= copy.Height()) return;  // off the copy: nothing to watch
      look.pixels[static_cast<std::size_t>((dy + reach) * side + dx + reach)] = copy.At(static_cast<int>(px), static_cast<int>(py));
    }
  }
  look.reach = reach;
}

bool BallStillThere(App& app) {
  const BallLook& look = app.aim.ballLook;
  if (look.reach <= 0) return true;
  const GameWindowRect& w = app.tracking.gameWindowRect;
  const int side = 2 * look.reach + 1;
  const long long left = static_cast<long long>(w.left) + look.x - look.reach;
  const long long top = static_cast<long long>(w.top) + look.y - look.reach;
  if (std::llabs(left) > (1LL << 30) || std::llabs(top) > (1LL << 30)) return true;
  Image& now = app.detection.ballWatch;
  if (now.Width() != side || now.Height() != side) now = Image(side, side, kInvalidColour);
  // A copy that fails tells nothing: the aim stays.
  if (!app.platform.CaptureScreenBox(static_cast<int>(left), static_cast<int>(top), now, {0, 0, side, side})) return true;
  int compared = 0, differing = 0;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const Colour then = look.pixels[static_cast<std::size_t>(y * side + x)];
      if (then == kInvalidColour) continue;
      if (app.overlay.SeenInCopiesAt(static_cast<int>(left + x), static_cast<int>(top + y))) continue;  // Vyr's drawing
      ++compared;
      differing += now.At(x, y) != then ? 1 : 0;
    }
  }
  return differing <= kGonePixels || static_cast<double>(differing) <= kGoneShare * compared;
}

void EndAimForGoneBall(App& app) {
  AimState& a = app.aim;
  a.reboundMode = false;
  a.aimEngaged = false;
  a.ballOnThisTable = false;
  a.ballLook = BallLook{};
  a.smart = SmartAim{};
  app.overlay.Clear();
}

bool SameBalls(const std::vector<Vec2>& a, const std::vector<Vec2>& b) {
  if (a.size() != b.size()) return false;
  return std::all_of(a.begin(), a.end(), [&](const Vec2& p) {
    return std::any_of(b.begin(), b.end(), [&](const Vec2& q) { return std::hypot(p.x - q.x, p.y - q.y) <= 0.5; });
  });
}

}  // namespace vyr
