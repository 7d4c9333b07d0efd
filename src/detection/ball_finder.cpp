// The ball finder. A call copies from the screen the box of the game window that its searches
// can reach around the point (a point that another window hides finds nothing), then searches the point's row and a column for the edges of the
// region that differs from the empty table, takes the middle as the centre and measures to the
// right of it. When the region is one ball of the layout's size (or one round shape of another
// size), that is the answer. When it is wider, as where balls touch, the ball under the point is
// looked for among those the region holds (touching_balls.h). The edge and radius searches yield
// between their probes, so other handlers run nested in them; the other searches are short and
// do not yield.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "app/app.h"
#include "common/numeric.h"
#include "detection/detection.h"
#include "detection/size_band.h"
#include "detection/touching_balls.h"

namespace vyr {
namespace {

constexpr int kSearchLimit = 50;
constexpr double kRadiusStep = 0.1;

// Half of a whole number, rounded to the nearest and halves to the even neighbour.
constexpr int HalfRoundedEven(int value) {
  const int half = value / 2;
  if (value % 2 == 0) return half;
  return half % 2 == 0 ? half : half + 1;
}

// The edge distances lie between 1 and the search limit, so the centre lies at most this far
// from the point on either axis: half the largest difference of two of them, rounded.
constexpr int kMaxCentreShift = HalfRoundedEven(kSearchLimit - 1);

// How far the rays of the round-shape test reach from the centre: as far as the edge searches
// reach from the point.
constexpr int kRoundReach = kSearchLimit - kMaxCentreShift;

// How far the measure of a round shape's edge walks from its centre: beyond the edge of the
// largest ball of the layout.
constexpr int EdgeWalk(double radius) { return static_cast<int>(BallEdgeBand(radius).high) + 2; }

// How far the searches of one call read from the point, in window pixels: the edge searches 50
// to every side; the radius search 50 to the right of a centre that lies at most 24 to the side
// of the point. The other searches stay inside these limits: the round-shape test, the run left
// of the centre and the measure of the edge (at most 24 + 26 from the point), and the search
// among touching balls of the layout's size. (Among balls larger than the layout's, by up to
// 8 %, that search may read a few pixels beyond the box of the largest layout: those are copied
// when read.)
constexpr int kReachLeft = kSearchLimit;
constexpr int kReachRight = kMaxCentreShift + kSearchLimit;
constexpr int kReachUp = kSearchLimit;
constexpr int kReachDown = kSearchLimit;
constexpr double kLargestBallRadius =
    std::max({kBallRadiusTable[1], kBallRadiusTable[2], kBallRadiusTable[3], kBallRadiusTable[4]});
static_assert(kMaxCentreShift + kRoundReach <= std::min({kReachLeft, kReachUp, kReachDown}));
static_assert(kMaxCentreShift + EdgeWalk(kLargestBallRadius) <= std::min({kReachLeft, kReachUp, kReachDown}));
static_assert(TouchingBallReach(kLargestBallRadius) <= std::min({kReachLeft, kReachRight, kReachUp, kReachDown}));

// The box of the capture buffer that a search from the window point (x, y) reads.
PixelBox ReachBox(std::int64_t x, std::int64_t y) {
  const auto fit = [](std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, -(std::int64_t{1} << 30), std::int64_t{1} << 30));
  };
  return {fit(x - kReachLeft), fit(y - kReachUp), kReachLeft + 1 + kReachRight, kReachUp + 1 + kReachDown};
}

// The search ends without a ball (a search ran inward to nothing, the layout became unknown, or
// a screen copy could not be made).
struct NoBall {};
// The region is not one ball: an outward search ran past its limit, the centre lies on the table,
// or a run that the searches stepped over held table pixels. The ball under the point is looked
// for among touching balls.
struct RunOut {};

