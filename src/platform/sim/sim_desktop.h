#pragma once

// A simulated desktop: top-level windows with their pictures, a screen composed from them, the
// cursor, a virtual clock with the two timers, hot keys, the mouse hook, the settings store and
// the overlay. Tests drive it (move a window, press a key, let time pass) and read what a player
// would see. Events can be scheduled for the n-th yield, so that nesting inside a ball search is
// tested on purpose.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace vyr {

// Thrown by EndProcess: nothing of the program runs after it.
struct SimProcessEnded {};

class SimDesktop : public Platform {
 public:
  struct Window {
    WindowId id = 0;
    std::string title;
    std::uint32_t processId = 0;
    ScreenRect rect;
    bool minimised = false;
    // An overlay of another program that lets the clicks through: listed as such, and drawn as
    // the see-through window it mostly is (not drawn at all).
    bool passThrough = false;
    Image content;  // drawn from the window's top-left corner; the rest of the window is grey
  };

  struct MessageBoxShown {
    std::string title, text;
    MessageBoxStyle style;
  };

  static constexpr Colour kDesktopColour = 0x808000;
  static constexpr Colour kWindowColour = 0xC0C0C0;

  SimDesktop(int screenWidth = 1280, int screenHeight = 1024);

  void Attach(EventSink& sink) { sink_ = &sink; }

  // Runs part of the program; false when the program ended inside it.
  bool Run(const std::function<void()>& part);

  // --- The world ---
  WindowId AddWindow(std::string title, std::uint32_t processId, ScreenRect rect, Image content = {});
  Window& GetWindow(WindowId id);
  void MoveWindow(WindowId id, ScreenRect rect);
  void MinimiseWindow(WindowId id);  // kept at -32000, -32000 as the system does
  void RestoreWindow(WindowId id);
  void CloseWindow(WindowId id);
  void BringToTop(WindowId id);
  // The desktop lists the window at the top of the z-order while the screen goes on showing it
  // where it was, as Wine does with a window it has exposed; the lists of windows follow, the
  // screen does not. Only meaningful with SetWindowOrderLags.
  void ListOnTop(WindowId id);
  void SetWindowOrderLags(bool lags) { windowOrderLags_ = lags; }
  void SetForegroundWindow(WindowId id) { foreground_ = id; }
  void SetBitsPerPixel(int bits) { bitsPerPixel_ = bits; }
  void SetAnotherCopyRunning(bool running) { anotherCopy_ = running; }
  void HoldKeyElsewhere(int virtualKey) { keysHeldElsewhere_.insert(virtualKey); }
  void SetHookFails(bool fails) { hookFails_ = fails; }
  void SetStoreBroken(bool broken) { storeBroken_ = broken; }
  // Vyr's folder of learned tables, in memory; writes can fail as a full disk or a read-only
  // folder makes them fail.
  // Linked: the folder is a link to a folder elsewhere, which Vyr reads but never writes.
  enum class FileFault { None, DiskFull, ReadOnly, Linked };
  void SetFileFault(FileFault fault) { fileFault_ = fault; }
  std::map<std::string, std::vector<std::uint8_t>>& Files() { return files_; }
  const std::vector<std::string>& FileLog() const { return fileLog_; }  // "write 3.bmp", "delete 3.progress", ...
  std::map<std::string, std::string>& Store() { return store_; }        // the settings panel's section
  std::map<std::string, std::string>& OwnStore() { return ownStore_; }  // Vyr's own section
  // A value of the settings panel's section that cannot be read as text (another type, too long).
  void SetUnreadable(const std::string& key) { unreadable_.insert(key); }
  void SetCursor(int x, int y) { cursor_ = {x, y}; }
  int ScreenWidth() const { return screen_.Width(); }
  int ScreenHeight() const { return screen_.Height(); }

