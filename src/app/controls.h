#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "image/image.h"

namespace vyr {

// The named controls of the main window. The numbers are the controls' window ids: they stay
// stable so that screen readers, UI automation and the end-to-end tests can find each control.
enum class ControlId : int {
  None = 0,
  // The main panel.
  Picture2 = 100,
  Label1 = 101,  // status line
  Label2 = 102,  // minimise click area
  Label3 = 103,  // exit click area
  LabelTable = 104,  // the second line: the table picture in use, learning, a trigger without a ball
  LabelMode = 105,   // what is active: the aim mode, 智能选袋, 精确瞄准, the group
  LabelHints = 106,  // the hot keys of the aim mode in use
  LabelTm = 113, // open-settings click area (index 13 of its array)
  LabelHelp = 114,   // "?": opens the players' guide
  // The settings panel.
  Frame1 = 200,
  Frame2 = 201,
  Option1_0 = 210,
  Option1_1 = 211,
  Option1_2 = 212,
  Frame3 = 220,
  Check2 = 222,
  Check3 = 223,
  Check4 = 225,  // 智能选袋: the solver chooses the easiest shot that can be made
  Label4 = 224,
  Label8 = 228,
  Option2_0 = 230,
  Option2_1 = 231,
  Command1 = 241,
  Command2 = 242,
  Command3 = 243,  // forgets the learned picture of the current table and learns it again
  Combo1 = 250,
  ComboGroup8 = 251,        // 目标球 on the 8-ball tables: 全部, 全色, 花色
  ComboGroupSnooker = 252,  // 目标球 on the snooker tables: 自动, 全部, 红球, 彩球
  Label6 = 256,
  LabelGroup = 257,         // the caption "目标球" over the two drop-down lists
  LabelGroup8 = 258,        // "8/9 球" over the 8-ball list
  LabelGroupSnooker = 259,  // "斯诺克" over the snooker list
};

enum class ControlKind {
  Panel,         // a picture box: the main panel, drawn by the program
  Frame,         // a titled frame holding other controls
  Label,         // static text, or a transparent click area when it has no caption
  OptionButton,  // one button of a group of which exactly one is selected
  CheckBox,
  Button,
  ComboBox,      // a drop-down list with an edit field
  ChoiceList,    // a drop-down list whose text is always one of its items
};

// Where a control sits (pixels, relative to its container) and what it shows.
struct ControlInfo {
  ControlId id;
  std::string_view name;     // the control's name, for tests and tools
  ControlKind kind;
  ControlId parent;          // None: the main window itself
  int x, y, width, height;   // width 0: follows the text
  std::string_view caption;  // UTF-8
  std::string_view tooltip;  // UTF-8, may be empty
  Colour textColour;         // 0x00BBGGRR
};

// Every control of the main window, containers before their children.
std::span<const ControlInfo> MainWindowControls();
const ControlInfo* FindControl(ControlId id);

inline constexpr Colour kBlackText = 0x000000;
inline constexpr Colour kRedText = 0x0000FF;
inline constexpr Colour kGreyText = 0x6E6E6E;

// The main window is laid out in layout pixels, those of a screen at 96 DPI (100 %): the control
// table, the window's size and the panels' places. On a screen of another DPI every one of them
// is scaled to it, and the fonts with them; what lies on the game stays in physical pixels.
inline constexpr int kLayoutDpi = 96;

// A length or a place in layout pixels on a screen of this DPI: scaled, rounded to the nearest
// pixel, halves away from zero.
constexpr int ScaleToDpi(int layoutPixels, int dpi) {
  const long long scaled = static_cast<long long>(layoutPixels) * dpi;
  const long long half = kLayoutDpi / 2;
  return static_cast<int>(scaled >= 0 ? (scaled + half) / kLayoutDpi : -((-scaled + half) / kLayoutDpi));
}

// The scales Windows offers a monitor: 100 % to 500 %.
inline constexpr int kLeastDpi = 96;
inline constexpr int kMostDpi = 480;
// The DPI the system reports, as Vyr takes it: one Windows offers counts as it is; anything else
// (0, 1, 65535, a negative value read as a huge one: a broken or hostile setting) counts as 96.
constexpr int UsableDpi(long long dpi) { return dpi >= kLeastDpi && dpi <= kMostDpi ? static_cast<int>(dpi) : kLayoutDpi; }

// The DPI the main window is laid out for on a monitor whose work area (the screen less the
// taskbar) is this large: `dpi`, or the largest one below it at which the whole window fits in that
// area. A work area too small for the window even at 96 DPI scales it down further (to 1/4 at
// most); one of no size says nothing and leaves `dpi` as it is.
constexpr int FittingDpi(int dpi, long long workWidth, long long workHeight, int layoutWidth, int layoutHeight) {
  if (workWidth <= 0 || workHeight <= 0 || layoutWidth <= 0 || layoutHeight <= 0) return dpi;
  constexpr int kSmallestDpi = kLayoutDpi / 4;
  int fitting = dpi;
  while (fitting > kSmallestDpi &&
         (ScaleToDpi(layoutWidth, fitting) > workWidth || ScaleToDpi(layoutHeight, fitting) > workHeight)) {
    --fitting;
  }
  return fitting;
}

// Where a control lies on a screen of this DPI: both of its edges scaled, so that controls that
// meet at 96 DPI meet at every DPI. A width of 0 (the width follows the text) stays 0.
struct ControlPlace {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ControlPlace&) const = default;
};
constexpr ControlPlace ScaledPlace(int x, int y, int width, int height, int dpi) {
  const int left = ScaleToDpi(x, dpi), top = ScaleToDpi(y, dpi);
  return {left, top, width == 0 ? 0 : ScaleToDpi(x + width, dpi) - left, ScaleToDpi(y + height, dpi) - top};
}
ControlPlace ScaledPlace(const ControlInfo& info, int dpi);

// The main window's own size, and where the panels are shown and hidden.
inline constexpr int kMainWindowWidth = 400;
inline constexpr int kMainWindowHeight = 250;
inline constexpr int kPanelShownLeft = 0;
inline constexpr int kPanelHiddenLeft = -500;
inline constexpr int kMainPanelInitialLeft = 432;
inline constexpr int kSettingsPanelInitialLeft = 428;

// The drop-down list of table layouts, in the order of their index.
inline constexpr std::string_view kCombo1Items[4] = {"斯诺克小", "斯诺克大", "8，9球小", "8，9球大"};

// The player's group, 目标球: the balls F10 suggests, one list for the 8-ball tables (layouts 3
// and 4) and one for snooker (layouts 1 and 2), in the order of their index; 0 is every ball.
inline constexpr std::string_view kGroup8Items[3] = {"全部", "全色", "花色"};
inline constexpr std::string_view kGroupSnookerItems[4] = {"自动", "全部", "红球", "彩球"};

// The items of a drop-down list of the table, in the order of their index; none for other controls.
std::span<const std::string_view> ComboItems(ControlId id);

}  // namespace vyr
