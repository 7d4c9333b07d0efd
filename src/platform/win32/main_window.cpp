#include "platform/win32/main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <windowsx.h>

#include "app/app.h"
#include "platform/win32/copy_exclusion.h"
#include "platform/win32/dpi.h"
#include "platform/win32/icons.h"
#include "platform/win32/palette.h"
#include "platform/win32/text.h"

namespace vyr::win32 {
namespace {

constexpr const wchar_t* kMainClass = kMainWindowClass;
constexpr wchar_t kPanelClass[] = L"VyrPanel";
constexpr UINT_PTR kTrackerTimer = 1;
constexpr UINT_PTR kAimLoopTimer = 2;
constexpr UINT_PTR kOtherCopyTimer = 3;  // ends another program's copy that never said it was done
constexpr UINT_PTR kSliceTimer = 4;      // work done in slices between messages
constexpr UINT kSliceEveryMs = 10;
constexpr int kComboListHeight = 120;     // layout pixels: the drop-down list with its items

MainWindow* Owner(HWND window) { return reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

// Remembers the owning object on the window at creation, so its procedure can find it.
void Adopt(HWND window, LPARAM lParam) {
  const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
}

bool RegisterClasses(HINSTANCE instance, WNDPROC mainProc, WNDPROC panelProc) {
  static ATOM mainAtom = 0;
  static ATOM panelAtom = 0;
  if (mainAtom == 0) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = mainProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = nullptr;  // the panels cover the whole client area
    wc.hIcon = ClassIcon();  // and the window's own, at its DPI (SetIcons)
    wc.hIconSm = SmallClassIcon();
    wc.lpszClassName = kMainClass;
    mainAtom = RegisterClassExW(&wc);
  }
  if (panelAtom == 0) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = panelProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = nullptr;  // the panel paints all of itself
    wc.lpszClassName = kPanelClass;
    panelAtom = RegisterClassExW(&wc);
  }
  return mainAtom != 0 && panelAtom != 0;
}

RECT RectIn(HWND control, HWND parent) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

MainWindow::~MainWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
}

bool MainWindow::Create(HINSTANCE instance, Deliver deliver, OtherCopy otherCopy) {
  deliver_ = std::move(deliver);
  otherCopy_ = std::move(otherCopy);
  otherCopyMessage_ = RegisterWindowMessageW(kOverlayOutOfCopyMessage);
  if (!RegisterClasses(instance, &MainWindow::WindowProc, &MainWindow::PanelProc)) return false;

  faceBrush_.Reset(CreateSolidBrush(kPaper));

  window_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT, kMainClass, L"Vyr", WS_POPUP | WS_CLIPCHILDREN,
                            0, 0, kMainWindowWidth, kMainWindowHeight, nullptr, nullptr, instance, this);
  if (window_ == nullptr) return false;
  // Laid out for the DPI of the monitor it is made on, as far as the window fits on it.
  dpi_ = FittedDpi(WindowDpi(window_), RectIn(window_, HWND_DESKTOP));
  MakeFonts();
  SetWindowPos(window_, nullptr, 0, 0, Scaled(layoutWidth_), Scaled(layoutHeight_), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  instance_ = instance;
  SetIcons();
  CreateControls(instance);
  return true;
}