  // --- Time and input ---
  void AdvanceTime(int ms);
  long long Now() const { return now_; }
  void PressKey(int virtualKey);
  void ReleaseButton(MouseButton button);  // through the mouse hook, when one is installed
  void Deliver(const Event& event);        // straight to the program
  void Post(const Event& event) { queue_.push_back(event); }
  void Pump();                              // delivers what was posted
  // Delivers the event during the yield that brings the yield count to `count`.
  void AtYield(int count, const Event& event) { atYield_.emplace_back(count, event); }
  void AtYield(int count, std::function<void()> action) { atYieldActions_.emplace_back(count, std::move(action)); }
  // Runs the action right after the screen copy that brings the copy count to `count`.
  void AtCapture(int count, std::function<void()> action) { atCaptureActions_.emplace_back(count, std::move(action)); }
  int YieldCount() const { return yields_; }
  // With an interval, a yield looks at the queue only when that much virtual time has passed since
  // the last look (as vyr.exe does); events that arrive meanwhile wait in the queue. Off (0) by
  // default: every yield looks.
  void SetYieldInterval(int ms) { yieldIntervalMs_ = ms; }
  int QueueLooks() const { return queueLooks_; }
  // Moves the virtual clock without running the timers (time spent inside a piece of work).
  void Spend(int ms) { now_ += ms; }

  // --- What the program did ---
  bool Ended() const { return ended_; }
  const std::vector<MessageBoxShown>& MessageBoxes() const { return messageBoxes_; }
  const std::string& StatusText() const { return statusText_; }
  const std::string& TableText() const { return tableText_; }
  const std::vector<std::string>& TableTexts() const { return tableTexts_; }  // every change, in order
  std::string LabelText(ControlId label) const {
    const auto it = labelTexts_.find(label);
    return it == labelTexts_.end() ? std::string() : it->second;
  }
  int GuideOpened() const { return guideOpened_; }
  void SetGuideThere(bool there) { guideThere_ = there; }
  std::pair<int, int> PanelPosition(Panel panel) const { return panel == Panel::Main ? mainPanel_ : settingsPanel_; }
  std::pair<int, int> MainWindowSize() const { return mainWindowSize_; }
  bool MainWindowShown() const { return mainWindowShown_; }
  bool MainWindowCentred() const { return mainWindowCentred_; }
  std::pair<int, int> MainWindowPlace() const { return mainWindowPlace_; }  // as shown by ShowMainWindowAt
  bool MainWindowVisible() const { return mainWindowVisible_; }
  bool MainWindowMinimised() const { return mainWindowMinimised_; }
  bool OpenSettingsLabelPrepared() const { return openSettingsPrepared_; }
  bool Checked(ControlId control) const { return checked_.count(control) != 0 && checked_.at(control); }
  // -1 while nothing is selected (or the program never chose).
  int ComboSelection(ControlId combo = ControlId::Combo1) const {
    const auto it = comboSelections_.find(combo);
    return it == comboSelections_.end() ? -1 : it->second;
  }
  bool TimerEnabled(TimerId timer) const { return timers_.at(static_cast<int>(timer)).enabled; }
  ScreenPoint Cursor() const { return cursor_; }
  const std::vector<ScreenPoint>& CursorMoves() const { return cursorMoves_; }  // as asked for
  bool HookInstalled() const { return hook_ != 0; }
  bool Subclassed() const { return subclassed_; }
  const std::map<int, int>& HotKeys() const { return hotKeys_; }  // id -> virtual key
  const std::vector<std::string>& Calls() const { return calls_; }  // install/bind/release order
  int CaptureCount() const { return captures_; }
  const std::vector<PixelBox>& CapturedBoxes() const { return capturedBoxes_; }  // clipped, in order

  // Whether screen copies see the overlay, as under Wine and on Windows before version 2004 (off
  // by default: the system leaves it out, as the newer Windows does).
  void SetCopiesSeeOverlay(bool see) { copiesSeeOverlay_ = see; }
  // Whether what the overlay paints reaches the screen only when the program next looks at its
  // queue (as under Wine), instead of at once.
  void SetPresentsShowLate(bool late) { presentsLate_ = late; }
  bool OverlayBlankNow() const { return overlayBlank_; }
  int OverlayBlanks() const { return overlayBlanks_; }  // times it went blank for a copy

  // The overlay as it is on screen.
  const Image& OverlaySurface() const { return overlaySurface_; }
  ScreenRect OverlayRect() const { return overlayRect_; }
  bool OverlayShown() const { return overlayShown_; }
  int OverlayRaises() const { return overlayRaises_; }
  int OverlayPresents() const { return overlayPresents_; }
  const std::vector<PixelBox>& OverlayPresentedBoxes() const { return overlayPresentedBoxes_; }

