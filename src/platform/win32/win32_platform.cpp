#include "platform/win32/win32_platform.h"

#include "platform/win32/durable_file.h"
#include "platform/win32/screen_copy.h"
#include "platform/win32/table_folders.h"
#include "platform/win32/text.h"

namespace vyr::win32 {
namespace {

constexpr wchar_t kSingleCopyName[] = L"Local\\Vyr.Aimer.SingleCopy";
constexpr wchar_t kSettingsKey[] = L"Software\\Tavrel\\Kelvaro";
constexpr DWORD kMaxSettingBytes = 4096;  // the program stores a few characters per value
constexpr UINT_PTR kTimerIds[2] = {1, 2};

HWND AsWindow(WindowId id) { return reinterpret_cast<HWND>(id); }
WindowId AsId(HWND window) { return reinterpret_cast<WindowId>(window); }

}  // namespace

Win32Platform* Win32Platform::current_ = nullptr;

Win32Platform::Win32Platform(HINSTANCE instance) : instance_(instance), tablesFolder_(LearnedTablesFolder()) {
  current_ = this;
}

Win32Platform::~Win32Platform() {
  if (current_ == this) current_ = nullptr;
}

bool Win32Platform::Create(EventSink& sink) {
  sink_ = &sink;
  return main_.Create(instance_, [this](const Event& e) { Deliver(e); });
}

int Win32Platform::Run() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) Dispatch(msg);
  return static_cast<int>(msg.wParam);
}

void Win32Platform::Dispatch(MSG& msg) {
  // Tab and the arrow keys move between the controls of Vyr's window, as in a dialog.
  if (main_.Handle() != nullptr && IsDialogMessageW(main_.Handle(), &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void Win32Platform::Deliver(const Event& event) noexcept {
  if (sink_ == nullptr) return;
  try {
    sink_->Handle(event);
  } catch (...) {
    // A failing step of the program never takes the message loop down with it.
  }
}

// --- The process ---

bool Win32Platform::AnotherCopyRunning() {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, kSingleCopyName);
  const bool exists = GetLastError() == ERROR_ALREADY_EXISTS;
  singleCopy_ = KernelHandle(mutex);
  return exists;
}

int Win32Platform::ScreenBitsPerPixel() {
  WindowDC dc(main_.Handle());
  return dc ? GetDeviceCaps(dc.get(), BITSPIXEL) : 0;
}

void Win32Platform::ShowMessageBox(const std::string& title, const std::string& text, MessageBoxStyle style) {
  const UINT flags = style == MessageBoxStyle::ExclamationOk ? (MB_ICONEXCLAMATION | MB_OK) : (MB_ICONQUESTION | MB_YESNO);
  MessageBoxW(nullptr, Wide(text).c_str(), Wide(title).c_str(), flags | MB_SETFOREGROUND);
}

void Win32Platform::EndProcess() { ExitProcess(0); }

// --- The main window ---

void Win32Platform::SetMainWindowSize(int width, int height) { main_.SetSize(width, height); }
void Win32Platform::ShowMainWindowCentred() { main_.ShowCentred(); }
void Win32Platform::SetMainWindowVisible(bool visible) { ShowWindow(main_.Handle(), visible ? SW_SHOW : SW_HIDE); }
void Win32Platform::MinimiseMainWindow() { ShowWindow(main_.Handle(), SW_MINIMIZE); }
std::optional<ScreenRect> Win32Platform::MainWindowRect() {
  HWND window = main_.Handle();
  RECT r{};
  if (window == nullptr || !IsWindowVisible(window) || IsIconic(window) || !GetWindowRect(window, &r)) return std::nullopt;
  return ScreenRect{r.left, r.top, r.right, r.bottom};
}
void Win32Platform::SetPanelPosition(Panel panel, int left, int top) { main_.SetPanelPosition(panel, left, top); }
void Win32Platform::PrepareOpenSettingsLabel() { main_.PrepareOpenSettingsLabel(); }
void Win32Platform::SetStatusText(const std::string& text) { main_.SetStatusText(Wide(text)); }
void Win32Platform::SetTableText(const std::string& text) { main_.SetTableText(Wide(text)); }
void Win32Platform::SetControlChecked(ControlId control, bool checked) { main_.SetChecked(control, checked); }
void Win32Platform::SetComboSelection(int index) { main_.SetComboSelection(index); }

// --- The settings store: the current user's registry ---

std::optional<std::string> Win32Platform::ReadSetting(const std::string& key) {
  const std::wstring name = Wide(key);
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
          ERROR_SUCCESS ||
      bytes > kMaxSettingBytes) {
    return std::nullopt;
  }
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name.c_str(), RRF_RT_REG_SZ, nullptr, value.data(), &bytes) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.resize(wcsnlen(value.c_str(), value.size()));
  return Utf8(value);
}

