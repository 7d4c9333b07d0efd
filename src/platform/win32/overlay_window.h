#pragma once

#include <windows.h>

#include "image/image.h"
#include "platform/platform.h"
#include "platform/win32/handles.h"

namespace vyr::win32 {

// The overlay: a borderless, layered, click-through, topmost popup without a taskbar button.
// Every pixel in the see-through colour is invisible; it repaints itself from the drawing
// surface that the program keeps, so drawings survive being covered or hidden.
class OverlayWindow {
 public:
  OverlayWindow() = default;
  ~OverlayWindow();
  OverlayWindow(const OverlayWindow&) = delete;
  OverlayWindow& operator=(const OverlayWindow&) = delete;

  // Repaints the part of the window under `changed` from the surface, once ShowPresented asks.
  void Present(HINSTANCE instance, const Image& surface, PixelBox changed);
  // Has the window repaint what was presented since the last call.
  void ShowPresented();
  void Place(HINSTANCE instance, int left, int top, int width, int height);
  void Show(HINSTANCE instance);
  void Raise(HINSTANCE instance);
  HWND Handle() const { return window_; }

  // True when the system leaves the window out of screen copies (asked at its creation).
  bool LeftOutOfCopies(HINSTANCE instance);
  // Who wants the window blank on the screen: the program around its own copies, or another
  // program (vyr-cli capture) around its copy. It is blank while either does: nothing new shows.
  // Going blank for another returns once the screen no longer shows what the window painted;
  // going blank for the program only holds new drawings back, and each of its copies clears the
  // part it copies first (ClearFromScreen). Ending it shows the surface again (`drawn`: where it
  // holds a drawing now).
  enum class BlankFor { Program, Other };
  void SetBlank(HINSTANCE instance, BlankFor who, bool blank, PixelBox drawn);
  // While blank: returns once the screen shows nothing of the window within `screenArea` (screen
  // pixels), or after a short wait. What lies elsewhere stays on the screen until the blank ends.
  void ClearFromScreen(HINSTANCE instance, RECT screenArea);
  bool Blank() const { return blankForProgram_ || blankForOther_; }

 private:
  bool EnsureCreated(HINSTANCE instance);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  void Paint();
  // Repaints blank, now, what the window has painted within `area` (window pixels), and waits
  // until the screen shows it so.
  void GoBlank(PixelBox area);

  HWND window_ = nullptr;
  const Image* surface_ = nullptr;  // the program's drawing surface; it lives as long as the program
  DibSection back_;                 // what the window last painted, pixel for pixel
  PixelBox painted_;                // holds every pixel of a drawing painted since it last went blank
  bool leftOutOfCopies_ = false;
  bool blankForProgram_ = false, blankForOther_ = false;
  PixelBox presentedWhileBlank_;  // shown when the blank ends
  PixelBox pending_;              // presented, not yet handed to the window system
};

}  // namespace vyr::win32