  // The screen as a screen copy sees it (windows, no overlay), and as the player sees it.
  Image Screen() const;
  Image ScreenWithOverlay() const;

  // --- Platform ---
  bool AnotherCopyRunning() override { return anotherCopy_; }
  int ScreenBitsPerPixel() override { return bitsPerPixel_; }
  void ShowMessageBox(const std::string& title, const std::string& text, MessageBoxStyle style) override;
  void EndProcess() override;
  void SetMainWindowSize(int width, int height) override { mainWindowSize_ = {width, height}; }
  void ShowMainWindowCentred() override;
  void ShowMainWindowAt(int left, int top) override;
  ScreenRect WorkArea(ScreenRect rect) override;
  int DpiAt(int, int) override { return dpi_; }
  void LimitMainWindowDpi(int dpi) override { mainWindowDpiLimit_ = dpi; }
  void SetDpi(int dpi) { dpi_ = dpi; }  // of the whole screen
  // The screen less a taskbar; the whole screen unless a test says.
  void SetWorkArea(ScreenRect area) { workArea_ = area; }
  const std::vector<ScreenRect>& WorkAreaRequests() const { return workAreaRequests_; }
  int MainWindowDpiLimit() const { return mainWindowDpiLimit_; }  // 0: none
  void SetMainWindowVisible(bool visible) override {
    mainWindowVisible_ = visible;
    if (visible) mainWindowMinimised_ = false;
  }
  void MinimiseMainWindow() override { mainWindowMinimised_ = true; }
  std::optional<ScreenRect> MainWindowRect() override { return mainWindowRect_; }
  // Where a test puts the main window on the screen (it is not drawn there); nothing: nowhere.
  void SetMainWindowRect(std::optional<ScreenRect> rect) { mainWindowRect_ = rect; }
  void SetPanelPosition(Panel panel, int left, int top) override;
  void PrepareOpenSettingsLabel() override { openSettingsPrepared_ = true; }
  void SetStatusText(const std::string& text) override { statusText_ = text; }
  void SetTableText(const std::string& text) override;
  void SetLabelText(ControlId label, const std::string& text) override { labelTexts_[label] = text; }
  bool OpenPlayersGuide() override {
    ++guideOpened_;
    return guideThere_;
  }
  void SetControlChecked(ControlId control, bool checked) override { checked_[control] = checked; }
  void SetComboSelection(ControlId combo, int index) override { comboSelections_[combo] = index; }
  StoredValue ReadSetting(SettingsSection section, const std::string& key) override;
  bool WriteSetting(SettingsSection section, const std::string& key, const std::string& value) override;
  std::optional<std::vector<std::uint8_t>> ReadTableFile(const std::string& name, std::string* error) override;
  bool WriteTableFile(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string* error) override;
  bool DeleteTableFile(const std::string& name) override;
  bool TablesFolderLinked() override { return fileFault_ == FileFault::Linked; }
  void PrepareTableFolder(const std::vector<std::string>& names) override;
  std::int64_t MonotonicMs() override { return now_; }
  void SetTimerEnabled(TimerId timer, bool enabled) override;
  WindowId FindWindowByTitle(const std::string& title) override;
  std::uint32_t WindowProcessId(WindowId window) override;
  std::optional<ScreenRect> WindowRect(WindowId window) override;
  std::vector<WindowId> TopLevelWindows() override;
  std::vector<ShownWindow> ShownWindowsAbove(WindowId window) override;
  std::optional<ShownWindow> ShownWindowNow(WindowId window) override;
  WindowId ForegroundWindow() override { return FindWindowPtr(foreground_) != nullptr ? foreground_ : 0; }
  bool WindowOrderMayLag() override { return windowOrderLags_; }
  Colour ScreenPixel(int x, int y) override;
  bool CaptureScreenBox(int left, int top, Image& into, PixelBox box) override;
  ScreenPoint CursorPos() override { return cursor_; }
  void SetCursorPos(int x, int y) override;
  void RunPendingMessages() override;
  void OverlayPresent(const Image& surface, PixelBox changed) override;
  void OverlayPlace(int left, int top, int width, int height) override;
  void OverlayShow() override { overlayShown_ = true; }
  void OverlayRaise() override { ++overlayRaises_; }
  bool OverlayLeftOutOfCopies() override { return !copiesSeeOverlay_; }
  void OverlayBlank(bool blank, const Image& surface, PixelBox drawn) override;
  HookId InstallMouseHook() override;
  void RemoveMouseHook(HookId hook) override;
  void SubclassMainWindow() override;
  void RestoreMainWindowProc() override;
  bool RegisterHotKey(int id, int virtualKey) override;
  void UnregisterHotKey(int id) override;
  void PostWork(PostedWork work) override { Post(WorkPosted{work}); }

