#include "platform/win32/overlay_window.h"

#include <algorithm>

namespace vyr::win32 {
namespace {

constexpr wchar_t kOverlayClass[] = L"VyrOverlay";
constexpr COLORREF kSeeThrough = 0xFFFFC0;

OverlayWindow* Owner(HWND window) {
  return reinterpret_cast<OverlayWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace

OverlayWindow::~OverlayWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
}

bool OverlayWindow::EnsureCreated(HINSTANCE instance) {
  if (window_ != nullptr) return true;
  static ATOM atom = 0;
  static HBRUSH background = CreateSolidBrush(kSeeThrough);
  if (atom == 0) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &OverlayWindow::WindowProc;
    wc.hInstance = instance;
    wc.hbrBackground = background;
    wc.lpszClassName = kOverlayClass;
    atom = RegisterClassExW(&wc);
    if (atom == 0) return false;
  }
  window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kOverlayClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance,
                            this);
  if (window_ == nullptr) return false;
  // Layered with the see-through colour as its colour key, transparent to the mouse, topmost.
  const LONG_PTR style = GetWindowLongPtrW(window_, GWL_EXSTYLE);
  SetWindowLongPtrW(window_, GWL_EXSTYLE, style | WS_EX_LAYERED | WS_EX_TRANSPARENT);
  SetLayeredWindowAttributes(window_, kSeeThrough, 0, LWA_COLORKEY);
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return true;
}

void OverlayWindow::Present(HINSTANCE instance, const Image& surface, PixelBox changed) {
  if (!EnsureCreated(instance)) return;
  surface_ = &surface;
  if (changed.Empty()) return;
  // Only the changed pixels are converted and copied when the window paints.
  const RECT area{changed.left, changed.top, changed.left + changed.width, changed.top + changed.height};
  InvalidateRect(window_, &area, FALSE);
}

void OverlayWindow::Place(HINSTANCE instance, int left, int top, int width, int height) {
  if (!EnsureCreated(instance)) return;
  SetWindowPos(window_, nullptr, left, top, std::max(width, 0), std::max(height, 0),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void OverlayWindow::Show(HINSTANCE instance) {
  if (!EnsureCreated(instance)) return;
  ShowWindow(window_, SW_SHOWNOACTIVATE);
}

void OverlayWindow::Raise(HINSTANCE instance) {
  if (!EnsureCreated(instance)) return;
  // Without activation: the game keeps the keyboard.
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

LRESULT CALLBACK OverlayWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  OverlayWindow* self = Owner(window);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      if (self != nullptr) {
        self->Paint();
        return 0;
      }
      break;
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void OverlayWindow::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window_, &ps);
  RECT client{};
  GetClientRect(window_, &client);
  const int width = client.right, height = client.bottom;
  if (width > 0 && height > 0 && (back_.Width() != width || back_.Height() != height)) back_.Create(width, height);
  if (back_.Bits() != nullptr) {
    // The surface in 0x00BBGGRR; the section wants blue in the low byte. What the surface does not
    // cover shows nothing.
    const int x0 = std::max(0, static_cast<int>(ps.rcPaint.left)), x1 = std::min(width, static_cast<int>(ps.rcPaint.right));
    const int y0 = std::max(0, static_cast<int>(ps.rcPaint.top)), y1 = std::min(height, static_cast<int>(ps.rcPaint.bottom));
    for (int y = y0; y < y1; ++y) {
      DWORD* row = back_.Bits() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      for (int x = x0; x < x1; ++x) {
        const Colour c = surface_ != nullptr && surface_->Contains(x, y) ? surface_->At(x, y) : kSeeThrough;
        row[x] = ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
      }
    }
    MemoryDC memory(dc);
    Selection select(memory.get(), back_.get());
    BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left, ps.rcPaint.bottom - ps.rcPaint.top,
           memory.get(), ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
  }
  EndPaint(window_, &ps);
}

}  // namespace vyr::win32
