#include <algorithm>

#include "app/app.h"
#include "common/numeric.h"
#include "tracking/tracking.h"

namespace vyr {

std::string_view StatusFor(const ProbeVerdict& verdict) {
  switch (verdict.kind) {
    case ProbeVerdict::Kind::Layout:
      return kStatusLayout[verdict.layout];
    case ProbeVerdict::Kind::NoChange:
      return {};
    case ProbeVerdict::Kind::NotRecognised:
      return verdict.gameInView ? kStatusUnknownLayout : kStatusCovered;
  }
  return {};
}

bool MostlyOffScreen(App& app, const GameWindowRect& rect) {
  int off = 0;
  for (const int fx : {0, 1, 2}) {
    for (const int fy : {0, 1, 2}) {
      const int dx = fx * (std::max(rect.width - 1, 0) / 2), dy = fy * (std::max(rect.height - 1, 0) / 2);
      const auto x = Add16(rect.left, dx);
      const auto y = Add16(rect.top, dy);
      off += !x || !y || ScreenPixel(app, *x, *y) == kInvalidColour;
    }
  }
  return off >= 5;
}

void ClassifyTable(App& app) {
  TrackingState& t = app.tracking;
  const GameWindowRect origin = t.gameWindowRect;
  // Where the screen shows Vyr's own drawing over a probe (a rebound line may cross one), the
  // probe reads Vyr, not the game: the tick keeps the layout and the status as they are.
  for (const ProbePoint probe : {kMainProbe, kSecondProbe, kFrameProbe}) {
    if (app.overlay.SeenInCopiesAt(origin.left + probe.dx, origin.top + probe.dy)) {
      PlaceOverlay(app);
      return;
    }
  }
  const ProbeVerdict verdict = JudgeProbes([&](int dx, int dy) {
    // A probe whose screen point does not fit in 16 bits lies off the screen.
    const auto x = Add16(origin.left, dx);
    const auto y = Add16(origin.top, dy);
    return x && y ? ScreenPixel(app, *x, *y) : kInvalidColour;
  });
  switch (verdict.kind) {
    case ProbeVerdict::Kind::Layout:
      t.tableType = verdict.layout;
      SetStatusText(app, StatusFor(verdict));
      BuildPocketTable(app, verdict.layout);
      break;
    case ProbeVerdict::Kind::NoChange:
      break;
    case ProbeVerdict::Kind::NotRecognised:
      // A window off the screen is neither covered nor of an unknown layout.
      SetStatusText(app, verdict.frame == kInvalidColour || MostlyOffScreen(app, origin) ? kStatusOffScreen
                                                                                         : StatusFor(verdict));
      // The manual choice of the settings panel; nothing selected gives 0.
      t.tableType = static_cast<std::uint8_t>(app.settings.combo1 >= 0 && app.settings.combo1 <= 3
                                                  ? app.settings.combo1 + 1
                                                  : 0);
      break;
  }
  PlaceOverlay(app);
}

void BuildPocketTable(App& app, std::uint8_t layout) {
  if (layout < 1 || layout > 4) return;
  TrackingState& t = app.tracking;
  for (int i = 1; i <= 6; ++i) {
    // A sum that does not fit in 16 bits leaves that entry as it was.
    if (const auto x = Add16(kPocketBaseX[layout][i], t.pocketShift.x)) t.pocketTable.x[i] = *x;
    if (const auto y = Add16(kPocketBaseY[layout][i], t.pocketShift.y)) t.pocketTable.y[i] = *y;
  }
}

OverlayTwips OverlayPlacementTwips(const GameWindowRect& rect, float ballRadius, std::int16_t y5) {
  OverlayTwips twips;
  twips.width = static_cast<double>(rect.width) * 15.0;
  // The radius term is a single-precision product, as the radius itself is single precision.
  float height = ballRadius * 15.0f;
  height += static_cast<float>(static_cast<std::int32_t>(y5) * 15);
  height += 30.0f;
  twips.height = static_cast<double>(height);
  twips.top = static_cast<double>(rect.top) * 15.0;
  twips.left = static_cast<double>(rect.left) * 15.0;
  return twips;
}

int TwipsToPixels(double twips) {
  const double pixels = RoundHalfEven(twips / 15.0);
  return static_cast<int>(std::clamp(pixels, -1.0e9, 1.0e9));
}

void PlaceOverlay(App& app) {
  const GameWindowRect& rect = app.tracking.gameWindowRect;
  app.detection.ResizeCapture(rect.width, rect.height);
  const OverlayTwips twips = OverlayPlacementTwips(rect, app.detection.ballRadius, app.tracking.pocketTable.y[5]);
  app.tracking.overlayTwips = twips;
  app.overlay.Place(TwipsToPixels(twips.left), TwipsToPixels(twips.top), TwipsToPixels(twips.width),
                    TwipsToPixels(twips.height));
}

}  // namespace vyr
