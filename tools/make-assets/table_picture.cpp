// The reference pictures: each empty table drawn as the game shows it, title strip included.
//
// The cloth, the cushions and the pockets are laid out around the pocket base table, so that
// every pocket point sits on the cloth a few pixels in from its pocket's opening and the whole
// rectangle spanned by the pocket points is cloth. The probe pixels get their exact colours from
// the tracker's constants: the frame is drawn in the layout's main probe colour, the rail of the
// enlarged 8/9-ball table in the second probe colour, and the logo in the frame probe colour.

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "make_assets.h"
#include "raster.h"
#include "tracking/tracking.h"

namespace vyr::assets {
namespace {

enum class Kind { Snooker, EightBall };

struct Style {
  Kind kind;
  Colour frame;
  Colour rail;
  Colour cloth;   // the cloth where the light is full; it darkens towards the cushions
  Colour liner;   // the rim around a pocket hole
};

constexpr Colour kSnookerCloth = Rgb(24, 116, 44);
constexpr Colour kPoolCloth = Rgb(28, 122, 80);
constexpr Colour kChalk = Rgb(226, 240, 226);
constexpr Colour kPearl = Rgb(228, 222, 200);
constexpr Colour kLeather = Rgb(58, 38, 24);
constexpr Colour kRubber = Rgb(44, 44, 48);

Style StyleOf(int layout) {
  switch (layout) {
    case 1: return {Kind::Snooker, kMainProbeColour[1], Rgb(116, 74, 38), kSnookerCloth, kLeather};
    case 2: return {Kind::Snooker, kMainProbeColour[2], Rgb(112, 62, 42), kSnookerCloth, kLeather};
    case 3: return {Kind::EightBall, kMainProbeColour[3], Rgb(104, 60, 34), kPoolCloth, kRubber};
    default: return {Kind::EightBall, kMainProbeColour[4], kSecondProbeColour, kPoolCloth, kRubber};
  }
}

// Where everything lies, in window pixels. Rectangles are inclusive.
struct Geometry {
  int width = 0, height = 0;
  int ball = 0;     // the ball radius in whole pixels
  int frame = 0;    // thickness of the frame
  int cushion = 0;  // thickness of the cushions
  // The cloth. Its top and bottom edges run through the middle pockets' points; its side edges lie
  // as far outside the corner pockets' points as these lie below the top edge (on average).
  int left = 0, top = 0, right = 0, bottom = 0;
  // The rectangle spanned by the pocket points: every pixel of it is cloth.
  int aimLeft = 0, aimTop = 0, aimRight = 0, aimBottom = 0;
  int middleTopX = 0, middleBottomX = 0;
  // The rail: everything inside the frame.
  int railLeft = 0, railTop = 0, railRight = 0, railBottom = 0;
  // Corner pockets: hole centred this far outside the cloth's corner, on the diagonal.
  int cornerOffset = 0, cornerHole = 0;
  int cornerMouth = 0;  // the corner cushions end this far along the cloth's edge from its corner
  int middleHole = 0;
  int middleMouth = 0;  // half the width of a middle pocket's opening at the cushion noses
  int liner = 0;        // width of the rim around a hole
};

Geometry GeometryOf(int layout) {
  const auto& px = kPocketBaseX[layout];
  const auto& py = kPocketBaseY[layout];
  Geometry g;
  g.width = kPictureWidth[layout];
  g.height = kPictureHeight[layout];
  g.ball = static_cast<int>(kBallRadiusTable[layout]);

  const int inset = ((py[1] - py[2]) + (py[5] - py[4])) / 2;
  g.left = px[1] - inset;
  g.right = px[3] + inset;
  g.top = py[2];
  g.bottom = py[5];
  g.aimLeft = px[1];
  g.aimRight = px[3];
  g.aimTop = py[2];
  g.aimBottom = py[5];
  g.middleTopX = px[2];
  g.middleBottomX = px[5];

  const int border = g.top - kTitleHeight;
  g.frame = (border + 2) / 3;
  g.cushion = g.ball * 3 / 4;
  g.railLeft = g.frame;
  g.railTop = kTitleHeight + g.frame;
  g.railRight = g.width - 1 - g.frame;
  g.railBottom = g.height - 1 - g.frame;

  // A corner hole must stay clear of the pocket points' rectangle: its radius is below the
  // distance from its centre to the nearest corner of that rectangle, sqrt((inset + o)^2 + o^2).
  static constexpr int kCornerOffset[5] = {0, 5, 6, 9, 12};
  static constexpr int kCornerHole[5] = {0, 13, 16, 18, 25};
  g.cornerOffset = kCornerOffset[layout];
  g.cornerHole = kCornerHole[layout];
  g.cornerMouth = inset + 2;
  g.middleHole = g.ball + g.ball / 8;
  g.middleMouth = g.ball + 2;
  g.liner = layout <= 2 ? 2 : 3;
  return g;
}

class Painter {
 public:
  explicit Painter(int layout) : style_(StyleOf(layout)), g_(GeometryOf(layout)) {
    picture_.image = Image(g_.width, g_.height);
    picture_.parts.assign(static_cast<std::size_t>(g_.width) * static_cast<std::size_t>(g_.height),
                          TablePart::Frame);
  }