std::int32_t ClampToInt32(std::int64_t value) {
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

// The sizes that tell one ball of the layout from more: a run of differing pixels across a ball
// is at most a diameter and two pixels long (the anti-aliased edge and a centre between pixels
// add up to two), and from its centre a ball reaches at most a radius and two pixels.
int MaxRunAcross(double radius) { return static_cast<int>(std::floor(2 * radius)) + 2; }
int MaxRunFromCentre(double radius) { return static_cast<int>(std::floor(radius)) + 2; }

// One call of the finder. The point, the game window's corner and the layout are read anew at
// every probe, since the yields between probes let the tracker and the aim loop change them.
class Search {
 public:
  Search(App& app, const ScreenPoint& point) : app_(app), point_(point), depth_(app.detection.captures.size()) {
    app_.detection.captures.emplace_back();
  }
  ~Search() { app_.detection.captures.pop_back(); }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  ScreenPoint Run();

 private:
  // A ball the searches found: its centre in screen pixels and, in the automatic mode, the radius
  // of its edge, which the mode weighs against the sizes of a ball (size_band.h).
  struct Found {
    ScreenPoint centre;
    double edgeRadius = 0;
    double halfwayRadius = 0;  // where the edge's blend is halfway between ball and table (BallHalfwayBand); 0: untold
  };
  struct EdgeMeasure {
    double radius = 0;   // where its pixels stop differing; 0: too little edge near the centre
    double halfway = 0;  // where its colour is halfway between the ball's and the table's; 0: untold
  };

  std::uint8_t Layout() const {
    const std::uint8_t t = app_.tracking.tableType;
    if (t < 1 || t > 4) throw NoBall{};
    return t;
  }
  double LayoutRadius() const { return static_cast<double>(app_.tracking.ballRadiusTable[Layout()]); }
  CaptureRecord& Record() { return app_.detection.captures[depth_]; }
  std::int64_t WindowLeft() const { return app_.tracking.gameWindowRect.left; }
  std::int64_t WindowTop() const { return app_.tracking.gameWindowRect.top; }

  // --- The screen copy ---
  // Copies the box of the capture buffer from the screen at the game window's current corner
  // and notes it as this call's; false when the copy could not be made.
  bool Copy(const PixelBox& box);
  // The capture buffer's pixel (x, y) as this call copied it: a pixel this call has not copied
  // (the point or the window moved in a yield, a nested call copied over it) is copied first.
  std::int32_t Captured(int x, int y);

  // --- Probes ---
  // Compares the capture and the reference picture at a window pixel.
  bool MatchesAt(std::int64_t x, std::int64_t y) {
    const std::uint8_t layout = Layout();
    if (x < -(std::int64_t{1} << 30) || x > (std::int64_t{1} << 30) || y < -(std::int64_t{1} << 30) ||
        y > (std::int64_t{1} << 30)) {
      return true;  // outside both
    }
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    return Captured(ix, iy) == app_.detection.pic[layout].Read(ix, iy);
  }
  // Compares the capture and the reference picture at a window point, given in screen pixels
  // (the column may be fractional: both pictures are read at the nearest column).
  bool Matches(double screenX, std::int64_t screenY) {
    const double column = static_cast<double>(ToSingle(screenX - static_cast<double>(WindowLeft())));
    const double row = static_cast<double>(screenY - WindowTop());
    const double x = RoundHalfEven(column);
    if (!(x >= -1.0e9 && x <= 1.0e9) || !(row >= -1.0e9 && row <= 1.0e9)) return true;  // outside both
    return MatchesAt(static_cast<std::int64_t>(x), static_cast<std::int64_t>(row));
  }
  bool Matches(std::int64_t screenX, std::int64_t screenY) { return Matches(static_cast<double>(screenX), screenY); }

  std::int16_t StartDistance() const {
    return static_cast<std::int16_t>(std::floor(app_.tracking.ballRadiusTable[Layout()]));
  }

  // The distance nearest the start at which the probe matches while the one before it differs.
  template <typename ProbeAt>
  std::int16_t EdgeSearch(ProbeAt probeAt, bool vertical = false) {
    const std::int16_t start = StartDistance();
    std::int16_t d = start;
    if (!probeAt(d)) {
      d = static_cast<std::int16_t>(start + 1);
      for (;;) {
        if (probeAt(d)) return d;
        ++d;
        if (d > kSearchLimit) throw RunOut{};
        app_.platform.RunPendingMessages();
      }
    }
    d = static_cast<std::int16_t>(start - 1);
    for (;;) {
      if (!probeAt(d)) return static_cast<std::int16_t>(d + 1);
      --d;
      if (d <= 0) {
        // Nothing differs between the start and the point's own row or column: a single
        // differing pixel, or the outermost pixel of a region, says no ball. But a vertical
        // search whose row run is longer than one ball, or held table pixels that the searches
        // stepped over (they start a radius out), was looking at touching balls, not one.
        if (vertical && (left_ + right_ - 1 > MaxRunAcross(LayoutRadius()) || RowRunHasGap())) throw RunOut{};
        throw NoBall{};
      }
      app_.platform.RunPendingMessages();
    }
  }

  // Whether a pixel between the left and right edges found on the point's row matches.
  bool RowRunHasGap() {
    for (int d = 1 - left_; d < right_; ++d) {
      if (Matches(std::int64_t{point_.x} + d, point_.y)) return true;
    }
    return false;
  }
  // The radius search: steps of a tenth to the right of the centre, from the layout's whole
  // radius; gives the window column of the first matching pixel.
  std::int64_t RadiusSearch();
  // The first matching pixel left of the centre on its row, at most `limit` away; 0 when none.
  int RunLeftOfCentre(int limit);
  // Whether the region around the centre is one round shape: rays in sixteen directions all end
  // within a few pixels of the same distance.
  bool RoundAround(const ScreenPoint& centre);
  // The radius of the round region's edge with the table, to a tenth of a pixel: where its pixels
  // stop differing, and where its colour is halfway between the ball's and the table's (the
  // middle of its blend, however wide) when nearly every row and column tells that.
  EdgeMeasure EdgeRadius(const ScreenPoint& centre);
  // How much the capture differs from the reference at a window pixel (red, green and blue
  // summed; the most when only one of them has the pixel).
  int DifferenceAt(std::int64_t x, std::int64_t y);
  // Steps 2 to 11 of the search along the axes through the point; nothing when the region is not
  // one ball (an outward search ran out, or it is wider than a ball of the layout and not round).
  std::optional<Found> SearchAlongAxes();
  // The ball under the point among those that the region holds, when it holds several touching
  // balls: nothing when no ball of the layout's size fits.
  std::optional<Found> SearchAmongBalls();

  // Whether another window lies in front of the game window at the point (WindowsAboveGame).
  bool UnderAnotherWindow() {
    const Image& picT = app_.detection.picT;
    const std::int64_t x = std::int64_t{point_.x} - WindowLeft(), y = std::int64_t{point_.y} - WindowTop();
    if (!picT.Contains(static_cast<int>(std::clamp<std::int64_t>(x, -1, picT.Width())),
                       static_cast<int>(std::clamp<std::int64_t>(y, -1, picT.Height())))) {
      return false;
    }
    const std::vector<PixelBox> covered = WindowsAboveGame(app_, picT.Width(), picT.Height());
    return std::any_of(covered.begin(), covered.end(),
                       [&](const PixelBox& box) { return box.Contains(static_cast<int>(x), static_cast<int>(y)); });
  }

  // The column of the vertical searches and of the centre, from the current point.
  std::int64_t CentreColumn() const { return point_.x - static_cast<std::int64_t>(RoundHalfEven(difference_ / 2.0)); }

  App& app_;
  const ScreenPoint& point_;
  std::size_t depth_;
  double difference_ = 0;  // dL - dR
  int left_ = 0, right_ = 0;  // dL and dR
  ScreenPoint centre_;
};

bool Search::Copy(const PixelBox& box) {
  DetectionState& d = app_.detection;
  const int left = app_.tracking.gameWindowRect.left, top = app_.tracking.gameWindowRect.top;
  const PixelBox clipped = ClipBox(box, d.picT.Width(), d.picT.Height());
  if (!app_.platform.CaptureScreenBox(left, top, d.picT, box) && !clipped.Empty()) return false;
  // Other calls under way lose what this copy wrote over.
  for (std::size_t i = 0; i < d.captures.size(); ++i) {
    if (i == depth_) continue;
    std::erase_if(d.captures[i].copied, [&](const PixelBox& b) { return !IntersectBox(b, clipped).Empty(); });
  }
  CaptureRecord& r = Record();
  if (r.left != left || r.top != top) {
    r.copied.clear();
    r.left = left;
    r.top = top;
  }
  if (!clipped.Empty()) r.copied.push_back(clipped);
  if (r.copied.size() > CaptureRecord::kMaxBoxes) r.copied.erase(r.copied.begin());
  return true;
}

std::int32_t Search::Captured(int x, int y) {
  const Image& picT = app_.detection.picT;
  if (!picT.Contains(x, y)) return -1;
  const CaptureRecord& r = Record();
  if (r.left != WindowLeft() || r.top != WindowTop() || !r.Holds(x, y)) {
    // The box around the current point, or around the centre when the read belongs to a search
    // round the centre and the point has moved away; failing both, around the pixel itself. A
    // box that cannot be copied leaves nothing to read: no ball.
    PixelBox box = ReachBox(std::int64_t{point_.x} - WindowLeft(), std::int64_t{point_.y} - WindowTop());
    if (!box.Contains(x, y)) box = ReachBox(std::int64_t{centre_.x} - WindowLeft(), std::int64_t{centre_.y} - WindowTop());
    if (!box.Contains(x, y)) box = ReachBox(x, y);
    if (!Copy(box)) throw NoBall{};
  }
  return picT.Read(x, y);
}

std::int64_t Search::RadiusSearch() {
  // Measured in a value of its own: the shared radius changes only when a ball is found.
  float r = std::floor(app_.tracking.ballRadiusTable[Layout()]);
  std::int64_t firstMatch = 0;
  const auto probe = [&] {
    const double screenX = static_cast<double>(centre_.x) + static_cast<double>(r);
    const bool matches = Matches(screenX, centre_.y);
    if (matches) {
      firstMatch = static_cast<std::int64_t>(
          RoundHalfEven(static_cast<double>(ToSingle(screenX - static_cast<double>(WindowLeft())))));
    }
    return matches;
  };
  const auto step = [&](double by) { r = StepRadius(r, by); };
  if (!probe()) {
    step(kRadiusStep);
    for (;;) {
      if (probe()) return firstMatch;
      step(kRadiusStep);
      if (r > static_cast<float>(kSearchLimit)) throw RunOut{};
      app_.platform.RunPendingMessages();
    }
  }
  step(-kRadiusStep);
  for (;;) {
    if (!probe()) {
      return firstMatch;
    }
    step(-kRadiusStep);
    // Table under the centre: a region with a hole in its middle, or touching balls whose middle
    // falls between them; not one ball.
    if (r <= 0.0f) throw RunOut{};
    app_.platform.RunPendingMessages();
  }
}

int Search::RunLeftOfCentre(int limit) {
  for (int d = 1; d <= limit; ++d) {
    if (Matches(std::int64_t{centre_.x} - d, centre_.y)) return d;
  }
  return 0;
}

bool Search::RoundAround(const ScreenPoint& centre) {
  const double cx = static_cast<double>(centre.x - WindowLeft()), cy = static_cast<double>(centre.y - WindowTop());
  int nearest = kRoundReach + 1, farthest = 0;
  for (int k = 0; k < 16; ++k) {
    const double a = k * std::numbers::pi / 8;
    int end = 0;
    for (int t = 1; t <= kRoundReach && end == 0; ++t) {
      const double x = RoundHalfEven(cx + t * std::cos(a)), y = RoundHalfEven(cy + t * std::sin(a));
      if (MatchesAt(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y))) end = t;
    }
    if (end == 0) return false;
    nearest = std::min(nearest, end);
    farthest = std::max(farthest, end);
  }
  // Larger than a ball of the layout all round (it did not fit one), and as wide every way.
  return nearest > std::floor(LayoutRadius()) && farthest - nearest <= 3;
}

