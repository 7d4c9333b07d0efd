#pragma once

// A game played on the table, shot after shot, as a replay of an ordinary game looks: the first
// shot breaks the rack; every later shot moves the cue ball and one object ball (now and then a
// second one a little), pockets the object ball more often than not and leaves every other ball
// where it is. In snooker a potted colour goes back to its spot while reds remain. Before each
// shot the player holds the cue still over the table for a while, changing its angle once or
// twice. Plain C++ and repeatable for a seed, so that the practice table and the tests play the
// same game.

#include <cstdint>
#include <vector>

#include "placement.h"
#include "table_geometry.h"

namespace vyr::scene {

// In percent: how often a shot pockets its object ball, and how often it moves a second one.
inline constexpr int kPotPercent = 60;
inline constexpr int kSecondBallPercent = 25;
// How far a second ball is pushed, in radii at most; and how far an object ball that stays on the
// table travels, in radii at most.
inline constexpr double kSecondBallPushRadii = 2.5;
inline constexpr double kObjectTravelRadii = 14.0;

// What one shot did.
struct ShotResult {
  int number = 0;              // 1 for the first shot (the break), then 2, 3, ...
  bool broke = false;          // the shot broke the rack
  bool racked = false;         // no object ball was left: the shot racked the balls anew
  std::vector<int> moved;      // the balls that left their place, pocketed or not, the cue ball first
  std::vector<int> pocketed;   // the balls that left the table for good
  std::vector<int> respotted;  // snooker colours pocketed and put back on (or next to) a spot
};

// One still position of the cue before a shot: from `at` (a share of the wait between two shots,
// 0 to 1) on, the cue lies behind the cue ball, its aim line towards `aim` (window pixels).
struct CueHold {
  double at = 0;
  BallCentre aim;
};

class Game {
 public:
  // The game on `table`, its balls kept inside `visible` (the window) as well as the table's field;
  // it starts racked.
  Game(const TableGeometry& table, PixelRect visible, std::uint32_t seed);

  // Every ball of the set, index as in the set; a pocketed ball keeps its last place.
  const std::vector<BallCentre>& Balls() const { return balls_; }
  // Which balls are on the table.
  const std::vector<bool>& OnTable() const { return onTable_; }
  int ShotsPlayed() const { return shots_; }

  // Plays the next shot.
  ShotResult Shoot();
  // Where the player holds the cue while waiting for the next shot: two or three still positions,
  // the first after a while without a cue, at growing shares of the wait.
  std::vector<CueHold> CueHolds();

 private:
  ShotResult Break(ShotResult shot);
  ShotResult Rack(ShotResult shot);
  int ChooseObjectBall();
  int ChooseSecondBall(int object);
  // A free place for ball `index` (taken off the table meanwhile) within `farthest` of `from` and
  // at least `nearest` from it; false when none was found (the ball then stays where it was).
  bool MoveTo(int index, BallCentre from, double nearest, double farthest);
  bool Free(const BallCentre& c, int except) const;
  bool Respot(int colour);
  bool ObjectBallsLeft() const;
  bool RedsLeft() const;

  TableGeometry table_;
  PixelRect box_;  // where a centre may lie
  Random random_;
  std::vector<BallCentre> balls_;
  std::vector<bool> onTable_;
  int shots_ = 0;
  bool breakNext_ = true;
  int next_ = -1;  // the object ball chosen for the next shot (the cue aims at it), or -1
};

}  // namespace vyr::scene
