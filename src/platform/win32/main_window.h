#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>

#include "app/controls.h"
#include "platform/platform.h"
#include "platform/win32/handles.h"

namespace vyr::win32 {

// The main window's class: other programs find Vyr by it.
inline constexpr wchar_t kMainWindowClass[] = L"VyrMain";

// The main window: a borderless popup without a taskbar button, holding the main panel and the
// settings panel, each a child window with its named controls as real child windows.
class MainWindow {
 public:
  using Deliver = std::function<void(const Event&)>;
  // Another program asks for the overlay out of its screen copy (true) or is done (false); the
  // answer goes back to it.
  using OtherCopy = std::function<LRESULT(bool begins)>;

  MainWindow() = default;
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  bool Create(HINSTANCE instance, Deliver deliver, OtherCopy otherCopy);
  HWND Handle() const { return window_; }
  HWND Control(ControlId id) const;

  void SetSize(int width, int height);
  // The DPI the window is laid out for on the monitor of `dpi` nearest `around`: a DPI no Windows
  // offers counts as 96, and the window fits in the monitor's work area and under the limit.
  UINT FittedDpi(UINT dpi, const RECT& around) const;
  // The window is laid out for at most this DPI from now on.
  void LimitDpi(int dpi);
  void ShowCentred();
  void ShowAt(int left, int top);
  // Runs `slice` again and again between the window's messages (on a timer, which lets input,
  // painting and the program's own timers come first) until it returns false.
  void RunInSlices(std::function<bool()> slice);
  // Shows (restored when minimised) or hides the window; only the last of several requests made
  // before the window gets to them is carried out, so a storm of presses costs one change.
  void RequestVisible(bool visible);
  void SetPanelPosition(Panel panel, int left, int top);
  void PrepareOpenSettingsLabel();
  void SetStatusText(const std::wstring& text);
  void SetTableText(const std::wstring& text);
  void SetLabelText(ControlId id, const std::wstring& text);
  void SetChecked(ControlId id, bool checked);
  void SetComboSelection(ControlId combo, int index);

  // Messages the main window's own procedure hands to the program.
  static constexpr UINT kPostedWorkMessage = WM_APP + 1;
  static constexpr UINT kMouseReleasedMessage = WM_APP + 2;  // wParam 0 left, 1 right (the mouse hook)
  static constexpr UINT kApplyVisibilityMessage = WM_APP + 3;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  static LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  static LRESULT CALLBACK ClickAreaProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR owner) noexcept;

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnPanelMessage(HWND panel, UINT message, WPARAM wParam, LPARAM lParam);
  void OnCommand(int id, int code, HWND control);
  void OnPanelPaint(HWND panel);
  void OnDrawItem(const DRAWITEMSTRUCT& item);
  // The window moved to a monitor of another DPI (or the monitor's scale changed).
  void OnDpiChanged(UINT dpi, const RECT* suggested);
  HBRUSH OnControlColour(HWND panel, HDC dc, HWND control);
  void StartDrag();
  void CreateControls(HINSTANCE instance);
  // Layout pixels (app/controls.h) to pixels of the window's DPI.
  int Scaled(int layoutPixels) const { return ScaleToDpi(layoutPixels, static_cast<int>(dpi_)); }
  // The fonts at the window's DPI, given to every control.
  void MakeFonts();
  // The window's icons at its DPI.
  void SetIcons();
  // Lays out the window and every control of the table for the window's DPI: their places, the
  // panels where the program last put them, the window's size, the fonts.
  void LayOut();
  // Where a control lies at the window's DPI, relative to its container.
  ControlPlace PlaceOf(const ControlInfo& info) const;
  void FitLabelToText(HWND label);
  // Gives a label of the main panel its text, its width following it.
  // Repaints the panel under a transparent label and the label over it.
  void RedrawUnder(HWND label, const RECT& before);

  HWND window_ = nullptr;
  HWND tooltip_ = nullptr;
  Deliver deliver_;
  OtherCopy otherCopy_;
  std::function<bool()> slice_;  // work done between messages, while it lasts
  UINT otherCopyMessage_ = 0;  // registered: kOverlayOutOfCopyMessage
  std::map<ControlId, HWND> controls_;
  GdiObject<HFONT> font_;
  GdiObject<HFONT> titleFont_;
  Icon bigIcon_, smallIcon_;
  HINSTANCE instance_ = nullptr;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  UINT dpiLimit_ = 0;  // 0: none
  int layoutWidth_ = kMainWindowWidth, layoutHeight_ = kMainWindowHeight;  // the window's size, layout pixels
  std::map<ControlId, POINT> panelPlaces_;  // where the program put each panel, layout pixels
  bool placing_ = false;                    // the program is putting the window somewhere
  GdiObject<HBRUSH> faceBrush_;
  bool handCursorOnSettingsLabel_ = false;
  bool mainPanelPressed_ = false;  // the left button went down on the main panel's own surface
  HWND pressedArea_ = nullptr;     // the click area the left button went down on
  bool wantVisible_ = true;
  bool visibilityPending_ = false;
};

// Draws the main panel's picture: the click-area marks, the title and the player's reminders,
// laid out for the DPI (`dpi`) the fonts were made for.
void PaintMainPanel(HDC dc, const RECT& area, HFONT textFont, HFONT titleFont, int dpi);

}  // namespace vyr::win32