int Search::DifferenceAt(std::int64_t x, std::int64_t y) {
  const std::uint8_t layout = Layout();
  if (x < -(std::int64_t{1} << 30) || x > (std::int64_t{1} << 30) || y < -(std::int64_t{1} << 30) || y > (std::int64_t{1} << 30)) return 0;
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  const std::int32_t a = Captured(ix, iy), b = app_.detection.pic[layout].Read(ix, iy);
  if (a == b) return 0;
  if (a < 0 || b < 0) return 3 * 255;
  int sum = 0;
  for (int shift = 0; shift < 24; shift += 8) sum += std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF));
  return sum;
}

Search::EdgeMeasure Search::EdgeRadius(const ScreenPoint& centre) {
  // The halfway point of an edge is looked for within this many pixels inside where its pixels stop
  // differing (a blend that wide), and only where the ball differs from the table by this much at
  // least (red, green and blue summed): a ball of nearly the table's colour has no halfway to tell.
  constexpr int kHalfwayInside = 6;
  constexpr int kLeastHalfwayLevel = 30;
  // A step of a blend falls at least this share of its steepest step.
  constexpr double kBlendStep = 0.4;
  const std::int64_t cx = centre.x - WindowLeft(), cy = centre.y - WindowTop();
  const double r = LayoutRadius();
  const int rows = static_cast<int>(0.7 * r);  // near the middle, where rows and columns cross the edge steeply
  const int walk = EdgeWalk(r);
  // Along the rows near the centre, and the columns: each end of the differing run, halfway
  // between its last differing pixel and the first matching one, and where the colour is halfway
  // between the ball's and the table's, as (along, across) offsets.
  struct End {
    double along, across;
    bool column;
  };
  std::vector<End> ends, halfEnds;
  std::vector<double> rowMiddles, columnMiddles, halfRowMiddles, halfColumnMiddles;
  for (const bool column : {false, true}) {
    for (int h = -rows; h <= rows; ++h) {
      const auto matches = [&](int t) {
        return column ? MatchesAt(cx + h, cy + t) : MatchesAt(cx + t, cy + h);
      };
      const auto differs = [&](int t) { return column ? DifferenceAt(cx + h, cy + t) : DifferenceAt(cx + t, cy + h); };
      // Each end is looked for from where a ball of the layout would have it, outward while the
      // pixels differ, inward while they match.
      const int start = std::max(1, static_cast<int>(std::sqrt(std::max(0.0, 0.9 * r * 0.9 * r - h * h))));
      double bounds[2] = {0, 0}, halves[2] = {0, 0};
      bool found[2] = {false, false}, half[2] = {false, false};
      for (int side = 0; side < 2; ++side) {
        const int step = side == 0 ? -1 : 1;
        int first = 0;  // the first matching pixel's distance
        if (matches(step * start)) {
          for (int t = start - 1; t >= 0 && !found[side]; --t) {
            if (!matches(step * t)) {
              bounds[side] = step * (t + 0.5);
              found[side] = true;
              first = t + 1;
            }
          }
        } else {
          for (int t = start + 1; t <= walk && !found[side]; ++t) {
            if (matches(step * t)) {
              bounds[side] = step * (t - 0.5);
              found[side] = true;
              first = t;
            }
          }
        }
        if (!found[side]) continue;
        ends.push_back({bounds[side], static_cast<double>(h), column});
        // Halfway through the blend: inward from where the pixels stop differing, the difference
        // from the table rises through the blend as long as each step rises nearly as much as the
        // steepest so far (the ball's own shading inside changes far more gently); where it is half
        // of what it reaches there, between pixel centres, lies the middle of the blend. A blend
        // symmetric about the radius, however wide, has it at the radius.
        const int from = std::max(1, first - kHalfwayInside);
        int inner = first, steepest = 0;
        while (inner > from) {
          const int rise = differs(step * (inner - 1)) - differs(step * inner);
          if (rise <= 0 || rise < kBlendStep * steepest) break;
          steepest = std::max(steepest, rise);
          --inner;
        }
        const int level = differs(step * inner);
        if (level >= kLeastHalfwayLevel) {
          for (int t = inner + 1; t <= first && !half[side]; ++t) {
            const double d = differs(step * t);
            if (2 * d >= level) continue;
            const double before = differs(step * (t - 1));
            halves[side] = step * ((t - 1) + (before - level / 2.0) / std::max(1.0, before - d));
            half[side] = true;
          }
        }
        if (half[side]) halfEnds.push_back({halves[side], static_cast<double>(h), column});
      }
      if (found[0] && found[1]) (column ? columnMiddles : rowMiddles).push_back((bounds[0] + bounds[1]) / 2);
      if (half[0] && half[1]) (column ? halfColumnMiddles : halfRowMiddles).push_back((halves[0] + halves[1]) / 2);
    }
  }
  const auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  // The edge where most of it lies, the centre between pixels the middle of the runs across it (a
  // neighbour's long runs left out): the ends that another shape carries far off are left out. A
  // round shape has nearly all its ends there; one that is round only roughly (a pocket's hole
  // with the cushions' jaws, a blot) has many elsewhere.
  const auto measure = [&](const std::vector<End>& at, const std::vector<double>& rowMid, const std::vector<double>& columnMid) {
    if (at.size() < 8) return 0.0;
    const double shiftX = median(rowMid), shiftY = median(columnMid);
    std::vector<double> distances;
    distances.reserve(at.size());
    for (const End& e : at) {
      const double x = e.column ? e.across : e.along, y = e.column ? e.along : e.across;
      distances.push_back(std::hypot(x - shiftX, y - shiftY));
    }
    const double middle = median(distances);
    double sum = 0;
    std::size_t count = 0;
    for (const double d : distances) {
      if (std::fabs(d - middle) > 1.0) continue;
      sum += d;
      ++count;
    }
    if (count < 8 || 4 * count < 3 * distances.size()) return 0.0;
    return sum / static_cast<double>(count);
  };
  EdgeMeasure edge;
  edge.radius = measure(ends, rowMiddles, columnMiddles);
  if (edge.radius <= 0) return {};
  if (2 * halfEnds.size() >= ends.size()) edge.halfway = measure(halfEnds, halfRowMiddles, halfColumnMiddles);
  return edge;
}

