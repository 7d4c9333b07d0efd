/*
 * Plays a whole desktop in memory: windows with their pictures, a clock, timers, an event queue,
 * an overlay, settings and files. Time and input enter through AdvanceTime, PressKey and
 * ReleaseButton, which hand an event to the sink with Deliver and then empty the queue with Pump;
 * the handler may yield back through RunPendingMessages, which nests further handlers. Two window
 * orders are kept, both with the top at the back: windows_ decides which pixels show, listed_ is
 * the z-order reported to the program. EndProcess sets ended_ and throws SimProcessEnded to unwind
 * the program's code, after which no event is delivered.
 */
#include "platform/sim/sim_desktop.h"

#include <algorithm>
#include <stdexcept>

#include "detection/table_files.h"
#include "platform/safe_file.h"

namespace vyr {

SimDesktop::SimDesktop(int screenWidth, int screenHeight) : screen_(screenWidth, screenHeight) {}

// Gives a test the same end of the process that an event has: the throw from EndProcess stops
// here. The last check of ended_ is needed too, since a throw inside a nested Deliver is caught
// there and `part` then returns normally.
bool SimDesktop::Run(const std::function<void()>& part) {
  if (ended_) return false;
  try {
    part();
  } catch (const SimProcessEnded&) {
    return false;
  }
  return !ended_;
}

// --- The world ---

WindowId SimDesktop::AddWindow(std::string title, std::uint32_t processId, ScreenRect rect, Image content) {
  Window w;
  w.id = nextWindowId_;
  // The counter only goes up here, so the id of a closed window finds nothing instead of a newer
  // window.
  nextWindowId_ += 4;
  w.title = std::move(title);
  w.processId = processId;
  w.rect = rect;
  w.content = std::move(content);
  // The back is the top in both orders, so a new window covers the earlier ones and is listed
  // above them.
  windows_.push_back(std::move(w));
  listed_.push_back(windows_.back().id);
  return windows_.back().id;
}

// For ids that must exist: an unknown one throws. The queries the program makes use FindWindowPtr
// instead, because a window may be gone by the time it is asked about.
SimDesktop::Window& SimDesktop::GetWindow(WindowId id) {
  for (Window& w : windows_) {
    if (w.id == id) return w;
  }
  throw std::out_of_range("no such simulated window");
}

const SimDesktop::Window* SimDesktop::FindWindowPtr(WindowId id) const {
  for (const Window& w : windows_) {
    if (w.id == id) return &w;
  }
  return nullptr;
}

void SimDesktop::MoveWindow(WindowId id, ScreenRect rect) { GetWindow(id).rect = rect; }

void SimDesktop::MinimiseWindow(WindowId id) { GetWindow(id).minimised = true; }

void SimDesktop::RestoreWindow(WindowId id) { GetWindow(id).minimised = false; }

// Both orders drop the id together. FindWindowByTitle relies on this: it uses the window behind
// each listed id without a null check. An unknown id changes nothing.
void SimDesktop::CloseWindow(WindowId id) {
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [id](const Window& w) { return w.id == id; }),
                 windows_.end());
  std::erase(listed_, id);
}

// Raises the window on the screen and in the reported order. The window object itself moves within
// windows_, so a reference from GetWindow must not be kept across this call.
void SimDesktop::BringToTop(WindowId id) {
  auto it = std::find_if(windows_.begin(), windows_.end(), [id](const Window& w) { return w.id == id; });
  if (it == windows_.end()) return;
  Window w = std::move(*it);
  windows_.erase(it);
  windows_.push_back(std::move(w));
  ListOnTop(id);
}

// Changes the reported order alone; the pixels still follow windows_. This is how the two come to
// disagree as WindowOrderMayLag describes. An id that is not listed is ignored, so a closed window
// cannot return to the list.
void SimDesktop::ListOnTop(WindowId id) {
  if (std::find(listed_.begin(), listed_.end(), id) == listed_.end()) return;
  std::erase(listed_, id);
  listed_.push_back(id);
}

// --- Time and input ---