 private:
  struct Timer {
    bool enabled = false;
    long long due = 0;
  };

  const Window* FindWindowPtr(WindowId id) const;
  Colour ComposedPixel(int x, int y) const;  // on the screen, without the overlay
  Colour CopiedPixel(int x, int y) const;    // as a screen copy sees it
  void ShowPainted() {  // the overlay's paint reaches the screen
    if (!paintPending_) return;
    overlaySurface_ = overlayPainted_;
    paintPending_ = false;
  }

  EventSink* sink_ = nullptr;
  Image screen_;  // only its size is used; the content is composed from the windows
  std::vector<Window> windows_;  // bottom of the z-order first, as the screen shows them
  std::vector<WindowId> listed_;  // the same windows as the desktop lists them, bottom first
  bool windowOrderLags_ = false;
  WindowId foreground_ = 0;
  WindowId nextWindowId_ = 0x10010;
  int bitsPerPixel_ = 32;
  int dpi_ = 96;
  std::optional<ScreenRect> workArea_;
  std::vector<ScreenRect> workAreaRequests_;
  int mainWindowDpiLimit_ = 0;
  bool anotherCopy_ = false;
  bool ended_ = false;
  std::vector<MessageBoxShown> messageBoxes_;

  std::string statusText_{FindControl(ControlId::Label1)->caption};
  std::pair<int, int> mainPanel_{0, 0}, settingsPanel_{0, 0};
  std::pair<int, int> mainWindowSize_{0, 0};
  std::pair<int, int> mainWindowPlace_{0, 0};
  bool mainWindowShown_ = false, mainWindowCentred_ = false, mainWindowVisible_ = false;
  bool mainWindowMinimised_ = false, openSettingsPrepared_ = false;
  std::optional<ScreenRect> mainWindowRect_;
  std::map<ControlId, bool> checked_;
  std::map<ControlId, int> comboSelections_;

  std::string tableText_;
  std::vector<std::string> tableTexts_;
  std::map<ControlId, std::string> labelTexts_;
  int guideOpened_ = 0;
  bool guideThere_ = true;

  std::map<std::string, std::string> store_, ownStore_;
  std::set<std::string> unreadable_;
  bool storeBroken_ = false;
  std::map<std::string, std::vector<std::uint8_t>> files_;
  FileFault fileFault_ = FileFault::None;
  std::vector<std::string> fileLog_;

  long long now_ = 0;
  std::vector<Timer> timers_{2};

  ScreenPoint cursor_;
  std::vector<ScreenPoint> cursorMoves_;

  std::deque<Event> queue_;
  std::vector<std::pair<int, Event>> atYield_;
  std::vector<std::pair<int, std::function<void()>>> atYieldActions_;
  std::vector<std::pair<int, std::function<void()>>> atCaptureActions_;
  int yields_ = 0;
  int yieldIntervalMs_ = 0;
  long long lastLook_ = 0;
  int queueLooks_ = 0;
  int captures_ = 0;
  std::vector<PixelBox> capturedBoxes_;

  HookId hook_ = 0;
  bool hookFails_ = false;
  bool subclassed_ = false;
  std::map<int, int> hotKeys_;
  std::set<int> keysHeldElsewhere_;
  std::vector<std::string> calls_;

  Image overlaySurface_;
  ScreenRect overlayRect_;
  bool overlayShown_ = false;
  bool copiesSeeOverlay_ = false;
  bool overlayBlank_ = false;
  bool presentsLate_ = false;
  bool paintPending_ = false;
  Image overlayPainted_;  // what the overlay window has painted; on the screen at once unless late
  int overlayBlanks_ = 0;
  int overlayRaises_ = 0;
  int overlayPresents_ = 0;
  std::vector<PixelBox> overlayPresentedBoxes_;
};

}  // namespace vyr
