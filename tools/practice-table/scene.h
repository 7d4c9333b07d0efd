#pragma once

// What the practice table shows and how it changes: a background for the chosen table, the balls
// on it (where the command line put them, at random places, or racked), a shuffle that moves them
// all, and the cue following the mouse. Plain C++ on vyr::Image; the window only forwards its
// messages and copies the frame to the screen.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/image.h"
#include "game_play.h"
#include "options.h"
#include "placement.h"
#include "table_geometry.h"

namespace vyr::practice {

using scene::PixelRect;
using scene::TableGeometry;

// The window's title: the game's own, so that Vyr takes the practice table for the game.
std::string_view WindowTitle();

// The plain table shown without --layout: one green over the whole window.
inline constexpr Colour kPlainCloth = Rgb(40, 130, 60);
// The panel below a picture, where the window is taller than the picture.
inline constexpr Colour kPanel = Rgb(38, 42, 50);
// The unknown table (--layout 0): a title strip with the game's logo, a frame whose colour is no
// probe colour of any layout, and cloth.
inline constexpr Colour kUnknownStrip = Rgb(52, 60, 76);
inline constexpr Colour kUnknownFrame = Rgb(120, 70, 40);
inline constexpr int kUnknownStripHeight = 25;
inline constexpr int kUnknownFrameWidth = 40;

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// The window size of layout 1 to 4 when --size does not say: the game's window, 800 x 600 or
// 1024 x 768; 800 x 600 for the plain and the unknown table.
Size LayoutWindowSize(std::optional<int> layout);
// The window size for a picture shown as a table of its own: the picture's width, and 600 (768
// from 1024 wide up) or the picture's height when that is more; at most 4096 either way.
Size PictureWindowSize(const Image& picture);

// The ball radius of a layout; the plain and the unknown table use the standard 8-ball radius.
float BallRadiusFor(std::optional<int> layout);

// The layout (1 to 4) that Vyr's table classification sees in a picture of the window, if any.
std::optional<int> RecognisedLayout(const Image& picture);

// The background of a window of the given size: `picture` (when there is one) at the top-left
// corner over the panel colour, its pixels inside `tintBox` `tint` shades greener (or less green
// where that would not fit); without a picture, the unknown table for layout 0 and the plain
// cloth otherwise.
Image MakeBackground(std::optional<int> layout, const Image* picture, Size size, int tint = 0,
                     PixelRect tintBox = {});

// Draws the first `count` balls over `canvas` in order, later balls on top, each shaded as ball i
// of the table's set (a ball named in `names` is that ball of the set), anti-aliased at its centre
// or as a sprite at whole pixels as `drawing` says; a ball whose entry in `onTable` is false
// (pocketed) is left out.
void PaintBalls(Image& canvas, const std::vector<BallCentre>& balls, std::size_t count, const TableGeometry& table,
                const std::vector<std::string>& names = {}, const std::vector<bool>& onTable = {},
                const scene::BallDrawing& drawing = {});

// The index of the topmost of the first `count` balls whose disc holds the pixel (px, py), or -1.
int BallAt(const std::vector<BallCentre>& balls, std::size_t count, double radius, int px, int py);

// The lines of --play-log, one JSON object a line: the balls after shot `shot` (0: as racked at the
// start), each [x, y] in window pixels or null when it is off the table; and the cue held still
// before the next shot, its aim line towards `aim` (null: the cue is taken away).
std::string PlayLogBalls(int shot, const std::vector<BallCentre>& balls, const std::vector<bool>& onTable);
std::string PlayLogCue(int shot, const std::optional<BallCentre>& aim);

// How the balls are placed at the start.
enum class Placement {
  Given,   // where --balls says
  Random,  // --ball-count N at random places
  Rack,    // the opening rack of the table's set
  Game,    // --play: racked, then shot after shot of a game
};

struct SceneSetup {
  std::optional<int> layout;       // --layout: 0 to 4; absent: the plain table or the own picture
  const Image* ownPicture = nullptr;  // --picture: with a layout it stands for that layout's picture
  int tint = 0;
  Placement placement = Placement::Given;
  std::vector<BallCentre> balls;   // for Placement::Given
  std::vector<std::string> ballNames;  // which ball each given one is (scene::BallNamed); "": in order
  int ballCount = 0;               // for Placement::Random
  std::uint32_t seed = 0;
  bool cue = false;
  scene::BallDrawing drawing;      // anti-aliased at the centres, or --sprites
  bool dottedAimLine = false;  // the cue's aim line in dots
  bool movingPanel = false;    // the panel below the picture shows an animation (SetClock)
};

// The animation of a moving panel at `ms`: a bar that grows along the panel and a light that
// blinks, drawn into the rows of `canvas` from `top` down; it changes every kPanelStepMs.
inline constexpr std::int64_t kPanelStepMs = 100;
void DrawPanelAnimation(Image& canvas, int top, std::int64_t ms);

// The whole table: the table shown, its balls and the cursor, and the frame they make.
class Scene {
 public:
  // The built-in picture of layout 1 to 4, or nullptr when it cannot be had.
  using PictureSource = std::function<const Image*(int layout)>;