  TablePicture Paint() {
    PaintTitleStrip();
    PaintFrame();
    PaintRail();
    if (style_.kind == Kind::EightBall) PaintDiamonds();
    PaintCloth();
    PaintPockets();
    PaintCushions();
    if (style_.kind == Kind::Snooker) {
      PaintSnookerMarkings();
    } else {
      PaintPoolMarkings();
    }
    return std::move(picture_);
  }

 private:
  void Put(int x, int y, Colour c, TablePart part) {
    if (!picture_.image.Contains(x, y)) return;
    picture_.image.Set(x, y, c);
    picture_.parts[static_cast<std::size_t>(y) * static_cast<std::size_t>(g_.width) + static_cast<std::size_t>(x)] =
        part;
  }
  TablePart PartAt(int x, int y) const { return picture_.PartAt(x, y); }

  bool InAimRect(int x, int y) const {
    return x >= g_.aimLeft && x <= g_.aimRight && y >= g_.aimTop && y <= g_.aimBottom;
  }
  bool InCloth(int x, int y) const { return x >= g_.left && x <= g_.right && y >= g_.top && y <= g_.bottom; }

  // The game's title strip: a blue gradient, the logo at the left, the window buttons at the right.
  void PaintTitleStrip() {
    const Colour upper = Rgb(92, 150, 204);
    const Colour lower = Rgb(40, 92, 148);
    for (int y = 0; y < kTitleHeight; ++y) {
      Colour c = Mix(upper, lower, y * 256 / (kTitleHeight - 1));
      if (y == 0) c = Rgb(150, 192, 228);
      if (y == kTitleHeight - 1) c = Rgb(22, 48, 78);
      for (int x = 0; x < g_.width; ++x) Put(x, y, c, TablePart::Title);
    }
    PaintLogo();
    const int buttonWidth = 22;
    const int buttonsLeft = g_.width - 6 - 3 * buttonWidth - 4;
    for (int i = 0; i < 3; ++i) PaintTitleButton(buttonsLeft + i * (buttonWidth + 2), buttonWidth, i);
  }

  // The logo: a blue pool ball with its number disc, centred so that it covers the frame probe.
  void PaintLogo() {
    const int cx = 11, cy = 12, radius = 8;
    const Colour outline = Rgb(8, 46, 66);
    const Colour disc = Rgb(240, 236, 222);
    for (int y = cy - radius - 1; y <= cy + radius + 1; ++y) {
      for (int x = cx - radius - 1; x <= cx + radius + 1; ++x) {
        const std::int64_t d2 = 4 * Dist2(x - cx, y - cy);  // in half pixels, squared
        if (d2 > (2 * radius + 1) * (2 * radius + 1)) continue;
        Colour c = d2 > (2 * radius - 1) * (2 * radius - 1) ? outline : kFrameProbeColour;
        const std::int64_t n2 = Dist2(x - (cx + 2), y - (cy - 3));
        if (n2 <= 5) c = n2 == 0 ? outline : disc;
        Put(x, y, c, TablePart::Title);
      }
    }
  }

  // One of the minimise, maximise and close buttons.
  void PaintTitleButton(int left, int width, int which) {
    const int top = 4, height = 16;
    const Colour face = which == 2 ? Rgb(196, 64, 52) : Rgb(70, 126, 184);
    const Colour edge = Rgb(24, 60, 100);
    const Colour glyph = Rgb(236, 240, 246);
    for (int y = top; y < top + height; ++y) {
      for (int x = left; x < left + width; ++x) {
        const bool border = y == top || y == top + height - 1 || x == left || x == left + width - 1;
        Put(x, y, border ? edge : face, TablePart::Title);
      }
    }
    const int gx = left + width / 2 - 4;  // the glyph's 9 x 9 box
    const int gy = top + 3;
    for (int j = 0; j < 9; ++j) {
      for (int i = 0; i < 9; ++i) {
        bool on = false;
        if (which == 0) on = j >= 7;                                            // minimise: a bar
        if (which == 1) on = i == 0 || i == 8 || j == 0 || j == 1 || j == 8;    // maximise: a box
        if (which == 2) on = i == j || i + j == 8 || (i == j + 1) || (i + j == 9);  // close: a cross
        if (on) Put(gx + i, gy + j, glyph, TablePart::Title);
      }
    }
  }