void MainWindow::CreateControls(HINSTANCE instance) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance,
                             nullptr);

  bool firstOfGroup = true;
  ControlId previousParent = ControlId::None;
  for (const ControlInfo& info : MainWindowControls()) {
    HWND parent = info.parent == ControlId::None ? window_ : controls_.at(info.parent);
    const std::wstring caption = Wide(info.caption);
    const HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(info.id));
    if (info.parent != previousParent) firstOfGroup = true;
    previousParent = info.parent;
    // Every control of the table where the window's DPI puts it.
    const ControlPlace at = PlaceOf(info);
    HWND control = nullptr;
    switch (info.kind) {
      case ControlKind::Panel:
      case ControlKind::Frame:
        control = CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, caption.c_str(), WS_CHILD | WS_VISIBLE, at.x, at.y,
                                  at.width, at.height, parent, id, instance, this);
        break;
      case ControlKind::Label: {
        // A label of two lines breaks where its text has a space, not where the font runs out
        // of room: it draws itself.
        const bool twoLines = info.height >= 24 && info.caption.find(' ') != std::string_view::npos;
        const DWORD kind = twoLines ? SS_OWNERDRAW : (SS_LEFT | SS_NOPREFIX);
        control = CreateWindowExW(0, L"STATIC", caption.c_str(), WS_CHILD | WS_VISIBLE | SS_NOTIFY | kind, at.x, at.y,
                                  at.width, at.height, parent, id, instance, nullptr);
        break;
      }
      case ControlKind::OptionButton:
        control = CreateWindowExW(0, L"BUTTON", caption.c_str(),
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_RADIOBUTTON | (firstOfGroup ? WS_GROUP : 0),
                                  at.x, at.y, at.width, at.height, parent, id, instance, nullptr);
        firstOfGroup = false;
        break;
      case ControlKind::CheckBox:
        control = CreateWindowExW(0, L"BUTTON", caption.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX, at.x,
                                  at.y, at.width, at.height, parent, id, instance, nullptr);
        break;
      case ControlKind::Button:
        // Drawn flat in the window's own colours; still a button to the keyboard and to screen readers.
        control = CreateWindowExW(0, L"BUTTON", caption.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, at.x,
                                  at.y, at.width, at.height, parent, id, instance, nullptr);
        break;
      case ControlKind::ComboBox:
        control = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN,
                                  at.x, at.y, at.width, at.height, parent, id, instance, nullptr);
        break;
      case ControlKind::ChoiceList:
        control = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                                  at.x, at.y, at.width, at.height, parent, id, instance, nullptr);
        break;
    }
    if (control == nullptr) continue;
    controls_[info.id] = control;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    if (info.kind == ControlKind::ComboBox || info.kind == ControlKind::ChoiceList) {
      for (const std::string_view item : ComboItems(info.id)) {
        SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
      }
      if (info.kind == ControlKind::ComboBox) {
        // The edit field shows the caption with nothing selected.
        SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        SetWindowTextW(control, caption.c_str());
      } else {
        SendMessageW(control, CB_SETCURSEL, 0, 0);  // the first item until the settings say otherwise
      }
    }
    if (info.kind == ControlKind::Label && info.width == 0) FitLabelToText(control);
    if (info.id == ControlId::Label2 || info.id == ControlId::Label3 || info.id == ControlId::LabelTm ||
        info.id == ControlId::LabelHelp) {
      SetWindowSubclass(control, &MainWindow::ClickAreaProc, 1, reinterpret_cast<DWORD_PTR>(this));
    }
    if (!info.tooltip.empty() && tooltip_ != nullptr) {
      const std::wstring tip = Wide(info.tooltip);
      TOOLINFOW tool{};
      tool.cbSize = TTTOOLINFOW_V2_SIZE;
      tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      tool.hwnd = parent;
      tool.uId = reinterpret_cast<UINT_PTR>(control);
      tool.lpszText = const_cast<wchar_t*>(tip.c_str());
      SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
  }
}

ControlPlace MainWindow::PlaceOf(const ControlInfo& info) const {
  ControlPlace at = ScaledPlace(info, static_cast<int>(dpi_));
  // The panels lie where the program last put them.
  if (const auto placed = panelPlaces_.find(info.id); placed != panelPlaces_.end()) {
    at.x = Scaled(placed->second.x);
    at.y = Scaled(placed->second.y);
  }
  // A drop-down list's height covers the dropped-down list as well.
  if (info.kind == ControlKind::ComboBox || info.kind == ControlKind::ChoiceList) at.height = Scaled(kComboListHeight);
  return at;
}

