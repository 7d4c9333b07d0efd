#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"

namespace vyr {
namespace {

constexpr const char* kKeyAimMode = "mzfs";
constexpr const char* kKeyFineTune = "wtfs";
constexpr const char* kKeyChecks = "Check";
// The smart pocket choice is Vyr's own: stored apart, in Vyr's own section, as "0" or "1", so that
// the panel's three values keep their form.
constexpr const char* kKeySmartPocket = "SmartPocket";
// The player's groups, Vyr's own too: the name of the group, as vyr-cli suggest's --group names it.
constexpr const char* kKeyGroup8 = "Group8";
constexpr const char* kKeyGroupSnooker = "GroupSnooker";
constexpr std::string_view kGroup8Names[3] = {"all", "solids", "stripes"};
// Snooker's order ("auto") came later than the others, whose names keep their meaning.
constexpr std::string_view kGroupSnookerNames[4] = {"auto", "all", "reds", "colours"};

// The index of a stored group's name; anything else (another type, a name the program never
// writes) is the first: every ball on the 8-ball tables, the game's order on snooker.
template <std::size_t N>
int StoredGroup(const StoredValue& value, const std::string_view (&names)[N]) {
  if (value.state != StoredValue::State::Text) return 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (value.text == names[i]) return static_cast<int>(i);
  }
  return 0;
}

template <std::size_t N>
std::string GroupName(int index, const std::string_view (&names)[N]) {
  return std::string(names[index >= 0 && index < static_cast<int>(N) ? index : 0]);
}

// The option index a stored text names, when it is one the program writes.
std::optional<int> StoredIndex(const std::string& text, int count) {
  if (text.size() != 1 || text[0] < '0' || text[0] >= '0' + count) return std::nullopt;
  return text[0] - '0';
}

// The value of one check box from its place in the stored "Check" text, when it is a digit of a
// check box's value: 1 checked, 0 unchecked, 2 dimmed, which is not checked and so counts as off.
std::optional<int> StoredCheck(const std::string& text, std::size_t place) {
  if (text.size() <= place || text[place] < '0' || text[place] > '2') return std::nullopt;
  return text[place] == '1' ? 1 : 0;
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
  app.platform.SetControlChecked(ControlId::Check4, s.smartPocket == 1);
  app.platform.SetComboSelection(ControlId::ComboGroup8, s.group8);
  app.platform.SetComboSelection(ControlId::ComboGroupSnooker, s.groupSnooker);
  ShowWhatIsActive(app);
}

void LoadSettings(App& app) {
  Platform& p = app.platform;
  SettingsControls& s = app.settings;
  const auto read = [&p](const char* key) { return p.ReadSetting(SettingsSection::Panel, key); };
  // Vyr's own setting loads whatever the panel's section holds; anything but "1" is off.
  const StoredValue smart = p.ReadSetting(SettingsSection::Own, kKeySmartPocket);
  s.smartPocket = smart.state == StoredValue::State::Text && smart.text == "1" ? 1 : 0;
  s.group8 = StoredGroup(p.ReadSetting(SettingsSection::Own, kKeyGroup8), kGroup8Names);
  s.groupSnooker = StoredGroup(p.ReadSetting(SettingsSection::Own, kKeyGroupSnooker), kGroupSnookerNames);
  // Nothing saved yet: every control keeps its initial state. A value that cannot be read as text
  // counts as absent for its own key alone, and a stored value that the program never writes
  // leaves its control as it is.
  const StoredValue aimMode = read(kKeyAimMode);
  if (aimMode.state == StoredValue::State::Missing ||
      (aimMode.state == StoredValue::State::Text && aimMode.text.empty())) {
    ShowSettings(app);
    return;
  }
  if (const auto i = StoredIndex(aimMode.text, 3); i && aimMode.state == StoredValue::State::Text) s.option1 = *i;
  const StoredValue fineTune = read(kKeyFineTune);
  if (fineTune.state != StoredValue::State::Text || fineTune.text.empty()) {
    s.option2 = 0;
  } else if (const auto j = StoredIndex(fineTune.text, 2)) {
    s.option2 = *j;
  }
  const StoredValue checks = read(kKeyChecks);
  if (checks.state == StoredValue::State::Text) {
    if (const auto c2 = StoredCheck(checks.text, 1)) s.check2 = *c2;
    if (const auto c3 = StoredCheck(checks.text, 2)) s.check3 = *c3;
  }
  ShowSettings(app);
}

void SaveSettings(App& app) {
  Platform& p = app.platform;
  const SettingsControls& s = app.settings;
  // A store that cannot be written changes nothing here: the panel closes all the same.
  for (int i = 0; i <= 2; ++i) {
    if (s.option1 == i) p.WriteSetting(SettingsSection::Panel, kKeyAimMode, std::to_string(i));
  }
  for (int j = 0; j <= 1; ++j) {
    if (s.option2 == j) p.WriteSetting(SettingsSection::Panel, kKeyFineTune, std::to_string(j));
  }
  // "1", the two check boxes as digits, then "10".
  std::string checks = "1";
  checks.push_back(s.check2 == 1 ? '1' : '0');
  checks.push_back(s.check3 == 1 ? '1' : '0');
  checks.append("10");
  p.WriteSetting(SettingsSection::Panel, kKeyChecks, checks);
  p.WriteSetting(SettingsSection::Own, kKeySmartPocket, s.smartPocket == 1 ? "1" : "0");
  p.WriteSetting(SettingsSection::Own, kKeyGroup8, GroupName(s.group8, kGroup8Names));
  p.WriteSetting(SettingsSection::Own, kKeyGroupSnooker, GroupName(s.groupSnooker, kGroupSnookerNames));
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
