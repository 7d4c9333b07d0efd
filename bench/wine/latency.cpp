// latency.exe: timings that only a Windows program beside Vyr can take, for bench/wine_latency.py.
//
//   latency f2 X Y AWAY_X AWAY_Y COUNT   F2 with the cursor on (X, Y): milliseconds until the cursor
//                                        leaves (X, Y), each aim fresh (the cursor rests on AWAY first)
//   latency f2-again X Y AWAY_X AWAY_Y COUNT   the same with the drawing of an aim just made on
//                                        the ball on the screen: F2 again on it
//   latency f10 X Y COUNT                F10 with the cursor resting on (X, Y) (empty cloth) until the
//                                        cursor leaves it, each time after the last aim has ended
//   latency hotkey COUNT                 a hot key of this program to its own window, in milliseconds
//   latency cursor X Y COUNT             a cursor placement of this program, until it reads back
//   latency copy LEFT TOP W H COUNT      one copy of a W x H box of the screen into memory, in ms
//   latency counters PID                 what the process holds now, as Windows counts it: its private
//                                        bytes, working set, handles, threads and GDI and USER objects
//                                        (one JSON object; -1 where the system does not say)
//   latency start EXE MS                 starts EXE and times how soon its main window (class VyrMain)
//                                        answers a message, then how long each answer takes, one every
//                                        20 ms, for MS milliseconds: the first figure is the start's
//
// Each prints one JSON array of the times, one per try.

#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t{};
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

void Press(WORD key) {
  INPUT input[2]{};
  input[0].type = INPUT_KEYBOARD;
  input[0].ki.wVk = key;
  input[1] = input[0];
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
}

void Print(const std::vector<double>& times) {
  std::printf("[");
  for (std::size_t i = 0; i < times.size(); ++i) std::printf("%s%.4f", i ? ", " : "", times[i]);
  std::printf("]\n");
}

// Lets messages of this thread run for a while (the hot-key window needs its queue served).
void Pump(double milliseconds) {
  const double until = Now() + milliseconds;
  MSG msg;
  while (Now() < until) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(1);
  }
}

// Presses F2 with the cursor on (x, y) and returns the milliseconds until the cursor leaves it, or
// -1 when it stays (no aim), or -2 when the cursor left before the press (Vyr's aim loop took the
// aim up on its own: the try tells nothing).
double TimeF2(int x, int y) {
  POINT p{};
  GetCursorPos(&p);
  if (p.x != x || p.y != y) return -2;
  const double start = Now();
  Press(VK_F2);
  double took = -1;
  for (;;) {
    GetCursorPos(&p);
    const double now = Now();
    if (p.x != x || p.y != y) {
      took = now - start;
      break;
    }
    if (now - start > 2000) break;
  }
  // The rest of Vyr's handling of the key (it puts the cursor on the aim point once more) is over
  // before the next move of the cursor, which it would otherwise undo.
  Sleep(100);
  return took;
}

// F2 with the cursor on (x, y) after it rested on (awayX, awayY) long enough for Vyr's aim loop
// (every 500 ms) to end the last aim. Fresh aims (nothing of Vyr's on the screen) or, with
// `overDrawing`, aims that start with Vyr's drawing on the screen round the ball: each a fresh aim
// first, then F2 again on the ball, timed, while that aim's drawing shows.
int F2(int x, int y, int awayX, int awayY, int count, bool overDrawing) {
  std::vector<double> times;
  for (int round = 0; round < 4 * count && static_cast<int>(times.size()) < count; ++round) {
    SetCursorPos(awayX, awayY);
    Sleep(1200);
    SetCursorPos(x, y);
    Sleep(20);
    const double first = TimeF2(x, y);
    if (first == -2) continue;
    if (!overDrawing || first < 0) {  // without an aim, nothing drawn
      times.push_back(first);
      continue;
    }
    Sleep(300);  // the aim's drawing on the screen
    double again = -2;
    for (int tries = 0; tries < 5 && again == -2; ++tries) {
      SetCursorPos(x, y);
      Sleep(20);
      again = TimeF2(x, y);
    }
    if (again != -2) times.push_back(again);
  }
  Print(times);
  return 0;
}