void MainWindow::MakeFonts() {
  // 宋体 at 9 points: 12 pixels at 96 DPI, a Chinese character 12 wide and a Latin letter 6.
  font_.Reset(CreateFontW(-Scaled(12), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"宋体"));
  titleFont_.Reset(CreateFontW(-Scaled(28), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial"));
}

void MainWindow::LayOut() {
  SetWindowPos(window_, nullptr, 0, 0, Scaled(layoutWidth_), Scaled(layoutHeight_),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (const ControlInfo& info : MainWindowControls()) {
    HWND control = Control(info.id);
    if (control == nullptr) continue;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    const ControlPlace at = PlaceOf(info);
    SetWindowPos(control, nullptr, at.x, at.y, at.width, at.height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (info.kind == ControlKind::Label && info.width == 0) FitLabelToText(control);
  }
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void MainWindow::SetIcons() {
  // Sized for Vyr's own DPI, not by the system's icon metrics, which grow with whatever DPI the
  // system is told (an icon of 21845 pixels a side at 65535).
  Icon big(static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON, Scaled(32), Scaled(32), 0)));
  Icon little(static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(1), IMAGE_ICON, Scaled(16), Scaled(16), 0)));
  // The small one first: given a big icon alone, the system makes a small one from it at its own
  // small-icon size.
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(little.get()));
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
  bigIcon_ = std::move(big);
  smallIcon_ = std::move(little);
}

UINT MainWindow::FittedDpi(UINT dpi, const RECT& around) const {
  const UINT fitted = LayoutDpi(dpi, WorkAreaNear(around), layoutWidth_, layoutHeight_);
  return dpiLimit_ > 0 ? std::min(fitted, dpiLimit_) : fitted;
}

void MainWindow::LimitDpi(int dpi) {
  if (dpi <= 0) return;
  dpiLimit_ = static_cast<UINT>(dpi);
  if (window_ != nullptr) OnDpiChanged(WindowDpi(window_), nullptr);
}

