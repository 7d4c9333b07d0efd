#include "scene.h"

#include <algorithm>
#include <cmath>

#include "ball_colours.h"
#include "tracking/tracking.h"

namespace vyr::practice {
namespace {

constexpr Size kPlainSize{800, 600};
constexpr float kDefaultBallRadius = kBallRadiusTable[3];  // the standard 8-ball table's
constexpr int kLogoRadius = 6;

void PaintUnknownTable(Image& image) {
  image.Fill(kUnknownFrame);
  image.FillRect(0, 0, image.Width(), kUnknownStripHeight, kUnknownStrip);
  // The game's logo in the strip, centred on the frame probe.
  for (int dy = -kLogoRadius; dy <= kLogoRadius; ++dy) {
    for (int dx = -kLogoRadius; dx <= kLogoRadius; ++dx) {
      if (dx * dx + dy * dy <= kLogoRadius * kLogoRadius) {
        image.Plot(kFrameProbe.dx + dx, kFrameProbe.dy + dy, kFrameProbeColour);
      }
    }
  }
  const int clothTop = kUnknownStripHeight + kUnknownFrameWidth;
  image.FillRect(kUnknownFrameWidth, clothTop, image.Width() - 2 * kUnknownFrameWidth,
                 image.Height() - clothTop - kUnknownFrameWidth, kPlainCloth);
}

// The cloth between the pocket points, `tint` shades greener (or less green where it would not fit).
void TintCloth(Image& image, int layout, int tint) {
  const int x0 = kPocketBaseX[layout][1], x1 = kPocketBaseX[layout][3];
  const int y0 = kPocketBaseY[layout][2], y1 = kPocketBaseY[layout][5];
  for (int y = std::max(y0, 0); y <= std::min(y1, image.Height() - 1); ++y) {
    for (int x = std::max(x0, 0); x <= std::min(x1, image.Width() - 1); ++x) {
      const Colour c = image.At(x, y);
      const int green = static_cast<int>(GreenOf(c));
      const int shaded = green + tint <= 255 ? green + tint : green - tint;
      image.Set(x, y, Rgb(RedOf(c), static_cast<unsigned>(shaded), BlueOf(c)));
    }
  }
}

}  // namespace

std::string_view WindowTitle() { return kGameWindowTitle; }

Size DefaultWindowSize(const Image* picture) {
  if (picture == nullptr || picture->Empty()) return kPlainSize;
  return {picture->Width(), picture->Width() >= 1024 ? 768 : 600};
}

float BallRadiusFor(std::optional<int> layout) {
  if (!layout || *layout < 1 || *layout > 4) return kDefaultBallRadius;
  return kBallRadiusTable[*layout];
}

Image MakeBackground(std::optional<int> layout, const Image* picture, Size size, int tint) {
  if (!layout) return Image(size.width, size.height, kPlainCloth);
  Image image(size.width, size.height, kPanel);
  if (*layout == 0) {
    PaintUnknownTable(image);
  } else if (picture != nullptr) {
    const int w = std::min(size.width, picture->Width());
    const int h = std::min(size.height, picture->Height());
    for (int y = 0; y < h; ++y) std::copy_n(picture->Row(y), w, image.Row(y));
    if (tint > 0) TintCloth(image, *layout, tint);
  }
  return image;
}

bool BallCovers(const BallCentre& ball, float radius, int px, int py) {
  const double dx = px - ball.x;
  const double dy = py - ball.y;
  const double r = radius;
  return dx * dx + dy * dy <= r * r;
}

void PaintBalls(Image& canvas, const std::vector<BallCentre>& balls, float radius) {
  const std::size_t colours = std::size(kBallColours);
  for (std::size_t i = 0; i < balls.size() && i < colours; ++i) {
    const BallCentre& ball = balls[i];
    // Only the pixels of the ball's bounding square that lie on the canvas are visited.
    const double left = std::max(0.0, std::floor(ball.x - radius));
    const double top = std::max(0.0, std::floor(ball.y - radius));
    const double right = std::min(canvas.Width() - 1.0, std::ceil(ball.x + radius));
    const double bottom = std::min(canvas.Height() - 1.0, std::ceil(ball.y + radius));
    for (double y = top; y <= bottom; ++y) {
      for (double x = left; x <= right; ++x) {
        const int px = static_cast<int>(x);
        const int py = static_cast<int>(y);
        if (BallCovers(ball, radius, px, py)) canvas.Set(px, py, kBallColours[i]);
      }
    }
  }
}

int BallAt(const std::vector<BallCentre>& balls, float radius, int px, int py) {
  for (std::size_t i = balls.size(); i-- > 0;) {
    if (BallCovers(balls[i], radius, px, py)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace vyr::practice
