#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "app/app.h"
#include "common/numeric.h"
#include "detection/detection.h"

namespace vyr {
namespace {

constexpr int kSearchLimit = 50;
constexpr double kRadiusStep = 0.1;

// The radii the automatic aim mode accepts, by layout; the bounds are inclusive.
struct SizeBand {
  float low, high;
};
constexpr SizeBand kSizeBands[5] = {{0, 0}, {10, 11}, {13, 14}, {12, 13}, {15, 17}};

// The search ends without a ball (a limit was reached, or the layout became unknown).
struct NoBall {};

std::int32_t ClampToInt32(std::int64_t value) {
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

// One call of the finder. The point, the game window's corner and the layout are read anew at
// every probe, since the yields between probes let the tracker and the aim loop change them.
class Search {
 public:
  Search(App& app, const ScreenPoint& point) : app_(app), point_(point) {}

  ScreenPoint Run();

 private:
  std::uint8_t Layout() const {
    const std::uint8_t t = app_.tracking.tableType;
    if (t < 1 || t > 4) throw NoBall{};
    return t;
  }

  // Compares the capture and the reference picture at a window point, given in screen pixels
  // (the column may be fractional: both pictures are read at the nearest column).
  bool Matches(double screenX, std::int64_t screenY) const {
    const std::uint8_t layout = Layout();
    const double column = static_cast<double>(ToSingle(screenX - app_.tracking.gameWindowRect.left));
    const double row = static_cast<double>(screenY - app_.tracking.gameWindowRect.top);
    const double x = RoundHalfEven(column);
    if (!(x >= -1.0e9 && x <= 1.0e9) || !(row >= -1.0e9 && row <= 1.0e9)) return true;  // outside both
    const int ix = static_cast<int>(x), iy = static_cast<int>(row);
    return app_.detection.picT.Read(ix, iy) == app_.detection.pic[layout].Read(ix, iy);
  }
  bool Matches(std::int64_t screenX, std::int64_t screenY) const {
    return Matches(static_cast<double>(screenX), screenY);
  }

  std::int16_t StartDistance() const {
    return static_cast<std::int16_t>(std::floor(app_.tracking.ballRadiusTable[Layout()]));
  }

  // The distance nearest the start at which the probe matches while the one before it differs.
  template <typename ProbeAt>
  std::int16_t EdgeSearch(ProbeAt probeAt) {
    const std::int16_t start = StartDistance();
    std::int16_t d = start;
    if (!probeAt(d)) {
      d = static_cast<std::int16_t>(start + 1);
      for (;;) {
        if (probeAt(d)) return d;
        ++d;
        if (d > kSearchLimit) throw NoBall{};
        app_.platform.RunPendingMessages();
      }
    }
    d = static_cast<std::int16_t>(start - 1);
    for (;;) {
      if (!probeAt(d)) return static_cast<std::int16_t>(d + 1);
      --d;
      if (d <= 0) throw NoBall{};
      app_.platform.RunPendingMessages();
    }
  }

  // The radius, measured to the right of the centre in steps of a tenth; it lives in the shared
  // ball radius throughout, each step rounded to single precision.
  void RadiusSearch() {
    float& r = app_.detection.ballRadius;
    const auto probe = [&] { return Matches(static_cast<double>(centre_.x) + static_cast<double>(r), centre_.y); };
    const auto step = [&](double by) { r = StepRadius(r, by); };
    r = std::floor(app_.tracking.ballRadiusTable[Layout()]);
    if (!probe()) {
      step(kRadiusStep);
      for (;;) {
        if (probe()) return;
        step(kRadiusStep);
        if (r > static_cast<float>(kSearchLimit)) throw NoBall{};
        app_.platform.RunPendingMessages();
      }
    }
    step(-kRadiusStep);
    for (;;) {
      if (!probe()) {
        step(kRadiusStep);
        return;
      }
      step(-kRadiusStep);
      if (r <= 0.0f) throw NoBall{};
      app_.platform.RunPendingMessages();
    }
  }

  // The column of the vertical searches and of the centre, from the current point.
  std::int64_t CentreColumn() const { return point_.x - static_cast<std::int64_t>(RoundHalfEven(difference_ / 2.0)); }

  App& app_;
  const ScreenPoint& point_;
  double difference_ = 0;  // dL - dR
  ScreenPoint centre_;
};

ScreenPoint Search::Run() {
  DetectionState& d = app_.detection;
  app_.platform.CaptureScreen(app_.tracking.gameWindowRect.left, app_.tracking.gameWindowRect.top, d.picT);
  d.ballFound = true;
  try {
    if (Matches(std::int64_t{point_.x}, std::int64_t{point_.y})) {
      // Empty table under the point (or nothing of either picture): no search at all.
      d.ballFound = false;
      return point_;
    }
    const std::int16_t left = EdgeSearch([&](std::int16_t dist) { return Matches(std::int64_t{point_.x} - dist, point_.y); });
    const std::int16_t right = EdgeSearch([&](std::int16_t dist) { return Matches(std::int64_t{point_.x} + dist, point_.y); });
    difference_ = static_cast<double>(static_cast<std::int16_t>(left - right));
    const std::int16_t up = EdgeSearch([&](std::int16_t dist) { return Matches(CentreColumn(), std::int64_t{point_.y} - dist); });
    const std::int16_t down = EdgeSearch([&](std::int16_t dist) { return Matches(CentreColumn(), std::int64_t{point_.y} + dist); });
    centre_.x = ClampToInt32(CentreColumn());
    centre_.y = ClampToInt32(point_.y - static_cast<std::int64_t>(RoundHalfEven(static_cast<std::int16_t>(up - down) / 2.0)));
    RadiusSearch();
    const std::uint8_t layout = Layout();
    if (app_.settings.option1 == 0 &&
        (d.ballRadius < kSizeBands[layout].low || d.ballRadius > kSizeBands[layout].high)) {
      throw NoBall{};
    }
    d.ballRadius = app_.tracking.ballRadiusTable[layout];
    // The verdict is this call's own, even when a call nested in one of its yields said otherwise.
    d.ballFound = true;
    return centre_;
  } catch (const NoBall&) {
    // The ball radius keeps whatever the search last gave it.
    d.ballFound = false;
    return centre_;
  }
}

}  // namespace

ScreenPoint FindBall(App& app, const ScreenPoint& point) { return Search(app, point).Run(); }

}  // namespace vyr
