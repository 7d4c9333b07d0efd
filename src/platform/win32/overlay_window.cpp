#include "platform/win32/overlay_window.h"

#include "platform/win32/icons.h"

#include <algorithm>
#include <vector>

#include "platform/blank_watch.h"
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
  if (who == BlankFor::Other && blank) {
    // The other program copies as soon as it has the answer, whatever part it copies.
    GoBlank({0, 0, back_.Width(), back_.Height()});
  } else if (was && !Blank()) {
    // What the surface holds, and what was presented meanwhile, shows again.
    const PixelBox again = UnionBox(presentedWhileBlank_, drawn);
    presentedWhileBlank_ = {};
    if (!again.Empty()) {
      const RECT area{again.left, again.top, again.left + again.width, again.top + again.height};
      InvalidateRect(window_, &area, FALSE);
    }
  }
}

void OverlayWindow::ClearFromScreen(HINSTANCE instance, RECT screenArea) {
  if (!EnsureCreated(instance) || !Blank()) return;
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  const long long left = static_cast<long long>(screenArea.left) - origin.x;
  const long long top = static_cast<long long>(screenArea.top) - origin.y;
  const long long width = static_cast<long long>(screenArea.right) - screenArea.left;
  const long long height = static_cast<long long>(screenArea.bottom) - screenArea.top;
  // Only where the window lies: a copy beside it needs nothing.
  const auto clamp = [](long long v) { return static_cast<int>(std::clamp(v, -(1LL << 24), 1LL << 24)); };
  GoBlank(ClipBox({clamp(left), clamp(top), clamp(width), clamp(height)}, back_.Width(), back_.Height()));
}

namespace {

// Has the window system show what this thread's windows last painted. Wine sends a window's
// pixels to the screen when its thread waits for input; a look at the queue that finds a message
// waiting (the key release of the hot key being handled) sends nothing, a wait of no time always
// does. Elsewhere it returns at once.
void ShowWhatWasPainted() {
  MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  GdiFlush();
}

// What the screen shows at the samples (window pixels; `origin`: the window's top-left corner on
// the screen).
std::vector<Colour> ScreenAt(const std::vector<BlankSample>& samples, POINT origin) {
  std::vector<Colour> colours;
  WindowDC screen(nullptr);
  if (!screen) return colours;
  colours.reserve(samples.size());
  for (const BlankSample& s : samples) colours.push_back(GetPixel(screen.get(), origin.x + s.x, origin.y + s.y));
  return colours;
}

}  // namespace

void OverlayWindow::GoBlank(PixelBox area) {
  const PixelBox box = ClipBox(IntersectBox(painted_, area), back_.Width(), back_.Height());
  if (box.Empty() || back_.Bits() == nullptr) return;
  // What the window painted shows on the screen now, or never will: a paint that took a drawing
  // away went to the screen at once (Paint). A few of the pixels the window last painted there,
  // spread over its drawing, and those of them the screen shows. (The section holds blue in the
  // low byte.)
  const auto colourAt = [&](int x, int y) {
    const DWORD v = back_.Bits()[static_cast<std::size_t>(y) * static_cast<std::size_t>(back_.Width()) +
                                 static_cast<std::size_t>(x)];
    return static_cast<Colour>(((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu));
  };
  constexpr std::size_t kSamples = 3;
  const std::vector<BlankSample> samples = DrawnSamples(box, kSamples, kSeeThrough, colourAt);
  if (IntersectBox(painted_, area) == painted_) painted_ = {};
  if (samples.empty()) return;  // nothing drawn there
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  const bool visible = IsWindowVisible(window_) != FALSE;
  const std::vector<BlankSample> watched = visible ? ShownSamples(samples, ScreenAt(samples, origin))
                                                   : std::vector<BlankSample>{};
  // The repaint goes to the screen at once (Paint), where the window system allows.
  RECT rect{box.left, box.top, box.left + box.width, box.top + box.height};
  RedrawWindow(window_, &rect, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
  // Or a moment later (the window system's own work, a frame of the compositor): look again at
  // once for a couple of milliseconds, then every millisecond, never long.
  const ULONGLONG start = GetTickCount64();
  while (!watched.empty() && !ShowsRepaint(watched, ScreenAt(watched, origin))) {
    const ULONGLONG waited = GetTickCount64() - start;
    if (waited >= 100) break;
    if (waited >= 2) Sleep(1);
    ShowWhatWasPainted();
  }
}

void OverlayWindow::Present(HINSTANCE instance, const Image& surface, PixelBox changed) {
  if (!EnsureCreated(instance)) return;
  surface_ = &surface;
  if (changed.Empty()) return;
  // While blank, the change shows when the blank ends.
  if (Blank()) presentedWhileBlank_ = UnionBox(presentedWhileBlank_, changed);
  // One repaint for the drawings of one piece of work (ShowPresented): each asking the window
  // system costs a round trip.
  pending_ = UnionBox(pending_, changed);
}

void OverlayWindow::ShowPresented() {
  if (pending_.Empty() || window_ == nullptr) return;
  // Only the changed pixels are converted and copied when the window paints.
  const RECT area{pending_.left, pending_.top, pending_.left + pending_.width, pending_.top + pending_.height};
  pending_ = {};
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
  bool erased = false;  // a pixel of a drawing became see-through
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
        const DWORD v = ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
        erased = erased || (c == kSeeThrough && row[x] != kSeeThroughBgr);
        row[x] = v;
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
  // A drawing taken away leaves the screen now, not when the thread next waits for input: a copy
  // of the screen right after finds the window's pixels as it last painted them (GoBlank).
  if (erased) ShowWhatWasPainted();
}

}  // namespace vyr::win32
