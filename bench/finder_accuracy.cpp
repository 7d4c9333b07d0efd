// How often the ball finder finds the ball under the cursor, and how long it takes, on generated
// game windows of every layout: shaded, anti-aliased balls at sub-pixel centres, alone, against
// cushions, near pockets, in touching pairs at every angle and in touching clusters; and how often
// the automatic mode takes a shape that is not a ball for one.
//
//   vyr_finder_accuracy [--seed N] [--points N] [--rim] [--details]
//   vyr_finder_accuracy --write-shots DIR [--seed N]
//
// For every ball it points at random pixels inside the ball (hot-key mode and automatic mode) and
// counts an answer as right when the centre is within 1 pixel of the ball's true centre in both
// directions (and, stricter, within 1 pixel in distance). Prints a table of shares and the time
// per call. A plain program, not a test: the figures are measured, never asserted.
//
// With --write-shots it writes generated screenshots instead (shot-NNN.bmp, the game window from
// its top-left corner) and points.txt, one line per point to try: file, x, y and what lies under
// the point (isolated, cushion, pocket, touching, shape, empty, outside). bench/compare_cli_runs.py
// runs two builds of vyr-cli over them.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "image/bmp.h"
#include "platform/sim/sim_desktop.h"
#include "table_scenes.h"

namespace vyr {
namespace {

constexpr int kLeft = 100, kTop = 50;

// Copies the game window with one memory copy per row, so that the times are the finder's own.
class FastDesktop final : public SimDesktop {
 public:
  Image frame;
  bool CaptureScreenBox(int, int, Image& into, PixelBox box) override {
    const PixelBox b = ClipBox(box, std::min(into.Width(), frame.Width()), std::min(into.Height(), frame.Height()));
    for (int y = b.top; y < b.top + b.height; ++y) {
      std::memcpy(into.Row(y) + b.left, frame.Row(y) + b.left, static_cast<std::size_t>(b.width) * sizeof(Colour));
    }
    ++boxes;
    return true;
  }
  void OverlayPresent(const Image&, PixelBox) override {}
  long long boxes = 0;
};

struct Finder {
  FastDesktop desk;
  App app{desk};

  Finder(int layout, const Image& table, const Image& window) {
    desk.Attach(app);
    for (int i = 0; i < 5; ++i) app.tracking.ballRadiusTable[static_cast<std::size_t>(i)] = kBallRadiusTable[i];
    app.detection.pic[static_cast<std::size_t>(layout)] = table;
    app.tracking.tableType = static_cast<std::uint8_t>(layout);
    app.tracking.gameWindowRect = {kLeft, kTop, static_cast<std::int16_t>(window.Width()),
                                   static_cast<std::int16_t>(window.Height())};
    app.detection.ResizeCapture(window.Width(), window.Height());
    desk.frame = window;
  }

