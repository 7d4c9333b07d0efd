// What the main panel says is active: the mode line ("模式：" and the aim mode's caption, then
// 智能选袋, 精确瞄准 and the group when they count) and the hot keys of that aim mode.

#include <string>

#include "app/app.h"

namespace vyr {
namespace {

constexpr std::string_view kModeCaptions[3] = {"自动", "右键", "快捷键(F2)"};
constexpr std::string_view kHints[3] = {
    "停在球上瞄准 F10 选球 F3 反弹 F4 取消 F5-F8 微调 F9 隐藏",
    "右键瞄准 F10 选球 F3 反弹 F4 取消 F5-F8 微调 F9 隐藏",
    "F2 瞄准 F10 选球 F3 反弹 F4 取消 F5-F8 微调 F9 隐藏",
};

// The group of the table on the screen, when it is not every ball: its caption in the list.
std::string_view GroupShown(const App& app) {
  const SettingsControls& s = app.settings;
  const std::uint8_t layout = app.tracking.tableType;
  if (layout == 1 || layout == 2) {
    const auto items = ComboItems(ControlId::ComboGroupSnooker);
    const bool inRange = s.groupSnooker >= 0 && static_cast<std::size_t>(s.groupSnooker) < items.size();
    return inRange && items[static_cast<std::size_t>(s.groupSnooker)] != "全部" ? items[static_cast<std::size_t>(s.groupSnooker)]
                                                                                  : std::string_view();
  }
  if (layout == 3 || layout == 4) {
    const auto items = ComboItems(ControlId::ComboGroup8);
    const bool inRange = s.group8 >= 0 && static_cast<std::size_t>(s.group8) < items.size();
    return inRange && items[static_cast<std::size_t>(s.group8)] != "全部" ? items[static_cast<std::size_t>(s.group8)]
                                                                           : std::string_view();
  }
  return {};
}

}  // namespace

std::string ModeLineText(const App& app) {
  const SettingsControls& s = app.settings;
  std::string text = "模式：";
  text += kModeCaptions[s.option1 >= 0 && s.option1 < 3 ? s.option1 : 0];
  if (s.smartPocket == 1) text += " · 智能选袋";
  if (s.preciseAim == 1) text += " · 精确瞄准";
  if (const std::string_view group = GroupShown(app); !group.empty()) {
    text += " · 目标球：";
    text += group;
  }
  return text;
}

std::string HintsText(const App& app) { return std::string(kHints[app.settings.option1 >= 0 && app.settings.option1 < 3 ? app.settings.option1 : 0]); }

void ShowWhatIsActive(App& app) {
  ShellState& shell = app.shell;
  std::string mode = ModeLineText(app), hints = HintsText(app);
  if (mode != shell.modeText) {
    shell.modeText = std::move(mode);
    app.platform.SetLabelText(ControlId::LabelMode, shell.modeText);
  }
  if (hints != shell.hintsText) {
    shell.hintsText = std::move(hints);
    app.platform.SetLabelText(ControlId::LabelHints, shell.hintsText);
  }
}

}  // namespace vyr
