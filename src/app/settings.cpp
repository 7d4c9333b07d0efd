#include <optional>
#include <string>

#include "app/app.h"

namespace vyr {
namespace {

constexpr const char* kKeyAimMode = "mzfs";
constexpr const char* kKeyFineTune = "wtfs";
constexpr const char* kKeyChecks = "Check";

// The option index a stored text names, when it is one the program writes.
std::optional<int> StoredIndex(const std::string& text, int count) {
  if (text.size() != 1 || text[0] < '0' || text[0] >= '0' + count) return std::nullopt;
  return text[0] - '0';
}

// The value of one check box from its place in the stored "Check" text, when it is 0 or 1.
std::optional<int> StoredCheck(const std::string& text, std::size_t place) {
  if (text.size() <= place || (text[place] != '0' && text[place] != '1')) return std::nullopt;
  return text[place] - '0';
}

}  // namespace

void ShowSettings(App& app) {
  const SettingsControls& s = app.settings;
  for (int i = 0; i < 3; ++i) {
    app.platform.SetControlChecked(static_cast<ControlId>(static_cast<int>(ControlId::Option1_0) + i), i == s.option1);
  }
  for (int i = 0; i < 2; ++i) {
    app.platform.SetControlChecked(static_cast<ControlId>(static_cast<int>(ControlId::Option2_0) + i), i == s.option2);
  }
  app.platform.SetControlChecked(ControlId::Check2, s.check2 == 1);
  app.platform.SetControlChecked(ControlId::Check3, s.check3 == 1);
}

void LoadSettings(App& app) {
  Platform& p = app.platform;
  SettingsControls& s = app.settings;
  // Nothing saved yet: every control keeps its initial state. A stored value that the program
  // never writes leaves its control as it is too.
  const std::string aimMode = p.ReadSetting(kKeyAimMode).value_or("");
  if (aimMode.empty()) {
    ShowSettings(app);
    return;
  }
  if (const auto i = StoredIndex(aimMode, 3)) s.option1 = *i;
  const std::string fineTune = p.ReadSetting(kKeyFineTune).value_or("");
  if (fineTune.empty()) {
    s.option2 = 0;
  } else if (const auto j = StoredIndex(fineTune, 2)) {
    s.option2 = *j;
  }
  const std::string checks = p.ReadSetting(kKeyChecks).value_or("");
  if (const auto c2 = StoredCheck(checks, 1)) s.check2 = *c2;
  if (const auto c3 = StoredCheck(checks, 2)) s.check3 = *c3;
  ShowSettings(app);
}

void SaveSettings(App& app) {
  Platform& p = app.platform;
  const SettingsControls& s = app.settings;
  // A store that cannot be written changes nothing here: the panel closes all the same.
  for (int i = 0; i <= 2; ++i) {
    if (s.option1 == i) p.WriteSetting(kKeyAimMode, std::to_string(i));
  }
  for (int j = 0; j <= 1; ++j) {
    if (s.option2 == j) p.WriteSetting(kKeyFineTune, std::to_string(j));
  }
  // "1", the two check boxes as digits, then "10".
  std::string checks = "1";
  checks.push_back(s.check2 == 1 ? '1' : '0');
  checks.push_back(s.check3 == 1 ? '1' : '0');
  checks.append("10");
  p.WriteSetting(kKeyChecks, checks);
  CloseSettings(app);
}

void OpenSettings(App& app) {
  app.shell.mainPanel.left = kPanelHiddenLeft;
  app.shell.settingsPanel.left = kPanelShownLeft;
  app.platform.SetPanelPosition(Panel::Main, kPanelHiddenLeft, app.shell.mainPanel.top);
  app.platform.SetPanelPosition(Panel::Settings, kPanelShownLeft, app.shell.settingsPanel.top);
}

void CloseSettings(App& app) {
  app.shell.settingsPanel.left = kPanelHiddenLeft;
  app.shell.mainPanel.left = kPanelShownLeft;
  app.platform.SetPanelPosition(Panel::Settings, kPanelHiddenLeft, app.shell.settingsPanel.top);
  app.platform.SetPanelPosition(Panel::Main, kPanelShownLeft, app.shell.mainPanel.top);
}

}  // namespace vyr
