// cover.exe X Y W H: a plain window of another program, one grey all over, at that place and size
// on the screen, titled "Vyr test cover", shown without taking the focus: what a chat window or a
// notification is to the game lying beneath it. It ends when it is closed (probe close).

#include <windows.h>

#include <cwchar>
#include <cstdlib>

namespace {

constexpr wchar_t kTitle[] = L"Vyr test cover";
constexpr wchar_t kClass[] = L"VyrTestCover";

bool ParseInt(const wchar_t* text, int& value) {
  if (text == nullptr || *text == L'\0') return false;
  wchar_t* end = nullptr;
  const long parsed = std::wcstol(text, &end, 10);
  if (*end != L'\0' || parsed < -32768 || parsed > 32767) return false;
  value = static_cast<int>(parsed);
  return true;
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  SetProcessDPIAware();  // screen pixels, whatever the desktop's scaling
  int x = 0, y = 0, width = 0, height = 0;
  if (__argc != 5 || !ParseInt(__wargv[1], x) || !ParseInt(__wargv[2], y) || !ParseInt(__wargv[3], width) ||
      !ParseInt(__wargv[4], height) || width < 1 || height < 1) {
    return 2;
  }
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = CreateSolidBrush(RGB(200, 200, 208));
  windowClass.lpszClassName = kClass;
  if (RegisterClassExW(&windowClass) == 0) return 1;
  HWND window = CreateWindowExW(0, kClass, kTitle, WS_POPUP, x, y, width, height, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  UpdateWindow(window);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
