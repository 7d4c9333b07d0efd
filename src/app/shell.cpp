#include <charconv>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "app/app.h"
#include "app/window_place.h"

namespace vyr {
namespace {

constexpr std::string_view kAlreadyRunningTitle = "Orlenta";
constexpr std::string_view kAlreadyRunningText = "已经有一个瞄准器在运行。";
constexpr std::string_view kColourDepthTitle = "发现问题：";
constexpr std::string_view kColourDepthText = "检测到你的系统颜色不是32位，必须将颜色位数设置为32位才能使用。";

// Where the player left the main window: "LEFT,TOP" in screen pixels, in Vyr's own section.
constexpr const char* kKeyWindowPlace = "WindowPlace";
constexpr long long kFarthestPlace = 1000000;

std::optional<std::pair<int, int>> ParsePlace(const std::string& text) {
  const auto comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const auto number = [](std::string_view digits) -> std::optional<int> {
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (value < -kFarthestPlace || value > kFarthestPlace) return std::nullopt;
    return static_cast<int>(value);
  };
  const std::string_view all = text;
  const auto left = number(all.substr(0, comma)), top = number(all.substr(comma + 1));
  if (!left || !top) return std::nullopt;
  return std::make_pair(*left, *top);
}

void EndProcess(App& app) {
  app.shell.ended = true;
  app.platform.EndProcess();
}

}  // namespace

void Startup(App& app) {
  Platform& p = app.platform;
  // The two checks end the program before anything has been installed.
  if (p.AnotherCopyRunning()) {
    p.ShowMessageBox(std::string(kAlreadyRunningTitle), std::string(kAlreadyRunningText),
                     MessageBoxStyle::ExclamationOk);
    EndProcess(app);
    return;
  }
  if (std::to_string(p.ScreenBitsPerPixel()) != "32") {
    p.ShowMessageBox(std::string(kColourDepthTitle), std::string(kColourDepthText), MessageBoxStyle::QuestionYesNo);
    EndProcess(app);
    return;
  }
  // This copy is the running one: its tables folder is made if need be, and what its earlier
  // saves left half-written (killed in the middle) goes, nothing else.
  std::vector<std::string> ownFiles;
  for (int layout = 1; layout <= 4; ++layout) {
    ownFiles.push_back(LearnedPictureName(layout));
    ownFiles.push_back(LearnedProgressName(layout));
  }
  p.PrepareTableFolder(ownFiles);
  for (int i = 0; i < 5; ++i) app.tracking.ballRadiusTable[static_cast<std::size_t>(i)] = kBallRadiusTable[i];
  p.SetMainWindowSize(kMainWindowWidth, kMainWindowHeight);
  app.shell.settingsPanel.top = 0;
  app.shell.mainPanel.top = 0;
  p.SetPanelPosition(Panel::Settings, app.shell.settingsPanel.left, 0);
  p.SetPanelPosition(Panel::Main, app.shell.mainPanel.left, 0);
  p.PrepareOpenSettingsLabel();
  StartTracking(app);
  ShowMainWindow(app);
}

void ShowMainWindow(App& app) {
  Platform& p = app.platform;
  const StoredValue stored = p.ReadSetting(SettingsSection::Own, kKeyWindowPlace);
  const auto place = stored.state == StoredValue::State::Text ? ParsePlace(stored.text) : std::nullopt;
  // The game's window, where it is open: Vyr's never lands over it.
  std::optional<ScreenRect> game;
  if (const WindowId window = p.FindWindowByTitle(std::string(kGameWindowTitle)); window != 0) game = p.WindowRect(window);
  app.shell.placeSettled = place.has_value() || game.has_value();
  if (!place && !game) {
    p.ShowMainWindowCentred();
    return;
  }
  // The place is the window's top-left corner in physical pixels, whatever the scale was when it
  // was stored; the window is as large as the DPI of the monitor there makes it. The first time,
  // it is the middle of the main monitor's work area.
  ScreenPoint wanted;
  if (place) {
    wanted = {place->first, place->second};
  } else {
    const ScreenRect main = p.WorkArea({0, 0, 1, 1});
    const int dpi = p.DpiAt(main.left + (main.right - main.left) / 2, main.top + (main.bottom - main.top) / 2);
    wanted = {static_cast<std::int32_t>(main.left + (static_cast<long long>(main.right) - main.left - ScaleToDpi(kMainWindowWidth, dpi)) / 2),
              static_cast<std::int32_t>(main.top + (static_cast<long long>(main.bottom) - main.top - ScaleToDpi(kMainWindowHeight, dpi)) / 2)};
  }
  const int dpi = p.DpiAt(wanted.x, wanted.y);
  const ScreenRect work = p.WorkArea({wanted.x, wanted.y, wanted.x + ScaleToDpi(kMainWindowWidth, dpi),
                                      wanted.y + ScaleToDpi(kMainWindowHeight, dpi)});
  const MainWindowPlacement placed = PlaceMainWindow(wanted, dpi, kMainWindowWidth, kMainWindowHeight, game, work);
  if (placed.dpi < dpi) p.LimitMainWindowDpi(placed.dpi);
  p.ShowMainWindowAt(placed.rect.left, placed.rect.top);
}

void RememberMainWindowPlace(App& app, int left, int top) {
  app.shell.placeSettled = true;
  app.platform.WriteSetting(SettingsSection::Own, kKeyWindowPlace, std::to_string(left) + "," + std::to_string(top));
}

void KeepMainWindowBesideGame(App& app) {
  if (app.shell.placeSettled) return;
  Platform& p = app.platform;
  const std::optional<ScreenRect> shown = p.MainWindowRect();
  const WindowId window = p.FindWindowByTitle(std::string(kGameWindowTitle));
  const std::optional<ScreenRect> game = window != 0 ? p.WindowRect(window) : std::nullopt;
  if (!shown || !game) return;  // hidden or minimised: looked at again at the next tick
  app.shell.placeSettled = true;
  const ScreenPoint at{shown->left, shown->top};
  const int dpi = p.DpiAt(at.x, at.y);
  const ScreenRect work = p.WorkArea(*shown);
  const MainWindowPlacement placed = PlaceMainWindow(at, dpi, kMainWindowWidth, kMainWindowHeight, game, work);
  if (placed.rect.left == at.x && placed.rect.top == at.y) return;  // not over the game
  if (placed.dpi < dpi) p.LimitMainWindowDpi(placed.dpi);
  p.ShowMainWindowAt(placed.rect.left, placed.rect.top);
}

void StartTracking(App& app) {
  LoadSettings(app);
  app.shell.mainPanel.left = kPanelShownLeft;
  app.platform.SetPanelPosition(Panel::Main, kPanelShownLeft, app.shell.mainPanel.top);
  app.platform.SetTimerEnabled(TimerId::Tracker, true);
  app.shell.mouseHookHandle = app.platform.InstallMouseHook();
  for (int id = 1; id <= kHotKeyCount; ++id) BindAimHotKey(app, id, kVirtualKeyF2 + id - 1);
}

void ShutDown(App& app) {
  // Every step runs whatever the one before it did, so the process always ends.
  app.platform.RemoveMouseHook(app.shell.mouseHookHandle);
  ReleaseAimHotKeys(app);
  EndProcess(app);
}

void SetStatusText(App& app, std::string_view text) {
  // The tracker says the same thing every two seconds; only a change is worth a repaint.
  if (text == app.shell.statusText) return;
  app.shell.statusText = std::string(text);
  app.platform.SetStatusText(app.shell.statusText);
}

void OnControlClicked(App& app, ControlId control) {
  SettingsControls& s = app.settings;
  switch (control) {
    case ControlId::Label2:
      app.platform.MinimiseMainWindow();
      break;
    case ControlId::Label3:
      ShutDown(app);
      break;
    case ControlId::LabelTm:
      OpenSettings(app);
      break;
    case ControlId::LabelHelp:
      if (!app.platform.OpenPlayersGuide()) ShowNotice(app, kGuideMissing);
      break;
    case ControlId::Command1:
      SaveSettings(app);
      break;
    case ControlId::Command2:
      CloseSettings(app);
      break;
    case ControlId::Command3:
      RelearnTable(app);
      break;
    case ControlId::Option1_0:
    case ControlId::Option1_1:
    case ControlId::Option1_2:
      s.option1 = static_cast<int>(control) - static_cast<int>(ControlId::Option1_0);
      ShowSettings(app);
      break;
    case ControlId::Option2_0:
    case ControlId::Option2_1:
      s.option2 = static_cast<int>(control) - static_cast<int>(ControlId::Option2_0);
      ShowSettings(app);
      break;
    case ControlId::Check2:
      s.check2 = s.check2 == 1 ? 0 : 1;
      ShowSettings(app);
      break;
    case ControlId::Check3:
      s.check3 = s.check3 == 1 ? 0 : 1;
      ShowSettings(app);
      break;
    case ControlId::Check4:
      s.smartPocket = s.smartPocket == 1 ? 0 : 1;
      ShowSettings(app);
      break;
    default:
      break;
  }
}

void OnComboSelection(App& app, ControlId combo, int index) {
  SettingsControls& s = app.settings;
  switch (combo) {
    case ControlId::Combo1:
      s.combo1 = index >= 0 && index <= 3 ? index : -1;
      break;
    case ControlId::ComboGroup8:
    case ControlId::ComboGroupSnooker: {
      // A list without a selection (or with one it does not hold) means its first entry, as it shows.
      int& group = combo == ControlId::ComboGroup8 ? s.group8 : s.groupSnooker;
      const int entries = static_cast<int>(ComboItems(combo).size());
      group = index >= 0 && index < entries ? index : 0;
      if (group != index) app.platform.SetComboSelection(combo, group);
      ShowWhatIsActive(app);
      break;
    }
    default:
      break;
  }
}

bool StartsWindowDrag(Panel panel, PanelMouse what, MouseButtons buttons) {
  if (panel == Panel::Settings) return what == PanelMouse::ButtonDown && buttons.left;
  return what == PanelMouse::Move && buttons.left && !buttons.right && !buttons.middle;
}

void App::Handle(const Event& event) {
  if (shell.ended) return;
  std::visit(
      [this](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, TimerTick>) {
          if (e.timer == TimerId::Tracker) {
            TrackerTick(*this);
          } else {
            AimLoopTick(*this);
            RefreshTableLine(*this);  // the "no ball" text times out
          }
        } else if constexpr (std::is_same_v<E, HotKeyPressed>) {
          HotKeyWindowProc(*this, e.id);
        } else if constexpr (std::is_same_v<E, MouseButtonReleased>) {
          MouseHookProc(*this, e.button);
        } else if constexpr (std::is_same_v<E, ControlClicked>) {
          OnControlClicked(*this, e.control);
        } else if constexpr (std::is_same_v<E, ComboSelectionChanged>) {
          OnComboSelection(*this, e.control, e.index);
        } else if constexpr (std::is_same_v<E, CloseRequested>) {
          ShutDown(*this);
        } else if constexpr (std::is_same_v<E, MainWindowMoved>) {
          RememberMainWindowPlace(*this, e.left, e.top);
        } else if constexpr (std::is_same_v<E, WorkPosted>) {
          if (e.work == PostedWork::Reset) {
            ++tracking.leftReleases;  // a click: it may have brought the game in front of other windows
            ResetAim(*this);
            SnookerShotPlayed(*this);  // a shot: snooker's order follows what it pots
          } else {
            SolveAimForTrigger(*this);  // only the right-button mode posts a solve
          }
        }
      },
      event);
}

}  // namespace vyr
