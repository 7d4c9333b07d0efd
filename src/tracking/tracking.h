#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/image.h"
#include "platform/platform.h"

namespace vyr {

struct App;

// The title of the game's table window.
inline constexpr std::string_view kGameWindowTitle = "QQGame-桌Q(2D桌球)角色版";

inline constexpr std::string_view kStatusInitial = "状态：";
inline constexpr std::string_view kStatusNotRunning = "状态：游戏未启动";
inline constexpr std::string_view kStatusMinimised = "状态：游戏处于最小化";
inline constexpr std::string_view kWindowFoundMark = "已找到";

// The game window's outer rectangle in screen pixels.
struct GameWindowRect {
  std::int16_t left = 0, top = 0, width = 0, height = 0;
  bool operator==(const GameWindowRect&) const = default;
};

// Entries 1 to 6: the pockets (top left, top middle, top right, bottom left, bottom middle,
// bottom right); entry 0: the combination target. Window-relative pixels.
struct PocketTable {
  std::array<std::int16_t, 7> x{}, y{};
};

struct PocketShift {
  std::int16_t x = 0, y = 0;
  bool operator==(const PocketShift&) const = default;
};

// The overlay's placement in twips (15 to the pixel), as the tracker computes it.
struct OverlayTwips {
  double left = 0, top = 0, width = 0, height = 0;
};

// A window that the desktop listed in front of the game window, kept where that order may lag the
// screen (see WindowsAboveGame).
struct WindowSeenAbove {
  WindowId id = 0;
  ScreenRect rect;          // where it lay then
  bool gameInFront = false;  // the game had the keyboard at the latest look
};

// The tracker's view of the game: where its window is and which table it shows.
struct TrackingState {
  GameWindowRect gameWindowRect;
  WindowId gameWindow = 0;  // the window whose rectangle gameWindowRect holds
  std::uint32_t gameProcessId = 0;
  std::string windowFoundMark;
  std::uint8_t tableType = 0;  // 0: no layout known; 1 to 4: the four layouts
  PocketTable pocketTable;
  PocketShift pocketShift;
  std::array<float, 5> ballRadiusTable{};  // filled at start-up; index 0 unused
  OverlayTwips overlayTwips;               // the last placement of the overlay
  std::uint32_t lastLocatedProcess = 0;    // the game's process on the last tick that found it
  WindowId titledWindow = 0;               // the window titled as the game's, as this tick found it
  WindowId lastLocatedWindow = 0;          // that window on the last tick that found the game
  bool lastTickLocated = false;            // the last tick found the game, restored
  std::vector<WindowSeenAbove> seenAbove;  // windows seen in front of the game window...
  WindowId seenAboveOf = 0;                // ... of this one
  std::uint64_t leftReleases = 0;          // releases of the left mouse button so far...
  std::uint64_t leftReleasesAtLook = 0;    // ... and at the latest look at the windows in front
};

enum class LocateOutcome { NotRunning, Minimised, Located };

// The tracker tick: finds the game window, then recognises its table and lays the overlay on it.
void TrackerTick(App& app);

LocateOutcome LocateGame(App& app);
bool IsGameWindowRestored(App& app);
void SelectProcessWindow(App& app, std::uint32_t processId);
// A window's rectangle as the game window rectangle holds it: left, top, width and height, each
// held within the 16-bit range.
GameWindowRect ToGameWindowRect(const ScreenRect& rect);
// Reads the window's rectangle into the game window rectangle and describes it as
// " x:LEFT y:TOP WIDTH HEIGHT ".
std::string ReadGameWindowRect(App& app, WindowId window);
Colour ScreenPixel(App& app, std::int16_t x, std::int16_t y);
// Where Vyr's own main window covers a picture of the game window of this size (window pixels),
// while it is shown; empty when it covers none of it. Screen copies see that window, not the table.
PixelBox MainWindowOverGame(App& app, int width, int height);
// Where other windows lie in front of the game window (the game's own pop-ups among them), as
// boxes of a picture of the game window of this size (window pixels), clipped to it; top of the
// z-order first, the empty ones left out. Vyr's own windows are not among them (see
// MainWindowOverGame), nor overlays that let the clicks through. Nothing when the game window is
// gone or not where the tracker last found it. Asks the desktop anew at every call.
//
// Where the desktop's z-order may lag the screen (Wine), a window once listed in front of the game
// stays in front of it while it stays shown where it lay, until the game is seen to come forward
// (its window gets the keyboard after a look at which it had not); those come after the others.
std::vector<PixelBox> WindowsAboveGame(App& app, int width, int height);
// The same look without the boxes, for the tracker tick: where the z-order may lag the screen, a
// window listed in front of the game is remembered as soon as it appears there.
void LookAtWindowsAboveGame(App& app);

inline constexpr std::string_view kStatusLayout[5] = {"", "状态：斯诺克原始窗口", "状态：斯诺克放大窗口",
                                                      "状态：8,9球原始窗口", "状态：8,9球放大窗口"};
inline constexpr std::string_view kStatusUnknownLayout = "状态：未知类型。请设置";
inline constexpr std::string_view kStatusCovered = "状态：游戏窗口被遮住。请设置";
// The table is not recognised because the game's window lies off the screen: most of it, or the
// place of the probe that would tell a covered window.
inline constexpr std::string_view kStatusOffScreen = "状态：游戏窗口在屏幕外。请移回";

// Where the probes lie, relative to the game window's top-left corner, and what they compare.
struct ProbePoint {
  int dx, dy;
};
inline constexpr ProbePoint kMainProbe{400, 30};    // the frame above the top-middle pocket
inline constexpr ProbePoint kSecondProbe{36, 150};  // the left rail of the enlarged 8/9-ball table
inline constexpr ProbePoint kFrameProbe{10, 15};    // the game's logo in the title strip
inline constexpr Colour kMainProbeColour[5] = {0, 0x1A394E, 0x4F598D, 0x415C94, 0x161310};
inline constexpr Colour kSecondProbeColour = 0x265A9A;
inline constexpr Colour kFrameProbeColour = 0x7C5B0F;
inline constexpr Colour kNoChangeColours[3] = {0x415D92, 0x425C94, 0x1F1716};

// The pocket base table: window-relative pocket points of each layout, before the shift.
inline constexpr std::int16_t kPocketBaseX[5][7] = {{0},
                                                    {0, 35, 400, 765, 35, 400, 765},
                                                    {0, 44, 513, 981, 44, 513, 981},
                                                    {0, 56, 400, 743, 56, 400, 743},
                                                    {0, 72, 512, 952, 72, 512, 952}};
inline constexpr std::int16_t kPocketBaseY[5][7] = {{0},
                                                    {0, 58, 50, 58, 430, 438, 430},
                                                    {0, 67, 58, 67, 544, 553, 544},
                                                    {0, 81, 72, 81, 412, 418, 412},
                                                    {0, 95, 83, 95, 520, 530, 520}};

inline constexpr float kBallRadiusTable[5] = {0.0f, 10.2f, 13.2f, 12.6f, 16.0f};

// The pocket entries 1 to 6 of a layout with no shift (entry 0 left at zero).
inline PocketTable BasePocketTable(int layout) {
  PocketTable p;
  if (layout < 1 || layout > 4) return p;
  for (std::size_t i = 1; i <= 6; ++i) {
    p.x[i] = kPocketBaseX[layout][i];
    p.y[i] = kPocketBaseY[layout][i];
  }
  return p;
}

// What three probe pixels say about the table on screen.
struct ProbeVerdict {
  enum class Kind { Layout, NoChange, NotRecognised };
  Kind kind = Kind::NotRecognised;
  std::uint8_t layout = 0;     // 1 to 4 for Kind::Layout
  bool gameInView = false;     // for Kind::NotRecognised: the frame probe shows the logo
  Colour main = kInvalidColour;
  std::optional<Colour> second;  // read only when the main probe asks for it
  std::optional<Colour> frame;   // read only when the layout is not recognised
};

// Reads the probes through `read` (window-relative points) in the tracker's order and judges them.
template <typename Read>
ProbeVerdict JudgeProbes(Read&& read) {
  ProbeVerdict v;
  v.main = read(kMainProbe.dx, kMainProbe.dy);
  for (std::uint8_t layout = 1; layout <= 3; ++layout) {
    if (v.main == kMainProbeColour[layout]) {
      v.kind = ProbeVerdict::Kind::Layout;
      v.layout = layout;
      return v;
    }
  }
  if (v.main == kMainProbeColour[4]) {
    v.second = read(kSecondProbe.dx, kSecondProbe.dy);
    v.kind = *v.second == kSecondProbeColour ? ProbeVerdict::Kind::Layout : ProbeVerdict::Kind::NoChange;
    v.layout = *v.second == kSecondProbeColour ? 4 : 0;
    return v;
  }
  for (const Colour c : kNoChangeColours) {
    if (v.main == c) {
      v.kind = ProbeVerdict::Kind::NoChange;
      return v;
    }
  }
  v.frame = read(kFrameProbe.dx, kFrameProbe.dy);
  v.gameInView = *v.frame == kFrameProbeColour;
  return v;
}

// The status text for a verdict; empty when the verdict keeps the status as it is.
std::string_view StatusFor(const ProbeVerdict& verdict);
// Whether most of the game window lies off the screen: of nine points spread over it (its corners,
// the middles of its edges, its centre), five or more read as off the screen.
bool MostlyOffScreen(App& app, const GameWindowRect& rect);

OverlayTwips OverlayPlacementTwips(const GameWindowRect& rect, float ballRadius, std::int16_t y5);
// Twips to whole pixels, rounded to the nearest.
int TwipsToPixels(double twips);

void ClassifyTable(App& app);
void BuildPocketTable(App& app, std::uint8_t layout);
void PlaceOverlay(App& app);

}  // namespace vyr