int F10(int x, int y, int count) {
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    // On empty cloth long enough for Vyr's aim loop (every 500 ms) to end F10's last aim, so that
    // every press looks at the table afresh.
    SetCursorPos(x, y);
    Sleep(1200);
    const double start = Now();
    Press(VK_F10);
    double took = -1;
    for (;;) {
      POINT p{};
      GetCursorPos(&p);
      const double now = Now();
      if (p.x != x || p.y != y) {
        took = now - start;
        break;
      }
      if (now - start > 2000) break;  // no shot: reported as -1
    }
    times.push_back(took);
  }
  Print(times);
  return 0;
}

// The floor of any cursor placement: SetCursorPos until GetCursorPos reports the new place.
int Cursor(int x, int y, int count) {
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    SetCursorPos(x + 40 * (i % 2), y);
    Sleep(100);
    const int tx = x + 40 * ((i + 1) % 2);
    const double start = Now();
    SetCursorPos(tx, y);
    double took = -1;
    for (;;) {
      POINT p{};
      GetCursorPos(&p);
      if (p.x == tx && p.y == y) {
        took = Now() - start;
        break;
      }
      if (Now() - start > 2000) break;
    }
    times.push_back(took);
  }
  Print(times);
  return 0;
}

int HotKey(int count) {
  HWND window = CreateWindowExW(0, L"STATIC", L"latency", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (window == nullptr || !RegisterHotKey(window, 1, 0, VK_F11)) {
    std::fprintf(stderr, "latency: cannot register F11\n");
    return 1;
  }
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    Pump(50);
    const double start = Now();
    Press(VK_F11);
    double took = -1;
    MSG msg;
    while (Now() - start < 2000) {
      if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
      if (msg.message == WM_HOTKEY) {
        took = Now() - start;
        break;
      }
      DispatchMessageW(&msg);
    }
    times.push_back(took);
  }
  UnregisterHotKey(window, 1);
  DestroyWindow(window);
  Print(times);
  return 0;
}

int Copy(int left, int top, int width, int height, int count) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section == nullptr) return 1;
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    // As Vyr copies: a screen context, a memory context, one StretchBlt one to one.
    const double start = Now();
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, section);
    StretchBlt(memory, 0, 0, width, height, screen, left, top, width, height, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    GdiFlush();
    times.push_back(Now() - start);
  }
  DeleteObject(section);
  Print(times);
  return 0;
}

// Starts `exe`; the time until a window of Vyr's class answers WM_NULL, then the round trip of a
// WM_NULL every 20 ms for `milliseconds`.
int Start(const std::wstring& exe, int milliseconds) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" + exe + L"\"";
  const double start = Now();
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "latency: cannot start the program (%lu)\n", GetLastError());
    return 1;
  }
  CloseHandle(process.hThread);
  std::vector<double> times;
  DWORD_PTR result = 0;
  HWND window = nullptr;
  for (;;) {
    if (Now() - start > 60000 || WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
      std::fprintf(stderr, "latency: no window answered\n");
      CloseHandle(process.hProcess);
      return 1;
    }
    window = FindWindowW(L"VyrMain", nullptr);
    DWORD owner = 0;
    if (window != nullptr) GetWindowThreadProcessId(window, &owner);
    if (window != nullptr && owner == process.dwProcessId &&
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result) != 0) {
      break;
    }
    Sleep(5);
  }
  times.push_back(Now() - start);
  const double until = Now() + milliseconds;
  while (Now() < until) {
    const double sent = Now();
    if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result) == 0) break;
    times.push_back(Now() - sent);
    Sleep(20);
  }
  CloseHandle(process.hProcess);
  Print(times);
  return 0;
}