std::optional<Search::Found> Search::SearchAlongAxes() {
  std::int16_t left = 0, right = 0, up = 0, down = 0;
  std::int64_t firstMatch = 0;  // right of the centre
  try {
    left = EdgeSearch([&](std::int16_t dist) { return Matches(std::int64_t{point_.x} - dist, point_.y); });
    right = EdgeSearch([&](std::int16_t dist) { return Matches(std::int64_t{point_.x} + dist, point_.y); });
    difference_ = static_cast<double>(static_cast<std::int16_t>(left - right));
    left_ = left;
    right_ = right;
    up = EdgeSearch([&](std::int16_t dist) { return Matches(CentreColumn(), std::int64_t{point_.y} - dist); }, true);
    down = EdgeSearch([&](std::int16_t dist) { return Matches(CentreColumn(), std::int64_t{point_.y} + dist); }, true);
    centre_.x = ClampToInt32(CentreColumn());
    centre_.y = ClampToInt32(point_.y - static_cast<std::int64_t>(RoundHalfEven(static_cast<std::int16_t>(up - down) / 2.0)));
    firstMatch = RadiusSearch();
  } catch (const RunOut&) {
    return std::nullopt;
  }

  const double r = LayoutRadius();
  const std::int64_t rightOfCentre = firstMatch - (std::int64_t{centre_.x} - WindowLeft());
  const bool oneBall = left + right - 1 <= MaxRunAcross(r) && up + down - 1 <= MaxRunAcross(r) &&
                       rightOfCentre <= MaxRunFromCentre(r);
  // A round region of another size is taken as one shape, as it always was; the size band of
  // the automatic mode turns it down.
  const bool round = !oneBall && RoundAround(centre_);
  if (!oneBall && !round) return std::nullopt;

  Found found{centre_, 0};
  if (app_.settings.option1 == 0) {
    const int leftOfCentre = RunLeftOfCentre(round ? kRoundReach : MaxRunFromCentre(r));
    if (leftOfCentre == 0) return std::nullopt;  // a neighbour on the left of the centre
    // The size the automatic mode weighs: where the edge lies all round, measured on many rows
    // and columns, so that a centre between pixels and an edge blended over a pixel do not matter.
    const EdgeMeasure edge = EdgeRadius(centre_);
    if (edge.radius <= 0) return std::nullopt;  // not round all round: perhaps balls that touch
    found.edgeRadius = edge.radius;
    found.halfwayRadius = edge.halfway;
  }
  return found;
}

