#pragma once

// What lies on the table in a still scene, as far as the learner can tell without a right picture
// of the empty table: the balls at rest, found by their rims (resting_balls.h) or still where the
// last scene had them, and whatever else changed since the last scene that no ball explains (the
// game's cue and its guide line held still while the player thinks, a ball the finding missed as
// it moved). None of it may vote for the table in this scene.

#include <cstdint>
#include <span>
#include <vector>

#include "image/image.h"
#include "learning/resting_balls.h"
#include "learning/sample_mask.h"
#include "platform/platform.h"

namespace vyr {

struct LearnGeometry;

// The pixels a ball at a centre covers: every pixel whose square comes within `radius` of the
// centre, sampled as the game's blending samples it. Where the centre's uncertainty leaves that
// open, the cloth seen there before decides.
// Pixels this far beyond the radius still belong to the ball when they differ from the cloth the
// learner has already seen there (an edge blended wider than usual).
inline constexpr double kFootprintReach = 2.0;

// Whether a ball found at a centre (radius `radius`) covers pixel (x, y), as the game's blending
// samples the pixel, the centre's uncertainty given the benefit of the doubt.
bool Touches(const RestingBall& ball, double radius, int x, int y);

class SceneObjects {
 public:
  // Forgets the last scene: the next one is looked at as if it were the first.
  void Reset();
  // Sizes the working space for scenes of `geometry`'s picture ahead of the first one;
  // `reference` (kept, and not owned) is the table's picture as known without a scene (the
  // built-in one, or an empty picture), by which a disc printed on the cloth is told from a ball
  // (printed_disc.h).
  void Prepare(const LearnGeometry& geometry, const Image* reference);

  // Looks at a new still scene `frame` (pixels that `hidden` leaves out show nothing): adds to
  // `balls` the pixels of the balls at rest, to `changes` what else changed since the last scene,
  // hidden then or not (both masks of the frame's size). `votes` is the learner's vote per pixel
  // (lead << 24 | colour): where it already knows the cloth, a pixel at a ball's rim that shows
  // exactly that cloth is no part of the ball, and one a little beyond that does not is. The scene
  // becomes the last scene.
  void Look(const Image& frame, const SampleMask& hidden, const LearnGeometry& geometry, std::span<const std::uint32_t> votes,
            SampleMask& balls, SampleMask& changes);

  // The balls in `box` of a frame that is no scene (a trigger's copy round the cursor), found as in
  // the scenes; none before the first scene.
  std::vector<RestingBall> FindIn(const Image& frame, const SampleMask& hidden, const LearnGeometry& geometry, PixelBox box,
                                  std::span<const std::uint32_t> votes);

  // Whether `frame` (a trigger's copy, holding the ball's box) still shows a ball of the last scene
  // as that scene did, its disc hardly changed.
  bool StillThere(const Image& frame, const RestingBall& ball, double radius) const;

  // The balls of the last scene (found, or still where the scene before had them), and how many
  // discs of a ball's size it showed printed on the cloth (which vote as the table does).
  const std::vector<RestingBall>& Balls() const { return balls_; }
  // Pixels at the very edge of the last scene's balls, never seen without them, that look like the
  // cloth beyond: left out of the vote with the balls, and shown as they are in the picture the
  // finder compares with (picture indices).
  const std::vector<std::uint32_t>& PresumedCloth() const { return presumed_; }
  int ArtworkDiscs() const { return artwork_; }
  // Pixels of the last scene left out as changed since the scene before, not by a ball.
  long long ChangedPixels() const { return changed_; }

 private:
  struct Standing {
    RestingBall ball;
    bool printed = false;    // a disc printed on the cloth, no ball
    bool unchanged = false;  // in the scene being looked at: nothing round it changed
  };
  // Whether the disc is printed on the cloth.
  bool Printed(const Image& frame, const SampleMask& hidden, const RestingBall& ball, double radius,
               std::span<const std::uint32_t> votes) const;

  // Whether the pixels round a ball of the last scene are the same in `frame`; whether its own
  // disc mostly is.
  bool Unchanged(const Image& frame, const SampleMask& hidden, const RestingBall& ball, double radius) const;
  bool MostlySame(const Image& frame, const SampleMask& hidden, const RestingBall& ball, double radius) const;
  void AddFootprint(const Image& frame, const SampleMask& hidden, const RestingBall& ball, double radius,
                    std::span<const std::uint32_t> votes, SampleMask& mask);
  // The tiles of the reach in which the frame differs from the last scene (a pixel changed, or is
  // hidden now or was then), and the boxes in which balls must be looked for again because of them.
  static constexpr int kTile = 16, kBlock = 4;
  void MarkChangedTiles(const Image& frame, const SampleMask& seen, PixelBox reach, double radius);
  // How much neighbouring pixels of the cloth differ, per channel (red, green, blue), at most but
  // for a few in ten: the texture of the cloth.
  void MeasureTexture(const Image& frame, const SampleMask& hidden, PixelBox area);
  // Marks the tiles under a disc as ones in which a ball may have come or gone.
  void MarkArrival(PixelBox reach, const RestingBall& ball, double radius);
  std::vector<PixelBox> ChangedRegions(PixelBox reach, double radius) const;

  const Image* reference_ = nullptr;
  bool hasPrevious_ = false;
  Image previous_;               // the last scene
  SampleMask previousHidden_;    // what was hidden in it
  std::vector<Standing> standing_;
  std::vector<RestingBall> balls_;
  std::vector<std::uint32_t> presumed_;
  int artwork_ = 0;
  long long changed_ = 0;
  RestingBallWork work_;
  SampleMask explained_;  // working space: pixels a ball accounts for
  ClothTexture cloth_;    // measured on the first scene
  int texture_[3] = {0, 0, 0};
  std::vector<int> differences_[3];  // working space of MeasureTexture
  std::vector<std::uint8_t> changedTiles_, arrivalTiles_;
  std::vector<std::int32_t> blockSums_;  // changed 4 x 4 blocks, summed over the reach
  int tilesWide_ = 0, tilesHigh_ = 0;
};

}  // namespace vyr