  Scene(SceneSetup setup, PictureSource builtIn);

  // The size the window takes when --size does not say.
  Size DefaultSize() const;
  // Lays the table out at this size; why not, when the random balls do not fit on its cloth.
  std::string Start(Size size);

  // Keys 1 to 4: the built-in table of that layout (or the picture given for it), at its own
  // window size; random balls are laid out again for the new cloth, a rack is racked again.
  // False, and nothing changes, when the layout's picture cannot be had.
  bool ShowLayout(int layout);
  // The window's size changed.
  void Resize(Size size);
  // New random places for every ball, as if a shot had been played: after the first shuffle a
  // rack or the given balls are balls at random places too. False when they do not fit.
  bool Shuffle();
  // A game (Placement::Game): plays the next shot, the cue taken away; and where the cue will be
  // held still before the shot after it. Nothing happens in the other placements.
  std::optional<scene::ShotResult> Shoot();
  std::vector<scene::CueHold> CueHolds();
  // In a game the cue does not follow the cursor: it lies where the player holds it (none: away).
  void HoldCue(std::optional<BallCentre> aim);
  int ShotsPlayed() const { return game_ ? game_->ShotsPlayed() : 0; }
  // The topmost ball under the window pixel, or -1 (always in a game, whose balls only the shots
  // move); and moving it.
  int BallAt(int px, int py) const;
  void MoveBall(int index, BallCentre centre);
  // Where the cursor is, in window pixels (the cue points at it).
  void SetCursor(BallCentre cursor);
  // The time, for a moving panel.
  void SetClock(std::int64_t ms);

  Size WindowSize() const { return size_; }
  std::optional<int> Layout() const { return layout_; }  // the built-in layout shown, if any
  TableGeometry Geometry() const;
  // The balls of the current table's set that are shown (the first VisibleCount of Balls).
  const std::vector<BallCentre>& Balls() const { return balls_; }
  std::size_t VisibleCount() const;
  // Which of them are on the table (empty: all; a game pockets balls).
  const std::vector<bool>& OnTable() const { return onTable_; }

  // What the window shows: background, balls, then the cue and the aim line.
  const Image& Frame();

 private:
  const Image* PictureOf(int layout) const;
  const Image* ShownPicture() const;
  PixelRect WindowRect() const { return {0, 0, size_.width - 1, size_.height - 1}; }
  // Lays the balls out for the current table; false when random balls do not fit.
  bool LayOut();
  bool PlaceRandomly(int count);

  SceneSetup setup_;
  PictureSource builtIn_;
  std::optional<int> layout_;  // the layout shown (0 to 4), or none: the plain table or the own picture
  bool showingOwn_ = false;    // the window shows the given picture as a table of its own
  std::optional<int> ownLayout_;  // the layout recognised in that picture
  Placement placement_ = Placement::Given;
  std::optional<int> randomCount_;  // random balls: how many; none: the whole set
  scene::Random random_;
  std::vector<BallCentre> balls_;
  std::vector<bool> onTable_;
  std::optional<scene::Game> game_;
  std::optional<BallCentre> cursor_;
  std::optional<BallCentre> heldAim_;  // in a game: where the cue is held
  Size size_;
  std::int64_t panelStep_ = 0;  // the moving panel's step (SetClock)

  Image background_;
  Image table_;  // the background with the balls
  Image frame_;  // the table with the cue
  bool backgroundStale_ = true, tableStale_ = true, frameStale_ = true;
};

}  // namespace vyr::practice
