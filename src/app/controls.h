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
  LabelTm = 113, // open-settings click area (index 13 of its array)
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
  Label6 = 256,
};

enum class ControlKind {
  Panel,         // a picture box: the main panel, drawn by the program
  Frame,         // a titled frame holding other controls
  Label,         // static text, or a transparent click area when it has no caption
  OptionButton,  // one button of a group of which exactly one is selected
  CheckBox,
  Button,
  ComboBox,      // a drop-down list with an edit field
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

// The main window's own size, and where the panels are shown and hidden.
inline constexpr int kMainWindowWidth = 400;
inline constexpr int kMainWindowHeight = 250;
inline constexpr int kPanelShownLeft = 0;
inline constexpr int kPanelHiddenLeft = -500;
inline constexpr int kMainPanelInitialLeft = 432;
inline constexpr int kSettingsPanelInitialLeft = 428;

// The drop-down list of table layouts, in the order of their index.
inline constexpr std::string_view kCombo1Items[4] = {"斯诺克小", "斯诺克大", "8，9球小", "8，9球大"};

}  // namespace vyr
