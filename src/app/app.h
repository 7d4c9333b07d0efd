#pragma once

// The application object: every value the routines share, grouped by the part of the program
// that writes it, and handed to every routine by reference. Two of them never see each other.

#include <string>
#include <string_view>

#include "aiming/aim.h"
#include "detection/detection.h"
#include "input/input.h"
#include "learning/learning.h"
#include "overlay/overlay.h"
#include "platform/platform.h"
#include "tracking/tracking.h"

namespace vyr {

struct PanelPosition {
  int left = 0, top = 0;
};

// The main window and its two panels.
struct ShellState {
  std::string statusText{kStatusInitial};
  PanelPosition mainPanel{kMainPanelInitialLeft, 0};
  PanelPosition settingsPanel{kSettingsPanelInitialLeft, 0};
  HookId mouseHookHandle = 0;
  bool ended = false;  // the process has been told to end; nothing more is handled
  std::string modeText, hintsText;  // what the mode line and the hints show
  // The player has a place for the main window (stored, or dragged to in this run), or it has been
  // laid beside the game once: the window stays where it is.
  bool placeSettled = false;
};

// The settings panel's controls, read live by the rest of the program.
struct SettingsControls {
  int option1 = 0;   // aim mode: 0 automatic, 1 right button, 2 hot key F2
  int option2 = 0;   // fine-tune mode: 0 pockets by 5 pixels, 1 aim point by 1 pixel
  int check2 = 1;    // guide lines
  int check3 = 1;    // cursor on the aim point
  int combo1 = -1;   // manual table layout, -1 while nothing is selected
  int smartPocket = 0;  // 1: the solver chooses the easiest shot that can be made, not the nearest pocket
  int group8 = 0;        // 目标球 on the 8-ball tables: 0 every ball, 1 the solids, 2 the stripes
  int groupSnooker = 0;  // 目标球 on the snooker tables: 0 the game's order (自动), 1 every ball, 2 the reds, 3 the colours
  int preciseAim = 1;    // 精确瞄准: the cursor on the whole pixel that sends the ball in, from centres to a fraction of a pixel

  bool operator==(const SettingsControls&) const = default;
};

struct App final : EventSink {
  explicit App(Platform& p) : platform(p), overlay(p) {}
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  void Handle(const Event& event) override;

  Platform& platform;
  ShellState shell;
  SettingsControls settings;
  TrackingState tracking;
  DetectionState detection;
  AimState aim;
  InputState input;
  Overlay overlay;
  LearningState learning;
};

// Start-up and shutdown.
void Startup(App& app);  // the load of the main window
void StartTracking(App& app);
void ShutDown(App& app);

// The main window shows where the player last left it, kept on a visible screen; centred the
// first time. A move the player made is remembered for the next start.
void ShowMainWindow(App& app);
void RememberMainWindowPlace(App& app, int left, int top);
// A game window that opened after the first showing of the main window, under it: the main window
// goes beside it, once, unless the player has a place for it.
void KeepMainWindowBesideGame(App& app);

// The status line.
void SetStatusText(App& app, std::string_view text);

// The settings panel.
void LoadSettings(App& app);
void SaveSettings(App& app);
void OpenSettings(App& app);
// Gives the controls on screen the state that the settings hold.
void ShowSettings(App& app);
// The mode line: "模式：" and the aim mode's caption, then " · 智能选袋" and " · 精确瞄准" when on, and
// the group of the table on the screen when it is not 全部. The hints: the hot keys of that mode.
std::string ModeLineText(const App& app);
std::string HintsText(const App& app);
// Shows both on the main panel, where they changed.
void ShowWhatIsActive(App& app);
void CloseSettings(App& app);

// A click on one of the main window's controls.
void OnControlClicked(App& app, ControlId control);
// The player chose an item of one of the drop-down lists (-1: none).
void OnComboSelection(App& app, ControlId combo, int index);

// Whether pressing or moving the mouse on a panel's own surface starts a window drag.
enum class PanelMouse { ButtonDown, Move };
struct MouseButtons {
  bool left = false, right = false, middle = false;
};
// For ButtonDown, `buttons` names the button that went down; for Move, the buttons held.
bool StartsWindowDrag(Panel panel, PanelMouse what, MouseButtons buttons);

}  // namespace vyr
