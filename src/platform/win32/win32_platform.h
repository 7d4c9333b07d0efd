#pragma once

#include <windows.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>

#include "platform/platform.h"
#include "platform/safe_file.h"
#include "platform/yield_gate.h"
#include "platform/win32/handles.h"
#include "platform/win32/main_window.h"
#include "platform/win32/mouse_hook_thread.h"
#include "platform/win32/overlay_window.h"

namespace vyr::win32 {

// The desktop as Windows gives it: the main window with its panels and controls, the overlay,
// the timers, the hot keys, the low-level mouse hook and the settings in the registry.
class Win32Platform final : public Platform {
 public:
  explicit Win32Platform(HINSTANCE instance);
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  // Creates the main window (hidden) and its controls; false when the system refused.
  bool Create(EventSink& sink);
  // Runs the message loop until the program ends.
  int Run();

  // --- Platform ---
  bool AnotherCopyRunning() override;
  int ScreenBitsPerPixel() override;
  void ShowMessageBox(const std::string& title, const std::string& text, MessageBoxStyle style) override;
  void EndProcess() override;
  void SetMainWindowSize(int width, int height) override;
  void ShowMainWindowCentred() override;
  void ShowMainWindowAt(int left, int top) override;
  ScreenRect WorkArea(ScreenRect rect) override;
  int DpiAt(int x, int y) override;
  void LimitMainWindowDpi(int dpi) override;
  void SetMainWindowVisible(bool visible) override;
  void MinimiseMainWindow() override;
  std::optional<ScreenRect> MainWindowRect() override;
  void SetPanelPosition(Panel panel, int left, int top) override;
  void PrepareOpenSettingsLabel() override;
  void SetStatusText(const std::string& text) override;
  void SetTableText(const std::string& text) override;
  void SetLabelText(ControlId label, const std::string& text) override;
  bool OpenPlayersGuide() override;
  void SetControlChecked(ControlId control, bool checked) override;
  void SetComboSelection(ControlId combo, int index) override;
  StoredValue ReadSetting(SettingsSection section, const std::string& key) override;
  bool WriteSetting(SettingsSection section, const std::string& key, const std::string& value) override;
  std::optional<std::vector<std::uint8_t>> ReadTableFile(const std::string& name, std::string* error) override;
  bool WriteTableFile(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string* error) override;
  bool DeleteTableFile(const std::string& name) override;
  bool TablesFolderLinked() override;
  void PrepareTableFolder(const std::vector<std::string>& names) override;
  std::int64_t MonotonicMs() override;
  void SetTimerEnabled(TimerId timer, bool enabled) override;
  WindowId FindWindowByTitle(const std::string& title) override;
  std::uint32_t WindowProcessId(WindowId window) override;
  std::optional<ScreenRect> WindowRect(WindowId window) override;
  std::vector<WindowId> TopLevelWindows() override;
  std::vector<ShownWindow> ShownWindowsAbove(WindowId window) override;
  std::optional<ShownWindow> ShownWindowNow(WindowId window) override;
  WindowId ForegroundWindow() override;
  bool WindowOrderMayLag() override;
  Colour ScreenPixel(int x, int y) override;
  bool CaptureScreenBox(int left, int top, Image& into, PixelBox box) override;
  ScreenPoint CursorPos() override;
  void SetCursorPos(int x, int y) override;
  void RunPendingMessages() override;
  void OverlayPresent(const Image& surface, PixelBox changed) override;
  void OverlayPlace(int left, int top, int width, int height) override;
  void OverlayShow() override;
  void OverlayRaise() override;
  bool OverlayLeftOutOfCopies() override;
  void OverlayBlank(bool blank, const Image& surface, PixelBox drawn) override;
  HookId InstallMouseHook() override;
  void RemoveMouseHook(HookId hook) override;
  void SubclassMainWindow() override;
  void RestoreMainWindowProc() override;
  bool RegisterHotKey(int id, int virtualKey) override;
  void UnregisterHotKey(int id) override;
  void PostWork(PostedWork work) override;

 private:
  static LRESULT CALLBACK HotKeyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

  // Makes %APPDATA%\Vyr and its tables folder where they are missing.
  void MakeTablesFolder();
  // Runs one message as the message loop does.
  void Dispatch(MSG& msg);
  // Hands an event to the logic. Nothing thrown inside the logic may cross a Win32 callback.
  void Deliver(const Event& event) noexcept;
  // Another program asks for the overlay out of its screen copy (true), or is done (false).
  LRESULT OnOtherCopy(bool begins);

  HINSTANCE instance_;
  EventSink* sink_ = nullptr;
  MainWindow main_;
  OverlayWindow overlay_;
  PixelBox overlayDrawn_;  // holds what the overlay's surface holds, as the program last said (or more)
  KernelHandle singleCopy_;
  std::array<bool, 2> timerEnabled_{};
  WNDPROC previousWindowProc_ = nullptr;
  DibSection capture_;
  MouseHookThread mouseHook_;
  YieldGate yieldGate_{kYieldIntervalMicros};
  LARGE_INTEGER ticksPerSecond_{};
  std::filesystem::path tablesFolder_;  // %APPDATA%\Vyr\tables; empty when there is none
  std::unique_ptr<LeftoverCleaner> cleaner_;  // the cleaning of leftovers under way

  // A search that yields looks at the queue at most this often.
  static constexpr std::int64_t kYieldIntervalMicros = 2000;
  std::int64_t NowMicros() const;

  static Win32Platform* current_;  // the one instance, for the two system callbacks
};

}  // namespace vyr::win32
