#pragma once

// A running Vyr beside a game window at (100, 50) that shows one of the four tables, with balls
// drawn where a test puts them.

#include <vector>

#include "detection/table_files.h"
#include "unit/desk.h"
#include "unit/table_pictures.h"

namespace vyr::testing {

struct AimDesk : Desk {
  static constexpr int kLeft = 100, kTop = 50;

  explicit AimDesk(std::uint8_t tableLayout = 3) : layout(tableLayout) {
    started = Start();
    const int width = kPictureWidth[layout], height = kPictureWidth[layout] == 800 ? 600 : 768;
    table = BusyTable(width, height);
    app.detection.pic[layout] = BusyTable(kPictureWidth[layout], kPictureHeight[layout]);
    for (int y = 0; y < kPictureHeight[layout]; ++y) {
      for (int x = 0; x < width; ++x) table.Set(x, y, app.detection.pic[layout].At(x, y));
    }
    game = AddGame({kLeft, kTop, kLeft + width, kTop + height}, table);
    // What a tracker tick that recognised the layout leaves behind.
    app.tracking.tableType = layout;
    app.tracking.gameWindowRect = {kLeft, kTop, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)};
    BuildPocketTable(app, layout);
    app.detection.ResizeCapture(width, height);
    app.overlay.Place(kLeft, kTop, width, height);
    app.settings.option1 = 2;  // the hot-key mode unless a test says otherwise
    app.overlay.SetJournal(&drawing);
  }

  // A ball at window point (x, y), of the layout's radius.
  void PutBall(int x, int y) {
    DrawBall(table, x, y, static_cast<double>(kBallRadiusTable[layout]));
    sim.GetWindow(game).content = table;
  }
  void ClearBalls() {
    for (int y = 0; y < kPictureHeight[layout]; ++y) {
      for (int x = 0; x < table.Width(); ++x) table.Set(x, y, app.detection.pic[layout].At(x, y));
    }
    sim.GetWindow(game).content = table;
  }
  // The cursor at a window point.
  void PointAt(int x, int y) { sim.SetCursor(kLeft + x, kTop + y); }
  ScreenPoint CursorInWindow() const { return {sim.Cursor().x - kLeft, sim.Cursor().y - kTop}; }

  std::uint8_t layout;
  bool started = false;
  Image table;
  WindowId game = 0;
  std::vector<OverlayOp> drawing;
};

inline OverlayOp CircleOp(float x, float y, float r, Colour c) {
  return {OverlayOp::Kind::Circle, x, y, 0, 0, r, c};
}
inline OverlayOp LineOp(float x1, float y1, float x2, float y2, Colour c) { return {OverlayOp::Kind::Line, x1, y1, x2, y2, 0, c}; }
inline OverlayOp ClearOp() { return {OverlayOp::Kind::Clear}; }
inline OverlayOp ShowOp() { return {OverlayOp::Kind::Show}; }

}  // namespace vyr::testing

namespace vyr {

inline void PrintTo(const OverlayOp& op, std::ostream* os) {
  static const char* kKinds[] = {"clear", "line", "circle", "show", "fill"};
  *os << kKinds[static_cast<int>(op.kind)] << "(" << op.x1 << "," << op.y1 << " " << op.x2 << "," << op.y2 << " r"
      << op.radius << " c" << op.colour << ")";
}

}  // namespace vyr::testing
