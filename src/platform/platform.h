#pragma once

// The seam between what Vyr decides and the desktop it runs on. The logic asks the desktop only
// through this interface, in its own terms: windows as opaque ids, colours as 0x00BBGGRR, screen
// rectangles as four integers. The Win32 implementation talks to Windows; the simulated desktop
// lets the tests play every situation on Linux.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/controls.h"
#include "image/image.h"

namespace vyr {

using WindowId = std::uintptr_t;  // 0: no window
using HookId = std::uintptr_t;    // 0: no hook

struct ScreenRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const ScreenRect&) const = default;
};

struct ScreenPoint {
  std::int32_t x = 0, y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// A rectangle of a picture's own pixels: left and top included, width and height in pixels.
struct PixelBox {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const PixelBox&) const = default;
  bool Empty() const { return width <= 0 || height <= 0; }
  bool Contains(int x, int y) const { return x >= left && y >= top && x - left < width && y - top < height; }
};

// The smallest box holding both (an empty box adds nothing).
inline PixelBox UnionBox(PixelBox a, PixelBox b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  const long long left = std::min(a.left, b.left), top = std::min(a.top, b.top);
  const long long right = std::max(static_cast<long long>(a.left) + a.width, static_cast<long long>(b.left) + b.width);
  const long long bottom = std::max(static_cast<long long>(a.top) + a.height, static_cast<long long>(b.top) + b.height);
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left), static_cast<int>(bottom - top)};
}

// The part both boxes share (empty when they share none).
inline PixelBox IntersectBox(PixelBox a, PixelBox b) {
  if (a.Empty() || b.Empty()) return {};
  const long long left = std::max(a.left, b.left), top = std::max(a.top, b.top);
  const long long right = std::min(static_cast<long long>(a.left) + a.width, static_cast<long long>(b.left) + b.width);
  const long long bottom = std::min(static_cast<long long>(a.top) + a.height, static_cast<long long>(b.top) + b.height);
  if (right <= left || bottom <= top) return {};
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left), static_cast<int>(bottom - top)};
}

// The part of `box` that lies inside a picture of this size (empty when none does).
inline PixelBox ClipBox(PixelBox box, int width, int height) {
  const long long left = std::max<long long>(box.left, 0), top = std::max<long long>(box.top, 0);
  const long long right = std::min<long long>(static_cast<long long>(box.left) + box.width, width);
  const long long bottom = std::min<long long>(static_cast<long long>(box.top) + box.height, height);
  if (right <= left || bottom <= top) return {};
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left), static_cast<int>(bottom - top)};
}

// A top-level window that the screen shows, as the desktop lists it.
struct ShownWindow {
  WindowId id = 0;
  std::uint32_t processId = 0;
  ScreenRect rect;
  // Layered and transparent to the mouse: an overlay that lets the clicks, and mostly the
  // picture, through to what lies beneath (another program's on-screen display).
  bool passThrough = false;
  bool operator==(const ShownWindow&) const = default;
};

// The two timers of the main window, each with its fixed period.
enum class TimerId { Tracker, AimLoop };
inline constexpr int TimerPeriodMs(TimerId id) { return id == TimerId::Tracker ? 2000 : 500; }

enum class Panel { Main, Settings };

enum class MessageBoxStyle { ExclamationOk, QuestionYesNo };

enum class MouseButton { Left, Right };

// The two sections of the per-user settings store: the aim settings of the settings panel, and
// what Vyr keeps for itself (the window's place, its own newer settings).
enum class SettingsSection { Panel, Own };

// What the store holds under a key: nothing, a text, or a value that cannot be read as text
// (of another type, or far too long to be one of Vyr's values).
struct StoredValue {
  enum class State { Missing, Text, Unreadable };
  State state = State::Missing;
  std::string text;

  static StoredValue Of(std::string value) { return {State::Text, std::move(value)}; }
  bool operator==(const StoredValue&) const = default;
};

// Work that the mouse hook hands to the main window instead of doing it inside the hook.
enum class PostedWork { Reset, Solve };

// What the desktop delivers to the logic.
struct TimerTick {
  TimerId timer;
};
struct HotKeyPressed {
  int id;  // 1 to 9: F2 to F10
};
struct MouseButtonReleased {  // seen by the low-level mouse hook
  MouseButton button;
};
struct ControlClicked {
  ControlId control;
};
struct ComboSelectionChanged {
  int index;  // -1: nothing selected
  ControlId control = ControlId::Combo1;
};
struct CloseRequested {};
struct MainWindowMoved {  // the player has finished moving the main window to (left, top)
  int left, top;
};
struct WorkPosted {
  PostedWork work;
};
using Event = std::variant<TimerTick, HotKeyPressed, MouseButtonReleased, ControlClicked, ComboSelectionChanged,
                           CloseRequested, WorkPosted, MainWindowMoved>;