void SimDesktop::AdvanceTime(int ms) {
  const long long target = now_ + ms;
  // Plays the ticks one by one in order of their due time, searching afresh each round because a
  // handler may switch timers. With both timers enabled at 0, advancing by 2000 gives AimLoop at
  // 500, 1000 and 1500, then Tracker and AimLoop at 2000: the strict comparison lets the lower
  // index win a tie.
  for (;;) {
    int next = -1;
    for (int i = 0; i < static_cast<int>(timers_.size()); ++i) {
      const Timer& t = timers_[static_cast<std::size_t>(i)];
      if (t.enabled && t.due <= target && (next < 0 || t.due < timers_[static_cast<std::size_t>(next)].due)) next = i;
    }
    if (next < 0) break;
    Timer& t = timers_[static_cast<std::size_t>(next)];
    // The clock stands at the tick's own moment while its handler runs, not at the end of the
    // whole advance.
    now_ = t.due;
    // The next due time is set before the delivery: a handler that disables and re-enables the
    // timer starts a new countdown, and adding the period afterwards would lengthen it.
    t.due += TimerPeriodMs(static_cast<TimerId>(next));
    Deliver(TimerTick{static_cast<TimerId>(next)});
    Pump();
    // When the process ends during a tick, the clock stays at that tick.
    if (ended_) return;
  }
  now_ = target;
}

void SimDesktop::PressKey(int virtualKey) {
  if (!subclassed_) return;  // the main window's own procedure ignores hot keys
  for (const auto& [id, key] : hotKeys_) {
    if (key == virtualKey) {
      Deliver(HotKeyPressed{id});
      Pump();
      // Leaving at once matters: the handler may have registered or unregistered hot keys, which
      // changes the map this loop walks.
      return;
    }
  }
}

void SimDesktop::ReleaseButton(MouseButton button) {
  // Without an installed hook the release goes unseen, and the queue is not run either.
  if (hook_ == 0) return;
  Deliver(MouseButtonReleased{button});
  Pump();
}

// The outermost step of a delivery. An end of the process has unwound the handler by the time it
// is caught here, so the test carries on, and ended_ turns later deliveries away.
void SimDesktop::Deliver(const Event& event) {
  if (ended_ || sink_ == nullptr) return;
  lastLook_ = now_;  // the message loop has just fetched this event from the queue
  ShowPainted();
  try {
    sink_->Handle(event);
  } catch (const SimProcessEnded&) {
  }
}

void SimDesktop::Pump() {
  ShowPainted();
  while (!queue_.empty() && !ended_) {
    // Copied and removed before it is delivered, because the handler may yield and run or extend
    // the same queue.
    const Event e = queue_.front();
    queue_.pop_front();
    Deliver(e);
  }
}

void SimDesktop::RunPendingMessages() {
  ++yields_;
  // Scheduled actions are the test's own doing: they run at their yield whatever the queue does.
  for (std::size_t i = 0; i < atYieldActions_.size();) {
    if (atYieldActions_[i].first == yields_) {
      // Taken out of the list before it runs, since an action may schedule others and so move the
      // list's elements. The index stays put, as the next entry has slid into this place.
      auto action = std::move(atYieldActions_[i].second);
      atYieldActions_.erase(atYieldActions_.begin() + static_cast<std::ptrdiff_t>(i));
      action();
    } else {
      ++i;
    }
  }
  // Not each yield reaches the queue. With an interval of 10 and the last look at 100, a yield at
  // 105 leaves events waiting and one at 110 runs them; an interval of 0 or less looks each time.
  const bool look = yieldIntervalMs_ <= 0 || now_ - lastLook_ >= yieldIntervalMs_;
  // Scheduled events arrive now; a yield that looks runs them here, nested inside whatever
  // yielded, as a message loop would; one that does not leaves them waiting in the queue.
  for (std::size_t i = 0; i < atYield_.size();) {
    if (atYield_[i].first == yields_) {
      const Event e = atYield_[i].second;
      atYield_.erase(atYield_.begin() + static_cast<std::ptrdiff_t>(i));
      if (!look) {
        queue_.push_back(e);
      } else if (sink_ != nullptr && !ended_) {
        sink_->Handle(e);  // an end of the process unwinds the yielder too
      }
    } else {
      ++i;
    }
  }
  if (!look) return;
  ShowPainted();
  lastLook_ = now_;
  ++queueLooks_;
  // Calls the sink directly, not through Deliver, so that SimProcessEnded passes up through the
  // code that yielded rather than stopping here.
  while (!queue_.empty() && !ended_) {
    const Event e = queue_.front();
    queue_.pop_front();
    if (sink_ != nullptr) sink_->Handle(e);
  }
}

// --- The screen ---

Colour SimDesktop::ComposedPixel(int x, int y) const {
  // Walks from the top down and takes the first window that covers the point; minimised and
  // pass-through windows are skipped. The right and bottom edges lie outside the window, and a
  // point beyond its content picture gets the plain window colour.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    const Window& w = *it;
    if (w.minimised || w.passThrough) continue;
    if (x < w.rect.left || x >= w.rect.right || y < w.rect.top || y >= w.rect.bottom) continue;
    const int cx = x - w.rect.left, cy = y - w.rect.top;
    return w.content.Contains(cx, cy) ? w.content.At(cx, cy) : kWindowColour;
  }
  return kDesktopColour;
}