std::optional<Search::Found> Search::SearchAmongBalls() {
  const std::int64_t px = std::int64_t{point_.x} - WindowLeft(), py = std::int64_t{point_.y} - WindowTop();
  const std::optional<TouchingBall> ball =
      FindTouchingBall(px, py, LayoutRadius(), [this](std::int64_t x, std::int64_t y) { return MatchesAt(x, y); });
  if (!ball) return std::nullopt;
  Found found;
  found.centre.x = ClampToInt32(WindowLeft() + static_cast<std::int64_t>(RoundHalfEven(ball->x)));
  found.centre.y = ClampToInt32(WindowTop() + static_cast<std::int64_t>(RoundHalfEven(ball->y)));
  found.edgeRadius = ball->edgeRadius;
  return found;
}

ScreenPoint Search::Run() {
  DetectionState& d = app_.detection;
  // Only the box that the search can reach around the point is copied. When the copy fails, the
  // first read tries once more.
  Copy(ReachBox(std::int64_t{point_.x} - WindowLeft(), std::int64_t{point_.y} - WindowTop()));
  d.ballFound = true;
  try {
    if (Matches(std::int64_t{point_.x}, std::int64_t{point_.y})) {
      // Empty table under the point (or nothing of either picture): no search at all.
      d.ballFound = false;
      return point_;
    }
    if (UnderAnotherWindow()) {
      // The screen shows that window there, not the table: whatever differs is no ball.
      d.ballFound = false;
      return point_;
    }
    std::optional<Found> found = SearchAlongAxes();
    // Wider than one ball: several touching balls, or something else.
    if (!found) found = SearchAmongBalls();
    if (!found) throw NoBall{};
    const std::uint8_t layout = Layout();
    // The automatic mode takes only what has the size of a ball of the layout: its edge ends where a
    // ball's blend ends, or its blend, however wide, is halfway where a ball's edge lies.
    if (app_.settings.option1 == 0 && !(found->halfwayRadius > 0 ? BallHalfwayBand(LayoutRadius()).Holds(found->halfwayRadius)
                                                                 : BallEdgeBand(LayoutRadius()).Holds(found->edgeRadius))) {
      throw NoBall{};
    }
    d.ballRadius = app_.tracking.ballRadiusTable[layout];
    // The verdict is this call's own, even when a call nested in one of its yields said otherwise.
    d.ballFound = true;
    centre_ = found->centre;
    return centre_;
  } catch (const NoBall&) {
    // The ball radius keeps the value of the last ball found.
    d.ballFound = false;
    return centre_;
  }
}

}  // namespace

ScreenPoint FindBall(App& app, const ScreenPoint& point) { return Search(app, point).Run(); }

}  // namespace vyr