void MainWindow::OnDpiChanged(UINT dpi, const RECT* suggested) {
  // The monitor the window goes to: the system's suggestion, else where it is.
  const RECT around = suggested != nullptr ? *suggested : RectIn(window_, HWND_DESKTOP);
  dpi = FittedDpi(dpi, around);
  if (dpi == dpi_) return;
  dpi_ = dpi;
  // The old fonts stay selected in the controls until the new ones are given.
  GdiObject<HFONT> oldFont(std::move(font_)), oldTitle(std::move(titleFont_));
  MakeFonts();
  LayOut();
  SetIcons();
  // Where the system suggests, unless the program is putting the window in a place of its own; at
  // its new size wholly inside that monitor's work area.
  if (suggested != nullptr && !placing_) {
    const RECT work = WorkAreaNear(around);
    const long long width = Scaled(layoutWidth_), height = Scaled(layoutHeight_);
    const long long left = std::clamp<long long>(suggested->left, work.left, std::max<long long>(work.left, work.right - width));
    const long long top = std::clamp<long long>(suggested->top, work.top, std::max<long long>(work.top, work.bottom - height));
    SetWindowPos(window_, nullptr, static_cast<int>(left), static_cast<int>(top), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

HWND MainWindow::Control(ControlId id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

void MainWindow::FitLabelToText(HWND label) {
  const std::wstring text = WindowText(label);
  WindowDC dc(label);
  SIZE size{0, Scaled(12)};
  {
    Selection font(dc.get(), font_.get());
    if (!text.empty()) GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
  }
  RECT r = RectIn(label, GetParent(label));
  SetWindowPos(label, nullptr, 0, 0, size.cx, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::RedrawUnder(HWND label, const RECT& before) {
  HWND parent = GetParent(label);
  RECT after = RectIn(label, parent);
  RECT both{};
  UnionRect(&both, &before, &after);
  RedrawWindow(parent, &both, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void MainWindow::SetSize(int width, int height) {
  layoutWidth_ = width;
  layoutHeight_ = height;
  SetWindowPos(window_, nullptr, 0, 0, Scaled(width), Scaled(height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::ShowCentred() {
  RECT r{};
  GetWindowRect(window_, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
}

void MainWindow::ShowAt(int left, int top) {
  // On a monitor of another DPI the window lays itself out again, here, not where the system
  // would put it.
  placing_ = true;
  SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  OnDpiChanged(WindowDpi(window_), nullptr);  // where the system says nothing of it
  placing_ = false;
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
}

void MainWindow::RunInSlices(std::function<bool()> slice) {
  slice_ = std::move(slice);
  if (slice_) SetTimer(window_, kSliceTimer, kSliceEveryMs, nullptr);
}

void MainWindow::RequestVisible(bool visible) {
  wantVisible_ = visible;
  // Showing and hiding can take a long time (a second under Wine): a press that comes while one
  // is still pending is folded into it instead of being queued again.
  if (visibilityPending_) return;
  visibilityPending_ = PostMessageW(window_, kApplyVisibilityMessage, 0, 0) != FALSE;
}

void MainWindow::SetPanelPosition(Panel panel, int left, int top) {
  const ControlId id = panel == Panel::Main ? ControlId::Picture2 : ControlId::Frame1;
  panelPlaces_[id] = POINT{left, top};
  HWND control = Control(id);
  if (control != nullptr) {
    SetWindowPos(control, nullptr, Scaled(left), Scaled(top), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void MainWindow::PrepareOpenSettingsLabel() {
  HWND label = Control(ControlId::LabelTm);
  if (label == nullptr) return;
  const RECT before = RectIn(label, GetParent(label));
  SetWindowTextW(label, L"");
  handCursorOnSettingsLabel_ = true;
  RedrawUnder(label, before);
}

void MainWindow::SetStatusText(const std::wstring& text) { SetLabelText(ControlId::Label1, text); }

void MainWindow::SetTableText(const std::wstring& text) { SetLabelText(ControlId::LabelTable, text); }

void MainWindow::SetLabelText(ControlId id, const std::wstring& text) {
  HWND label = Control(id);
  if (label == nullptr) return;
  const RECT before = RectIn(label, GetParent(label));
  SetWindowTextW(label, text.c_str());
  FitLabelToText(label);
  RedrawUnder(label, before);
}

void MainWindow::SetChecked(ControlId id, bool checked) {
  if (HWND control = Control(id)) SendMessageW(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void MainWindow::SetComboSelection(ControlId id, int index) {
  if (HWND combo = Control(id)) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void MainWindow::StartDrag() {
  // The system's own move loop carries the window until the button is released.
  ReleaseCapture();
  SendMessageW(window_, WM_SYSCOMMAND, 0xF012, 0);
}

void MainWindow::OnCommand(int id, int code, HWND control) {
  const auto controlId = static_cast<ControlId>(id);
  if (const ControlInfo* info = FindControl(controlId);
      info != nullptr && (info->kind == ControlKind::ComboBox || info->kind == ControlKind::ChoiceList)) {
    if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) {
      const auto index = static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0));
      deliver_(ComboSelectionChanged{index, controlId});
    }
    return;
  }
  if (code == BN_CLICKED /* == STN_CLICKED */ && FindControl(controlId) != nullptr) deliver_(ControlClicked{controlId});
}

LRESULT CALLBACK MainWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == WM_NCCREATE) Adopt(window, lParam);
  MainWindow* self = Owner(window);
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (self->window_ == nullptr) self->window_ = window;
  try {
    return self->OnMessage(message, wParam, lParam);
  } catch (...) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT MainWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == otherCopyMessage_ && otherCopyMessage_ != 0) {
    // Another program's copy: the overlay leaves the screen until it is done, at most a few seconds.
    const bool begins = wParam != 0;
    if (begins) {
      SetTimer(window_, kOtherCopyTimer, kOtherCopyLimitMs, nullptr);
    } else {
      KillTimer(window_, kOtherCopyTimer);
    }
    return otherCopy_ ? otherCopy_(begins) : 0;
  }
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_TIMER:
      if (wParam == kTrackerTimer) deliver_(TimerTick{TimerId::Tracker});
      if (wParam == kAimLoopTimer) deliver_(TimerTick{TimerId::AimLoop});
      if (wParam == kOtherCopyTimer) {
        KillTimer(window_, kOtherCopyTimer);
        if (otherCopy_) otherCopy_(false);
      }
      if (wParam == kSliceTimer && !(slice_ && slice_())) {
        KillTimer(window_, kSliceTimer);
        slice_ = nullptr;
      }
      return 0;
    case kPostedWorkMessage:
      deliver_(WorkPosted{static_cast<PostedWork>(wParam)});
      return 0;
    case kMouseReleasedMessage:
      deliver_(MouseButtonReleased{wParam == 0 ? MouseButton::Left : MouseButton::Right});
      return 0;
    case kApplyVisibilityMessage:
      visibilityPending_ = false;
      if (!wantVisible_) {
        if (IsWindowVisible(window_)) ShowWindow(window_, SW_HIDE);
      } else if (IsIconic(window_)) {
        ShowWindow(window_, SW_RESTORE);  // no taskbar button: this is the way back from minimised
      } else if (!IsWindowVisible(window_)) {
        ShowWindow(window_, SW_SHOW);
      }
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_EXITSIZEMOVE: {
      RECT r{};
      if (GetWindowRect(window_, &r)) deliver_(MainWindowMoved{r.left, r.top});
      return 0;
    }
    case WM_CLOSE:
      // Whatever closes the main window ends the program the same way as the exit area.
      deliver_(CloseRequested{});
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return reinterpret_cast<LRESULT>(faceBrush_.get());
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

LRESULT CALLBACK MainWindow::ClickAreaProc(HWND label, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR owner) noexcept {
  // A click area acts as a button does: on the release of a press that began on it, with the
  // pointer still over it. Dragging away before the release cancels.
  auto* self = reinterpret_cast<MainWindow*>(owner);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      self->pressedArea_ = label;
      SetCapture(label);
      return 0;
    case WM_LBUTTONUP: {
      const bool pressed = self->pressedArea_ == label;
      self->pressedArea_ = nullptr;
      if (GetCapture() == label) ReleaseCapture();
      RECT area{};
      GetClientRect(label, &area);
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (pressed && PtInRect(&area, at)) {
        try {
          self->deliver_(ControlClicked{static_cast<ControlId>(GetDlgCtrlID(label))});
        } catch (...) {
        }
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (self->pressedArea_ == label) self->pressedArea_ = nullptr;
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(label, &MainWindow::ClickAreaProc, 1);
      break;
    default:
      break;
  }
  return DefSubclassProc(label, message, wParam, lParam);
}

LRESULT CALLBACK MainWindow::PanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == WM_NCCREATE) Adopt(panel, lParam);
  MainWindow* self = Owner(panel);
  if (self == nullptr) return DefWindowProcW(panel, message, wParam, lParam);
  try {
    return self->OnPanelMessage(panel, message, wParam, lParam);
  } catch (...) {
    return DefWindowProcW(panel, message, wParam, lParam);
  }
}

LRESULT MainWindow::OnPanelMessage(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto id = static_cast<ControlId>(GetDlgCtrlID(panel));
  switch (message) {
    case WM_COMMAND:
      // The controls' notifications go to the main window, wherever the control sits.
      OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      OnPanelPaint(panel);
      return 0;
    case WM_DRAWITEM:
      OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      SetTextColor(reinterpret_cast<HDC>(wParam), kInk);
      SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return reinterpret_cast<LRESULT>(OnControlColour(panel, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
    case WM_SETCURSOR:
      if (handCursorOnSettingsLabel_ && reinterpret_cast<HWND>(wParam) == Control(ControlId::LabelTm)) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (id == ControlId::Picture2 && message == WM_LBUTTONDOWN) mainPanelPressed_ = true;
      if (id == ControlId::Frame1 &&
          StartsWindowDrag(Panel::Settings, PanelMouse::ButtonDown,
                           {message == WM_LBUTTONDOWN, message == WM_RBUTTONDOWN, message == WM_MBUTTONDOWN})) {
        StartDrag();
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
      // Only a press that began on the panel's own surface moves the window: one that began on a
      // label belongs to the label, even when the mouse then crosses the panel.
      if ((wParam & MK_LBUTTON) == 0) mainPanelPressed_ = false;
      if (id == ControlId::Picture2 && mainPanelPressed_ &&
          StartsWindowDrag(Panel::Main, PanelMouse::Move,
                           {(wParam & MK_LBUTTON) != 0, (wParam & MK_RBUTTON) != 0, (wParam & MK_MBUTTON) != 0})) {
        mainPanelPressed_ = false;
        StartDrag();
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(panel, message, wParam, lParam);
}

HBRUSH MainWindow::OnControlColour(HWND panel, HDC dc, HWND control) {
  const ControlInfo* info = FindControl(static_cast<ControlId>(GetDlgCtrlID(control)));
  SetTextColor(dc, info != nullptr && info->textColour != kBlackText ? info->textColour : kInk);
  if (static_cast<ControlId>(GetDlgCtrlID(panel)) == ControlId::Picture2) {
    // The main panel's labels lie on its picture: they draw their text only.
    SetBkMode(dc, TRANSPARENT);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }
  // The settings panel's controls lie on the same paper as the main panel's texts.
  SetBkColor(dc, kPaper);
  return faceBrush_.get();
}

void MainWindow::OnPanelPaint(HWND panel) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(panel, &ps);
  RECT area{};
  GetClientRect(panel, &area);
  const auto id = static_cast<ControlId>(GetDlgCtrlID(panel));
  if (id == ControlId::Picture2) {
    PaintMainPanel(dc, area, font_.get(), titleFont_.get(), static_cast<int>(dpi_));
  } else if (id == ControlId::Frame1) {
    // The settings panel: the main panel's title strip with its caption, then paper, framed by a
    // thin line inside the window (the panel is a little wider than the window).
    RECT inside{0, 0, std::min<LONG>(area.right, Scaled(layoutWidth_)), area.bottom};
    FillRect(dc, &area, faceBrush_.get());
    GdiObject<HBRUSH> strip(CreateSolidBrush(kStrip));
    RECT band{0, 0, area.right, Scaled(kStripHeight)};
    FillRect(dc, &band, strip.get());
    FrameRect(dc, &inside, strip.get());
    Selection font(dc, font_.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kStripText);
    const std::wstring caption = L"Vyr 瞄准器 · " + WindowText(panel);
    TextOutW(dc, Scaled(8), Scaled(5), caption.c_str(), static_cast<int>(caption.size()));
  } else {
    // A frame inside the settings panel: a thin line in the strip's colour, its caption on it.
    FillRect(dc, &area, faceBrush_.get());
    GdiObject<HBRUSH> line(CreateSolidBrush(kStrip));
    RECT border = area;
    border.top += Scaled(6);
    FrameRect(dc, &border, line.get());
    const std::wstring caption = WindowText(panel);
    Selection font(dc, font_.get());
    SetBkColor(dc, kPaper);
    SetBkMode(dc, OPAQUE);
    SetTextColor(dc, kStrip);
    if (!caption.empty()) {
      const std::wstring framed = L" " + caption + L" ";
      TextOutW(dc, Scaled(8), 0, framed.c_str(), static_cast<int>(framed.size()));
    }
  }
  EndPaint(panel, &ps);
}

void MainWindow::OnDrawItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  const std::wstring text = WindowText(item.hwndItem);
  Selection font(dc, font_.get());
  SetBkMode(dc, TRANSPARENT);
  if (item.CtlType == ODT_STATIC) {
    // A label of two lines: one line for each part of its text between spaces.
    FillRect(dc, &r, faceBrush_.get());
    const ControlInfo* info = FindControl(static_cast<ControlId>(item.CtlID));
    SetTextColor(dc, info != nullptr && info->textColour != kBlackText ? info->textColour : kInk);
    int y = r.top;
    std::size_t from = 0;
    while (from <= text.size()) {
      const std::size_t space = text.find(L' ', from);
      const std::wstring line = text.substr(from, space == std::wstring::npos ? std::wstring::npos : space - from);
      TextOutW(dc, r.left, y, line.c_str(), static_cast<int>(line.size()));
      y += Scaled(15);
      if (space == std::wstring::npos) break;
      from = space + 1;
    }
    return;
  }
  // A push button: flat, in the strip's colour, darker while held down, a dotted ring with the focus.
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  GdiObject<HBRUSH> face(CreateSolidBrush(pressed ? kPressed : kStrip));
  FillRect(dc, &r, face.get());
  SetTextColor(dc, kStripText);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if ((item.itemState & ODS_FOCUS) != 0) {
    RECT focus = r;
    InflateRect(&focus, -Scaled(3), -Scaled(3));
    DrawFocusRect(dc, &focus);
  }
}

}  // namespace vyr::win32