class EventSink {
 public:
  virtual void Handle(const Event& event) = 0;

 protected:
  ~EventSink() = default;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- The process ---
  // True when another copy of Vyr runs; otherwise this copy becomes the running one.
  virtual bool AnotherCopyRunning() = 0;
  virtual int ScreenBitsPerPixel() = 0;
  // Shows a modal message box and returns when the player has closed it.
  virtual void ShowMessageBox(const std::string& title, const std::string& text, MessageBoxStyle style) = 0;
  // Ends the process at once (the simulated desktop records it and delivers nothing more).
  virtual void EndProcess() = 0;

  // --- The main window ---
  // Its size and its panels' places are given in layout pixels (app/controls.h): the window lays
  // them out for the DPI of the monitor it is on, and again when that changes. Its place on the
  // screen is in physical pixels, as every other screen coordinate.
  virtual void SetMainWindowSize(int width, int height) = 0;
  virtual void ShowMainWindowCentred() = 0;
  virtual void ShowMainWindowAt(int left, int top) = 0;
  // The work area (the screen less the taskbar) of the monitor nearest to `rect`.
  virtual ScreenRect WorkArea(ScreenRect rect) = 0;
  // The DPI the main window is laid out for on the monitor that holds the screen point (the
  // nearest one when none does); 96 is 100 %. A DPI no Windows offers counts as 96, and a scale at
  // which the window would not fit in the work area as the largest at which it does.
  virtual int DpiAt(int x, int y) = 0;
  // From now on the main window is laid out for at most this DPI (where the screen has no room
  // for it beside the game's window at its monitor's own).
  virtual void LimitMainWindowDpi(int dpi) = 0;
  // Shows (restoring it when it is minimised) or hides the main window.
  virtual void SetMainWindowVisible(bool visible) = 0;
  virtual void MinimiseMainWindow() = 0;
  // Where the main window is on the screen while it is shown; nothing while it is hidden or
  // minimised. Screen copies see it over whatever lies beneath.
  virtual std::optional<ScreenRect> MainWindowRect() = 0;
  virtual void SetPanelPosition(Panel panel, int left, int top) = 0;
  // Clears the caption of the open-settings area and gives it the pointing-hand cursor.
  virtual void PrepareOpenSettingsLabel() = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetTableText(const std::string& text) = 0;  // the main panel's second line
  // The text of another label of the main window (the mode line, the hints).
  virtual void SetLabelText(ControlId label, const std::string& text) = 0;
  // Opens the players' guide (使用说明.txt beside the program) in the system's viewer of text
  // files; false when it cannot be opened (no such file).
  virtual bool OpenPlayersGuide() = 0;
  // The settings controls hold the state the logic gives them; clicks come back as events.
  virtual void SetControlChecked(ControlId control, bool checked) = 0;
  virtual void SetComboSelection(ControlId combo, int index) = 0;

  // --- The per-user settings store ---
  virtual StoredValue ReadSetting(SettingsSection section, const std::string& key) = 0;
  virtual bool WriteSetting(SettingsSection section, const std::string& key, const std::string& value) = 0;

  // --- Vyr's folder of learned tables (on Windows %APPDATA%\Vyr\tables): whole files by name ---
  // Nothing, with `error` empty, when the file does not exist; nothing with the reason when it
  // cannot be read or is refused unread (ReadTablesFolderFile, detection/table_files.h).
  virtual std::optional<std::vector<std::uint8_t>> ReadTableFile(const std::string& name, std::string* error) = 0;
  // Replaces the file as a whole, durably: a temporary file in the same folder is written,
  // flushed to the disk and renamed over the old one, so that a crash leaves the old file or the
  // new one, never a broken one (WriteFileSafely, platform/safe_file.h). On failure says why and
  // leaves the old file as it was.
  virtual bool WriteTableFile(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string* error) = 0;
  // True when the file is gone, also when there was none.
  virtual bool DeleteTableFile(const std::string& name) = 0;
  // Whether Vyr's folder of tables, or Vyr's own folder that holds it, is a link (a symbolic link,
  // a junction) to a folder elsewhere: Vyr reads from there but writes nothing there, and
  // WriteTableFile, DeleteTableFile and PrepareTableFolder refuse.
  virtual bool TablesFolderLinked() = 0;
  // Readies the folder for this run: makes it when it is missing (Vyr's own folder and no other),
  // and removes what earlier writes of these files left there when they were cut short (a killed
  // process, a power loss): the writer's temporary files for these names, and nothing else.
  virtual void PrepareTableFolder(const std::vector<std::string>& names) = 0;

