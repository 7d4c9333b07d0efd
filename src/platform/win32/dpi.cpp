#include "platform/win32/dpi.h"

#include "app/controls.h"
#include "platform/win32/icons.h"

namespace vyr::win32 {
namespace {

// Gives null when the module or the export is missing, so callers test the result before calling
// it. A module loaded here is never freed, which keeps the pointers stored in statics valid.
template <typename Function>
Function Lookup(const wchar_t* module, const char* name) {
  HMODULE loaded = GetModuleHandleW(module);
  if (loaded == nullptr) loaded = LoadLibraryW(module);
  if (loaded == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(loaded, name)));
}

// The DPI of the whole screen, as every Windows since Vista gives it.
UINT SystemDpi() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return USER_DEFAULT_SCREEN_DPI;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

// A null monitor, a missing function, a failed call or a zero result all fall through to
// SystemDpi. Only x is returned, since Windows reports the same value for both axes.
UINT MonitorDpi(HMONITOR monitor) {
  // Windows 8.1: the monitor's own DPI.
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto getDpiForMonitor = Lookup<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
  UINT x = 0, y = 0;
  constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
  if (monitor != nullptr && getDpiForMonitor != nullptr && SUCCEEDED(getDpiForMonitor(monitor, kEffectiveDpi, &x, &y)) &&
      x > 0) {
    return x;
  }
  return SystemDpi();
}

// Where the system's own DPI is one no Windows offers, the pieces of a window that the system
// sizes by it grow without bound: an icon of the system's icon size is 21845 pixels a side at
// 65535 DPI, seconds of work and gigabytes. Every window gets Vyr's icon at a size of its own; the
// input method's window, made at the first focus, would bring one more: Vyr takes no typed text
// that needs an input method, so it goes without one then.
void AvoidHugeSystemPieces() {
  if (UsableDpi(SystemDpi()) == static_cast<int>(SystemDpi())) return;
  GiveEveryNewWindowAnIcon();
  using DisableImeFn = BOOL(WINAPI*)(DWORD);
  if (const auto disableIme = Lookup<DisableImeFn>(L"imm32.dll", "ImmDisableIME")) {
    constexpr DWORD kEveryThread = static_cast<DWORD>(-1);
    disableIme(kEveryThread);
  }
}

}  // namespace

void BecomeDpiAware() {
  AvoidHugeSystemPieces();
  // Windows 10 1703: per-monitor version 2 (the manifest asks for it too).
  using GetThreadContextFn = DPI_AWARENESS_CONTEXT(WINAPI*)();
  using AwarenessFn = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
  using SetContextFn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  const auto getThreadContext = Lookup<GetThreadContextFn>(L"user32.dll", "GetThreadDpiAwarenessContext");
  const auto awarenessOf = Lookup<AwarenessFn>(L"user32.dll", "GetAwarenessFromDpiAwarenessContext");
  if (getThreadContext != nullptr && awarenessOf != nullptr &&
      awarenessOf(getThreadContext()) == DPI_AWARENESS_PER_MONITOR_AWARE) {
    return;  // the manifest did it
  }
  if (const auto setContext = Lookup<SetContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
    if (setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) || setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)) {
      return;
    }
  }
  // Windows 8.1: per monitor, version 1.
  using SetAwarenessFn = HRESULT(WINAPI*)(int);
  constexpr int kPerMonitorAware = 2;  // PROCESS_PER_MONITOR_DPI_AWARE
  if (const auto setAwareness = Lookup<SetAwarenessFn>(L"shcore.dll", "SetProcessDpiAwareness")) {
    if (SUCCEEDED(setAwareness(kPerMonitorAware))) return;
  }
  // Vista: the system's DPI.
  SetProcessDPIAware();
}

UINT WindowDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = Lookup<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
  if (window != nullptr && getDpiForWindow != nullptr) {
    if (const UINT dpi = getDpiForWindow(window); dpi > 0) return static_cast<UINT>(UsableDpi(dpi));
  }
  return static_cast<UINT>(UsableDpi(MonitorDpi(window != nullptr ? MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST) : nullptr)));
}

UINT DpiAtPoint(POINT point) {
  return static_cast<UINT>(UsableDpi(MonitorDpi(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST))));
}

RECT WorkAreaNear(const RECT& rect) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &info)) return rect;
  return info.rcWork;
}

UINT LayoutDpi(UINT dpi, const RECT& work, int layoutWidth, int layoutHeight) {
  const long long width = static_cast<long long>(work.right) - work.left, height = static_cast<long long>(work.bottom) - work.top;
  return static_cast<UINT>(FittingDpi(UsableDpi(dpi), width, height, layoutWidth, layoutHeight));
}

}  // namespace vyr::win32
