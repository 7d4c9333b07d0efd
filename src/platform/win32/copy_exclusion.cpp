#include "platform/win32/copy_exclusion.h"

#include "platform/win32/main_window.h"

namespace vyr::win32 {
namespace {

// Windows 10 version 2004: the first to leave a window out of copies instead of blacking it.
constexpr DWORD kFirstBuildExcludingFromCopies = 19041;

}  // namespace

SystemVersion ReadSystemVersion() {
  SystemVersion v;
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return v;
  // GetVersionEx answers what the manifest declares; RtlGetVersion tells the truth.
  using RtlGetVersionFn = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);
  const auto rtlGetVersion = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")));
  RTL_OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (rtlGetVersion != nullptr && rtlGetVersion(&info) == 0) {
    v.major = info.dwMajorVersion;
    v.minor = info.dwMinorVersion;
    v.build = info.dwBuildNumber;
  }
  // Wine names itself a recent Windows but leaves nothing out of its copies.
  v.wine = GetProcAddress(ntdll, "wine_get_version") != nullptr;
  return v;
}

bool OffersExclusionFromCopies(const SystemVersion& version) {
  if (version.wine) return false;
  if (version.major != 10) return version.major > 10;
  return version.minor > 0 || version.build >= kFirstBuildExcludingFromCopies;
}

bool ExcludeFromCopies(HWND window) {
  static const bool offered = OffersExclusionFromCopies(ReadSystemVersion());
  if (!offered || window == nullptr) return false;
  if (!SetWindowDisplayAffinity(window, WDA_EXCLUDEFROMCAPTURE)) return false;
  DWORD affinity = WDA_NONE;
  return GetWindowDisplayAffinity(window, &affinity) && affinity == WDA_EXCLUDEFROMCAPTURE;
}

OtherOverlayOutOfCopies::OtherOverlayOutOfCopies(UINT timeoutMs) {
  vyr_ = FindWindowW(kMainWindowClass, nullptr);
  if (vyr_ == nullptr) return;
  message_ = RegisterWindowMessageW(kOverlayOutOfCopyMessage);
  DWORD_PTR answer = 0;
  const LRESULT sent = message_ == 0 ? 0
                                     : SendMessageTimeoutW(vyr_, message_, 1, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                                           timeoutMs, &answer);
  state_ = sent != 0 && (answer == static_cast<DWORD_PTR>(kOverlayOffScreen) ||
                         answer == static_cast<DWORD_PTR>(kOverlayLeftOut))
               ? State::Asked
               : State::NoAnswer;
}

OtherOverlayOutOfCopies::~OtherOverlayOutOfCopies() {
  if (vyr_ == nullptr || message_ == 0) return;
  // Vyr shows its overlay again (also after a begin it answered too late: the end comes after
  // it); it would after a while by itself, so nothing waits for it.
  PostMessageW(vyr_, message_, 0, 0);
}

}  // namespace vyr::win32
