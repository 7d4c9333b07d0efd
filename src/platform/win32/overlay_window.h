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

  // Repaints the part of the window under `changed` from the surface.
  void Present(HINSTANCE instance, const Image& surface, PixelBox changed);
  void Place(HINSTANCE instance, int left, int top, int width, int height);
  void Show(HINSTANCE instance);
  void Raise(HINSTANCE instance);
  HWND Handle() const { return window_; }

 private:
  bool EnsureCreated(HINSTANCE instance);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  void Paint();

  HWND window_ = nullptr;
  const Image* surface_ = nullptr;  // the program's drawing surface; it lives as long as the program
  DibSection back_;
};

}  // namespace vyr::win32
