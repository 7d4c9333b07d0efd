#include "platform/win32/win32_platform.h"

#include <dwmapi.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>

#include "detection/table_files.h"
#include "image/bmp.h"
#include "input/input.h"
#include "platform/safe_file.h"
#include "platform/win32/copy_exclusion.h"
#include "platform/win32/dpi.h"
#include "platform/win32/screen_copy.h"
#include "platform/win32/table_folders.h"
#include "platform/win32/text.h"

namespace vyr::win32 {
namespace {

constexpr wchar_t kSingleCopyName[] = L"Local\\Vyr.Aimer.SingleCopy";
constexpr wchar_t kPanelSettingsKey[] = L"Software\\Tavrel\\Kelvaro";
constexpr wchar_t kOwnSettingsKey[] = L"Software\\Vyr";
constexpr DWORD kMaxSettingBytes = 4096;  // the program stores a few characters per value
constexpr UINT_PTR kTimerIds[2] = {1, 2};
constexpr DWORD kStaleF10Ms = 1000;  // an F10 older than this when its turn comes is dropped
// The cleaning of leftovers at a start: so many entries of the folder looked at and files removed
// at most, in slices of so long between messages.
constexpr std::size_t kMostLeftoversLooked = 65536;
constexpr std::size_t kMostLeftoversRemoved = 4096;
constexpr std::int64_t kCleaningSliceMicros = 5000;
constexpr std::size_t kEntriesPerStep = 8;

const wchar_t* SettingsKey(SettingsSection section) {
  return section == SettingsSection::Panel ? kPanelSettingsKey : kOwnSettingsKey;
}

HWND AsWindow(WindowId id) { return reinterpret_cast<HWND>(id); }
WindowId AsId(HWND window) { return reinterpret_cast<WindowId>(window); }

}  // namespace

Win32Platform* Win32Platform::current_ = nullptr;

Win32Platform::Win32Platform(HINSTANCE instance) : instance_(instance), tablesFolder_(LearnedTablesFolder()) {
  current_ = this;
  // Physical pixels everywhere, on every monitor, before the first window is made.
  BecomeDpiAware();
  QueryPerformanceFrequency(&ticksPerSecond_);
}

std::int64_t Win32Platform::NowMicros() const {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  if (ticksPerSecond_.QuadPart <= 0) return 0;
  return static_cast<std::int64_t>(now.QuadPart / ticksPerSecond_.QuadPart * 1000000 +
                                   now.QuadPart % ticksPerSecond_.QuadPart * 1000000 / ticksPerSecond_.QuadPart);
}

Win32Platform::~Win32Platform() {
  if (current_ == this) current_ = nullptr;
}

bool Win32Platform::Create(EventSink& sink) {
  sink_ = &sink;
  return main_.Create(instance_, [this](const Event& e) { Deliver(e); },
                      [this](bool begins) { return OnOtherCopy(begins); });
}

LRESULT Win32Platform::OnOtherCopy(bool begins) {
  if (overlay_.LeftOutOfCopies(instance_)) return begins ? kOverlayLeftOut : 0;
  overlay_.SetBlank(instance_, OverlayWindow::BlankFor::Other, begins, overlayDrawn_);
  return begins ? kOverlayOffScreen : 0;
}

int Win32Platform::Run() {
  MSG msg;
  overlay_.ShowPresented();  // what start-up drew
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    yieldGate_.Looked(NowMicros());  // the work this message starts has just seen the queue
    Dispatch(msg);
  }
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
  // What the work drew shows in one repaint, after it has placed the cursor.
  overlay_.ShowPresented();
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
void Win32Platform::ShowMainWindowAt(int left, int top) { main_.ShowAt(left, top); }
void Win32Platform::SetMainWindowVisible(bool visible) { main_.RequestVisible(visible); }

ScreenRect Win32Platform::WorkArea(ScreenRect rect) {
  const RECT work = WorkAreaNear(RECT{rect.left, rect.top, rect.right, rect.bottom});
  return {work.left, work.top, work.right, work.bottom};
}

int Win32Platform::DpiAt(int x, int y) {
  const RECT at{x, y, x + 1, y + 1};
  return static_cast<int>(main_.FittedDpi(DpiAtPoint(POINT{x, y}), at));
}

void Win32Platform::LimitMainWindowDpi(int dpi) { main_.LimitDpi(dpi); }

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
void Win32Platform::SetLabelText(ControlId label, const std::string& text) { main_.SetLabelText(label, Wide(text)); }

bool Win32Platform::OpenPlayersGuide() {
  // The guide lies beside the program, as the zip unpacks them.
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return false;
  path.resize(length);
  const std::size_t slash = path.find_last_of(L"\\/");
  path = (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) + L"使用说明.txt";
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  // Opened as a document by the system's viewer of text files; nothing of it is run.
  const HINSTANCE done = ShellExecuteW(main_.Handle(), L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(done) > 32;
}
void Win32Platform::SetControlChecked(ControlId control, bool checked) { main_.SetChecked(control, checked); }
void Win32Platform::SetComboSelection(ControlId combo, int index) { main_.SetComboSelection(combo, index); }

// --- The settings store: the current user's registry ---

StoredValue Win32Platform::ReadSetting(SettingsSection section, const std::string& key) {
  const wchar_t* path = SettingsKey(section);
  const std::wstring name = Wide(key);
  DWORD type = 0, bytes = 0;
  const LSTATUS found = RegGetValueW(HKEY_CURRENT_USER, path, name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &bytes);
  if (found == ERROR_FILE_NOT_FOUND || found == ERROR_PATH_NOT_FOUND) return {};
  // A value of another type, or far longer than any the program writes, is not a setting of ours.
  if (found != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || bytes > kMaxSettingBytes) {
    return {StoredValue::State::Unreadable, {}};
  }
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CURRENT_USER, path, name.c_str(), RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr,
                   value.data(), &bytes) != ERROR_SUCCESS) {
    return {StoredValue::State::Unreadable, {}};
  }
  value.resize(wcsnlen(value.c_str(), value.size()));
  return StoredValue::Of(Utf8(value));
}