  // The frame around the table, flat in the layout's colour with a lit outer edge and a dark seam
  // where it meets the rail.
  void PaintFrame() {
    const Colour lit = Mix(style_.frame, Rgb(255, 240, 220), 40);
    const Colour shade = Scale(style_.frame, 700);
    const Colour seam = Scale(style_.frame, 550);
    for (int y = kTitleHeight; y < g_.height; ++y) {
      for (int x = 0; x < g_.width; ++x) {
        Colour c = style_.frame;
        if (y == kTitleHeight || x == 0) c = lit;
        if (y == g_.height - 1 || x == g_.width - 1) c = shade;
        const bool atSeam = (x >= g_.railLeft - 1 && x <= g_.railRight + 1 && y >= g_.railTop - 1 &&
                             y <= g_.railBottom + 1);
        if (atSeam) c = seam;
        Put(x, y, c, TablePart::Frame);
      }
    }
  }

  // The rail inside the frame, with a faint highlight along its outer edge.
  void PaintRail() {
    const Colour lit = Mix(style_.rail, Rgb(255, 236, 210), 36);
    for (int y = g_.railTop; y <= g_.railBottom; ++y) {
      for (int x = g_.railLeft; x <= g_.railRight; ++x) {
        const bool edge = x == g_.railLeft || y == g_.railTop || x == g_.railRight || y == g_.railBottom;
        Put(x, y, edge ? lit : style_.rail, TablePart::Rail);
      }
    }
  }

  // The sights of a pool table: three diamonds between neighbouring pockets, on every rail.
  void PaintDiamonds() {
    const int size = g_.ball / 4;
    const int length = g_.right + 1 - g_.left;
    const int depth = g_.bottom + 1 - g_.top;
    const int topRow = (g_.railTop + g_.top - g_.cushion - 1) / 2;
    const int bottomRow = (g_.railBottom + g_.bottom + g_.cushion + 1) / 2;
    const int leftColumn = (g_.railLeft + g_.left - g_.cushion - 1) / 2;
    const int rightColumn = (g_.railRight + g_.right + g_.cushion + 1) / 2;
    for (int k = 1; k < 8; ++k) {
      if (k == 4) continue;  // the middle pockets
      const int x = g_.left + length * k / 8;
      PaintDiamond(x, topRow, size);
      PaintDiamond(x, bottomRow, size);
    }
    for (int k = 1; k < 4; ++k) {
      const int y = g_.top + depth * k / 4;
      PaintDiamond(leftColumn, y, size);
      PaintDiamond(rightColumn, y, size);
    }
  }
  void PaintDiamond(int cx, int cy, int size) {
    for (int dy = -size; dy <= size; ++dy) {
      for (int dx = -size; dx <= size; ++dx) {
        const int d = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
        if (d <= size) Put(cx + dx, cy + dy, d == size ? Scale(kPearl, 820) : kPearl, TablePart::Rail);
      }
    }
  }

  // The shaded cloth at (x, y): brightest a little above and left of the middle, falling off
  // towards the cushions, with an ordered dither so that the fall-off shows no bands.
  Colour ClothAt(int x, int y) const {
    static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const std::int64_t u = (2 * static_cast<std::int64_t>(x) - (g_.left + g_.right)) * 256 / (g_.right - g_.left);
    const std::int64_t v = (2 * static_cast<std::int64_t>(y) - (g_.top + g_.bottom)) * 256 / (g_.bottom - g_.top);
    const std::int64_t light = 1000 - Dist2(u, v) * 170 / 131072 - (u + v) * 40 / 256;
    const std::int64_t dither = kBayer[y & 3][x & 3];
    const auto channel = [&](unsigned base) {
      const std::int64_t value = (static_cast<std::int64_t>(base) * light * 16 / 1000 + dither) / 16;
      return static_cast<unsigned>(std::clamp<std::int64_t>(value, 0, 255));
    };
    return Rgb(channel(RedOf(style_.cloth)), channel(GreenOf(style_.cloth)), channel(BlueOf(style_.cloth)));
  }

