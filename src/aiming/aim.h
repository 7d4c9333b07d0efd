#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "aiming/planner.h"
#include "aiming/suggest.h"
#include "image/image.h"
#include "platform/platform.h"

namespace vyr {

struct App;

struct Point16 {
  std::int16_t x = 0, y = 0;
  bool operator==(const Point16&) const = default;
};

// A bank shot offered as one more aim point while the smart pocket choice is on.
struct BankAim {
  std::int16_t pocket = 0;  // 1 to 6
  Cushion cushion = Cushion::None;
  Point16 aim;        // its ghost-ball point, window-relative
  Vec2 cushionPoint;  // where the object ball meets the cushion
};

// What the smart pocket choice keeps for the aim in progress: the balls seen at the solve, and
// the shots planned from them for the current ball and pockets.
struct SmartAim {
  bool ready = false;  // the last solve saw the table with a cue ball and the object ball
  Vec2 cue;
  std::vector<Vec2> others;  // every ball but the cue ball and the object ball
  std::vector<PlannedShot> shots;
  std::vector<BankAim> banks;  // the bank shots offered as aim points: the possible and clear ones
  Cushion selectedCushion = Cushion::None;  // not None: the selected pocket is played off this cushion
  // F10's best shots on the table, easiest first, and the one its aim shows. Its plan counts
  // whatever the smart pocket setting says; a solve's look at the table forgets it.
  bool suggested = false;
  std::vector<SuggestedShot> suggestions;
  std::vector<Vec2> suggestedObjects;  // the object ball of each shot
  std::vector<Vec2> suggestedBalls;    // every ball seen but the cue ball
  std::size_t shownSuggestion = 0;
};

// What an aim saw of its ball: the ball's disc, pixel for pixel, in the copy it was found in.
struct BallLook {
  std::int64_t x = 0, y = 0;   // the ball's centre, window-relative
  int reach = 0;               // the pixels within this distance of the centre; 0: nothing seen
  std::vector<Colour> pixels;  // row by row over the square of side 2 reach + 1 (kInvalidColour: outside)
};

// What Vyr saw of the player's last shot on a snooker table.
struct SnookerTurn {
  bool watching = false;       // a shot was played: the table is looked at until it is still
  int redsBefore = 0;          // the reds on the table when it was played
  std::vector<Vec2> lastLook;  // the balls of the last look while watching
  int looks = 0;
  bool redPotted = false;      // a red dropped in that shot: a colour is next
};

// The aim in progress and what it remembers of the last ones.
struct AimState {
  ScreenPoint cursorPoint;   // screen pixels
  ScreenPoint currentBall;   // window-relative
  ScreenPoint previousBall;  // window-relative
  std::array<std::int16_t, 7> aimX{}, aimY{};  // aim point of each pocket entry, window-relative
  std::int16_t selectedPocket = 0;
  Point16 lastAimPoint;
  bool lastAimPointSet = false;     // lastAimPoint is the aim point of an aim on this table
  bool combinationTarget = false;   // pocket entry 0 holds the aim point of an earlier shot
  bool aimEngaged = false;
  bool ballOnThisTable = false;  // currentBall was found on the table the game shows now
  bool onCueBall = false;        // the last solve found the cue ball under the cursor: no aim
  BallLook ballLook;             // the current ball as its aim found it
  SnookerTurn snookerTurn;
  bool reboundMode = false;
  Point16 aimOffset;
  int aimLoopDepth = 0;  // aim-loop ticks under way (a tick can be inside the ball finder)
  int solveDepth = 0;    // solves under way (a solve can be inside the ball finder)
  SmartAim smart;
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
// Engages the aim on the ball at window point (bx, by), draws it and puts the cursor on the aim
// point of its first choice. Found: the ball a solve found (with the smart pocket choice the table
// is looked at first, and the easiest shot chosen). Suggested: F10's shot, whose plan is ready.
enum class AimStart { Found, Suggested };
void EngageAim(App& app, std::int64_t bx, std::int64_t by, AimStart start);
// Puts the cursor on the aim point of a pocket entry plus the aim offset (16-bit sums; a
// position that does not fit is not applied).
void PutCursorOnAimPoint(App& app, std::size_t entry);
void ResetAim(App& app);
// The game closed, was minimised or shows another table: an aim under way ends. A table that may
// be another one (closed, another layout) also forgets the ball and the combination target.
void EndAimForTableChange(App& app, bool anotherTable);
void AimLoopTick(App& app);

// Whether an aim's ball still stands where the aim found it. Remembers the ball's middle from
// `copy` (the game window's pixels, window-relative) for the ball at window point (x, y).
void RememberBall(App& app, const Image& copy, std::int64_t x, std::int64_t y);
// One small copy of the screen round the ball: true while its middle shows as it did (pixels under
// Vyr's own drawing, where copies see it, left out), or when nothing was remembered.
bool BallStillThere(App& app);
// The aim's ball has gone (a shot moved or potted it): the aim ends, its drawing goes, and no
// tick takes it up again on the empty spot. Nothing becomes a combination target.
void EndAimForGoneBall(App& app);
// Whether two looks at the table saw the same balls: as many, each within half a pixel of one
// of the others.
bool SameBalls(const std::vector<Vec2>& a, const std::vector<Vec2>& b);

// The smart pocket choice. Without the setting, or without a plan (no cue ball seen), every one
// of these does what the plain aim does: the selected entry's own aim point and line.
//
// At a solve that found a ball: with the setting on, copies the cloth area, finds every ball and
// keeps them; with it off, forgets them. True when there is a plan to aim with.
bool SeeTheTable(App& app);
bool SmartAimActive(const App& app);
// Plans again from the balls kept, for the current ball, pockets and radius; offers the open bank
// shots as aim points and drops a selected bank shot that can no longer be played.
void PlanAgain(App& app);
// The easiest possible and clear shot, straight or off a cushion: its pocket, with the cushion
// selected alongside; without one, `nearest`.
int FirstChoice(App& app, int nearest);
// The pocket's colour: open when its straight shot can be made, else closed; red without a plan.
Colour PocketColour(const App& app, int pocket);
// The cursor's choice among the bank aim points, after the pocket entries: a bank point nearer
// than the rounded limit of the choice so far wins. Returns the cushion chosen (None: the pocket
// entry `choice` stands) and updates `choice` to the bank's pocket.
Cushion ChooseBankByCursor(App& app, std::int64_t cx, std::int64_t cy, double& limit, int& choice);
Point16 SelectedAimPoint(const App& app);
// The planned shot the aim has selected (its pocket, and its cushion for a bank); none without a plan.
const PlannedShot* SelectedShot(const App& app);
void PutCursorOnSelectedAim(App& app);
// The line of the selected shot: from the pocket to its aim point, or along a bank shot's path.
void DrawAimLine(App& app, Colour colour);
// The rest of the plan of the selected shot: the cue ball and its path, the cue ball's path after
// the contact, the balls in the way and the open bank aim points.
void DrawPlan(App& app);
// The cue ball's path after the contact (see FollowCueBall), in the tangent line's colour: a ring
// where it meets a ball, the scratch ring round the pocket it falls into.
void DrawCuePath(App& app, const CuePath& path);

// F10: the best shots on the whole table for the player's group. The first press (or one after
// F10's aim has ended) looks at the table and engages the aim on the easiest shot; a press while
// that aim lasts moves to the next of the three, then back to the first. Without a shot that can
// be made, the second line says so for two seconds and nothing else changes.
void ShowBestShots(App& app);
// The group the player plays on this layout, as the settings panel says (SnookerOrder: 自动).
TargetGroup PlayerGroup(const App& app);
// One look at the whole table: the cloth area copied (Vyr's drawing kept out) and every ball
// found in it, of `radius` (the layout's when not given), into the detection's table scan. False
// without a table or a copy.
bool LookAtTable(App& app, std::optional<float> radius = std::nullopt);

// Snooker's order (GroupSnooker 自动) follows the player's shots: a release of the left button
// over the table is a shot; the reds on the table then, and those of the next still look, tell
// whether a red dropped.
void SnookerShotPlayed(App& app);
// At each tracker tick while a shot is followed: a look, until two in a row see the same balls.
void WatchSnookerShot(App& app);
// F10's choice: the pocket of the shot shown (its cushion selected alongside); without one, `nearest`.
int SuggestedChoice(App& app, int nearest);
// Where F10 puts the cursor for a suggested shot of the ball at `object` (the detector's centre),
// with the cue ball and the other balls (neither the cue ball nor the object ball) as seen: the
// aim point of the shot played from the ball's whole-pixel centre, as the aim engaged on that ball
// holds it (a bank shot that is no longer open from there gives its pocket's straight aim point).
Point16 SuggestedAimPoint(const PocketTable& pockets, float radius, Vec2 object, const PlannedShot& shot, Vec2 cue,
                          const std::vector<Vec2>& others);
// The small numbers 1, 2, 3 beside the object balls of F10's shots, while its aim lasts.
void DrawShotNumbers(App& app);

}  // namespace vyr