  // --- A clock: milliseconds from some fixed moment, never going back ---
  virtual std::int64_t MonotonicMs() = 0;

  // --- Timers: enabling an enabled timer leaves its countdown alone ---
  virtual void SetTimerEnabled(TimerId timer, bool enabled) = 0;

  // --- Top-level windows ---
  virtual WindowId FindWindowByTitle(const std::string& title) = 0;
  virtual std::uint32_t WindowProcessId(WindowId window) = 0;  // 0 when unknown
  virtual std::optional<ScreenRect> WindowRect(WindowId window) = 0;
  virtual std::vector<WindowId> TopLevelWindows() = 0;  // top of the z-order first
  // The top-level windows that the screen shows in front of `window` (visible, not minimised,
  // not hidden by the system), with their rectangles, top of the z-order first; nothing when
  // `window` is gone. Vyr's own windows are not among them: its overlay lets the game show
  // through, and its main window is MainWindowRect's.
  virtual std::vector<ShownWindow> ShownWindowsAbove(WindowId window) = 0;
  // The window as the screen shows it; nothing when it is gone, hidden, minimised or kept off the
  // screen by the system, or one of Vyr's own (as ShownWindowsAbove would leave it out).
  virtual std::optional<ShownWindow> ShownWindowNow(WindowId window) = 0;
  // The window that has the keyboard (the system's foreground window); 0 when none has.
  virtual WindowId ForegroundWindow() = 0;
  // Whether the z-order the desktop lists can put a window in front of another that the screen
  // still shows over it. Wine mends its z-order from the X server's events: a window exposed there
  // is lifted in front of whatever the order had over the exposed area. When Vyr's overlay changes
  // its drawing over the game, the game window is exposed over the whole box of that drawing,
  // windows above it included, and comes to be listed in front of them while the screen goes on
  // showing them above it. Windows itself shows what it lists.
  virtual bool WindowOrderMayLag() = 0;

  // --- The screen ---
  virtual Colour ScreenPixel(int x, int y) = 0;  // kInvalidColour off the screen
  // Copies the screen under `box` of a picture whose pixel (0, 0) is the screen point (left, top)
  // into the same pixels of the picture, one to one, without layered windows; the rest of the
  // picture is left as it was. The box is clipped to the picture. Returns false, leaving the
  // picture as it was, when no copy could be made.
  virtual bool CaptureScreenBox(int left, int top, Image& into, PixelBox box) = 0;
  // The same for the whole picture.
  bool CaptureScreen(int left, int top, Image& into) {
    return CaptureScreenBox(left, top, into, {0, 0, into.Width(), into.Height()});
  }

  // --- The cursor ---
  virtual ScreenPoint CursorPos() = 0;
  virtual void SetCursorPos(int x, int y) = 0;

  // Runs every pending message (handlers may nest here), then returns.
  virtual void RunPendingMessages() = 0;

  // --- The overlay window ---
  // The surface changed inside `changed` (the rest is as it was presented before): repaint that.
  virtual void OverlayPresent(const Image& surface, PixelBox changed) = 0;
  virtual void OverlayPlace(int left, int top, int width, int height) = 0;
  virtual void OverlayShow() = 0;
  virtual void OverlayRaise() = 0;  // to the top of the topmost windows
  // True when screen copies never see the overlay: the system leaves it out of them. Where it
  // cannot (older Windows, Wine), copies see whatever the overlay shows.
  virtual bool OverlayLeftOutOfCopies() = 0;
  // While blank, the overlay shows nothing on the screen, whatever its surface holds; what is
  // presented meanwhile shows when it ends. Going blank returns once screen copies no longer see
  // anything the overlay showed before (a clear not yet on the screen included), or after a short
  // wait. Ending it shows the surface again; `drawn` holds every pixel drawn on it now.
  virtual void OverlayBlank(bool blank, const Image& surface, PixelBox drawn) = 0;

  // --- Global input ---
  virtual HookId InstallMouseHook() = 0;
  virtual void RemoveMouseHook(HookId hook) = 0;
  virtual void SubclassMainWindow() = 0;     // hot-key messages now reach the logic
  virtual void RestoreMainWindowProc() = 0;  // the main window's own procedure again
  virtual bool RegisterHotKey(int id, int virtualKey) = 0;
  virtual void UnregisterHotKey(int id) = 0;
  virtual void PostWork(PostedWork work) = 0;  // delivered as a WorkPosted event
};

}  // namespace vyr