  struct Answer {
    bool found;
    double x, y;  // window pixels
    double micros;
  };
  Answer Find(int x, int y, int mode) {
    app.settings.option1 = mode;
    const ScreenPoint point{kLeft + x, kTop + y};
    const auto start = std::chrono::steady_clock::now();
    const ScreenPoint c = FindBall(app, point);
    const auto stop = std::chrono::steady_clock::now();
    return {app.detection.ballFound, static_cast<double>(c.x - kLeft), static_cast<double>(c.y - kTop),
            std::chrono::duration<double, std::micro>(stop - start).count()};
  }
};

struct Tally {
  long long calls = 0, found = 0, within = 0, withinDistance = 0;
  long long autoFound = 0, autoWithin = 0;
  std::vector<double> micros;
  void Add(const Tally& t) {
    calls += t.calls;
    found += t.found;
    within += t.within;
    withinDistance += t.withinDistance;
    autoFound += t.autoFound;
    autoWithin += t.autoWithin;
    micros.insert(micros.end(), t.micros.begin(), t.micros.end());
  }
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

double Share(long long part, long long whole) { return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole); }

struct Options {
  std::uint32_t seed = 1;
  int points = 3;
  bool details = false;
  bool rim = false;  // points anywhere inside the ball, its outermost pixels included
};

void Measure(const scene::TableScene& s, const Image& table, const Options& o, std::mt19937& random, Tally& tally) {
  if (s.balls.empty()) return;
  Finder f(s.layout, table, s.window);
  for (const scene::PlacedBall& b : s.balls) {
    const double r = b.radius > 0 ? b.radius : static_cast<double>(kBallRadiusTable[s.layout]);
    for (int i = 0; i < o.points; ++i) {
      // A random pixel well inside the ball: its centre at most R - 1 from the ball's, so that
      // the pixels next to it are the ball's too. (On the ball's outermost pixel of a row or
      // column the finder's search finds nothing beyond the point and answers no ball, as it
      // does for a single differing pixel; --rim counts those points too.)
      int x = 0, y = 0;
      do {
        x = static_cast<int>(std::floor(b.x - r)) + std::uniform_int_distribution<int>(0, static_cast<int>(2 * r) + 2)(random);
        y = static_cast<int>(std::floor(b.y - r)) + std::uniform_int_distribution<int>(0, static_cast<int>(2 * r) + 2)(random);
      } while (std::hypot(x - b.x, y - b.y) > r - (o.rim ? 0.0 : 1.0));
      const Finder::Answer hot = f.Find(x, y, 2);
      const Finder::Answer automatic = f.Find(x, y, 0);
      const bool right = hot.found && std::fabs(hot.x - b.x) <= 1.0 && std::fabs(hot.y - b.y) <= 1.0;
      ++tally.calls;
      tally.found += hot.found ? 1 : 0;
      tally.within += right ? 1 : 0;
      tally.withinDistance += hot.found && std::hypot(hot.x - b.x, hot.y - b.y) <= 1.0 ? 1 : 0;
      tally.autoFound += automatic.found ? 1 : 0;
      tally.autoWithin +=
          automatic.found && std::fabs(automatic.x - b.x) <= 1.0 && std::fabs(automatic.y - b.y) <= 1.0 ? 1 : 0;
      tally.micros.push_back(hot.micros);
      tally.micros.push_back(automatic.micros);
      if (o.details && (!right || !automatic.found)) {
        std::printf("  layout %d %-12s ball (%.2f, %.2f) point (%d, %d): hot-key %s (%.0f, %.0f), auto %s\n", s.layout,
                    s.kind.c_str(), b.x, b.y, x, y, hot.found ? "found" : "none", hot.x, hot.y,
                    automatic.found ? "found" : "none");
        std::printf("    balls:");
        for (const scene::PlacedBall& other : s.balls) std::printf(" (%.2f, %.2f) #%06X", other.x, other.y, other.look.colour);
        std::printf("\n");
      }
    }
  }
}

// Balls drawn otherwise than the game's own build draws them: flat (one colour, no light), with an
// edge blended by distance out to half a pixel beyond the radius or spread over two or three
// pixels, and of other sizes (92 % to 108 % of the layout's radius, which the automatic mode takes,
// and 85 % and 115 %, which it does not), alone and touching, on every layout.
void MeasureStyles(const Options& o) {
  struct Style {
    const char* name;
    scene::BallStyle style;
  };
  using scene::BallEdge;
  const Style styles[] = {
      {"shaded, covered edge", {1.0, {false, BallEdge::Covered}}},
      {"flat, covered edge", {1.0, {true, BallEdge::Covered}}},
      {"shaded, half-pixel blend", {1.0, {false, BallEdge::HalfPixel}}},
      {"flat, half-pixel blend", {1.0, {true, BallEdge::HalfPixel}}},
      {"flat, hard edge", {1.0, {true, BallEdge::Hard}}},
      {"92%, shaded", {0.92, {false, BallEdge::Covered}}},
      {"92%, flat half-pixel", {0.92, {true, BallEdge::HalfPixel}}},
      {"96%, shaded", {0.96, {false, BallEdge::Covered}}},
      {"104%, shaded", {1.04, {false, BallEdge::Covered}}},
      {"108%, shaded", {1.08, {false, BallEdge::Covered}}},
      {"108%, flat half-pixel", {1.08, {true, BallEdge::HalfPixel}}},
      {"shaded, 2-pixel blend", {1.0, {false, BallEdge::HalfPixel, false, 2.0}}},
      {"flat, 3-pixel blend", {1.0, {true, BallEdge::HalfPixel, false, 3.0}}},
      {"shaded, 3-pixel blend", {1.0, {false, BallEdge::HalfPixel, false, 3.0}}},
      {"85%, shaded", {0.85, {false, BallEdge::Covered}}},
      {"85%, shaded 3-pixel blend", {0.85, {false, BallEdge::HalfPixel, false, 3.0}}},
      {"115%, shaded", {1.15, {false, BallEdge::Covered}}},
      {"115%, shaded 3-pixel blend", {1.15, {false, BallEdge::HalfPixel, false, 3.0}}},
  };
  std::printf("\nballs drawn otherwise, all layouts: lone (isolated and against cushions), touching (pairs and clusters)\n");
  std::printf("  %-26s %6s %9s %9s %6s %9s %9s\n", "", "lone", "<=1px", "auto<=1", "touch", "<=1px", "auto<=1");
  for (const Style& st : styles) {
    Tally lone, touching;
    for (int layout = 1; layout <= 4; ++layout) {
      scene::SceneMaker maker(layout, o.seed * 16 + 1000 + static_cast<std::uint32_t>(layout));
      maker.SetStyle(st.style);
      std::mt19937 random(o.seed * 37 + static_cast<std::uint32_t>(layout));
      for (int i = 0; i < 6; ++i) Measure(maker.Isolated(8), maker.Table(), o, random, lone);
      for (int i = 0; i < 3; ++i) Measure(maker.AgainstCushions(8), maker.Table(), o, random, lone);
      for (int degrees = 0; degrees < 360; degrees += 10) {
        Measure(maker.Pair(degrees + std::uniform_real_distribution<double>(0, 10)(random)), maker.Table(), o, random,
                touching);
      }
      for (int count = 3; count <= 7; ++count) Measure(maker.Cluster(count), maker.Table(), o, random, touching);
    }
    std::printf("  %-26s %6lld %8.2f%% %8.2f%% %6lld %8.2f%% %8.2f%%\n", st.name, lone.calls, Share(lone.within, lone.calls),
                Share(lone.autoWithin, lone.calls), touching.calls, Share(touching.within, touching.calls),
                Share(touching.autoWithin, touching.calls));
  }
}

// Generated screenshots and the points to try on them, for comparing two builds of vyr-cli.
int WriteShots(const std::filesystem::path& dir, std::uint32_t seed) {
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  std::ofstream list(dir / "points.txt");
  int shots = 0, points = 0;
  const auto write = [&](const scene::TableScene& s, const char* kind,
                         const std::vector<std::pair<std::pair<int, int>, std::string>>& extra) {
    if (s.balls.empty() && extra.empty()) return;
    char name[32];
    std::snprintf(name, sizeof name, "shot-%03d.bmp", shots++);
    std::string why;
    if (!WriteBmpFile(dir / name, s.window, &why)) {
      std::fprintf(stderr, "%s: %s\n", name, why.c_str());
      return;
    }
    std::mt19937 random(seed * 977 + static_cast<std::uint32_t>(shots));
    const double r = static_cast<double>(kBallRadiusTable[s.layout]);
    for (const scene::PlacedBall& b : s.balls) {
      for (int i = 0; i < 3; ++i) {
        int x = 0, y = 0;
        do {
          x = static_cast<int>(std::floor(b.x - r)) + std::uniform_int_distribution<int>(0, static_cast<int>(2 * r) + 2)(random);
          y = static_cast<int>(std::floor(b.y - r)) + std::uniform_int_distribution<int>(0, static_cast<int>(2 * r) + 2)(random);
        } while (std::hypot(x - b.x, y - b.y) > r);
        list << name << ' ' << x << ' ' << y << ' ' << kind << '\n';
        ++points;
      }
    }
    for (const auto& [at, what] : extra) {
      list << name << ' ' << at.first << ' ' << at.second << ' ' << what << '\n';
      ++points;
    }
    // Empty cloth, away from every ball, and points outside the window on every side.
    int ex = 300, ey = 300;
    while (std::any_of(s.balls.begin(), s.balls.end(), [&](const scene::PlacedBall& b) {
      return std::hypot(b.x - ex, b.y - ey) < 3 * r;
    })) {
      ex += 17;
    }
    list << name << ' ' << ex << ' ' << ey << " empty\n";
    list << name << ' ' << -20 << ' ' << 200 << " outside\n";
    list << name << ' ' << s.window.Width() + 15 << ' ' << 200 << " outside\n";
    list << name << ' ' << 300 << ' ' << -10 << " outside\n";
    list << name << ' ' << 300 << ' ' << s.window.Height() + 5 << " outside\n";
    points += 5;
  };
  for (int layout = 1; layout <= 4; ++layout) {
    scene::SceneMaker maker(layout, seed * 16 + static_cast<std::uint32_t>(layout));
    for (int i = 0; i < 3; ++i) write(maker.Isolated(8), "isolated", {});
    for (int i = 0; i < 2; ++i) write(maker.AgainstCushions(8), "cushion", {});
    for (int i = 0; i < 2; ++i) write(maker.NearPockets(), "pocket", {});
    for (int degrees = 0; degrees < 360; degrees += 30) write(maker.Pair(degrees + 1.3), "touching", {});
    for (int count = 3; count <= 7; ++count) write(maker.Cluster(count), "touching", {});
    write(maker.Flower(), "touching", {});
    std::vector<scene::SceneMaker::Shape> shapes;
    const scene::TableScene notBalls = maker.NotBalls(&shapes);
    std::vector<std::pair<std::pair<int, int>, std::string>> on;
    for (const auto& shape : shapes) {
      std::string what = "shape:" + shape.kind;
      std::replace(what.begin(), what.end(), ' ', '-');
      on.push_back({{shape.x, shape.y}, what});
    }
    write(notBalls, "", on);
  }
  std::printf("%d screenshots, %d points in %s\n", shots, points, dir.string().c_str());
  return 0;
}

int Main(int argc, char** argv) {
  Options o;
  std::string shotsDir;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seed" && i + 1 < argc) {
      o.seed = static_cast<std::uint32_t>(std::stoul(argv[++i]));
    } else if (a == "--points" && i + 1 < argc) {
      o.points = std::max(1, std::stoi(argv[++i]));
    } else if (a == "--write-shots" && i + 1 < argc) {
      shotsDir = argv[++i];
    } else if (a == "--rim") {
      o.rim = true;
    } else if (a == "--details") {
      o.details = true;
    } else {
      std::fprintf(stderr,
                   "usage: vyr_finder_accuracy [--seed N] [--points N] [--rim] [--details]\n"
                   "       vyr_finder_accuracy --write-shots DIR [--seed N]\n");
      return 2;
    }
  }
  if (!shotsDir.empty()) return WriteShots(shotsDir, o.seed);

