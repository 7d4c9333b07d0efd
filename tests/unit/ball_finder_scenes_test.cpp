// The ball finder on generated game windows: the layout's own empty table with shaded,
// anti-aliased balls at sub-pixel centres, as the game draws them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "table_scenes.h"
#include "unit/desk.h"

namespace vyr::testing {
namespace {

constexpr int kAuto = 0, kHotKey = 2;
constexpr int kLeft = 100, kTop = 50;

// The game window at (100, 50) showing a generated scene.
class SceneDesk {
 public:
  explicit SceneDesk(const scene::SceneMaker& maker) : layout_(static_cast<std::uint8_t>(maker.Layout())) {
    started_ = d_.Start();
    d_.app.detection.pic[layout_] = maker.Table();
    game_ = d_.AddGame({kLeft, kTop, kLeft + 1, kTop + 1});
    d_.app.tracking.tableType = layout_;
  }
  bool Started() const { return started_; }

  void Show(const scene::TableScene& s) {
    const int width = s.window.Width(), height = s.window.Height();
    d_.sim.MoveWindow(game_, {kLeft, kTop, kLeft + width, kTop + height});
    d_.sim.GetWindow(game_).content = s.window;
    d_.app.tracking.gameWindowRect = {kLeft, kTop, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)};
    d_.app.detection.ResizeCapture(width, height);
  }

  struct Answer {
    bool found;
    double x, y;  // window pixels
  };
  Answer Find(int x, int y, int mode) {
    d_.app.settings.option1 = mode;
    point_ = {kLeft + x, kTop + y};
    const ScreenPoint c = FindBall(d_.app, point_);
    return {d_.app.detection.ballFound, static_cast<double>(c.x - kLeft), static_cast<double>(c.y - kTop)};
  }

 private:
  Desk d_;
  std::uint8_t layout_;
  bool started_ = false;
  WindowId game_ = 0;
  ScreenPoint point_;
};

// Pixels inside a ball to point at: its centre's pixel and four around it, a little over half a
// radius out, each time in other directions.
std::vector<std::pair<int, int>> PointsOn(const scene::PlacedBall& b, double radius) {
  std::vector<std::pair<int, int>> points{{static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y))}};
  const double turn = b.x + b.y;  // any angle, fixed by the ball
  for (int k = 0; k < 4; ++k) {
    const double a = turn + k * 3.14159265358979 / 2;
    points.emplace_back(static_cast<int>(std::lround(b.x + 0.6 * radius * std::cos(a))),
                        static_cast<int>(std::lround(b.y + 0.6 * radius * std::sin(a))));
  }
  return points;
}

// Every ball of the scene, pointed at anywhere on it, is found within a pixel of its centre, in
// the hot-key mode and in the automatic mode (its size band included; the right-button mode
// searches as the hot-key mode does).
void ExpectEveryBallFound(SceneDesk& desk, const scene::TableScene& s, double radius) {
  ASSERT_FALSE(s.balls.empty()) << s.kind;
  desk.Show(s);
  for (const scene::PlacedBall& b : s.balls) {
    for (const auto& [x, y] : PointsOn(b, radius)) {
      for (const int mode : {kHotKey, kAuto}) {
        const SceneDesk::Answer a = desk.Find(x, y, mode);
        EXPECT_TRUE(a.found && std::fabs(a.x - b.x) <= 1 && std::fabs(a.y - b.y) <= 1)
            << s.kind << " layout " << s.layout << " ball (" << b.x << ", " << b.y << ") point (" << x << ", " << y
            << ") mode " << mode << ": " << (a.found ? "found" : "none") << " (" << a.x << ", " << a.y << ")";
      }
    }
  }
}

class EachLayout : public ::testing::TestWithParam<int> {};

// The automatic mode's size band takes anti-aliased balls of the layout's size whose centres lie
// between pixels, alone and against the cushions, and turns down what is not a ball.
TEST_P(EachLayout, SizeBandTakesBallsAndTurnsDownOtherShapes) {
  scene::SceneMaker maker(GetParam(), 7);
  SceneDesk desk(maker);
  ASSERT_TRUE(desk.Started());
  for (int i = 0; i < 2; ++i) ExpectEveryBallFound(desk, maker.Isolated(8), maker.Radius());
  for (int i = 0; i < 2; ++i) ExpectEveryBallFound(desk, maker.AgainstCushions(8), maker.Radius());
  ExpectEveryBallFound(desk, maker.NearPockets(), maker.Radius());

  std::vector<scene::SceneMaker::Shape> shapes;
  const scene::TableScene notBalls = maker.NotBalls(&shapes);
  desk.Show(notBalls);
  // Rectangles, long bars, tiny marks, a diamond, text, balls of other sizes, the table's pockets.
  ASSERT_GE(shapes.size(), 15u);
  for (const auto& shape : shapes) EXPECT_FALSE(desk.Find(shape.x, shape.y, kAuto).found) << shape.kind;
}

