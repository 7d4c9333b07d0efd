#pragma once

// Finding the balls on the table in one still scene without a picture of the empty table (the
// learner has no right one yet). A ball is a disc of the layout's radius with a closed edge: the
// colour changes fast all along its rim, whatever lies beyond it. That holds for a ball of the
// cloth's colour too (its shading darkens one side and lights the other), for touching balls (the
// seam their shading makes where they meet), against a cushion and in a pocket's jaw (the part
// that shows). Candidates come from the edges of a half-resolution picture, each voting for the
// point a radius away across it; each candidate is then judged by its rim at full resolution
// (rim_fit.h), which also places its centre to a fraction of a pixel. Round artwork of a ball's
// size is found as well; the learner decides what to do with it.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "image/image.h"
#include "learning/rim_fit.h"
#include "learning/sample_mask.h"
#include "platform/platform.h"

namespace vyr {

struct RestingBall {
  double x = 0, y = 0;  // the centre, picture pixels, to a fraction of a pixel
  int rim = 0;          // how many of the rays round it meet the rim's edge at the radius
  double spread = 0;    // how far those edges lie from one circle (root mean square, pixels)
  // How far the centre may be off, judged by how many edges placed it and how well they agree.
  double Uncertainty() const;
};

// Working space kept between scenes.
struct RestingBallWork {
  std::array<std::vector<std::int16_t>, 3> planes;  // half-resolution picture: red, green, blue of 2 x 2 pixels summed
  std::vector<std::uint8_t> hiddenCell;             // a cell holds a hidden pixel
  std::vector<std::int32_t> trace;                  // each cell's gradient: its square
  std::vector<float> votes, summed;                 // votes for centres, and summed over 3 x 3 cells
  struct Candidate {
    float votes = 0;
    int cell = 0;
  };
  std::vector<Candidate> candidates;
  std::vector<RimFit> fits;
  std::vector<std::pair<double, double>> seeds;  // places between touching balls to look at
};

// The box holding every box of `centres`, clipped to a frame `width` x `height`.
PixelBox CentresBox(const std::vector<PixelBox>& centres, int width, int height);

// Gives `work` the size that finding balls in `centres` of a frame `width` x `height` needs, so
// that the first scene does not wait for fresh memory.
void PrepareRestingBallWork(RestingBallWork& work, const std::vector<PixelBox>& centres, double radius, int width, int height);

// What counts as an edge on this cloth, measured on the whole table so that a small part of it
// (round a ball that moved) is judged as the whole is: the least gradient of a half-resolution
// cell that may vote for a centre, and the least change across a ball's rim (rim_fit.h).
struct ClothTexture {
  double gradient = 0;
  double edge = 0;
};
ClothTexture MeasureCloth(const Image& frame, const SampleMask& hidden, PixelBox area);

// The balls of radius `radius` (picture pixels) whose centres lie in one of `centres` (boxes of
// the frame: where a ball on the cloth may lie, and around each pocket's point for a ball in its
// jaw). Pixels left out by `hidden` show nothing. At most one ball within 1.3 radii of another.
std::vector<RestingBall> FindRestingBalls(const Image& frame, const std::vector<PixelBox>& centres, double radius,
                                          const SampleMask& hidden, const ClothTexture& cloth, RestingBallWork& work);
// The same, the cloth measured over the boxes.
std::vector<RestingBall> FindRestingBalls(const Image& frame, const std::vector<PixelBox>& centres, double radius,
                                          const SampleMask& hidden, RestingBallWork& work);

}  // namespace vyr