  // The cloth, reaching under the cushions so that the pocket openings show cloth.
  void PaintCloth() {
    for (int y = g_.top - g_.cushion; y <= g_.bottom + g_.cushion; ++y) {
      for (int x = g_.left - g_.cushion; x <= g_.right + g_.cushion; ++x) Put(x, y, ClothAt(x, y), TablePart::Cloth);
    }
  }

  // A pocket: its rim, then the hole, darkest at the middle. Neither reaches the frame nor the
  // rectangle of the pocket points.
  void PaintPocket(int cx, int cy, int radius) {
    const int outer = radius + g_.liner;
    for (int y = cy - outer; y <= cy + outer; ++y) {
      for (int x = cx - outer; x <= cx + outer; ++x) {
        if (x < g_.railLeft || x > g_.railRight || y < g_.railTop || y > g_.railBottom) continue;
        if (InAimRect(x, y)) continue;
        const std::int64_t d2 = Dist2(x - cx, y - cy);
        if (d2 > static_cast<std::int64_t>(outer) * outer) continue;
        if (d2 > static_cast<std::int64_t>(radius) * radius) {
          Put(x, y, style_.liner, TablePart::Pocket);
        } else {
          const int k = static_cast<int>(d2 * 18 / (static_cast<std::int64_t>(radius) * radius));
          const unsigned v = static_cast<unsigned>(k);
          Put(x, y, Rgb(8 + v, 7 + v, 6 + v), TablePart::Pocket);
        }
      }
    }
  }

  void PaintPockets() {
    const int o = g_.cornerOffset;
    PaintPocket(g_.left - o, g_.top - o, g_.cornerHole);
    PaintPocket(g_.right + o, g_.top - o, g_.cornerHole);
    PaintPocket(g_.left - o, g_.bottom + o, g_.cornerHole);
    PaintPocket(g_.right + o, g_.bottom + o, g_.cornerHole);
    PaintPocket(g_.middleTopX, g_.top - g_.cushion - 1, g_.middleHole);
    PaintPocket(g_.middleBottomX, g_.bottom + g_.cushion + 1, g_.middleHole);
  }

  // One cushion: the quadrilateral `outline` (half pixels), shaded by the distance from its nose.
  enum class Side { Top, Bottom, Left, Right };
  void PaintCushion(const HalfPoint (&outline)[4], Side side) {
    std::int64_t minX = outline[0].x, maxX = outline[0].x, minY = outline[0].y, maxY = outline[0].y;
    for (const HalfPoint& p : outline) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
    const int k = g_.cushion;
    for (int y = static_cast<int>(minY / 2) - 1; y <= static_cast<int>(maxY / 2) + 1; ++y) {
      for (int x = static_cast<int>(minX / 2) - 1; x <= static_cast<int>(maxX / 2) + 1; ++x) {
        if (!CentreInside(outline, x, y)) continue;
        int depth = 0;  // 0 at the nose, k - 1 at the back
        switch (side) {
          case Side::Top: depth = g_.top - 1 - y; break;
          case Side::Bottom: depth = y - g_.bottom - 1; break;
          case Side::Left: depth = g_.left - 1 - x; break;
          case Side::Right: depth = x - g_.right - 1; break;
        }
        int permille = 900 - 200 * (depth - 1) / std::max(1, k - 2);
        if (depth <= 0) permille = 1150;
        if (depth >= k - 1) permille = 520;
        Put(x, y, Scale(ClothAt(x, y), permille), TablePart::Cushion);
      }
    }
  }

