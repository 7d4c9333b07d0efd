/*
 * Holds the fixed description of the main window as one compile-time table and answers lookups on
 * it. Callers either walk the whole table, fetch one row by id, or turn a row's layout pixels into
 * a place on a screen of a given DPI. The texts of the drop-down lists are picked here by id as
 * well, though they are stored in the header. Nothing is allocated or changed at run time, so the
 * returned spans and pointers stay valid for the whole run.
 */
#include "app/controls.h"

#include <array>

namespace vyr {
namespace {

using K = ControlKind;
using C = ControlId;

// The element count is deduced from the rows, which is why each one spells out ControlInfo.
// Coordinates count from the parent: Option1_0 at 15,20 in Frame2, itself at 36,60, lies at 51,80
// in Frame1. Both panels start at a left beyond the 400-pixel window, out of view until
// StartTracking moves the main one to 0.
constexpr std::array kControls = {
    // The main panel and its click areas.
    ControlInfo{C::Picture2, "Picture2", K::Panel, C::None, kMainPanelInitialLeft, 0, 400, 250, "", "", kBlackText},
    ControlInfo{C::Label1, "Label1", K::Label, C::Picture2, 108, 60, 0, 12, "状态：", "", kBlackText},
    ControlInfo{C::LabelTable, "LabelTable", K::Label, C::Picture2, 108, 78, 0, 12, "", "", kBlackText},
    ControlInfo{C::Label2, "Label2", K::Label, C::Picture2, 308, 4, 29, 13, "", "最小化", kBlackText},
    ControlInfo{C::Label3, "Label3", K::Label, C::Picture2, 368, 4, 29, 13, "", "退出瞄准器", kBlackText},
    ControlInfo{C::LabelMode, "LabelMode", K::Label, C::Picture2, 108, 96, 0, 12, "", "", kBlackText},
    ControlInfo{C::LabelHints, "LabelHints", K::Label, C::Picture2, 20, 180, 0, 12, "", "", kGreyText},
    ControlInfo{C::LabelTm, "Label_tm(13)", K::Label, C::Picture2, 4, 224, 68, 15, "", "打开设置", kBlackText},
    ControlInfo{C::LabelHelp, "LabelHelp", K::Label, C::Picture2, 78, 224, 14, 15, "?", "使用说明", kBlackText},
    // The settings panel.
    ControlInfo{C::Frame1, "Frame1", K::Frame, C::None, kSettingsPanelInitialLeft, 0, 405, 249, "设置", "", kBlackText},
    ControlInfo{C::Check4, "Check4", K::CheckBox, C::Frame1, 36, 33, 80, 16, "智能选袋", "", kBlackText},
    ControlInfo{C::Frame2, "Frame2", K::Frame, C::Frame1, 36, 60, 302, 56, "瞄准方式", "", kBlackText},
    ControlInfo{C::Option1_0, "Option1(0)", K::OptionButton, C::Frame2, 15, 20, 56, 26, "自动", "", kBlackText},
    ControlInfo{C::Option1_1, "Option1(1)", K::OptionButton, C::Frame2, 85, 20, 56, 26, "右键", "", kBlackText},
    ControlInfo{C::Option1_2, "Option1(2)", K::OptionButton, C::Frame2, 150, 20, 82, 26, "快捷键(F2)", "", kBlackText},
    ControlInfo{C::Frame3, "Frame3", K::Frame, C::Frame1, 36, 124, 230, 119, "其他设置", "", kBlackText},
    ControlInfo{C::Check2, "Check2", K::CheckBox, C::Frame3, 20, 25, 81, 16, "显示辅助线", "", kBlackText},
    ControlInfo{C::Check3, "Check3", K::CheckBox, C::Frame3, 120, 25, 53, 16, "瞄准", "", kBlackText},
    ControlInfo{C::Label8, "Label8", K::Label, C::Frame3, 20, 48, 0, 12, "隐藏瞄准器（按‘F9’隐藏/显示）", "", kRedText},
    ControlInfo{C::Option2_0, "Option2(0)", K::OptionButton, C::Frame3, 16, 72, 76, 21, "微调方式1", "", kBlackText},
    ControlInfo{C::Option2_1, "Option2(1)", K::OptionButton, C::Frame3, 101, 72, 76, 21, "微调方式2", "", kBlackText},
    ControlInfo{C::Label4, "Label4", K::Label, C::Frame3, 20, 96, 0, 12, "用 F5-F8 替代方向键微调，F3反弹。", "", kRedText},
    ControlInfo{C::Command1, "Command1", K::Button, C::Frame1, 280, 132, 57, 29, "保存", "", kBlackText},
    ControlInfo{C::Command2, "Command2", K::Button, C::Frame1, 280, 164, 57, 29, "关闭", "", kBlackText},
    ControlInfo{C::Command3, "Command3", K::Button, C::Frame1, 242, 28, 96, 26, "重新学习球台", "", kBlackText},
    ControlInfo{C::Combo1, "Combo1", K::ComboBox, C::Frame1, 280, 196, 81, 20, "斯诺克小", "", kBlackText},
    ControlInfo{C::Label6, "Label6", K::Label, C::Frame1, 276, 216, 113, 29, "显示窗口被遮住时 请手动选择类型", "", kBlackText},
    // The player's group, in the free column right of the aim modes: a list for each game, each
    // with its label.
    ControlInfo{C::LabelGroup, "LabelGroup", K::Label, C::Frame1, 344, 30, 0, 12, "目标球", "", kBlackText},
    ControlInfo{C::LabelGroup8, "LabelGroup8", K::Label, C::Frame1, 344, 46, 0, 12, "8/9 球", "", kBlackText},
    ControlInfo{C::ComboGroup8, "ComboGroup8", K::ChoiceList, C::Frame1, 344, 60, 52, 20, "全部", "8，9球的目标球", kBlackText},
    ControlInfo{C::LabelGroupSnooker, "LabelGroupSnooker", K::Label, C::Frame1, 344, 84, 0, 12, "斯诺克", "", kBlackText},
    ControlInfo{C::ComboGroupSnooker, "ComboGroupSnooker", K::ChoiceList, C::Frame1, 344, 98, 52, 20, "自动",
                "斯诺克的目标球", kBlackText},
};

}  // namespace

std::span<const ControlInfo> MainWindowControls() { return kControls; }

// Scales the edges and subtracts, so a width can differ from the width scaled alone. Option1_2 at
// 120 DPI: left 150 gives 188, right 232 gives 290, so it is 102 wide, where 82 by itself would
// give 103.
ControlPlace ScaledPlace(const ControlInfo& info, int dpi) {
  return ScaledPlace(info.x, info.y, info.width, info.height, dpi);
}

std::span<const std::string_view> ComboItems(ControlId id) {
  switch (id) {
    // OnComboSelection accepts 0 to 3 for this list with a fixed bound, so a change in its length
    // has to be made there too.
    case ControlId::Combo1:
      return kCombo1Items;
    case ControlId::ComboGroup8:
      // The index is also used with the stored names in settings.cpp; both arrays must keep the
      // same order and length.
      return kGroup8Items;
    case ControlId::ComboGroupSnooker:
      return kGroupSnookerItems;
    default:
      return {};
  }
}

const ControlInfo* FindControl(ControlId id) {
  for (const ControlInfo& info : kControls) {
    if (info.id == id) return &info;
  }
  // Reached for None, which has no row.
  return nullptr;
}

}  // namespace vyr