Image SimDesktop::Screen() const {
  Image out(screen_.Width(), screen_.Height());
  for (int y = 0; y < out.Height(); ++y) {
    for (int x = 0; x < out.Width(); ++x) out.Set(x, y, ComposedPixel(x, y));
  }
  return out;
}

// What a viewer would see, overlay included, whether or not copies see it. Overlay pixels of
// colour 0xFFFFC0 count as see-through and leave the screen's pixel.
Image SimDesktop::ScreenWithOverlay() const {
  Image out = Screen();
  if (!overlayShown_ || overlayBlank_) return out;
  for (int y = 0; y < overlaySurface_.Height(); ++y) {
    for (int x = 0; x < overlaySurface_.Width(); ++x) {
      const Colour c = overlaySurface_.At(x, y);
      if (c != 0xFFFFC0) out.Plot(overlayRect_.left + x, overlayRect_.top + y, c);
    }
  }
  return out;
}

// What a screen copy reads: the overlay's pixel where copies see the overlay and it is not
// see-through there, otherwise the windows beneath.
Colour SimDesktop::CopiedPixel(int x, int y) const {
  if (copiesSeeOverlay_ && overlayShown_ && !overlayBlank_) {
    const int ox = x - overlayRect_.left, oy = y - overlayRect_.top;
    if (overlaySurface_.Contains(ox, oy) && overlaySurface_.At(ox, oy) != 0xFFFFC0) return overlaySurface_.At(ox, oy);
  }
  return ComposedPixel(x, y);
}

Colour SimDesktop::ScreenPixel(int x, int y) {
  if (!screen_.Contains(x, y)) return kInvalidColour;
  return CopiedPixel(x, y);
}

bool SimDesktop::CaptureScreenBox(int left, int top, Image& into, PixelBox box) {
  // Each call counts, even one whose box is clipped to nothing, and the count is what scheduled
  // capture actions are matched against.
  ++captures_;
  const PixelBox clipped = ClipBox(box, into.Width(), into.Height());
  capturedBoxes_.push_back(clipped);
  for (int y = clipped.top; y < clipped.top + clipped.height; ++y) {
    for (int x = clipped.left; x < clipped.left + clipped.width; ++x) {
      // Picture pixels map to the screen by adding the picture's origin: with left = -10, pixel x
      // = 3 falls on screen x = -7 and becomes black. The wider type keeps the sum from
      // overflowing.
      const long long sx = static_cast<long long>(left) + x, sy = static_cast<long long>(top) + y;
      const bool onScreen = sx >= 0 && sy >= 0 && sx < screen_.Width() && sy < screen_.Height();
      into.Set(x, y, onScreen ? CopiedPixel(static_cast<int>(sx), static_cast<int>(sy)) : 0);  // black off the screen
    }
  }
  // Actions run after the pixels are copied, so what they change shows in a later capture, not in
  // this one.
  for (std::size_t i = 0; i < atCaptureActions_.size();) {
    if (atCaptureActions_[i].first == captures_) {
      auto action = std::move(atCaptureActions_[i].second);
      atCaptureActions_.erase(atCaptureActions_.begin() + static_cast<std::ptrdiff_t>(i));
      action();
    } else {
      ++i;
    }
  }
  return true;
}

void SimDesktop::SetCursorPos(int x, int y) {
  // The system keeps the cursor on the screen; the moves record where the program asked for it.
  cursor_ = {std::clamp(x, 0, screen_.Width() - 1), std::clamp(y, 0, screen_.Height() - 1)};
  cursorMoves_.push_back({x, y});
}

// --- The process and the main window ---

void SimDesktop::ShowMessageBox(const std::string& title, const std::string& text, MessageBoxStyle style) {
  messageBoxes_.push_back({title, text, style});
}

void SimDesktop::EndProcess() {
  // Set before the throw, so that whoever catches it already sees the process as ended.
  ended_ = true;
  calls_.push_back("end");
  throw SimProcessEnded{};
}

void SimDesktop::ShowMainWindowCentred() {
  mainWindowShown_ = true;
  mainWindowCentred_ = true;
  mainWindowVisible_ = true;
}

