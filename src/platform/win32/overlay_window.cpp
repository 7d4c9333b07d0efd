#include "platform/win32/overlay_window.h"

#include "platform/win32/icons.h"

#include <algorithm>
#include <vector>

#include "platform/win32/copy_exclusion.h"

namespace vyr::win32 {
namespace {

constexpr wchar_t kOverlayClass[] = L"VyrOverlay";
constexpr COLORREF kSeeThrough = 0xFFFFC0;
constexpr DWORD kSeeThroughBgr = 0xC0FFFF;  // the same in a section's order, blue in the low byte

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
    wc.hIcon = ClassIcon();
    wc.hIconSm = SmallClassIcon();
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
  // Out of every screen copy, where the system offers it; elsewhere the program clears the window
  // from the screen around its copies.
  leftOutOfCopies_ = ExcludeFromCopies(window_);
  return true;
}

bool OverlayWindow::LeftOutOfCopies(HINSTANCE instance) { return EnsureCreated(instance) && leftOutOfCopies_; }

void OverlayWindow::SetBlank(HINSTANCE instance, BlankFor who, bool blank, PixelBox drawn) {
  if (!EnsureCreated(instance)) return;
  const bool was = Blank();
  (who == BlankFor::Program ? blankForProgram_ : blankForOther_) = blank;
  if (Blank() && !screenBlank_) {
    // Also when a request comes in while the window is still going blank for another (the wait
    // looks at the queue): each returns once the screen shows it blank.
    GoBlank();
    screenBlank_ = true;
  } else if (was && !Blank()) {
    screenBlank_ = false;
    // What the surface holds, and what was presented meanwhile, shows again.
    const PixelBox again = UnionBox(presentedWhileBlank_, drawn);
    presentedWhileBlank_ = {};
    if (!again.Empty()) {
      const RECT area{again.left, again.top, again.left + again.width, again.top + again.height};
      InvalidateRect(window_, &area, FALSE);
    }
  }
}

void OverlayWindow::GoBlank() {
  const PixelBox box = ClipBox(painted_, back_.Width(), back_.Height());
  painted_ = {};
  if (box.Empty() || back_.Bits() == nullptr) return;
  // A few of the pixels the window last painted, spread over its drawing: the screen shows the
  // window blank once none of them shows there any more. (The section holds blue in the low byte.)
  const auto colourAt = [&](int x, int y) {
    const DWORD v = back_.Bits()[static_cast<std::size_t>(y) * static_cast<std::size_t>(back_.Width()) +
                                 static_cast<std::size_t>(x)];
    return static_cast<Colour>(((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu));
  };
  struct Sample {
    int x, y;
    Colour colour;
  };
  long long drawnPixels = 0;
  for (int y = box.top; y < box.top + box.height; ++y) {
    for (int x = box.left; x < box.left + box.width; ++x) drawnPixels += colourAt(x, y) != kSeeThrough ? 1 : 0;
  }
  constexpr long long kSamples = 16;
  const long long every = std::max(1LL, drawnPixels / kSamples);
  std::vector<Sample> samples;
  long long seen = 0;
  for (int y = box.top; y < box.top + box.height && static_cast<long long>(samples.size()) < kSamples; ++y) {
    for (int x = box.left; x < box.left + box.width; ++x) {
      const Colour c = colourAt(x, y);
      if (c != kSeeThrough && seen++ % every == 0) samples.push_back({x, y, c});
    }
  }
  RECT area{box.left, box.top, box.left + box.width, box.top + box.height};
  RedrawWindow(window_, &area, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
  GdiFlush();
  if (samples.empty() || !IsWindowVisible(window_)) return;
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  // The window system shows the new pixels a moment later (a frame of the compositor; Wine sends
  // a window's pixels to the screen when its thread looks at its queue): look at the queue, without
  // taking a message, and wait for them, but never long.
  const ULONGLONG deadline = GetTickCount64() + 100;
  for (;;) {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD);
    bool gone = true;
    {
      WindowDC screen(nullptr);
      if (!screen) return;
      for (const Sample& sample : samples) {
        if (GetPixel(screen.get(), origin.x + sample.x, origin.y + sample.y) == sample.colour) {
          gone = false;
          break;
        }
      }
    }
    if (gone || GetTickCount64() >= deadline) return;
    Sleep(1);
  }
}

void OverlayWindow::Present(HINSTANCE instance, const Image& surface, PixelBox changed) {
  if (!EnsureCreated(instance)) return;
  surface_ = &surface;
  if (changed.Empty()) return;
  // While blank, the change shows when the blank ends.
  if (Blank()) presentedWhileBlank_ = UnionBox(presentedWhileBlank_, changed);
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
  // Without activation: the game keeps the keyboard. A window already first among the topmost
  // ones is not restacked by the system, though the screen may show another above it (Wine, after
  // a program that owned the window above was killed): it steps down among the plain windows,
  // still above the game, and up again, which puts it on top on the screen as well.
  constexpr UINT kFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 0, 0, kFlags);
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, kFlags);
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
  if (width > 0 && height > 0 && (back_.Width() != width || back_.Height() != height) && back_.Create(width, height)) {
    // A new section shows nothing until painted.
    std::fill_n(back_.Bits(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kSeeThroughBgr);
    painted_ = {};
  }
  if (back_.Bits() != nullptr) {
    // The surface in 0x00BBGGRR; the section wants blue in the low byte. What the surface does not
    // cover shows nothing.
    const int x0 = std::max(0, static_cast<int>(ps.rcPaint.left)), x1 = std::min(width, static_cast<int>(ps.rcPaint.right));
    const int y0 = std::max(0, static_cast<int>(ps.rcPaint.top)), y1 = std::min(height, static_cast<int>(ps.rcPaint.bottom));
    bool drew = false;
    for (int y = y0; y < y1; ++y) {
      DWORD* row = back_.Bits() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      for (int x = x0; x < x1; ++x) {
        const Colour c = !Blank() && surface_ != nullptr && surface_->Contains(x, y) ? surface_->At(x, y) : kSeeThrough;
        row[x] = ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
        drew = drew || c != kSeeThrough;
      }
    }
    // Where the screen may show a drawing: what going blank must paint over and wait for.
    if (drew) painted_ = UnionBox(painted_, {x0, y0, x1 - x0, y1 - y0});
    MemoryDC memory(dc);
    Selection select(memory.get(), back_.get());
    BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left, ps.rcPaint.bottom - ps.rcPaint.top,
           memory.get(), ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
  }
  EndPaint(window_, &ps);
}

}  // namespace vyr::win32
