#pragma once

// What the practice table shows: a background for the chosen layout, the size of the window, and
// the balls on top of it. Plain C++ on vyr::Image; the window only copies the result to the screen.

#include <optional>
#include <string_view>
#include <vector>

#include "image/image.h"
#include "options.h"

namespace vyr::practice {

// The window's title: the game's own, so that Vyr takes the practice table for the game.
std::string_view WindowTitle();

// The plain table shown without --layout: one green over the whole window.
inline constexpr Colour kPlainCloth = Rgb(40, 130, 60);
// The panel below a reference picture, where the window is taller than the picture.
inline constexpr Colour kPanel = Rgb(38, 42, 50);
// The unknown table (--layout 0): a title strip with the game's logo, a frame whose colour is no
// probe colour of any layout, and cloth.
inline constexpr Colour kUnknownStrip = Rgb(52, 60, 76);
inline constexpr Colour kUnknownFrame = Rgb(120, 70, 40);
inline constexpr int kUnknownStripHeight = 25;
inline constexpr int kUnknownFrameWidth = 40;

// The window size of a layout when --size does not say: the picture's width and 600 (for an
// 800-wide picture) or 768 (for a 1024-wide one); 800 x 600 for the plain and the unknown table.
struct Size {
  int width = 0;
  int height = 0;
};
Size DefaultWindowSize(const Image* picture);

// The ball radius of a layout; the plain and the unknown table use the standard 8-ball radius.
float BallRadiusFor(std::optional<int> layout);

// The background of a window of the given size: `picture` at the top-left corner over the panel
// colour for layouts 1 to 4, the unknown table for layout 0, the plain cloth without a layout.
// With a tint, the cloth of layouts 1 to 4 (between the pocket points) is that many shades
// greener than the picture: a game that draws its cloth a little differently.
Image MakeBackground(std::optional<int> layout, const Image* picture, Size size, int tint = 0);

// Whether the pixel (px, py) belongs to a ball of this centre and radius: hard edges, no blending.
bool BallCovers(const BallCentre& ball, float radius, int px, int py);

// Paints the balls over `canvas` in order, ball i in the i-th ball colour, later balls on top.
void PaintBalls(Image& canvas, const std::vector<BallCentre>& balls, float radius);

// The index of the topmost ball under the pixel (px, py), or -1.
int BallAt(const std::vector<BallCentre>& balls, float radius, int px, int py);

}  // namespace vyr::practice