void SimDesktop::ShowMainWindowAt(int left, int top) {
  mainWindowShown_ = true;
  mainWindowCentred_ = false;
  mainWindowVisible_ = true;
  mainWindowPlace_ = {left, top};
}

ScreenRect SimDesktop::WorkArea(ScreenRect rect) {
  workAreaRequests_.push_back(rect);
  return workArea_.value_or(ScreenRect{0, 0, screen_.Width(), screen_.Height()});
}

void SimDesktop::SetPanelPosition(Panel panel, int left, int top) {
  (panel == Panel::Main ? mainPanel_ : settingsPanel_) = {left, top};
}

// A broken store reads as if the key were missing, not as unreadable. Only the Panel section can
// hold unreadable values.
StoredValue SimDesktop::ReadSetting(SettingsSection section, const std::string& key) {
  if (storeBroken_) return {};
  if (section == SettingsSection::Panel && unreadable_.count(key) != 0) return {StoredValue::State::Unreadable, {}};
  const auto& store = section == SettingsSection::Panel ? store_ : ownStore_;
  const auto it = store.find(key);
  if (it == store.end()) return {};
  return StoredValue::Of(it->second);
}

bool SimDesktop::WriteSetting(SettingsSection section, const std::string& key, const std::string& value) {
  if (storeBroken_) return false;
  if (section == SettingsSection::Panel) {
    store_[key] = value;
    // A written value replaces an unreadable one, so the key reads as text from now on.
    unreadable_.erase(key);
  } else {
    ownStore_[key] = value;
  }
  return true;
}

void SimDesktop::SetTableText(const std::string& text) {
  tableText_ = text;
  tableTexts_.push_back(text);
}

std::optional<std::vector<std::uint8_t>> SimDesktop::ReadTableFile(const std::string& name, std::string* error) {
  // Cleared first so that the caller can tell the two failures apart: an absent file leaves the
  // reason empty, a refused one fills it.
  if (error) error->clear();
  const auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  // As on the disk, a file of the wrong size is refused before it is read.
  if (std::string why = TablesFolderSizeProblem(name, it->second.size()); !why.empty()) {
    if (error) *error = std::move(why);
    return std::nullopt;
  }
  return it->second;
}

bool SimDesktop::WriteTableFile(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string* error) {
  // The attempt is logged before any fault is applied, so refused writes appear in the log too.
  fileLog_.push_back("write " + name);
  if (fileFault_ != FileFault::None) {
    // The temporary file could not be written: the old file stays as it was.
    if (error) {
      *error = fileFault_ == FileFault::DiskFull ? "there is not enough space on the disk"
               : fileFault_ == FileFault::Linked ? "the tables folder is a link to a folder elsewhere"
                                                 : "access is denied";
    }
    return false;
  }
  files_[name] = bytes;
  return true;
}

bool SimDesktop::DeleteTableFile(const std::string& name) {
  fileLog_.push_back("delete " + name);
  // A fault refuses only a file that exists; when there is none, it already counts as gone and the
  // answer is true. A full disk does not prevent deleting.
  if ((fileFault_ == FileFault::ReadOnly || fileFault_ == FileFault::Linked) && files_.count(name) != 0) return false;
  files_.erase(name);
  return true;
}

void SimDesktop::PrepareTableFolder(const std::vector<std::string>& names) {
  calls_.push_back("prepare table folder");
  if (fileFault_ == FileFault::Linked) return;  // nothing removed from a folder elsewhere
  std::erase_if(files_, [&](const auto& file) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return IsLeftoverOf(file.first, n); });
  });
}

void SimDesktop::SetTimerEnabled(TimerId timer, bool enabled) {
  Timer& t = timers_.at(static_cast<std::size_t>(timer));
  // Only the change from disabled to enabled starts a countdown. Tracker enabled at 100 is due at
  // 2100, and enabling it again at 1500 leaves it at 2100.
  if (enabled && !t.enabled) t.due = now_ + TimerPeriodMs(timer);
  t.enabled = enabled;
}

// --- Windows ---

WindowId SimDesktop::FindWindowByTitle(const std::string& title) {
  // Follows the reported order from the top, so of two windows with the same title the upper one
  // is found.
  for (auto it = listed_.rbegin(); it != listed_.rend(); ++it) {
    if (FindWindowPtr(*it)->title == title) return *it;
  }
  return 0;
}

std::uint32_t SimDesktop::WindowProcessId(WindowId window) {
  const Window* w = FindWindowPtr(window);
  return w ? w->processId : 0;
}

