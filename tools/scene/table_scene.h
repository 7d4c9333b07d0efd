#pragma once

// Generated tables for the tests and benchmarks of the all-ball detector: the empty table of a
// layout with shaded balls drawn on it, isolated, touching, in a rack, against cushions and partly
// hidden at a pocket, and what was drawn where.

#include <cstdint>
#include <vector>

#include "ball_art.h"
#include "image/image.h"

namespace vyr::scene {

struct TrueBall {
  double x = 0, y = 0;  // the centre, window pixels
  BallLook look;
  bool cue = false;
  bool partial = false;  // part of it hidden under the cushions at a pocket
};

struct TableShot {
  Image frame;  // the game window's pixels: the reference picture with the balls on it
  std::vector<TrueBall> balls;
};

struct TableRecipe {
  int balls = 18;         // how many in all
  bool cueBall = true;    // one of them is the cue ball
  int rack = 6;           // balls in one touching triangle: 0, 3, 6, 10 or 15
  int pairs = 2;          // touching pairs
  int cushions = 3;       // balls against a cushion
  int pockets = 1;        // balls partly hidden at a pocket's mouth
  bool lines = false;     // a guide line and a cue stick over the table
  std::uint32_t seed = 1;
};

// The cloth of a layout as its picture draws it (window pixels, edges included), from the pocket
// table: a ball's edge meets a cushion at these edges.
struct ClothEdges {
  int left = 0, top = 0, right = 0, bottom = 0;
};
ClothEdges ClothOf(int layout);

// Draws a table after the recipe onto a copy of `reference` (the empty table of `layout`, 1 to 4),
// its balls drawn as `drawing` says (shaded and anti-aliased at their centres unless told). Balls
// that do not fit are left out, so `balls` may hold fewer than asked for.
TableShot GenerateTable(const Image& reference, int layout, const TableRecipe& recipe, const BallDrawing& drawing = {});

}  // namespace vyr::scene