  // Six cushions between the pockets. The jaws of a corner pocket are cut at 45 degrees towards
  // the corner; those of a middle pocket close in a little behind the noses.
  void PaintCushions() {
    const std::int64_t k = g_.cushion;
    const std::int64_t l = g_.left, r = g_.right + 1, t = g_.top, b = g_.bottom + 1;  // cloth edges
    const std::int64_t mc = g_.cornerMouth;
    const std::int64_t gm = g_.middleMouth;
    const std::int64_t jaw = k / 3;
    const std::int64_t mt = g_.middleTopX, mb = g_.middleBottomX;
    const auto half = [](std::int64_t x, std::int64_t y) { return HalfPoint{2 * x, 2 * y}; };
    const auto middleLeft = [&](std::int64_t m) { return m - gm; };
    // The middle pockets' openings are centred on the pixel column of the pocket point.
    const auto middleRight = [&](std::int64_t m) { return m + 1 + gm; };

    const HalfPoint topLeft[4] = {half(l + mc, t), half(middleLeft(mt), t), half(middleLeft(mt) + jaw, t - k),
                                  half(l + mc - k, t - k)};
    const HalfPoint topRight[4] = {half(middleRight(mt), t), half(r - mc, t), half(r - mc + k, t - k),
                                   half(middleRight(mt) - jaw, t - k)};
    const HalfPoint bottomLeft[4] = {half(l + mc, b), half(middleLeft(mb), b), half(middleLeft(mb) + jaw, b + k),
                                     half(l + mc - k, b + k)};
    const HalfPoint bottomRight[4] = {half(middleRight(mb), b), half(r - mc, b), half(r - mc + k, b + k),
                                      half(middleRight(mb) - jaw, b + k)};
    const HalfPoint left[4] = {half(l, t + mc), half(l, b - mc), half(l - k, b - mc + k), half(l - k, t + mc - k)};
    const HalfPoint right[4] = {half(r, t + mc), half(r, b - mc), half(r + k, b - mc + k), half(r + k, t + mc - k)};
    PaintCushion(topLeft, Side::Top);
    PaintCushion(topRight, Side::Top);
    PaintCushion(bottomLeft, Side::Bottom);
    PaintCushion(bottomRight, Side::Bottom);
    PaintCushion(left, Side::Left);
    PaintCushion(right, Side::Right);
  }

  // A chalk mark on the cloth (never on a pocket or a cushion).
  void Mark(int x, int y) {
    if (!InCloth(x, y) || PartAt(x, y) != TablePart::Cloth) return;
    Put(x, y, Mix(ClothAt(x, y), kChalk, 150), TablePart::Marking);
  }
  void MarkColumn(int x) {
    for (int y = g_.top; y <= g_.bottom; ++y) Mark(x, y);
  }
  void MarkSpot(int cx, int cy) {
    // A small cross on the standard snooker table, a round dot elsewhere.
    const int reach = g_.ball >= 12 ? 2 : 1;
    for (int dy = -reach; dy <= reach; ++dy) {
      for (int dx = -reach; dx <= reach; ++dx) {
        if (Dist2(dx, dy) <= reach * reach + (reach > 1 ? 1 : 0)) Mark(cx + dx, cy + dy);
      }
    }
  }

  // Snooker: the baulk line at 29/140 of the length, the D of radius 11.5/70 of the width opening
  // towards the baulk cushion (left), and the six colour spots.
  void PaintSnookerMarkings() {
    const int length = g_.right + 1 - g_.left;
    const int depth = g_.bottom + 1 - g_.top;
    const int baulk = g_.left + length * 29 / 140;
    const int cy = (g_.top + g_.bottom) / 2;
    const int cx = (g_.left + g_.right) / 2;
    const int d = depth * 23 / 140;
    MarkColumn(baulk);
    const std::int64_t inner = (2 * d - 1) * (2 * d - 1);
    const std::int64_t outer = (2 * d + 1) * (2 * d + 1);
    for (int y = cy - d - 1; y <= cy + d + 1; ++y) {
      for (int x = baulk - d - 1; x < baulk; ++x) {
        const std::int64_t d2 = 4 * Dist2(x - baulk, y - cy);
        if (d2 >= inner && d2 < outer) Mark(x, y);
      }
    }
    MarkSpot(baulk, cy - d);                  // green
    MarkSpot(baulk, cy);                      // brown
    MarkSpot(baulk, cy + d);                  // yellow
    MarkSpot(cx, cy);                         // blue
    MarkSpot(cx + (g_.right - cx) / 2, cy);   // pink
    MarkSpot(g_.right - length * 51 / 560, cy);  // black, 12.75/140 of the length from the top cushion
  }

  // 8-ball and 9-ball: the head string a quarter of the length from the head cushion (left), the
  // head spot on it, the foot spot a quarter from the foot cushion, and the centre spot.
  void PaintPoolMarkings() {
    const int length = g_.right + 1 - g_.left;
    const int head = g_.left + length / 4;
    const int foot = g_.left + length * 3 / 4;
    const int cy = (g_.top + g_.bottom) / 2;
    MarkColumn(head);
    MarkSpot(head, cy);
    MarkSpot(foot, cy);
    MarkSpot((g_.left + g_.right) / 2, cy);
  }

  Style style_;
  Geometry g_;
  TablePicture picture_;
};

}  // namespace

TablePicture DrawTable(int layout) {
  if (layout < 1 || layout > 4) {
    throw std::invalid_argument("no table layout " + std::to_string(layout) + " (the layouts are 1 to 4)");
  }
  return Painter(layout).Paint();
}

}  // namespace vyr::assets
