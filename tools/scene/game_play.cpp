#include "game_play.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vyr::scene {
namespace {

// Random places tried for one ball before it stays where it is.
constexpr int kTries = 4000;

double Distance(const BallCentre& a, const BallCentre& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A whole number from 0 to 99, for odds in percent.
bool Chance(Random& random, int percent) { return random.Between(0, 99) < percent; }

}  // namespace

Game::Game(const TableGeometry& table, PixelRect visible, std::uint32_t seed)
    : table_(table), box_(CentreBox(table, visible)), random_(seed) {
  ShotResult ignored;
  Rack(ignored);
  shots_ = 0;
}

bool Game::Free(const BallCentre& c, int except) const {
  if (c.x < box_.left || c.x > box_.right || c.y < box_.top || c.y > box_.bottom) return false;
  for (std::size_t j = 0; j < balls_.size(); ++j) {
    if (static_cast<int>(j) == except || !onTable_[j]) continue;
    if (!KeepApart(balls_[j], c, table_.radius)) return false;
  }
  return true;
}

bool Game::MoveTo(int index, BallCentre from, double nearest, double farthest) {
  const auto i = static_cast<std::size_t>(index);
  const PixelRect square{std::max(box_.left, static_cast<int>(std::ceil(from.x - farthest))),
                         std::max(box_.top, static_cast<int>(std::ceil(from.y - farthest))),
                         std::min(box_.right, static_cast<int>(std::floor(from.x + farthest))),
                         std::min(box_.bottom, static_cast<int>(std::floor(from.y + farthest)))};
  if (square.Empty()) return false;
  for (int t = 0; t < kTries; ++t) {
    const BallCentre c{static_cast<double>(random_.Between(square.left, square.right)),
                       static_cast<double>(random_.Between(square.top, square.bottom))};
    const double d = Distance(c, from);
    if (d < nearest || d > farthest || !Free(c, index)) continue;
    balls_[i] = c;
    onTable_[i] = true;
    return true;
  }
  return false;
}

bool Game::ObjectBallsLeft() const {
  return std::any_of(onTable_.begin() + 1, onTable_.end(), [](bool on) { return on; });
}

bool Game::RedsLeft() const {
  if (table_.set != BallSet::Snooker) return false;
  return std::any_of(onTable_.begin() + 1, onTable_.begin() + kYellow, [](bool on) { return on; });
}

ShotResult Game::Rack(ShotResult shot) {
  balls_ = scene::Rack(table_);
  onTable_.assign(balls_.size(), true);
  breakNext_ = true;
  next_ = -1;
  shot.racked = true;
  for (std::size_t i = 0; i < balls_.size(); ++i) shot.moved.push_back(static_cast<int>(i));
  return shot;
}

ShotResult Game::Break(ShotResult shot) {
  breakNext_ = false;
  next_ = -1;
  shot.broke = true;
  // The cue ball and the pack scatter; snooker's colours stay on their spots.
  const int scattered = table_.set == BallSet::Snooker ? kYellow : static_cast<int>(balls_.size());
  for (int i = 0; i < scattered; ++i) onTable_[static_cast<std::size_t>(i)] = false;
  const double anywhere = std::hypot(box_.right - box_.left, box_.bottom - box_.top) + 1.0;
  for (int i = 0; i < scattered; ++i) {
    const auto at = static_cast<std::size_t>(i);
    shot.moved.push_back(i);
    // A ball that finds no room (never seen on the tables here) leaves the table: it may not
    // stay in the pack, where another may now lie.
    if (!MoveTo(i, balls_[at], 0.0, anywhere)) shot.pocketed.push_back(i);
  }
  // An 8-ball break often pockets a ball or two, never the 8.
  if (table_.set == BallSet::EightBall) {
    const int pocketed = random_.Between(0, 2);
    for (int n = 0; n < pocketed; ++n) {
      int ball = random_.Between(1, 15);
      if (ball == 8 || !onTable_[static_cast<std::size_t>(ball)]) continue;
      onTable_[static_cast<std::size_t>(ball)] = false;
      shot.pocketed.push_back(ball);
    }
  }
  return shot;
}

int Game::ChooseObjectBall() {
  std::vector<int> candidates;
  const int size = static_cast<int>(balls_.size());
  const bool snooker = table_.set == BallSet::Snooker;
  if (snooker && RedsLeft()) {
    // A red most of the time, now and then a colour (as after a red is potted).
    const bool red = Chance(random_, 70);
    for (int i = red ? 1 : kYellow; i < (red ? kYellow : size); ++i) {
      if (onTable_[static_cast<std::size_t>(i)]) candidates.push_back(i);
    }
  } else if (snooker) {
    // The colours in their order.
    for (int i = kYellow; i < size && candidates.empty(); ++i) {
      if (onTable_[static_cast<std::size_t>(i)]) candidates.push_back(i);
    }
  } else {
    for (int i = 1; i < size; ++i) {
      if (onTable_[static_cast<std::size_t>(i)] && i != 8) candidates.push_back(i);
    }
    if (candidates.empty() && onTable_[8]) candidates.push_back(8);  // the 8 last
  }
  if (candidates.empty()) return -1;
  return candidates[static_cast<std::size_t>(random_.Between(0, static_cast<int>(candidates.size()) - 1))];
}

int Game::ChooseSecondBall(int object) {
  // The object ball's nearest neighbour on the table takes a kiss.
  int best = -1;
  double bestDistance = 0;
  for (int i = 1; i < static_cast<int>(balls_.size()); ++i) {
    if (i == object || !onTable_[static_cast<std::size_t>(i)]) continue;
    const double d = Distance(balls_[static_cast<std::size_t>(i)], balls_[static_cast<std::size_t>(object)]);
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

bool Game::Respot(int colour) {
  const SnookerSpots spots = SnookerSpotsOf(table_.cloth);
  const std::array<BallCentre, 6> spotOf = {spots.yellow, spots.green, spots.brown,
                                            spots.blue,   spots.pink,  spots.black};
  const auto own = static_cast<std::size_t>(colour - kYellow);
  const auto at = static_cast<std::size_t>(colour);
  // Its own spot, else the highest free one, else as near its own spot as it can be, towards the
  // top cushion first.
  std::vector<BallCentre> wanted = {spotOf[own]};
  for (std::size_t s = spotOf.size(); s-- > 0;) wanted.push_back(spotOf[s]);
  for (int step = 1; step <= static_cast<int>(8.0 * table_.radius); ++step) {
    wanted.push_back({spotOf[own].x + step, spotOf[own].y});
    wanted.push_back({spotOf[own].x - step, spotOf[own].y});
  }
  for (const BallCentre& c : wanted) {
    if (Free(c, colour)) {
      balls_[at] = c;
      onTable_[at] = true;
      return true;
    }
  }
  return false;
}

ShotResult Game::Shoot() {
  ShotResult shot;
  shot.number = ++shots_;
  if (breakNext_) return Break(shot);
  const int object = next_ >= 0 && onTable_[static_cast<std::size_t>(next_)] ? next_ : ChooseObjectBall();
  next_ = -1;
  if (object < 0) return Rack(shot);
  const auto o = static_cast<std::size_t>(object);
  const BallCentre objectFrom = balls_[o];
  const bool pot = Chance(random_, kPotPercent);
  const int second = Chance(random_, kSecondBallPercent) ? ChooseSecondBall(object) : -1;
  const double r = table_.radius;
  const double anywhere = std::hypot(box_.right - box_.left, box_.bottom - box_.top) + 1.0;

  // The object ball leaves its place first, so that the others may roll through it.
  onTable_[o] = false;
  const bool kissed =
      second >= 0 && MoveTo(second, balls_[static_cast<std::size_t>(second)], 0.5 * r, kSecondBallPushRadii * r);
  if (MoveTo(0, balls_[0], 2.0 * r, anywhere)) shot.moved.push_back(0);
  shot.moved.push_back(object);
  if (kissed) shot.moved.push_back(second);
  if (pot) {
    if (object >= kYellow && RedsLeft() && Respot(object)) {
      shot.respotted.push_back(object);
    } else {
      shot.pocketed.push_back(object);
    }
  } else if (!MoveTo(object, objectFrom, 2.0 * r, kObjectTravelRadii * r)) {
    balls_[o] = objectFrom;  // nowhere to go: it stays (its old place is still free)
    onTable_[o] = true;
  }
  return shot;
}

std::vector<CueHold> Game::CueHolds() {
  int target = -1;
  if (breakNext_) {
    target = 1;  // the pack's apex ball
  } else {
    next_ = ChooseObjectBall();
    target = next_;
  }
  if (target < 0 || !onTable_[0]) return {};  // the balls are racked anew: nothing to aim at
  const BallCentre cue = balls_[0];
  const BallCentre object = balls_[static_cast<std::size_t>(target)];
  const double length = std::max(Distance(cue, object), 1.0);
  // Across the line from the cue ball to the object ball.
  const double ax = -(object.y - cue.y) / length, ay = (object.x - cue.x) / length;
  const double r = table_.radius;
  const int holds = random_.Between(2, 3);
  std::vector<CueHold> result;
  double offset = random_.Between(-15, 15) / 10.0 * r;
  const double step = random_.Between(6, 12) / 10.0 * r * (random_.Between(0, 1) == 0 ? 1.0 : -1.0);
  // In percent of the wait: the cue comes after about half of it, the changes follow.
  const int lows[3] = {45, holds == 2 ? 70 : 62, 80};
  const int highs[3] = {55, holds == 2 ? 85 : 70, 90};
  for (int k = 0; k < holds; ++k) {
    result.push_back({random_.Between(lows[k], highs[k]) / 100.0, {object.x + ax * offset, object.y + ay * offset}});
    offset += step;
  }
  return result;
}

}  // namespace vyr::scene
