#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace vyr {

struct App;

struct Point16 {
  std::int16_t x = 0, y = 0;
  bool operator==(const Point16&) const = default;
};

// The aim in progress and what it remembers of the last ones.
struct AimState {
  ScreenPoint cursorPoint;   // screen pixels
  ScreenPoint currentBall;   // window-relative
  ScreenPoint previousBall;  // window-relative
  std::array<std::int16_t, 7> aimX{}, aimY{};  // aim point of each pocket entry, window-relative
  std::int16_t selectedPocket = 0;
  Point16 lastAimPoint;
  bool aimEngaged = false;
  bool ballOnThisTable = false;  // currentBall was found on the table the game shows now
  bool reboundMode = false;
  Point16 aimOffset;
  int aimLoopDepth = 0;  // aim-loop ticks under way (a tick can be inside the ball finder)
  int solveDepth = 0;    // solves under way (a solve can be inside the ball finder)
};

// Counts a piece of work as under way for as long as it runs, nesting included.
class UnderWay {
 public:
  explicit UnderWay(int& depth) : depth_(depth) { ++depth_; }
  ~UnderWay() { --depth_; }
  UnderWay(const UnderWay&) = delete;
  UnderWay& operator=(const UnderWay&) = delete;

 private:
  int& depth_;
};

void SolveAim(App& app);
// Puts the cursor on the aim point of a pocket entry plus the aim offset (16-bit sums; a
// position that does not fit is not applied).
void PutCursorOnAimPoint(App& app, std::size_t entry);
void ResetAim(App& app);
// The game closed, was minimised or shows another table: an aim under way ends. A table that may
// be another one (closed, another layout) also forgets the ball and the combination target.
void EndAimForTableChange(App& app, bool anotherTable);
void AimLoopTick(App& app);

}  // namespace vyr
