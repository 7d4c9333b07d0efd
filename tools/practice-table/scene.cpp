/*
 * Keeps the practice table's state and renders it in three cached layers: background_ holds the
 * picture or plain colours, table_ is a copy of it with the balls, and frame_ a copy of that with
 * the panel animation and the cue. Calls that change the state only raise stale flags, and Frame
 * rebuilds from the lowest stale layer upwards, so a mouse move repaints neither the balls nor the
 * background. Start has to run before the first Frame, because it sets the window size and lays
 * the balls out. Geometry is worked out afresh on each call from the table shown, and drawing, hit
 * testing and placement all take their ball radius and ball set from it.
 */
#include "scene.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include "ball_art.h"
#include "cue.h"
#include "detection/table_files.h"
#include "tracking/tracking.h"

namespace vyr::practice {
namespace {

constexpr Size kPlainSize{800, 600};
constexpr float kDefaultBallRadius = kBallRadiusTable[3];  // the standard 8-ball table's
constexpr int kLogoRadius = 6;
constexpr int kMaxSide = 4096;

// Each step paints over the one before, so the frame colour has to come first. In an 800 x 600
// image the cloth starts at row 25 + 40 = 65 and is 720 wide and 495 high, so it covers columns 40
// to 759 and rows 65 to 559. Scene::Geometry works out the same box for layout 0, and the two must
// change together.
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

// The pixels of `box`, `tint` shades greener (or less green where they would not fit).
void TintBox(Image& image, PixelRect box, int tint) {
  // The box's right and bottom edges are inclusive, so the last usable index is the width or
  // height less one.
  for (int y = std::max(box.top, 0); y <= std::min(box.bottom, image.Height() - 1); ++y) {
    for (int x = std::max(box.left, 0); x <= std::min(box.right, image.Width() - 1); ++x) {
      const Colour c = image.At(x, y);
      const int green = static_cast<int>(GreenOf(c));
      // The shade moves by the full tint either way instead of stopping at 255: with a tint of 10,
      // green 245 becomes 255, but 250 becomes 240.
      const int shaded = green + tint <= 255 ? green + tint : green - tint;
      image.Set(x, y, Rgb(RedOf(c), static_cast<unsigned>(shaded), BlueOf(c)));
    }
  }
}

}  // namespace

std::string_view WindowTitle() { return kGameWindowTitle; }

Size LayoutWindowSize(std::optional<int> layout) {
  // Layout 0 and no layout end here too, so the width table is read only at 1 to 4.
  if (!layout || *layout < 1 || *layout > 4) return kPlainSize;
  const int width = kPictureWidth[*layout];
  return {width, width >= 1024 ? 768 : 600};
}

Size PictureWindowSize(const Image& picture) {
  if (picture.Empty()) return kPlainSize;
  const int width = std::min(picture.Width(), kMaxSide);
  const int usual = width >= 1024 ? 768 : 600;
  // A picture 1024 x 700 gives a window 768 high, which leaves 68 rows of panel below it; one 800
  // x 650 gives 650 and no panel.
  return {width, std::min(std::max(usual, picture.Height()), kMaxSide)};
}

float BallRadiusFor(std::optional<int> layout) {
  if (!layout || *layout < 1 || *layout > 4) return kDefaultBallRadius;
  return kBallRadiusTable[*layout];
}

std::optional<int> RecognisedLayout(const Image& picture) {
  const ProbeVerdict verdict = JudgeProbes([&](int x, int y) {
    // Read's result is signed, and a negative one must become kInvalidColour before the cast, or
    // it would turn into a large unsigned value that the probes judge as a colour.
    const std::int32_t c = picture.Read(x, y);
    return c < 0 ? kInvalidColour : static_cast<Colour>(c);
  });
  if (verdict.kind != ProbeVerdict::Kind::Layout) return std::nullopt;
  return verdict.layout;
}

Image MakeBackground(std::optional<int> layout, const Image* picture, Size size, int tint, PixelRect tintBox) {
  // A picture takes precedence over the layout number, which matters only when there is no
  // picture. The tint too applies only to pictures.
  if (picture != nullptr) {
    Image image(size.width, size.height, kPanel);
    const int w = std::min(size.width, picture->Width());
    const int h = std::min(size.height, picture->Height());
    for (int y = 0; y < h; ++y) std::copy_n(picture->Row(y), w, image.Row(y));
    if (tint > 0) {
      // Only the picture's own pixels take the tint, never the panel.
      tintBox = {tintBox.left, tintBox.top, std::min(tintBox.right, w - 1), std::min(tintBox.bottom, h - 1)};
      TintBox(image, tintBox, tint);
    }
    return image;
  }
  if (layout && *layout == 0) {
    Image image(size.width, size.height, kPanel);
    PaintUnknownTable(image);
    return image;
  }
  // A layout from 1 to 4 whose picture is missing shows as bare panel colour; only the table
  // without a layout gets the plain cloth.
  return Image(size.width, size.height, layout ? kPanel : kPlainCloth);
}

void PaintBalls(Image& canvas, const std::vector<BallCentre>& balls, std::size_t count, const TableGeometry& table,
                const std::vector<std::string>& names, const std::vector<bool>& onTable,
                const scene::BallDrawing& drawing) {
  for (std::size_t i = 0; i < balls.size() && i < count; ++i) {
    // A list shorter than the balls counts the rest as on the table. Skipping does not shift the
    // index, so with ball 3 pocketed, ball 4 is still drawn as ball 4.
    if (i < onTable.size() && !onTable[i]) continue;
    // A ball named for this table's set is that ball; any other takes its place in the set's order.
    std::optional<int> named;
    if (i < names.size() && !names[i].empty()) named = scene::BallNamed(table.set, names[i]);
    scene::DrawBall(canvas, balls[i].x, balls[i].y, table.radius, scene::LookOf(table.set, named.value_or(static_cast<int>(i))),
                    drawing);
  }
}

int BallAt(const std::vector<BallCentre>& balls, std::size_t count, double radius, int px, int py) {
  // Runs from the last ball to the first because PaintBalls puts later balls on top. The index is
  // unsigned, so it is tested before it is lowered: a count of 3 visits 2, 1, 0 and stops.
  for (std::size_t i = std::min(count, balls.size()); i-- > 0;) {
    const double dx = px - balls[i].x, dy = py - balls[i].y;
    if (dx * dx + dy * dy <= radius * radius) return static_cast<int>(i);
  }
  return -1;
}

namespace {

void AppendNumber(std::string& out, double value) {
  char buffer[32];
  // to_chars ignores the locale, so the decimal separator is a point, as JSON needs; 412.5 is
  // written as 412.50.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  out.append(buffer, error == std::errc() ? end : buffer);
}

void AppendPoint(std::string& out, const BallCentre& c) {
  out += '[';
  AppendNumber(out, c.x);
  out += ',';
  AppendNumber(out, c.y);
  out += ']';
}

}  // namespace

// A pocketed ball keeps its place as null, so the position in the array remains the ball's index:
// {"shot":2,"balls":[[100.00,200.50],null]}.
std::string PlayLogBalls(int shot, const std::vector<BallCentre>& balls, const std::vector<bool>& onTable) {
  std::string line = "{\"shot\":" + std::to_string(shot) + ",\"balls\":[";
  for (std::size_t i = 0; i < balls.size(); ++i) {
    if (i > 0) line += ',';
    if (i < onTable.size() && !onTable[i]) {
      line += "null";
    } else {
      AppendPoint(line, balls[i]);
    }
  }
  return line + "]}\n";
}

std::string PlayLogCue(int shot, const std::optional<BallCentre>& aim) {
  std::string line = "{\"shot\":" + std::to_string(shot) + ",\"cue\":";
  if (aim) {
    AppendPoint(line, *aim);
  } else {
    line += "null";
  }
  return line + "}\n";
}

// --- Scene ----------------------------------------------------------------------------------------

Scene::Scene(SceneSetup setup, PictureSource builtIn)
    : setup_(std::move(setup)), builtIn_(std::move(builtIn)), random_(setup_.seed) {
  // The own picture is held by pointer and must outlive the scene. Its layout is recognised once,
  // here, since Geometry asks for it often. For a rack, a game or random places balls_ stays empty
  // until Start.
  layout_ = setup_.layout;
  showingOwn_ = setup_.ownPicture != nullptr && !setup_.layout;
  if (showingOwn_) ownLayout_ = RecognisedLayout(*setup_.ownPicture);
  placement_ = setup_.placement;
  if (placement_ == Placement::Random) randomCount_ = setup_.ballCount;
  if (placement_ == Placement::Given) balls_ = setup_.balls;
}

const Image* Scene::PictureOf(int layout) const {
  if (layout < 1 || layout > 4) return nullptr;
  // The given picture replaces only the layout it was given for; the other layouts still come from
  // the built-in source.
  if (setup_.ownPicture != nullptr && setup_.layout == layout) return setup_.ownPicture;
  return builtIn_ ? builtIn_(layout) : nullptr;
}

const Image* Scene::ShownPicture() const {
  if (showingOwn_) return setup_.ownPicture;
  return layout_ ? PictureOf(*layout_) : nullptr;
}

Size Scene::DefaultSize() const {
  return showingOwn_ ? PictureWindowSize(*setup_.ownPicture) : LayoutWindowSize(layout_);
}

TableGeometry Scene::Geometry() const {
  // Only the unknown and the plain table depend on size_, so their field changes with the window,
  // while a picture's field does not.
  if (showingOwn_) {
    if (ownLayout_) return scene::LayoutGeometry(*ownLayout_);
    const Image& own = *setup_.ownPicture;
    return scene::BoxGeometry({0, 0, own.Width() - 1, own.Height() - 1}, scene::BallSet::EightBall,
                              kDefaultBallRadius);
  }
  if (layout_ && *layout_ >= 1) return scene::LayoutGeometry(*layout_);
  if (layout_) {
    const int top = kUnknownStripHeight + kUnknownFrameWidth;
    return scene::BoxGeometry({kUnknownFrameWidth, top, size_.width - 1 - kUnknownFrameWidth,
                               size_.height - 1 - kUnknownFrameWidth},
                              scene::BallSet::EightBall, kDefaultBallRadius);
  }
  return scene::BoxGeometry(WindowRect(), scene::BallSet::EightBall, kDefaultBallRadius);
}

std::size_t Scene::VisibleCount() const {
  // Balls beyond the set's size stay in balls_ unseen, and given ones show again on a table with a
  // larger set.
  return std::min(balls_.size(), static_cast<std::size_t>(scene::BallSetSize(Geometry().set)));
}

bool Scene::PlaceRandomly(int count) {
  const TableGeometry table = Geometry();
  count = std::min(count, scene::BallSetSize(table.set));
  auto placed = scene::PlaceAtRandom(scene::CentreBox(table, WindowRect()), table.radius, count, random_);
  // Returning before the assignment leaves the previous balls in place when the new ones do not
  // fit.
  if (!placed) return false;
  balls_ = std::move(*placed);
  tableStale_ = true;
  return true;
}

bool Scene::LayOut() {
  switch (placement_) {
    case Placement::Given:
      return true;
    case Placement::Rack:
      balls_ = scene::Rack(Geometry());
      tableStale_ = true;
      return true;
    case Placement::Random:
      return PlaceRandomly(randomCount_.value_or(scene::BallSetSize(Geometry().set)));
    case Placement::Game:
      // Each layout starts a new game from the same seed, replacing the one in play, so the balls,
      // the pocketed flags and the held cue are all renewed with it.
      game_.emplace(Geometry(), WindowRect(), setup_.seed);
      balls_ = game_->Balls();
      onTable_ = game_->OnTable();
      heldAim_.reset();
      tableStale_ = true;
      return true;
  }
  return true;
}

std::string Scene::Start(Size size) {
  // The size must be set before LayOut, which reads it through Geometry and WindowRect.
  size_ = size;
  backgroundStale_ = true;
  if (LayOut()) return {};
  const TableGeometry table = Geometry();
  // Repeats the limit from PlaceRandomly so that the message names the number actually tried.
  const int count = std::min(randomCount_.value_or(scene::BallSetSize(table.set)), scene::BallSetSize(table.set));
  return std::to_string(count) + " balls do not fit on the cloth of a " + std::to_string(size.width) + " x " +
         std::to_string(size.height) + " window";
}

bool Scene::ShowLayout(int layout) {
  const Image* picture = PictureOf(layout);
  if (picture == nullptr) return false;
  // The layout, the own-picture flag and the size must all be set before LayOut, which places the
  // balls by the new geometry.
  layout_ = layout;
  showingOwn_ = false;
  size_ = LayoutWindowSize(layout);
  backgroundStale_ = true;
  tableStale_ = true;
  LayOut();  // every built-in cloth holds a whole set; should one not, the balls stay where they are
  return true;
}

// The balls keep their positions; only the layers are rebuilt, since a stale background makes
// Frame redraw the ones above it.
void Scene::Resize(Size size) {
  if (size == size_) return;
  size_ = size;
  backgroundStale_ = true;
}

std::optional<scene::ShotResult> Scene::Shoot() {
  if (!game_) return std::nullopt;
  scene::ShotResult shot = game_->Shoot();
  balls_ = game_->Balls();
  onTable_ = game_->OnTable();
  heldAim_.reset();
  tableStale_ = true;
  return shot;
}

std::vector<scene::CueHold> Scene::CueHolds() { return game_ ? game_->CueHolds() : std::vector<scene::CueHold>{}; }

void Scene::HoldCue(std::optional<BallCentre> aim) {
  if (!game_ || heldAim_ == aim) return;
  heldAim_ = aim;
  frameStale_ = true;
}

bool Scene::Shuffle() {
  if (placement_ == Placement::Game) return true;  // a game moves its balls shot by shot
  // Five given balls become five random ones, also on layouts chosen later, whereas a rack clears
  // the count and so means the whole set. The placement stays Random even when the balls do not
  // fit.
  if (placement_ == Placement::Given) randomCount_ = static_cast<int>(balls_.size());
  if (placement_ == Placement::Rack) randomCount_.reset();
  placement_ = Placement::Random;
  return LayOut();
}

int Scene::BallAt(int px, int py) const {
  if (game_) return -1;
  // The qualifier is needed because the member's name hides the free function. Passing
  // VisibleCount keeps balls that are not drawn from being picked up.
  return practice::BallAt(balls_, VisibleCount(), Geometry().radius, px, py);
}

void Scene::MoveBall(int index, BallCentre centre) {
  // Also ignores the -1 that BallAt returns for no ball.
  if (index < 0 || static_cast<std::size_t>(index) >= balls_.size()) return;
  balls_[static_cast<std::size_t>(index)] = centre;
  tableStale_ = true;
}

void DrawPanelAnimation(Image& canvas, int top, std::int64_t ms) {
  if (top < 0 || top + 30 > canvas.Height() || canvas.Width() < 80) return;
  // At 12345 ms the step is 123: in a canvas 800 wide the bar is 123 of 720 pixels long and the
  // light is off, the step being odd. The bar starts again after 720 steps, or 72 seconds.
  const std::int64_t step = ms / kPanelStepMs;
  const int room = canvas.Width() - 80;
  const int length = static_cast<int>(step % room);
  canvas.FillRect(20, top + 12, room, 8, kPanel);
  canvas.FillRect(20, top + 12, length, 8, Rgb(230, 150, 40));
  canvas.FillRect(canvas.Width() - 44, top + 10, 12, 12, step % 2 == 0 ? Rgb(240, 60, 60) : kPanel);
}

void Scene::SetClock(std::int64_t ms) {
  if (!setup_.movingPanel) return;
  const std::int64_t step = ms / kPanelStepMs;
  // Time within one step changes nothing, so frequent clock calls cause at most one redraw every
  // 100 ms.
  if (step == panelStep_) return;
  panelStep_ = step;
  frameStale_ = true;
}

void Scene::SetCursor(BallCentre cursor) {
  if (cursor_ && *cursor_ == cursor) return;
  cursor_ = cursor;
  // In a game the position is remembered, but the cue follows heldAim_, so no redraw is needed.
  if (setup_.cue && !game_) frameStale_ = true;
}

// The order of the checks matters: each rebuilt layer marks the next one stale. The reference
// returned is to a member, whose pixels a later call may change.
const Image& Scene::Frame() {
  const TableGeometry table = Geometry();
  if (backgroundStale_) {
    background_ = MakeBackground(layout_, ShownPicture(), size_, setup_.tint, table.field);
    backgroundStale_ = false;
    tableStale_ = true;
  }
  if (tableStale_) {
    table_ = background_;
    PaintBalls(table_, balls_, VisibleCount(), table, setup_.ballNames, onTable_, setup_.drawing);
    tableStale_ = false;
    frameStale_ = true;
  }
  // No cue and a still panel: the table is the frame, and no copy of it is kept.
  if (!setup_.cue && !setup_.movingPanel) return table_;
  if (frameStale_) {
    frame_ = table_;
    const Image* picture = ShownPicture();
    if (setup_.movingPanel && picture != nullptr) DrawPanelAnimation(frame_, picture->Height(), panelStep_ * kPanelStepMs);
    const std::optional<BallCentre> aim = game_ ? heldAim_ : cursor_;
    // The count check guards balls_[0], the cue ball, from which the cue is drawn.
    if (setup_.cue && aim && VisibleCount() > 0) {
      scene::CueDrawing cue = scene::CueFor(balls_[0], table.radius, *aim);
      cue.dotted = setup_.dottedAimLine;
      scene::DrawCue(frame_, cue);
    }
    frameStale_ = false;
  }
  return frame_;
}

}  // namespace vyr::practice
