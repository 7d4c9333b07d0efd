#pragma once

// Keeping Vyr's overlay out of screen copies. Windows 10 version 2004 and later leave a window
// out of every copy of the screen when asked (display affinity "exclude from capture"); older
// systems turn the same request into a black window in every copy, and Wine does not honour it,
// so there Vyr clears the overlay from the screen around each copy instead. Another program that
// copies the screen (vyr-cli capture) asks the running Vyr to do so through a registered message.

#include <windows.h>

namespace vyr::win32 {

// The system's own version, read where no manifest can change it (RtlGetVersion).
struct SystemVersion {
  DWORD major = 0, minor = 0, build = 0;
  bool wine = false;  // the Windows programs run under Wine
};
SystemVersion ReadSystemVersion();

// Whether this system leaves a window out of screen copies when asked: Windows 10 build 19041
// (version 2004) or later, and not Wine.
bool OffersExclusionFromCopies(const SystemVersion& version);

// Asks the system to leave the window out of screen copies, where it offers that; true when the
// window is now left out.
bool ExcludeFromCopies(HWND window);

// The registered message by which another program asks Vyr's main window to keep its overlay out
// of the screen copies it is about to take: wParam 1 begins (Vyr answers once the overlay is off
// the screen, or left out of copies anyway), 0 ends. A request that is never ended ends by itself
// after kOtherCopyLimitMs.
inline constexpr wchar_t kOverlayOutOfCopyMessage[] = L"Vyr.OverlayOutOfCopy";
inline constexpr UINT kOtherCopyLimitMs = 3000;
// The answers to a begin.
inline constexpr LRESULT kOverlayOffScreen = 1;  // blank on the screen until the end
inline constexpr LRESULT kOverlayLeftOut = 2;    // the system leaves it out of copies

// For a program that copies the screen: while one lives, a running Vyr keeps its overlay out of
// the copies. Without a running Vyr there is nothing to ask.
class OtherOverlayOutOfCopies {
 public:
  enum class State { NoVyr, Asked, NoAnswer };
  explicit OtherOverlayOutOfCopies(UINT timeoutMs = 2000);
  ~OtherOverlayOutOfCopies();
  OtherOverlayOutOfCopies(const OtherOverlayOutOfCopies&) = delete;
  OtherOverlayOutOfCopies& operator=(const OtherOverlayOutOfCopies&) = delete;

  // NoAnswer: Vyr runs but did not answer in time; its overlay may be in the copy.
  State Result() const { return state_; }

 private:
  HWND vyr_ = nullptr;
  UINT message_ = 0;
  State state_ = State::NoVyr;
};

}  // namespace vyr::win32
