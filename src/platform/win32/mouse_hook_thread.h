#pragma once

#include <windows.h>

#include "platform/win32/handles.h"

namespace vyr::win32 {

// The low-level mouse hook on a thread of its own. The system calls a low-level hook on the
// thread that installed it, and every mouse event of the desktop waits for the call to return:
// on the user-interface thread, any long piece of work (a window shown or hidden, a message box)
// would hold the whole desktop's mouse. This thread does nothing but pass button releases on to
// the main window as posted messages.
class MouseHookThread {
 public:
  MouseHookThread() = default;
  ~MouseHookThread() { Stop(); }
  MouseHookThread(const MouseHookThread&) = delete;
  MouseHookThread& operator=(const MouseHookThread&) = delete;

  // Starts the thread and installs the hook on it; posts `message` to `target` for every release
  // of the left (wParam 0) or right (wParam 1) button. False when the hook could not be installed.
  bool Start(HINSTANCE instance, HWND target, UINT message);
  // Removes the hook and ends the thread.
  void Stop();
  bool Running() const { return thread_.get() != nullptr; }

 private:
  static DWORD WINAPI Run(LPVOID self) noexcept;
  static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam) noexcept;

  HINSTANCE instance_ = nullptr;
  KernelHandle thread_;
  KernelHandle ready_;  // set once the thread has tried to install the hook
  DWORD threadId_ = 0;
  bool installed_ = false;
};

}  // namespace vyr::win32