// Touching balls: each ball is found, wherever on it the point lies, and not the middle of the
// group. Pairs every fifteen degrees, clusters of three to seven, a ball surrounded by six, a
// pair against a cushion and pairs next to pockets.
TEST_P(EachLayout, TouchingBallsAreFoundOneByOne) {
  scene::SceneMaker maker(GetParam(), 11);
  SceneDesk desk(maker);
  ASSERT_TRUE(desk.Started());
  for (int degrees = 0; degrees < 360; degrees += 15) ExpectEveryBallFound(desk, maker.Pair(degrees + 0.37), maker.Radius());
  for (int count = 3; count <= 7; ++count) ExpectEveryBallFound(desk, maker.Cluster(count), maker.Radius());
  ExpectEveryBallFound(desk, maker.Flower(), maker.Radius());
  ExpectEveryBallFound(desk, maker.PairAgainstCushion(), maker.Radius());
  ExpectEveryBallFound(desk, maker.PairNearPocket(2), maker.Radius());
  ExpectEveryBallFound(desk, maker.PairNearPocket(4), maker.Radius());
}

// Balls drawn otherwise than the game's own build draws them (flat, one colour; an edge blended
// by distance to half a pixel beyond the radius, or not blended): every ball of the layout's
// radius is found in the automatic mode too, wherever its centre falls between pixels.
TEST_P(EachLayout, TheAutomaticModeTakesBallsOfTheLayoutsRadiusHoweverDrawn) {
  using scene::BallEdge;
  scene::SceneMaker maker(GetParam(), 13);
  SceneDesk desk(maker);
  ASSERT_TRUE(desk.Started());
  for (const scene::BallDrawing drawing : {scene::BallDrawing{true, BallEdge::Covered}, scene::BallDrawing{false, BallEdge::HalfPixel},
                                           scene::BallDrawing{true, BallEdge::HalfPixel}, scene::BallDrawing{true, BallEdge::Hard}}) {
    SCOPED_TRACE(::testing::Message() << "flat " << drawing.flat << " edge " << static_cast<int>(drawing.edge));
    maker.SetStyle({1.0, drawing});
    ExpectEveryBallFound(desk, maker.Isolated(8), maker.BallRadius());
    ExpectEveryBallFound(desk, maker.AgainstCushions(8), maker.BallRadius());
    ExpectEveryBallFound(desk, maker.Pair(33.3), maker.BallRadius());
  }
}

// However wide the blend of a ball's edge (a soft edge spread over two or three pixels), a lone ball
// of the layout's radius is found in the automatic mode; a ball of another size, however blended,
// is not: the size is where the blend is halfway, not where it ends. (A ball of nearly the cloth's
// green shows no halfway to tell: it is weighed where its pixels stop differing, as ever.)
TEST_P(EachLayout, TheAutomaticModeWeighsTheMiddleOfABlendedEdge) {
  using scene::BallEdge;
  scene::SceneMaker maker(GetParam(), 19);
  SceneDesk desk(maker);
  ASSERT_TRUE(desk.Started());
  for (const double width : {2.0, 3.0}) {
    for (const bool flat : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "blend " << width << " flat " << flat);
      scene::BallDrawing drawing{flat, BallEdge::HalfPixel};
      drawing.blendWidth = width;
      maker.SetStyle({1.0, drawing});
      ExpectEveryBallFound(desk, maker.Isolated(8), maker.BallRadius());
      for (const double scale : {0.85, 1.15}) {
        maker.SetStyle({scale, drawing});
        const scene::TableScene s = maker.Isolated(8);
        desk.Show(s);
        for (const scene::PlacedBall& b : s.balls) {
          const Colour c = b.look.colour;
          if (GreenOf(c) > RedOf(c) && GreenOf(c) > BlueOf(c)) continue;
          const int x = static_cast<int>(std::lround(b.x)), y = static_cast<int>(std::lround(b.y));
          EXPECT_TRUE(desk.Find(x, y, kHotKey).found) << "scale " << scale;
          EXPECT_FALSE(desk.Find(x, y, kAuto).found) << "scale " << scale << " ball (" << b.x << ", " << b.y << ")";
        }
      }
    }
  }
}

// Balls from 92 % to 108 % of the layout's radius: alone and touching, each is found within a
// pixel in both modes; shapes of other sizes are still turned down by the automatic mode.
TEST_P(EachLayout, BallsALittleSmallerOrLargerAreFoundAloneAndTouching) {
  scene::SceneMaker maker(GetParam(), 17);
  SceneDesk desk(maker);
  ASSERT_TRUE(desk.Started());
  for (const double scale : {0.92, 1.08}) {
    for (const scene::BallDrawing drawing : {scene::BallDrawing{}, scene::BallDrawing{true, scene::BallEdge::HalfPixel}}) {
      SCOPED_TRACE(::testing::Message() << "scale " << scale << " flat " << drawing.flat);
      maker.SetStyle({scale, drawing});
      ExpectEveryBallFound(desk, maker.Isolated(8), maker.BallRadius());
      for (int degrees = 0; degrees < 360; degrees += 75) {
        ExpectEveryBallFound(desk, maker.Pair(degrees + 0.37), maker.BallRadius());
      }
      ExpectEveryBallFound(desk, maker.Cluster(4), maker.BallRadius());
      ExpectEveryBallFound(desk, maker.PairAgainstCushion(), maker.BallRadius());
    }
  }
  maker.SetStyle({});
  std::vector<scene::SceneMaker::Shape> shapes;
  desk.Show(maker.NotBalls(&shapes));
  for (const auto& shape : shapes) EXPECT_FALSE(desk.Find(shape.x, shape.y, kAuto).found) << shape.kind;
}

INSTANTIATE_TEST_SUITE_P(Layouts, EachLayout, ::testing::Values(1, 2, 3, 4),
                         [](const ::testing::TestParamInfo<int>& layout) { return "Layout" + std::to_string(layout.param); });

}  // namespace
}  // namespace vyr::testing
