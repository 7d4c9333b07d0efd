/*
 * Runs the whole application on a simulated desktop and checks how settings load, change, save and
 * show up in the mode line. A Desk joins the application's state (app) with the simulated controls
 * and stores (sim). Stores are seeded before Start(), since loading happens there; clicks and list
 * choices are then delivered as events, and the tests compare app.settings with the controls and
 * the stored text. The panel's three old values live in Store(), newer choices under their own
 * keys in OwnStore(). A second Desk given copies of the stores plays the next run of the program.
 */
#include <gtest/gtest.h>

#include <map>

#include "unit/desk.h"

namespace vyr::testing {
namespace {

using Store = std::map<std::string, std::string>;

// The expectation comes from the struct's own defaults and so follows them when they change; tests
// that need a fixed number, such as combo1 being -1, state it themselves.
SettingsControls Initial() { return SettingsControls{}; }

// Sets the four fields that the stored panel values carry: option1 from mzfs, option2 from wtfs,
// check2 and check3 from Check. The other fields keep their defaults.
SettingsControls With(int option1, int option2, int check2, int check3) {
  SettingsControls s;
  s.option1 = option1;
  s.option2 = option2;
  s.check2 = check2;
  s.check3 = check3;
  return s;
}

// With nothing seeded, both the fields and the controls must show the defaults: first option in
// each group, both check boxes on.
TEST(Settings, InitialStateOnTheFirstRun) {
  Desk d;
  ASSERT_TRUE(d.Start());
  EXPECT_EQ(d.app.settings, Initial());
  EXPECT_EQ(d.app.settings.combo1, -1);
  EXPECT_TRUE(d.sim.Checked(ControlId::Option1_0));
  EXPECT_FALSE(d.sim.Checked(ControlId::Option1_1));
  EXPECT_TRUE(d.sim.Checked(ControlId::Option2_0));
  EXPECT_TRUE(d.sim.Checked(ControlId::Check2));
  EXPECT_TRUE(d.sim.Checked(ControlId::Check3));
}

// mzfs decides whether the three values load at all: when it is absent or empty, wtfs "1" and
// Check "10010" are ignored too. Once it holds some text, even a bad one, each value is judged by
// itself.
TEST(Settings, LoadsWhatWasStored) {
  struct Case {
    const char* name;
    Store store;
    SettingsControls expected;
  };
  // Check is read by position: the second character is check2, the third check3. "10110" gives 0
  // and 1; "10" has no third character, so check3 keeps its starting 1; in "1x910" neither x nor 9
  // is a known state, so both boxes stay 1.
  const Case cases[] = {
      {"Saved", {{"mzfs", "1"}, {"wtfs", "1"}, {"Check", "10110"}}, With(1, 1, 0, 1)},
      {"HotKeyMode", {{"mzfs", "2"}, {"wtfs", "0"}, {"Check", "11010"}}, With(2, 0, 1, 0)},
      {"NoAimModeLoadsNothing", {{"wtfs", "1"}, {"Check", "10010"}}, Initial()},
      {"EmptyAimModeLoadsNothing", {{"mzfs", ""}, {"wtfs", "1"}, {"Check", "10010"}}, Initial()},
      {"MissingFineTuneIsZero", {{"mzfs", "1"}, {"Check", "11110"}}, With(1, 0, 1, 1)},
      {"EmptyFineTuneIsZero", {{"mzfs", "1"}, {"wtfs", ""}, {"Check", "11110"}}, With(1, 0, 1, 1)},
      // Values the program never writes leave their own control as it starts.
      {"AimModeWithNoOption", {{"mzfs", "3"}, {"wtfs", "1"}, {"Check", "10010"}}, With(0, 1, 0, 0)},
      {"AimModeNotANumber", {{"mzfs", "x"}, {"wtfs", "1"}, {"Check", "10110"}}, With(0, 1, 0, 1)},
      {"AimModeNegative", {{"mzfs", "-1"}, {"wtfs", "1"}, {"Check", "10110"}}, With(0, 1, 0, 1)},
      {"FineTuneWithNoOption", {{"mzfs", "2"}, {"wtfs", "2"}, {"Check", "10110"}}, With(2, 0, 0, 1)},
      {"CheckTooShort", {{"mzfs", "1"}, {"wtfs", "1"}, {"Check", "1"}}, With(1, 1, 1, 1)},
      {"CheckTwoLong", {{"mzfs", "1"}, {"wtfs", "1"}, {"Check", "10"}}, With(1, 1, 0, 1)},
      {"CheckOtherCharacters", {{"mzfs", "1"}, {"wtfs", "1"}, {"Check", "1x910"}}, With(1, 1, 1, 1)},
      // A check box's value 2 (dimmed) is not checked: off.
      {"CheckDimmedIsOff", {{"mzfs", "1"}, {"wtfs", "1"}, {"Check", "12210"}}, With(1, 1, 0, 0)},
      {"CheckDimmedAndChecked", {{"mzfs", "1"}, {"wtfs", "1"}, {"Check", "11210"}}, With(1, 1, 1, 0)},
      {"CheckMissing", {{"mzfs", "1"}, {"wtfs", "1"}}, With(1, 1, 1, 1)},
  };
  // A fresh Desk for each case keeps one case's settings and store out of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desk d;
    // Must come before Start(), which does the loading; values put in later would not reach
    // app.settings.
    d.sim.Store() = c.store;
    ASSERT_TRUE(d.Start());
    EXPECT_EQ(d.app.settings, c.expected);
    EXPECT_EQ(d.app.settings.combo1, -1);  // the manual layout is never stored
    // The controls on screen show the same state.
    EXPECT_TRUE(d.sim.Checked(static_cast<ControlId>(static_cast<int>(ControlId::Option1_0) + c.expected.option1)));
    // Like the check above it, this relies on the option ids being consecutive: option2 of 1 gives
    // Option2_0 + 1, which must be Option2_1. Reordering the enum would make it look at the wrong
    // control.
    EXPECT_TRUE(d.sim.Checked(static_cast<ControlId>(static_cast<int>(ControlId::Option2_0) + c.expected.option2)));
    EXPECT_EQ(d.sim.Checked(ControlId::Check2), c.expected.check2 == 1);
    EXPECT_EQ(d.sim.Checked(ControlId::Check3), c.expected.check3 == 1);
    EXPECT_EQ(d.sim.Store(), c.store);  // loading writes nothing
  }
}

// An unreadable mzfs is milder than a missing one. Here option1 stays 0 while wtfs and Check still
// load, giving 0, 1, 0, 1; with no mzfs at all the result would be the initial state.
TEST(Settings, AValueThatIsNoTextCountsAsAbsentForItsKeyAlone) {
  struct Case {
    const char* name;
    const char* unreadable;
    SettingsControls expected;
  };
  // The store holds "2", "1" and "10110" besides the value that cannot be read.
  const Case cases[] = {
      {"AimMode", "mzfs", With(0, 1, 0, 1)},    // the other two still load
      {"FineTune", "wtfs", With(2, 0, 0, 1)},   // as a missing fine-tune mode: 0
      {"Checks", "Check", With(2, 1, 1, 1)},    // the check boxes keep their state
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desk d;
    d.sim.Store() = {{"mzfs", "2"}, {"wtfs", "1"}, {"Check", "10110"}};
    // Marked before Start(), so that loading itself meets the value it cannot read.
    d.sim.SetUnreadable(c.unreadable);
    ASSERT_TRUE(d.Start());
    EXPECT_EQ(d.app.settings, c.expected);
    // Saving keeps the valid values the player had, and writes a readable one in place of the other.
    d.sim.Deliver(ControlClicked{ControlId::Command1});
    // Only the store's contents pass to the second Desk, not the unreadable mark, so it reads what
    // the save left. In the first case mzfs must now say "0": were the seeded "2" still there,
    // option1 would come back as 2.
    Desk next;
    next.sim.Store() = d.sim.Store();
    ASSERT_TRUE(next.Start());
    EXPECT_EQ(next.app.settings, c.expected);
  }
}

// The full round trip: open the panel, change three controls, save, start again. Panels are
// swapped by position: the visible one stands at (0, 0), the other is parked at (-500, 0).
TEST(Settings, SaveWritesTheThreeValuesAndTheNextStartShowsThem) {
  Desk d;
  ASSERT_TRUE(d.Start());
  d.sim.Deliver(ControlClicked{ControlId::LabelTm});
  EXPECT_EQ(d.sim.PanelPosition(Panel::Settings), std::make_pair(0, 0));
  EXPECT_EQ(d.sim.PanelPosition(Panel::Main), std::make_pair(-500, 0));
  // From the starting 0, 0, 1, 1 these three clicks lead to option1 1, option2 1, check2 0 and an
  // untouched check3 of 1.
  d.sim.Deliver(ControlClicked{ControlId::Option1_1});
  d.sim.Deliver(ControlClicked{ControlId::Option2_1});
  d.sim.Deliver(ControlClicked{ControlId::Check2});
  EXPECT_TRUE(d.sim.Checked(ControlId::Option1_1));
  EXPECT_FALSE(d.sim.Checked(ControlId::Option1_0));
  EXPECT_FALSE(d.sim.Checked(ControlId::Check2));
  d.sim.Deliver(ControlClicked{ControlId::Command1});
  // In "10110" the second and third characters are check2 and check3. The first and the last two
  // are 1, 1 and 0 in every string these tests expect from a save, whatever was clicked.
  EXPECT_EQ(d.sim.Store(), (Store{{"mzfs", "1"}, {"wtfs", "1"}, {"Check", "10110"}}));
  EXPECT_EQ(d.sim.PanelPosition(Panel::Settings), std::make_pair(-500, 0));
  EXPECT_EQ(d.sim.PanelPosition(Panel::Main), std::make_pair(0, 0));

  Desk next;
  next.sim.Store() = d.sim.Store();
  ASSERT_TRUE(next.Start());
  EXPECT_EQ(next.app.settings, With(1, 1, 0, 1));
}

// The choice has its own key so that the format of the three panel values stays unchanged. It also
// loads without them: mzfs does not gate it as it gates wtfs and Check.
TEST(Settings, TheSmartPocketChoiceIsStoredApartAndOffAtFirst) {
  Desk d;
  ASSERT_TRUE(d.Start());
  EXPECT_EQ(d.app.settings.smartPocket, 0);
  EXPECT_FALSE(d.sim.Checked(ControlId::Check4));
  d.sim.Deliver(ControlClicked{ControlId::LabelTm});
  d.sim.Deliver(ControlClicked{ControlId::Check4});
  EXPECT_EQ(d.app.settings.smartPocket, 1);  // at once, before saving
  EXPECT_TRUE(d.sim.Checked(ControlId::Check4));
  d.sim.Deliver(ControlClicked{ControlId::Command1});
  // The panel's three values keep their form; the new one has a key of its own.
  EXPECT_EQ(d.sim.Store(), (Store{{"mzfs", "0"}, {"wtfs", "0"}, {"Check", "11110"}}));
  // at() throws for an absent key, so a save that skipped SmartPocket fails here, where operator[]
  // would quietly insert an empty string.
  EXPECT_EQ(d.sim.OwnStore().at("SmartPocket"), "1");

  struct Case {
    const char* name;
    Store panel;
    const char* stored;
    int expected;
  };
  // Only "1" turns the choice on here; "yes" reads as off. The second case has no panel values at
  // all and still loads it.
  const Case cases[] = {
      {"with the panel's values", {{"mzfs", "2"}, {"wtfs", "0"}, {"Check", "11110"}}, "1", 1},
      {"without them", {}, "1", 1},
      {"off", {{"mzfs", "2"}}, "0", 0},
      {"not a value the program writes", {{"mzfs", "2"}}, "yes", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desk next;
    next.sim.Store() = c.panel;
    next.sim.OwnStore()["SmartPocket"] = c.stored;
    ASSERT_TRUE(next.Start());
    EXPECT_EQ(next.app.settings.smartPocket, c.expected);
    EXPECT_EQ(next.sim.Checked(ControlId::Check4), c.expected == 1);
  }
}

// In memory a group is an index into its list, in the store a name. The same index means different
// things on the two lists: 2 is "stripes" on the 8-ball list and "reds" on snooker's.
TEST(Settings, ThePlayersGroupsAreChosenAtOnceAndSavedByName) {
  Desk d;
  ASSERT_TRUE(d.Start());
  // Every ball at first on the 8-ball tables, snooker's order (自动) on snooker, and the lists show it.
  EXPECT_EQ(d.app.settings.group8, 0);
  EXPECT_EQ(d.app.settings.groupSnooker, 0);
  EXPECT_EQ(d.sim.ComboSelection(ControlId::ComboGroup8), 0);
  EXPECT_EQ(d.sim.ComboSelection(ControlId::ComboGroupSnooker), 0);
  d.sim.Deliver(ControlClicked{ControlId::LabelTm});
  // The event carries the new index first, then the list it belongs to; without the second part it
  // speaks of the layout list, kept in combo1.
  d.sim.Deliver(ComboSelectionChanged{2, ControlId::ComboGroup8});
  d.sim.Deliver(ComboSelectionChanged{2, ControlId::ComboGroupSnooker});
  EXPECT_EQ(d.app.settings.group8, 2);  // at once, before saving
  EXPECT_EQ(d.app.settings.groupSnooker, 2);
  EXPECT_EQ(d.app.settings.combo1, -1);  // the layout list is another list
  EXPECT_TRUE(d.sim.OwnStore().empty());
  d.sim.Deliver(ControlClicked{ControlId::Command1});
  // The panel's three values keep their form; the groups have keys of their own, by name.
  EXPECT_EQ(d.sim.Store(), (Store{{"mzfs", "0"}, {"wtfs", "0"}, {"Check", "11110"}}));
  EXPECT_EQ(d.sim.OwnStore().at("Group8"), "stripes");
  EXPECT_EQ(d.sim.OwnStore().at("GroupSnooker"), "reds");

  Desk next;
  next.sim.Store() = d.sim.Store();
  // Both stores have to be copied: the groups are in OwnStore(), and Store() alone would bring
  // them back as 0.
  next.sim.OwnStore() = d.sim.OwnStore();
  ASSERT_TRUE(next.Start());
  EXPECT_EQ(next.app.settings.group8, 2);
  EXPECT_EQ(next.app.settings.groupSnooker, 2);
  EXPECT_EQ(next.sim.ComboSelection(ControlId::ComboGroup8), 2);
  EXPECT_EQ(next.sim.ComboSelection(ControlId::ComboGroupSnooker), 2);
  // Snooker's order is saved by its own name.
  next.sim.Deliver(ControlClicked{ControlId::LabelTm});
  next.sim.Deliver(ComboSelectionChanged{0, ControlId::ComboGroupSnooker});
  next.sim.Deliver(ControlClicked{ControlId::Command1});
  EXPECT_EQ(next.sim.OwnStore().at("GroupSnooker"), "auto");

  // Closed without saving: in effect for this run, nothing stored.
  next.sim.Deliver(ControlClicked{ControlId::LabelTm});
  // Index 1 would be saved as "solids", so a stored "stripes" afterwards shows that Command2
  // closed the panel without writing.
  next.sim.Deliver(ComboSelectionChanged{1, ControlId::ComboGroup8});
  next.sim.Deliver(ControlClicked{ControlId::Command2});
  EXPECT_EQ(next.app.settings.group8, 1);
  EXPECT_EQ(next.sim.OwnStore().at("Group8"), "stripes");
}

// Names map to indices per game: solids 1 and stripes 2 on the 8-ball list; all 1, reds 2 and
// colours 3 on snooker's. The match is exact, with no trimming or case folding, and anything else
// falls back to 0. Each key is judged alone, so "solid" beside "colours" gives 0 and 3.
TEST(Settings, AStrangeStoredGroupIsEveryBallOnEightBallAndSnookersOrderOnSnooker) {
  struct Case {
    const char* name;
    Store own;
    int group8, groupSnooker;
  };
  const Case cases[] = {
      {"nothing stored", {}, 0, 0},
      {"both named", {{"Group8", "solids"}, {"GroupSnooker", "colours"}}, 1, 3},
      // A name an older Vyr wrote keeps its meaning: 全部 stays 全部.
      {"all", {{"Group8", "all"}, {"GroupSnooker", "all"}}, 0, 1},
      {"the reds", {{"GroupSnooker", "reds"}}, 0, 2},
      {"snooker's order", {{"Group8", "auto"}, {"GroupSnooker", "auto"}}, 0, 0},
      {"the other game's names", {{"Group8", "reds"}, {"GroupSnooker", "stripes"}}, 0, 0},
      {"an index", {{"Group8", "2"}, {"GroupSnooker", "1"}}, 0, 0},
      {"another case", {{"Group8", "Stripes"}, {"GroupSnooker", "REDS"}}, 0, 0},
      {"padded", {{"Group8", " solids"}, {"GroupSnooker", "reds\n"}}, 0, 0},
      {"empty", {{"Group8", ""}, {"GroupSnooker", ""}}, 0, 0},
      {"one strange, one good", {{"Group8", "solid"}, {"GroupSnooker", "colours"}}, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desk d;
    // Values other than the defaults, so that the checks on option1, option2 and smartPocket below
    // can tell a load from a start with nothing stored.
    d.sim.Store() = {{"mzfs", "2"}, {"wtfs", "1"}, {"Check", "10110"}};
    d.sim.OwnStore() = c.own;
    // Added after the assignment above, which replaces the whole map and would drop it.
    d.sim.OwnStore()["SmartPocket"] = "1";
    ASSERT_TRUE(d.Start());
    EXPECT_EQ(d.app.settings.group8, c.group8);
    EXPECT_EQ(d.app.settings.groupSnooker, c.groupSnooker);
    EXPECT_EQ(d.sim.ComboSelection(ControlId::ComboGroup8), c.group8);
    EXPECT_EQ(d.sim.ComboSelection(ControlId::ComboGroupSnooker), c.groupSnooker);
    // The other settings load as ever.
    EXPECT_EQ(d.app.settings.option1, 2);
    EXPECT_EQ(d.app.settings.option2, 1);
    EXPECT_EQ(d.app.settings.smartPocket, 1);
  }
}

// Whatever unusable index arrives, both lists fall back to index 0. On snooker's list that entry
// is the automatic order, not every ball.
TEST(Settings, AGroupListWithoutASelectionIsEveryBall) {
  for (const ControlId combo : {ControlId::ComboGroup8, ControlId::ComboGroupSnooker}) {
    // The 8-ball list uses indices 0 to 2 and snooker's 0 to 3, so 3 and 4 are the first values
    // past the end; -1 means no selection and 250 is far outside.
    for (const int index : {-1, combo == ControlId::ComboGroup8 ? 3 : 4, 250}) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(combo) << " index " << index);
      Desk d;
      // Starting from stripes (2) and colours (3) makes the 0 expected below a real change, not a
      // leftover default.
      d.sim.OwnStore() = {{"Group8", "stripes"}, {"GroupSnooker", "colours"}};
      ASSERT_TRUE(d.Start());
      d.sim.Deliver(ComboSelectionChanged{index, combo});
      const int group = combo == ControlId::ComboGroup8 ? d.app.settings.group8 : d.app.settings.groupSnooker;
      EXPECT_EQ(group, 0);
      EXPECT_EQ(d.sim.ComboSelection(combo), 0);  // the list shows what counts
      EXPECT_EQ(d.app.settings.combo1, -1);
    }
  }
}

// Clicks act on app.settings directly and only Command1 writes. From the loaded 2, 0, 1, 1 the two
// clicks give 0, 0, 1, 0, while the store keeps its old text.
TEST(Settings, CloseKeepsTheChangeForThisRunButStoresNothing) {
  Desk d;
  d.sim.Store() = {{"mzfs", "2"}, {"wtfs", "0"}, {"Check", "11110"}};
  ASSERT_TRUE(d.Start());
  d.sim.Deliver(ControlClicked{ControlId::LabelTm});
  d.sim.Deliver(ControlClicked{ControlId::Option1_0});
  d.sim.Deliver(ControlClicked{ControlId::Check3});
  d.sim.Deliver(ControlClicked{ControlId::Command2});
  EXPECT_EQ(d.app.settings, With(0, 0, 1, 0));  // in effect at once
  EXPECT_EQ(d.sim.Store(), (Store{{"mzfs", "2"}, {"wtfs", "0"}, {"Check", "11110"}}));
  EXPECT_EQ(d.sim.PanelPosition(Panel::Main), std::make_pair(0, 0));
  EXPECT_EQ(d.sim.PanelPosition(Panel::Settings), std::make_pair(-500, 0));
}

TEST(Settings, ABrokenStoreChangesNothingAndTheSaveStillCloses) {
  Desk d;
  // Broken before Start(), so both the load and the later save meet the failure: Start() must
  // still succeed, and Command1 must still bring the main panel back.
  d.sim.SetStoreBroken(true);
  ASSERT_TRUE(d.Start());
  EXPECT_EQ(d.app.settings, Initial());
  d.sim.Deliver(ControlClicked{ControlId::LabelTm});
  d.sim.Deliver(ControlClicked{ControlId::Option1_2});
  d.sim.Deliver(ControlClicked{ControlId::Command1});
  EXPECT_EQ(d.app.settings.option1, 2);
  EXPECT_EQ(d.sim.PanelPosition(Panel::Settings), std::make_pair(-500, 0));
  EXPECT_EQ(d.sim.PanelPosition(Panel::Main), std::make_pair(0, 0));
}

TEST(Settings, CheckBoxesToggleAndOptionsAreExclusive) {
  Desk d;
  ASSERT_TRUE(d.Start());
  d.sim.Deliver(ControlClicked{ControlId::Check2});
  // Two clicks take check2 from 1 to 0 and back to 1, whereas a second click on an option button
  // below must leave it chosen.
  d.sim.Deliver(ControlClicked{ControlId::Check2});
  EXPECT_EQ(d.app.settings.check2, 1);
  d.sim.Deliver(ControlClicked{ControlId::Option1_2});
  d.sim.Deliver(ControlClicked{ControlId::Option1_2});
  EXPECT_EQ(d.app.settings.option1, 2);
  int selected = 0;
  for (ControlId id : {ControlId::Option1_0, ControlId::Option1_1, ControlId::Option1_2}) selected += d.sim.Checked(id);
  EXPECT_EQ(selected, 1);
  // The drop-down: an entry, then nothing (the player typed over it).
  d.sim.Deliver(ComboSelectionChanged{1});
  EXPECT_EQ(d.app.settings.combo1, 1);
  d.sim.Deliver(ComboSelectionChanged{-1});
  EXPECT_EQ(d.app.settings.combo1, -1);
  // 9 is not accepted as an entry: combo1 ends at -1, the value for no selection.
  d.sim.Deliver(ComboSelectionChanged{9});
  EXPECT_EQ(d.app.settings.combo1, -1);
}

// The line joins its parts with " · ": the mode from option1, then smart pocket, precise aim and
// the target group, each only when it applies. Layouts 3 and 4 take the group from group8, 1 and 2
// from groupSnooker. A group of every ball goes unmentioned, which is index 0 on the 8-ball list
// but 1 on snooker's; snooker's 0 is shown as 自动.
TEST(ModeLine, TheWindowSaysWhatIsActive) {
  struct Case {
    int option1, smart, precise;
    std::uint8_t layout;
    int group8, groupSnooker;
    const char* expected;
  };
  const Case cases[] = {
      {0, 0, 0, 3, 0, 0, "模式：自动"},
      {1, 0, 0, 3, 0, 0, "模式：右键"},
      {2, 0, 0, 3, 0, 0, "模式：快捷键(F2)"},
      {2, 1, 0, 3, 0, 0, "模式：快捷键(F2) · 智能选袋"},
      {0, 1, 1, 4, 0, 0, "模式：自动 · 智能选袋 · 精确瞄准"},
      {1, 0, 1, 3, 2, 0, "模式：右键 · 精确瞄准 · 目标球：花色"},
      // The group of the table on the screen: snooker's list on snooker.
      {0, 0, 0, 1, 2, 0, "模式：自动 · 目标球：自动"},
      {0, 0, 0, 2, 2, 1, "模式：自动"},
      {2, 0, 0, 1, 0, 2, "模式：快捷键(F2) · 目标球：红球"},
      // No table known: no group.
      {2, 0, 0, 0, 1, 3, "模式：快捷键(F2)"},
  };
  for (const Case& c : cases) {
    // Never started: ModeLineText works from app alone, so the fields are set directly and no load
    // can overwrite them.
    Desk d;
    d.app.settings.option1 = c.option1;
    d.app.settings.smartPocket = c.smart;
    d.app.settings.preciseAim = c.precise;
    d.app.settings.group8 = c.group8;
    d.app.settings.groupSnooker = c.groupSnooker;
    d.app.tracking.tableType = c.layout;
    EXPECT_EQ(ModeLineText(d.app), c.expected);
  }
}

TEST(ModeLine, ItFollowsThePanelAtOnceAndTheHintsFitTheMode) {
  Desk d;
  // Precise aim is switched off in the store as well as in the field, so the expected lines carry
  // no 精确瞄准 part.
  d.sim.OwnStore() = {{"PreciseAim", "0"}};
  d.app.settings.preciseAim = 0;
  ASSERT_TRUE(d.Start());
  EXPECT_EQ(d.sim.LabelText(ControlId::LabelMode), "模式：自动");  // the default mode, shown from the start
  // rfind with position 0 can match only at the very start, so this is a prefix test; the rest of
  // the hint text is left open.
  EXPECT_EQ(d.sim.LabelText(ControlId::LabelHints).rfind("停在球上瞄准 F10 选球", 0), 0u);
  d.sim.Deliver(ControlClicked{ControlId::LabelTm});
  d.sim.Deliver(ControlClicked{ControlId::Option1_2});
  EXPECT_EQ(d.sim.LabelText(ControlId::LabelMode), "模式：快捷键(F2)");
  EXPECT_EQ(d.sim.LabelText(ControlId::LabelHints).rfind("F2 瞄准 F10 选球", 0), 0u);
  d.sim.Deliver(ControlClicked{ControlId::Check4});
  EXPECT_EQ(d.sim.LabelText(ControlId::LabelMode), "模式：快捷键(F2) · 智能选袋");
  d.sim.Deliver(ControlClicked{ControlId::Option1_1});
  EXPECT_EQ(d.sim.LabelText(ControlId::LabelHints).rfind("右键瞄准 F10 选球", 0), 0u);
  // These keys must be named whatever the aiming mode; only the beginning of the hints changes
  // with it.
  for (const char* key : {"F3", "F4", "F5-F8", "F9"}) EXPECT_NE(d.sim.LabelText(ControlId::LabelHints).find(key), std::string::npos);
}

// GuideOpened() counts attempts, not successes: it rises to 2 even though the guide is gone by the
// second click. What tells the two apart is the table text, which shows kGuideMissing only after
// the failed one.
TEST(ModeLine, TheQuestionMarkOpensTheGuideOrSaysWhereItShouldBe) {
  Desk d;
  ASSERT_TRUE(d.Start());
  d.sim.Deliver(ControlClicked{ControlId::LabelHelp});
  EXPECT_EQ(d.sim.GuideOpened(), 1);
  EXPECT_NE(d.sim.TableText(), kGuideMissing);
  d.sim.SetGuideThere(false);
  d.sim.Deliver(ControlClicked{ControlId::LabelHelp});
  EXPECT_EQ(d.sim.GuideOpened(), 2);
  EXPECT_EQ(d.sim.TableText(), kGuideMissing);
}

}  // namespace
}  // namespace vyr::testing
