#include "platform/win32/icons.h"

namespace vyr::win32 {
namespace {

HICON LoadSized(int size) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
}

// Called as each window is made, before it is shown or told of its creation.
LRESULT CALLBACK OnWindowMade(int code, WPARAM wParam, LPARAM lParam) noexcept {
  // Children too: a drop-down list is made a child and then given the desktop as its parent.
  // The small one first: given a big icon alone, the system makes a small one from it at its own
  // small-icon size.
  if (code == HCBT_CREATEWND) {
    const auto window = reinterpret_cast<HWND>(wParam);
    if (GetClassLongPtrW(window, GCLP_HICON) == 0) {
      SetClassLongPtrW(window, GCLP_HICONSM, reinterpret_cast<LONG_PTR>(SmallClassIcon()));
      SetClassLongPtrW(window, GCLP_HICON, reinterpret_cast<LONG_PTR>(ClassIcon()));
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

HICON ClassIcon() {
  static const HICON icon = LoadSized(32);
  return icon;
}

HICON SmallClassIcon() {
  static const HICON icon = LoadSized(16);
  return icon;
}

void GiveEveryNewWindowAnIcon() {
  // For the life of the thread; it never needs removing.
  SetWindowsHookExW(WH_CBT, &OnWindowMade, nullptr, GetCurrentThreadId());
}

}  // namespace vyr::win32