bool Win32Platform::WriteSetting(SettingsSection section, const std::string& key, const std::string& value) {
  RegistryKey settings;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey(section), 0, nullptr, 0, KEY_SET_VALUE, nullptr, settings.out(),
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const std::wstring name = Wide(key), data = Wide(value);
  return RegSetValueExW(settings.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// --- The folder of learned tables ---

void Win32Platform::MakeTablesFolder() {
  // Vyr makes its own folder, %APPDATA%\Vyr\tables, and no other: a missing %APPDATA% stays an
  // error of the writes.
  std::error_code made;
  std::filesystem::create_directory(tablesFolder_.parent_path(), made);
  std::filesystem::create_directory(tablesFolder_, made);
}

std::optional<std::vector<std::uint8_t>> Win32Platform::ReadTableFile(const std::string& name, std::string* error) {
  if (error) error->clear();
  if (tablesFolder_.empty()) return std::nullopt;
  const std::filesystem::path path = tablesFolder_ / Wide(name);
  // Whatever stands under the name counts, a dangling link too; nothing there: nothing learned yet.
  std::error_code looked;
  if (std::filesystem::symlink_status(path, looked).type() == std::filesystem::file_type::not_found) return std::nullopt;
  return ReadTablesFolderFile(path, error);
}

bool Win32Platform::WriteTableFile(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string* error) {
  if (tablesFolder_.empty()) {
    if (error) *error = "the system names no folder for application data (%APPDATA%)";
    return false;
  }
  // Looked at before every write: a folder may become a link while Vyr runs.
  if (TablesFolderLinked()) {
    if (error) *error = "the tables folder or Vyr's folder is a link to a folder elsewhere: nothing is written there";
    return false;
  }
  MakeTablesFolder();
  return WriteFileSafely(tablesFolder_ / Wide(name), bytes, error);
}

bool Win32Platform::DeleteTableFile(const std::string& name) {
  // A link there goes itself; what it points to stays, under Wine too.
  if (tablesFolder_.empty()) return true;
  return !TablesFolderLinked() && RemoveFileSafely(tablesFolder_ / Wide(name), nullptr);
}

bool Win32Platform::TablesFolderLinked() {
  return !tablesFolder_.empty() && (IsLinkedFolder(tablesFolder_.parent_path()) || IsLinkedFolder(tablesFolder_));
}

void Win32Platform::PrepareTableFolder(const std::vector<std::string>& names) {
  if (tablesFolder_.empty() || TablesFolderLinked()) return;
  // Made at once, so that a picture the player makes by hand (vyr-cli learn -o) has its place.
  MakeTablesFolder();
  // The leftovers go a slice at a time between messages, so that the window answers at once
  // however many there are (a removal costs about a millisecond under Wine), and at most so many
  // at a start: the rest go at the next.
  cleaner_ = std::make_unique<LeftoverCleaner>(tablesFolder_, names, kMostLeftoversLooked, kMostLeftoversRemoved);
  main_.RunInSlices([this] {
    const std::int64_t until = NowMicros() + kCleaningSliceMicros;
    while (cleaner_->Step(kEntriesPerStep)) {
      if (NowMicros() >= until) return true;
    }
    cleaner_.reset();
    return false;
  });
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

namespace {

// The window as the screen shows it, or nothing: not visible, minimised, kept off the screen by
// the system, empty, or one of this process's own (the overlay, the main window, its tooltips).
std::optional<ShownWindow> Shown(HWND w) {
  if (!IsWindowVisible(w) || IsIconic(w)) return std::nullopt;
  DWORD process = 0;
  GetWindowThreadProcessId(w, &process);
  if (process == GetCurrentProcessId()) return std::nullopt;
  // A window that the system keeps off the screen though it counts as visible (an app on
  // another virtual desktop, a suspended store app) covers nothing.
  BOOL cloaked = FALSE;
  if (SUCCEEDED(DwmGetWindowAttribute(w, DWMWA_CLOAKED, &cloaked, sizeof cloaked)) && cloaked) return std::nullopt;
  RECT r{};
  if (!GetWindowRect(w, &r) || r.right <= r.left || r.bottom <= r.top) return std::nullopt;
  const LONG_PTR extended = GetWindowLongPtrW(w, GWL_EXSTYLE);
  const bool passThrough = (extended & WS_EX_LAYERED) != 0 && (extended & WS_EX_TRANSPARENT) != 0;
  return ShownWindow{AsId(w), static_cast<std::uint32_t>(process), {r.left, r.top, r.right, r.bottom}, passThrough};
}

}  // namespace

std::vector<ShownWindow> Win32Platform::ShownWindowsAbove(WindowId window) {
  std::vector<ShownWindow> shown;
  HWND below = AsWindow(window);
  if (below == nullptr || !IsWindow(below)) return shown;
  // Up the z-order from the window: only the few windows in front of it are looked at. The walk
  // is bounded, should the order change under it.
  constexpr int kMostWindows = 4096;
  int steps = 0;
  for (HWND w = GetWindow(below, GW_HWNDPREV); w != nullptr && steps < kMostWindows;
       w = GetWindow(w, GW_HWNDPREV), ++steps) {
    if (const auto one = Shown(w)) shown.push_back(*one);
  }
  std::reverse(shown.begin(), shown.end());  // top of the z-order first
  return shown;
}

std::optional<ShownWindow> Win32Platform::ShownWindowNow(WindowId window) {
  HWND w = AsWindow(window);
  if (w == nullptr || !IsWindow(w) || GetAncestor(w, GA_PARENT) != GetDesktopWindow()) return std::nullopt;
  return Shown(w);
}

WindowId Win32Platform::ForegroundWindow() { return AsId(GetForegroundWindow()); }

bool Win32Platform::WindowOrderMayLag() {
  static const bool wine = ReadSystemVersion().wine;
  return wine;
}

// --- The screen ---

Colour Win32Platform::ScreenPixel(int x, int y) {
  WindowDC screen(nullptr);
  if (!screen) return kInvalidColour;
  return GetPixel(screen.get(), x, y);
}

bool Win32Platform::CaptureScreenBox(int left, int top, Image& into, PixelBox box) {
  // While the program keeps the overlay out of its copies, the part of the screen this copy reads
  // is cleared of it first; the rest of the drawing stays on the screen.
  if (overlay_.Blank()) {
    const PixelBox b = ClipBox(box, into.Width(), into.Height());
    const long long x = static_cast<long long>(left) + b.left, y = static_cast<long long>(top) + b.top;
    if (!b.Empty() && std::llabs(x) < (1LL << 24) && std::llabs(y) < (1LL << 24)) {
      const RECT area{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + b.width),
                      static_cast<LONG>(y + b.height)};
      overlay_.ClearFromScreen(instance_, area);
    }
  }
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
  // A look at the queue costs a round trip to the window system: made only when it is due.
  if (!yieldGate_.Due(NowMicros())) return;
  // Every pending message runs now, as in the message loop; a quit request is kept for it.
  struct LookDone {
    Win32Platform& self;
    ~LookDone() { self.yieldGate_.Looked(self.NowMicros()); }
  } lookDone{*this};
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

void Win32Platform::OverlayPresent(const Image& surface, PixelBox changed) {
  overlayDrawn_ = UnionBox(overlayDrawn_, changed);  // a box that holds the drawing, if generously
  overlay_.Present(instance_, surface, changed);
}
void Win32Platform::OverlayPlace(int left, int top, int width, int height) {
  overlay_.Place(instance_, left, top, width, height);
}
void Win32Platform::OverlayShow() { overlay_.Show(instance_); }
void Win32Platform::OverlayRaise() { overlay_.Raise(instance_); }
bool Win32Platform::OverlayLeftOutOfCopies() { return overlay_.LeftOutOfCopies(instance_); }
void Win32Platform::OverlayBlank(bool blank, const Image&, PixelBox drawn) {
  overlayDrawn_ = drawn;
  overlay_.SetBlank(instance_, OverlayWindow::BlankFor::Program, blank, drawn);
}

// --- Global input ---

HookId Win32Platform::InstallMouseHook() {
  // The hook lives on a thread of its own that only posts the releases to the main window, where
  // they reach the program as MouseButtonReleased events.
  return mouseHook_.Start(instance_, main_.Handle(), MainWindow::kMouseReleasedMessage) ? 1 : 0;
}

void Win32Platform::RemoveMouseHook(HookId hook) {
  if (hook != 0) mouseHook_.Stop();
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
  // An F10 that waited in the queue for over a second behind Vyr's own work (a storm of keys) is
  // dropped: each one looks at the whole table, and acting on it so late would move the cursor long
  // after the player pressed, on a table that may have changed since.
  const bool staleF10 = message == WM_HOTKEY && wParam == static_cast<WPARAM>(kHotKeyF10) &&
                        GetTickCount() - static_cast<DWORD>(GetMessageTime()) > kStaleF10Ms;
  if (message == WM_HOTKEY && !staleF10) self->Deliver(HotKeyPressed{static_cast<int>(wParam)});
  // Every message, each hot key included, goes on to the main window's own procedure.
  return previous != nullptr ? CallWindowProcW(previous, window, message, wParam, lParam)
                             : DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace vyr::win32
