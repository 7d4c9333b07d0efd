#include "app/app.h"
#include "common/numeric.h"

namespace vyr {
namespace {

// A 16-bit step; a result that does not fit leaves the value as it was.
void Step16(std::int16_t& value, int by) {
  if (const auto sum = Add16(value, by)) value = *sum;
}

}  // namespace

void BindAimHotKey(App& app, int id, int virtualKey) {
  if (!app.input.mainWindowSubclassed) {
    app.platform.SubclassMainWindow();
    app.input.mainWindowSubclassed = true;
  }
  app.platform.RegisterHotKey(id, virtualKey);  // a key held by another program stays unbound
}

void ReleaseAimHotKeys(App& app) {
  app.platform.RestoreMainWindowProc();
  for (int id = 1; id <= kHotKeyCount; ++id) app.platform.UnregisterHotKey(id);
  app.input.mainWindowSubclassed = false;
}

void HotKeyWindowProc(App& app, int id) {
  AimState& a = app.aim;
  if (id == kHotKeyF10) {
    // F10 engages, draws and places the cursor itself; with no shot it changes nothing.
    ShowBestShots(app);
    return;
  }
  if (id == 1 && app.settings.option1 == 2) SolveAimForTrigger(app);
  if (id == 8) {
    app.platform.SetMainWindowVisible(app.input.nextVisibility);
    app.input.nextVisibility = !app.input.nextVisibility;
  }
  if (!a.aimEngaged) return;

  const int m1 = app.settings.option2 == 0 ? 5 : 0;  // fine-tune mode 1: the pockets by 5 pixels
  const int m2 = app.settings.option2 == 1 ? 1 : 0;  // fine-tune mode 2: the aim point by 1 pixel
  PocketShift& shift = app.tracking.pocketShift;
  switch (id) {
    case 2:
      a.reboundMode = !a.reboundMode;
      break;
    case 3:
      ResetAim(app);
      break;
    case 4:  // F5: left
      Step16(shift.x, -m1);
      Step16(a.aimOffset.x, -m2);
      break;
    case 5:  // F6: up
      Step16(shift.y, -m1);
      Step16(a.aimOffset.y, -m2);
      break;
    case 6:  // F7: down
      Step16(shift.y, m1);
      Step16(a.aimOffset.y, m2);
      break;
    case 7:  // F8: right
      Step16(shift.x, m1);
      Step16(a.aimOffset.x, m2);
      break;
    default:
      break;
  }

  // Every hot key that finds an aim engaged shows the aim line again and puts the cursor back.
  DrawAimLine(app, kCyan);
  PutCursorOnSelectedAim(app);
}

void MouseHookProc(App& app, MouseButton released) {
  // The hook only posts: the system drops a low-level hook that keeps it waiting.
  if (released == MouseButton::Left) app.platform.PostWork(PostedWork::Reset);
  if (app.settings.option1 == 1 && released == MouseButton::Right && !app.aim.aimEngaged) {
    app.platform.PostWork(PostedWork::Solve);
  }
}

}  // namespace vyr