std::optional<ScreenRect> SimDesktop::WindowRect(WindowId window) {
  const Window* w = FindWindowPtr(window);
  if (!w) return std::nullopt;
  // As on Windows, a minimised window still has a rectangle, but a small one parked far off the
  // screen: an 800 by 600 window gives (-32000, -32000) to (-31840, -31972).
  if (w->minimised) {
    const int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    return ScreenRect{-32000, -32000, -32000 + std::min(width, 160), -32000 + std::min(height, 28)};
  }
  return w->rect;
}

std::vector<WindowId> SimDesktop::TopLevelWindows() { return {listed_.rbegin(), listed_.rend()}; }

std::vector<ShownWindow> SimDesktop::ShownWindowsAbove(WindowId window) {
  std::vector<ShownWindow> shown;
  const auto below = std::find(listed_.begin(), listed_.end(), window);
  if (below == listed_.end()) return shown;
  // The base of a reverse iterator points one past its element, so the loop stops on reaching
  // `window` itself. With A, B, C listed from the bottom and A asked about, C and then B are
  // looked at.
  for (auto it = listed_.rbegin(); it.base() != below + 1; ++it) {
    if (const auto w = ShownWindowNow(*it)) shown.push_back(*w);
  }
  return shown;
}

// A window with an empty rectangle counts as not shown, just like a minimised one.
std::optional<ShownWindow> SimDesktop::ShownWindowNow(WindowId window) {
  const Window* w = FindWindowPtr(window);
  if (w == nullptr || w->minimised || w->rect.right <= w->rect.left || w->rect.bottom <= w->rect.top) {
    return std::nullopt;
  }
  return ShownWindow{w->id, w->processId, w->rect, w->passThrough};
}

// --- The overlay ---

void SimDesktop::OverlayPresent(const Image& surface, PixelBox changed) {
  // The window shows the new pixels inside the changed box only; elsewhere what it showed before.
  if (overlayPainted_.Width() != surface.Width() || overlayPainted_.Height() != surface.Height()) {
    overlayPainted_.Resize(surface.Width(), surface.Height(), 0xFFFFC0);
  }
  const PixelBox box = ClipBox(changed, surface.Width(), surface.Height());
  for (int y = box.top; y < box.top + box.height; ++y) {
    for (int x = box.left; x < box.left + box.width; ++x) overlayPainted_.Set(x, y, surface.At(x, y));
  }
  // With late presents the paint stays pending until the next delivery, Pump, looking yield or
  // OverlayBlank calls ShowPainted.
  paintPending_ = true;
  if (!presentsLate_) ShowPainted();
  ++overlayPresents_;
  overlayPresentedBoxes_.push_back(box);
}

void SimDesktop::OverlayBlank(bool blank, const Image&, PixelBox) {
  // The screen shows the change at once; what was presented meanwhile is already in the surface.
  if (blank && !overlayBlank_) ++overlayBlanks_;
  overlayBlank_ = blank;
  // Going blank waits until the screen shows it; what the window painted before is on it after.
  ShowPainted();
}

void SimDesktop::OverlayPlace(int left, int top, int width, int height) {
  overlayRect_ = {left, top, left + width, top + height};
}

// --- Global input ---

HookId SimDesktop::InstallMouseHook() {
  calls_.push_back("hook");
  // The attempt is recorded even when it fails, and 0 means no hook.
  if (hookFails_) return 0;
  hook_ = 0x4711;
  return hook_;
}

void SimDesktop::RemoveMouseHook(HookId hook) {
  calls_.push_back("unhook");
  // Only the handle of the installed hook removes it; a stale one or 0 leaves it in place.
  if (hook != 0 && hook == hook_) hook_ = 0;
}

void SimDesktop::SubclassMainWindow() {
  calls_.push_back("subclass");
  // From here until RestoreMainWindowProc, PressKey delivers registered hot keys; registering them
  // alone is not enough.
  subclassed_ = true;
}

void SimDesktop::RestoreMainWindowProc() {
  calls_.push_back("restore");
  subclassed_ = false;
}

bool SimDesktop::RegisterHotKey(int id, int virtualKey) {
  calls_.push_back("register " + std::to_string(id));
  // Refused when another program holds the key or this id is already in use; an earlier
  // registration under the id stays as it was.
  if (keysHeldElsewhere_.count(virtualKey) != 0 || hotKeys_.count(id) != 0) return false;
  hotKeys_[id] = virtualKey;
  return true;
}

void SimDesktop::UnregisterHotKey(int id) {
  calls_.push_back("unregister " + std::to_string(id));
  hotKeys_.erase(id);
}

}  // namespace vyr
