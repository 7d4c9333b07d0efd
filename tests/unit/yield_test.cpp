#include <gtest/gtest.h>

#include "unit/aim_desk.h"

namespace vyr::testing {
namespace {

// A search yields after every probe; with the yield interval of vyr.exe, a yield looks at the
// message queue only once that much time has passed since the last look.
TEST(Yields, ASearchLooksAtTheQueueOnlyWhenTheIntervalHasPassed) {
  AimDesk d(3);
  d.PutBall(300, 250);
  d.PointAt(302, 251);
  d.sim.SetYieldInterval(2);
  // A click on a check box arrives at the second yield; the test looks at the box before and
  // after the search has spent 3 ms, at its fifth yield.
  d.sim.AtYield(2, ControlClicked{ControlId::Check3});
  int checkAtYield4 = -1, checkAtYield7 = -1;
  d.sim.AtYield(4, [&] { checkAtYield4 = d.app.settings.check3; });
  d.sim.AtYield(5, [&] { d.sim.Spend(3); });
  d.sim.AtYield(7, [&] { checkAtYield7 = d.app.settings.check3; });
  const int looksBefore = d.sim.QueueLooks();
  d.sim.Deliver(HotKeyPressed{1});
  EXPECT_GE(d.sim.YieldCount(), 7);
  EXPECT_EQ(d.sim.QueueLooks() - looksBefore, 1);  // one look, when it was due
  EXPECT_EQ(checkAtYield4, 1);                     // the click waited in the queue
  EXPECT_EQ(checkAtYield7, 0);                     // and ran at the look
  EXPECT_TRUE(d.app.aim.aimEngaged);
}

TEST(Yields, AQuickSearchNeverLooksAndTheQueueRunsAfterIt) {
  AimDesk d(3);
  d.PutBall(300, 250);
  d.PointAt(302, 251);
  d.sim.SetYieldInterval(2);
  d.sim.AtYield(1, HotKeyPressed{4});  // F5 in the middle of the search: it must see the aim
  d.sim.Deliver(HotKeyPressed{1});
  const int yields = d.sim.YieldCount();
  EXPECT_GT(yields, 0);
  EXPECT_EQ(d.sim.QueueLooks(), 0);
  EXPECT_EQ(d.app.tracking.pocketShift, (PocketShift{0, 0}));  // not yet handled
  d.sim.Pump();  // the message loop gets to it after the search
  EXPECT_EQ(d.app.tracking.pocketShift, (PocketShift{-5, 0}));  // F5 found the aim engaged
}

}  // namespace
}  // namespace vyr::testing