bool Win32Platform::WriteSetting(const std::string& key, const std::string& value) {
  RegistryKey settings;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, settings.out(),
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const std::wstring name = Wide(key), data = Wide(value);
  return RegSetValueExW(settings.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// --- The folder of learned tables ---

std::optional<std::vector<std::uint8_t>> Win32Platform::ReadTableFile(const std::string& name, std::string* error) {
  if (error) error->clear();
  if (tablesFolder_.empty()) return std::nullopt;
  return ReadWholeFileW(tablesFolder_ / Wide(name), error);
}

bool Win32Platform::WriteTableFile(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string* error) {
  if (tablesFolder_.empty()) {
    if (error) *error = "the system names no folder for application data (%APPDATA%)";
    return false;
  }
  return WriteFileDurably(tablesFolder_ / Wide(name), bytes, error);
}

bool Win32Platform::DeleteTableFile(const std::string& name) {
  return tablesFolder_.empty() || DeleteFileIfThere(tablesFolder_ / Wide(name));
}

std::int64_t Win32Platform::MonotonicMs() { return static_cast<std::int64_t>(GetTickCount64()); }

// --- Timers ---

void Win32Platform::SetTimerEnabled(TimerId timer, bool enabled) {
  const auto index = static_cast<std::size_t>(timer);
  if (enabled == timerEnabled_[index]) return;  // an enabled timer keeps its countdown
  timerEnabled_[index] = enabled;
  if (enabled) {
    SetTimer(main_.Handle(), kTimerIds[index], static_cast<UINT>(TimerPeriodMs(timer)), nullptr);
  } else {
    KillTimer(main_.Handle(), kTimerIds[index]);
  }
}

// --- Top-level windows ---

WindowId Win32Platform::FindWindowByTitle(const std::string& title) {
  return AsId(FindWindowW(nullptr, Wide(title).c_str()));
}

std::uint32_t Win32Platform::WindowProcessId(WindowId window) {
  DWORD process = 0;
  if (window != 0) GetWindowThreadProcessId(AsWindow(window), &process);
  return process;
}

std::optional<ScreenRect> Win32Platform::WindowRect(WindowId window) {
  RECT r{};
  if (window == 0 || !GetWindowRect(AsWindow(window), &r)) return std::nullopt;
  return ScreenRect{r.left, r.top, r.right, r.bottom};
}

std::vector<WindowId> Win32Platform::TopLevelWindows() {
  std::vector<WindowId> windows;
  EnumWindows(
      [](HWND window, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<WindowId>*>(list)->push_back(AsId(window));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// --- The screen ---

Colour Win32Platform::ScreenPixel(int x, int y) {
  WindowDC screen(nullptr);
  if (!screen) return kInvalidColour;
  return GetPixel(screen.get(), x, y);
}

bool Win32Platform::CaptureScreenBox(int left, int top, Image& into, PixelBox box) {
  return CopyScreenArea(left, top, into, box, capture_);
}

// --- The cursor and the message loop ---

ScreenPoint Win32Platform::CursorPos() {
  POINT p{};
  GetCursorPos(&p);
  return {p.x, p.y};
}

void Win32Platform::SetCursorPos(int x, int y) { ::SetCursorPos(x, y); }

void Win32Platform::RunPendingMessages() {
  // Every pending message runs now, as in the message loop; a quit request is kept for it.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    Dispatch(msg);
  }
}

// --- The overlay ---

void Win32Platform::OverlayPresent(const Image& surface) { overlay_.Present(instance_, surface); }
void Win32Platform::OverlayPlace(int left, int top, int width, int height) {
  overlay_.Place(instance_, left, top, width, height);
}
void Win32Platform::OverlayShow() { overlay_.Show(instance_); }
void Win32Platform::OverlayRaise() { overlay_.Raise(instance_); }

// --- Global input ---

HookId Win32Platform::InstallMouseHook() {
  return reinterpret_cast<HookId>(SetWindowsHookExW(WH_MOUSE_LL, &Win32Platform::MouseHookProc, instance_, 0));
}

void Win32Platform::RemoveMouseHook(HookId hook) {
  if (hook != 0) UnhookWindowsHookEx(reinterpret_cast<HHOOK>(hook));
}

void Win32Platform::SubclassMainWindow() {
  HWND window = main_.Handle();
  previousWindowProc_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32Platform::HotKeyWindowProc));
}

void Win32Platform::RestoreMainWindowProc() {
  // Never a null procedure: without a subclass there is nothing to give back.
  if (previousWindowProc_ != nullptr) {
    SetWindowLongPtrW(main_.Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousWindowProc_));
  }
}

bool Win32Platform::RegisterHotKey(int id, int virtualKey) {
  return ::RegisterHotKey(main_.Handle(), id, 0, static_cast<UINT>(virtualKey)) != FALSE;
}

void Win32Platform::UnregisterHotKey(int id) { ::UnregisterHotKey(main_.Handle(), id); }

void Win32Platform::PostWork(PostedWork work) {
  PostMessageW(main_.Handle(), MainWindow::kPostedWorkMessage, static_cast<WPARAM>(work), 0);
}

LRESULT CALLBACK Win32Platform::HotKeyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  Win32Platform* self = current_;
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  WNDPROC previous = self->previousWindowProc_;
  if (message == WM_HOTKEY) self->Deliver(HotKeyPressed{static_cast<int>(wParam)});
  // Every message, each hot key included, goes on to the main window's own procedure.
  return previous != nullptr ? CallWindowProcW(previous, window, message, wParam, lParam)
                             : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK Win32Platform::MouseHookProc(int code, WPARAM wParam, LPARAM lParam) noexcept {
  // Short by design: the program only posts its work here, then the event goes on at once.
  if (code == HC_ACTION && current_ != nullptr) {
    if (wParam == WM_LBUTTONUP) current_->Deliver(MouseButtonReleased{MouseButton::Left});
    if (wParam == WM_RBUTTONUP) current_->Deliver(MouseButtonReleased{MouseButton::Right});
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace vyr::win32
