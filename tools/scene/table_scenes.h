#pragma once

// Generated game windows for measuring the ball finder: a layout's empty table (drawn by the
// asset generator, so that the finder's reference picture is exactly what lies beneath) with
// shaded, anti-aliased balls at sub-pixel centres: alone, against a cushion, near a pocket, in
// touching pairs at any angle and in touching clusters. Also shapes that are not balls. Native
// only (the tests, the benchmarks and the comparison of vyr-cli runs use it).

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ball_art.h"
#include "image/image.h"
#include "make_assets.h"

namespace vyr::scene {

struct PlacedBall {
  double x = 0, y = 0;  // the centre in window pixels; pixel (x, y) is the unit square centred on (x, y)
  BallLook look;
  double radius = 0;    // as drawn; 0 until the scene is drawn
};

// How the balls of the scenes are drawn: their size against the layout's radius, and their
// picture (shaded with a covered edge, as the game draws them, unless said otherwise).
struct BallStyle {
  double scale = 1.0;
  BallDrawing drawing;
};

// One generated game window: the table with its balls from the window's top-left corner.
struct TableScene {
  int layout = 0;
  std::string kind;
  Image window;                   // the window's pixels (the picture over a taller window)
  std::vector<PlacedBall> balls;  // every ball drawn, in drawing order
};

// The height of the game window of a layout: 600 for the 800-wide tables, 768 for the others.
int WindowHeight(int layout);

class SceneMaker {
 public:
  // The empty table of `layout` (1 to 4); the seed makes every scene repeatable.
  SceneMaker(int layout, std::uint32_t seed);

  int Layout() const { return layout_; }
  double Radius() const { return radius_; }  // the layout's ball radius
  // The balls of the scenes made from now on; their radius is the layout's times the scale.
  void SetStyle(const BallStyle& style) {
    style_ = style;
    ballRadius_ = radius_ * style.scale;
  }
  double BallRadius() const { return ballRadius_; }
  // The reference picture of the layout: the empty table.
  const Image& Table() const { return table_.image; }

  // `count` balls, each at least four radii from every other and clear of cushions and pockets.
  TableScene Isolated(int count);
  // Balls that touch a straight stretch of cushion, one on each side of the table and more.
  TableScene AgainstCushions(int count);
  // Balls whose centre lies within two and a half radii of a pocket point.
  TableScene NearPockets();
  // Two touching balls, the second at `degrees` from the first (0: to the right, 90: below),
  // `gap` pixels of cloth between their edges (0: touching).
  TableScene Pair(double degrees, double gap = 0.0);
  // `count` (3 to 7) balls grown at random, each new one touching one already placed.
  TableScene Cluster(int count);
  // Seven balls in a tight hexagonal flower: the middle one touches all six.
  TableScene Flower();
  // A ball touching a cushion and a second ball touching it.
  TableScene PairAgainstCushion();
  // Two touching balls next to a pocket, the first within two radii of the pocket point.
  TableScene PairNearPocket(int pocket);

  // Shapes that are not balls, drawn on the cloth, each with a point on it.
  struct Shape {
    std::string kind;
    int x = 0, y = 0;  // a window point on the shape
  };
  TableScene NotBalls(std::vector<Shape>* shapes);

  std::mt19937& Random() { return random_; }

 private:
  bool FitsOnCloth(double x, double y, bool allowPocket) const;
  bool ClearOf(const std::vector<PlacedBall>& balls, double x, double y, double distance) const;
  PlacedBall RandomBall(double x, double y);
  bool RandomFreeCentre(const std::vector<PlacedBall>& balls, double clearance, double* x, double* y);
  TableScene Draw(std::string kind, std::vector<PlacedBall> balls) const;
  double Uniform(double low, double high);

  int layout_;
  double radius_;
  BallStyle style_;
  double ballRadius_;  // the balls' own
  assets::TablePicture table_;
  std::mt19937 random_;
  // The cloth's edges along the straight stretches of cushion: the first row or column of cloth.
  int clothTop_ = 0, clothBottom_ = 0, clothLeft_ = 0, clothRight_ = 0;
};

}  // namespace vyr::scene
