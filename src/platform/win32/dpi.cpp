/*
 * Makes the process DPI-aware and answers DPI queries, trying newer Windows functions first and
 * stepping down when one is missing or fails. Both public queries end in the same chain, monitor
 * and then whole screen, so callers get a nonzero DPI. Awareness has to be set before the queries,
 * because Windows scales what it reports to a process that is not aware.
 */
#include "platform/win32/dpi.h"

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

}  // namespace

void BecomeDpiAware() {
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
    // Version 1 is tried only when version 2 is refused; if both fail, the shcore function gets
    // its turn.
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
    // Zero means the window handle was not valid, so the monitor is asked instead.
    if (const UINT dpi = getDpiForWindow(window); dpi > 0) return dpi;
  }
  return MonitorDpi(window != nullptr ? MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST) : nullptr);
}

UINT DpiAtPoint(POINT point) { return MonitorDpi(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST)); }

}  // namespace vyr::win32