  const char* kinds[] = {"isolated", "cushion", "pocket", "pair", "cluster", "flower", "cushion pair", "pocket pair"};
  std::map<std::string, Tally> total;
  long long shapes = 0, shapesTaken = 0;
  std::map<std::string, long long> takenByKind;
  for (int layout = 1; layout <= 4; ++layout) {
    scene::SceneMaker maker(layout, o.seed * 16 + static_cast<std::uint32_t>(layout));
    std::mt19937 random(o.seed * 31 + static_cast<std::uint32_t>(layout));
    std::map<std::string, Tally> tallies;
    const auto run = [&](const scene::TableScene& s) { Measure(s, maker.Table(), o, random, tallies[s.kind]); };
    for (int i = 0; i < 8; ++i) run(maker.Isolated(8));
    for (int i = 0; i < 8; ++i) run(maker.AgainstCushions(8));
    for (int i = 0; i < 6; ++i) run(maker.NearPockets());
    for (int degrees = 0; degrees < 360; degrees += 3) run(maker.Pair(degrees + std::uniform_real_distribution<double>(0, 3)(random)));
    for (int count = 3; count <= 7; ++count) {
      for (int i = 0; i < 10; ++i) run(maker.Cluster(count));
    }
    for (int i = 0; i < 8; ++i) run(maker.Flower());
    for (int i = 0; i < 20; ++i) run(maker.PairAgainstCushion());
    for (int i = 0; i < 18; ++i) run(maker.PairNearPocket(1 + i % 6));

    std::vector<scene::SceneMaker::Shape> list;
    const scene::TableScene notBalls = maker.NotBalls(&list);
    Finder f(layout, maker.Table(), notBalls.window);
    for (const auto& shape : list) {
      ++shapes;
      if (f.Find(shape.x, shape.y, 0).found) {
        ++shapesTaken;
        ++takenByKind[shape.kind];
        if (o.details) std::printf("  layout %d: the automatic mode takes the %s at (%d, %d)\n", layout, shape.kind.c_str(), shape.x, shape.y);
      }
    }

    std::printf("layout %d (radius %.1f)\n", layout, static_cast<double>(kBallRadiusTable[layout]));
    std::printf("  %-13s %6s %9s %9s %9s %9s %9s %9s\n", "", "calls", "found", "<=1px", "dist<=1", "auto", "auto<=1", "median");
    for (const char* kind : kinds) {
      const Tally& t = tallies[kind];
      std::printf("  %-13s %6lld %8.2f%% %8.2f%% %8.2f%% %8.2f%% %8.2f%% %7.1fus\n", kind, t.calls, Share(t.found, t.calls),
                  Share(t.within, t.calls), Share(t.withinDistance, t.calls), Share(t.autoFound, t.calls),
                  Share(t.autoWithin, t.calls), Median(t.micros));
      total[kind].Add(t);
    }
  }
  std::printf("all layouts\n");
  Tally touching;
  for (const char* kind : kinds) {
    const Tally& t = total[kind];
    std::printf("  %-13s %6lld %8.2f%% %8.2f%% %8.2f%% %8.2f%% %8.2f%% %7.1fus\n", kind, t.calls, Share(t.found, t.calls),
                Share(t.within, t.calls), Share(t.withinDistance, t.calls), Share(t.autoFound, t.calls),
                Share(t.autoWithin, t.calls), Median(t.micros));
    const std::string k = kind;
    if (k == "pair" || k == "cluster" || k == "flower" || k == "cushion pair" || k == "pocket pair") touching.Add(t);
  }
  std::printf("touching balls: %lld calls, %.2f%% within 1 px (hot-key), %.2f%% (automatic)\n", touching.calls,
              Share(touching.within, touching.calls), Share(touching.autoWithin, touching.calls));
  std::printf("shapes that are not balls taken by the automatic mode: %lld of %lld\n", shapesTaken, shapes);
  for (const auto& [kind, count] : takenByKind) std::printf("  %s: %lld\n", kind.c_str(), count);
  MeasureStyles(o);
  return 0;
}

}  // namespace
}  // namespace vyr

int main(int argc, char** argv) { return vyr::Main(argc, argv); }
