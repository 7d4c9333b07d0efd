// probe-fixture.exe: a window with the kinds of controls that probe.exe reads and presses (a
// status text, a check box, a push button that asks a question in a message box, a drop-down list
// and a button nested inside a frame), plus a held hot key (F5). Every notification it receives
// is written to stdout as one line, so that a test can see what a press of the probe did.

#include <windows.h>

#include <string>

namespace {

constexpr wchar_t kTitle[] = L"Vyr probe fixture";
constexpr wchar_t kClass[] = L"VyrProbeFixture";
constexpr int kStatusId = 101;
constexpr int kCheckId = 201;
constexpr int kAskId = 301;
constexpr int kComboId = 401;
constexpr int kFrameId = 500;
constexpr int kNestedId = 501;
constexpr int kHeldHotKey = 4;  // F5
constexpr UINT kAskMessage = WM_APP + 1;

void Log(const std::string& line) {
  const std::string text = line + "\n";
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  FlushFileBuffers(out);
}

HMENU Id(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

HWND Child(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h, int id) {
  return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, Id(id),
                         GetModuleHandleW(nullptr), nullptr);
}

void CreateControls(HWND window) {
  // A text with a tab, quotes and a backslash, to check the probe's JSON escaping.
  Child(window, L"STATIC", L"状态：\t\"ready\" \\ ok", 0, 10, 10, 300, 20, kStatusId);
  HWND check = Child(window, L"BUTTON", L"显示辅助线", BS_AUTOCHECKBOX, 10, 40, 200, 20, kCheckId);
  SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
  Child(window, L"BUTTON", L"&Ask", BS_PUSHBUTTON, 10, 70, 100, 24, kAskId);
  HWND combo = Child(window, L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL, 10, 100, 200, 200, kComboId);
  for (const wchar_t* item : {L"斯诺克小", L"斯诺克大", L"8，9球小", L"8，9球大"}) {
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  HWND frame = Child(window, L"STATIC", L"", SS_GRAYFRAME, 220, 10, 150, 100, kFrameId);
  Child(frame, L"BUTTON", L"Nested", BS_PUSHBUTTON, 10, 10, 100, 24, kNestedId);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      CreateControls(window);
      return 0;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if (id == kCheckId && code == BN_CLICKED) {
        const LRESULT state = SendMessageW(reinterpret_cast<HWND>(lParam), BM_GETCHECK, 0, 0);
        Log("clicked " + std::to_string(id) + " check " + std::to_string(state));
      } else if (id == kAskId && code == BN_CLICKED) {
        Log("clicked " + std::to_string(id));
        PostMessageW(window, kAskMessage, 0, 0);  // the question comes after the click returns
      } else if (id == kComboId && code == CBN_SELCHANGE) {
        const LRESULT index = SendMessageW(reinterpret_cast<HWND>(lParam), CB_GETCURSEL, 0, 0);
        Log("selchange " + std::to_string(id) + " " + std::to_string(index));
      }
      return 0;
    }
    case kAskMessage: {
      const int answer = MessageBoxW(window, L"Really?", L"Fixture question", MB_YESNO | MB_ICONQUESTION);
      Log("answer " + std::to_string(answer));
      return 0;
    }
    case WM_CLOSE:
      Log("close");
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      UnregisterHotKey(window, kHeldHotKey);
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = kClass;
  if (RegisterClassExW(&windowClass) == 0) return 1;
  HWND window = CreateWindowExW(0, kClass, kTitle, WS_OVERLAPPEDWINDOW, 300, 200, 400, 300, nullptr, nullptr,
                                instance, nullptr);
  if (window == nullptr) return 1;
  if (RegisterHotKey(window, kHeldHotKey, 0, VK_F5)) Log("hotkey F5");
  ShowWindow(window, SW_SHOW);
  Log("ready");
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