// The handles the process holds, counted in the system's list of every handle (which Wine keeps
// where it does not answer GetProcessHandleCount); -1 when the system gives no list.
long long HandlesInSystemList(DWORD pid) {
  struct Entry {  // SYSTEM_HANDLE_TABLE_ENTRY_INFO
    ULONG processId;
    UCHAR objectType, flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
  };
  using QueryFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<QueryFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (query == nullptr) return -1;
  constexpr ULONG kSystemHandleInformation = 16;
  std::vector<unsigned char> buffer(1 << 20);
  for (int attempt = 0; attempt < 8; ++attempt) {
    ULONG needed = 0;
    const LONG status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == 0) {
      ULONG count = 0;
      std::memcpy(&count, buffer.data(), sizeof count);
      const auto* entries = reinterpret_cast<const Entry*>(buffer.data() + sizeof(ULONG_PTR));
      long long mine = 0;
      for (ULONG i = 0; i < count && sizeof(ULONG_PTR) + (i + 1) * sizeof(Entry) <= buffer.size(); ++i) mine += entries[i].processId == pid;
      return mine;
    }
    if (status != static_cast<LONG>(0xC0000004)) return -1;  // STATUS_INFO_LENGTH_MISMATCH: a larger buffer
    buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed + 4096));
  }
  return -1;
}

// What the process holds, as Windows counts it.
int Counters(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (process == nullptr) process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) {
    std::fprintf(stderr, "latency: no process %lu (%lu)\n", pid, GetLastError());
    return 1;
  }
  PROCESS_MEMORY_COUNTERS_EX memory{};
  memory.cb = sizeof memory;
  long long privateBytes = -1, workingSet = -1;
  if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory)) {
    privateBytes = static_cast<long long>(memory.PrivateUsage);
    workingSet = static_cast<long long>(memory.WorkingSetSize);
  }
  DWORD handles = 0;
  long long handleCount = GetProcessHandleCount(process, &handles) ? static_cast<long long>(handles) : -1;
  if (handleCount <= 0) handleCount = HandlesInSystemList(pid);
  long long threads = -1;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot != INVALID_HANDLE_VALUE) {
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    threads = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
      threads += entry.th32OwnerProcessID == pid;
    }
    CloseHandle(snapshot);
  }
  const DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS), user = GetGuiResources(process, GR_USEROBJECTS);
  std::printf("{\"private\": %lld, \"working_set\": %lld, \"handles\": %lld, \"threads\": %lld, \"gdi\": %lu, \"user\": %lu}\n",
              privateBytes, workingSet, handleCount, threads, gdi, user);
  CloseHandle(process);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"counters") return Counters(static_cast<DWORD>(_wtoi(argv[2])));
  if (argc == 4 && std::wstring(argv[1]) == L"start") return Start(argv[2], _wtoi(argv[3]));
  std::vector<int> n;
  for (int i = 2; i < argc; ++i) n.push_back(_wtoi(argv[i]));
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"f2" && n.size() == 5) return F2(n[0], n[1], n[2], n[3], n[4], false);
  if (command == L"f2-again" && n.size() == 5) return F2(n[0], n[1], n[2], n[3], n[4], true);
  if (command == L"f10" && n.size() == 3) return F10(n[0], n[1], n[2]);
  if (command == L"hotkey" && n.size() == 1) return HotKey(n[0]);
  if (command == L"cursor" && n.size() == 3) return Cursor(n[0], n[1], n[2]);
  if (command == L"copy" && n.size() == 5) return Copy(n[0], n[1], n[2], n[3], n[4]);
  std::fprintf(stderr,
               "usage: latency f2|f2-again X Y AWAY_X AWAY_Y COUNT | f10 X Y COUNT | hotkey COUNT | "
               "copy LEFT TOP W H COUNT | counters PID | start EXE MS\n");
  return 2;
}
