#include "platform/win32/mouse_hook_thread.h"

namespace vyr::win32 {
namespace {

// Read by the hook procedure on the hook's thread; written before that thread starts.
HWND g_target = nullptr;
UINT g_message = 0;
HHOOK g_hook = nullptr;

}  // namespace

bool MouseHookThread::Start(HINSTANCE instance, HWND target, UINT message) {
  if (Running()) return installed_;
  instance_ = instance;
  g_target = target;
  g_message = message;
  ready_ = KernelHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (ready_.get() == nullptr) return false;
  thread_ = KernelHandle(CreateThread(nullptr, 0, &MouseHookThread::Run, this, 0, &threadId_));
  if (thread_.get() == nullptr) return false;
  // The thread says when the hook is in place (or could not be put there).
  const HANDLE waits[2] = {ready_.get(), thread_.get()};
  WaitForMultipleObjects(2, waits, FALSE, 10000);
  if (!installed_) Stop();
  return installed_;
}

void MouseHookThread::Stop() {
  if (!Running()) return;
  // The thread's message loop ends, it removes the hook and returns.
  PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
  if (WaitForSingleObject(thread_.get(), 5000) != WAIT_OBJECT_0) {
    // It never got to its loop: nothing of it may outlive the program's objects.
    TerminateThread(thread_.get(), 0);
  }
  thread_ = KernelHandle();
  threadId_ = 0;
  installed_ = false;
}

DWORD WINAPI MouseHookThread::Run(LPVOID parameter) noexcept {
  auto* self = static_cast<MouseHookThread*>(parameter);
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // the thread's message queue exists now
  g_hook = SetWindowsHookExW(WH_MOUSE_LL, &MouseHookThread::HookProc, self->instance_, 0);
  self->installed_ = g_hook != nullptr;
  SetEvent(self->ready_.get());
  if (g_hook == nullptr) return 1;
  // The system calls the hook procedure from inside this loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
  return 0;
}

LRESULT CALLBACK MouseHookThread::HookProc(int code, WPARAM wParam, LPARAM lParam) noexcept {
  // Posting never waits: the event goes on at once, whatever the main window is doing.
  if (code == HC_ACTION && (wParam == WM_LBUTTONUP || wParam == WM_RBUTTONUP)) {
    PostMessageW(g_target, g_message, wParam == WM_LBUTTONUP ? 0 : 1, 0);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace vyr::win32
