// practice-table.exe: a stand-in for the game's table window, for practice and for the end-to-end
// tests. It shows one of the four reference tables (or a plain or an unknown one, or a picture
// given on the command line) under the game's exact window title, draws shaded balls where the
// command line puts them (or at random places, or racked), lets the player drag them, can shuffle
// them as if shots were played or play a game shot by shot, can draw the cue following the mouse
// (or held by the player before each shot of a game), and can record every mouse button release it
// receives and where a game's balls rest after each shot. What it draws is decided in scene.cpp; this file is the window.

#include <windows.h>
#include <shellapi.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "image/bmp.h"
#include "options.h"
#include "platform/win32/handles.h"
#include "platform/win32/resources.h"
#include "platform/win32/text.h"
#include "scene.h"

namespace {

using vyr::Image;
using vyr::practice::BallCentre;
using vyr::practice::Options;
using vyr::practice::Scene;
using vyr::practice::Size;

constexpr wchar_t kWindowClass[] = L"VyrPracticeTable";
constexpr int kExitBadArguments = 2;
constexpr int kExitCannotRun = 1;
constexpr UINT_PTR kShuffleTimer = 1;
constexpr UINT_PTR kShotTimer = 2;  // a game's next shot
constexpr UINT_PTR kCueTimer = 3;   // the cue's next still position before a shot
constexpr UINT_PTR kPanelTimer = 4; // the next step of a moving panel

// Writes text to the standard output or error the program was started with; a program started
// from a console without redirection borrows the parent's console.
void WriteTo(DWORD which, const std::string& text) {
  HANDLE out = GetStdHandle(which);
  vyr::win32::KernelHandle console;
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    console = vyr::win32::KernelHandle(
        CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    out = console.get();
    if (out == INVALID_HANDLE_VALUE) return;
  }
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// One line on the standard error.
void WriteError(const std::string& text) { WriteTo(STD_ERROR_HANDLE, "practice-table: " + text + "\n"); }

// A file of lines, each written through at once so that a test reading the file sees it as soon as
// the window has handled what it records. The clicks file appends "left X Y" or "right X Y" to what
// is there; the play log starts anew.
class LineLog {
 public:
  bool Open(const std::wstring& path, bool append) {
    file_ = vyr::win32::KernelHandle(CreateFileW(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file_.get() != INVALID_HANDLE_VALUE;
  }
  void Write(const std::string& line) {
    if (file_.get() == nullptr || file_.get() == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file_.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    FlushFileBuffers(file_.get());
  }
  void Click(const char* button, int x, int y) {
    Write(std::string(button) + " " + std::to_string(x) + " " + std::to_string(y) + "\n");
  }

 private:
  vyr::win32::KernelHandle file_;
};

// The reference pictures built into the program, decoded once each when first asked for.
class BuiltInPictures {
 public:
  const Image* Get(int layout, std::string* error = nullptr) {
    if (layout < 1 || layout > 4) return nullptr;
    auto& slot = pictures_[static_cast<std::size_t>(layout)];
    if (slot) return &*slot;
    const std::wstring name = L"TABLE" + std::to_wstring(layout);
    const auto bytes = vyr::win32::RcData(name.c_str());
    std::string why;
    if (bytes.empty()) {
      why = "the picture of layout " + std::to_string(layout) + " is not built into this program";
    } else if (auto decoded = vyr::DecodeBmp(bytes)) {
      slot = std::move(*decoded.image);
      return &*slot;
    } else {
      why = "the picture of layout " + std::to_string(layout) + " is unreadable: " + decoded.error;
    }
    if (error != nullptr) *error = why;
    return nullptr;
  }

 private:
  std::array<std::optional<Image>, 5> pictures_;
};

int XOf(LPARAM lParam) { return static_cast<short>(static_cast<unsigned>(lParam) & 0xFFFFu); }
int YOf(LPARAM lParam) { return static_cast<short>((static_cast<unsigned>(lParam) >> 16) & 0xFFFFu); }

class TableWindow {
 public:
  TableWindow(Scene& scene, std::optional<double> shuffleSeconds, std::optional<double> playSeconds,
              bool cue, bool movingPanel)
      : scene_(scene),
        shuffleSeconds_(shuffleSeconds),
        playSeconds_(playSeconds),
        followsMouse_(cue && !playSeconds),
        followsCue_(cue && playSeconds),
        movingPanel_(movingPanel) {}

  LineLog& Clicks() { return clicks_; }
  LineLog& PlayLog() { return playLog_; }

  bool Create(HINSTANCE instance, int left, int top) {
    const std::wstring title = vyr::win32::Wide(vyr::practice::WindowTitle());
    const Size size = scene_.WindowSize();
    Present();
    window_ = CreateWindowExW(0, kWindowClass, title.c_str(), WS_POPUP, left, top, size.width, size.height, nullptr,
                              nullptr, instance, this);
    if (window_ == nullptr) return false;
    if (shuffleSeconds_) {
      const double ms = std::max(double{USER_TIMER_MINIMUM}, std::round(*shuffleSeconds_ * 1000.0));
      SetTimer(window_, kShuffleTimer, static_cast<UINT>(ms), nullptr);
    }
    if (playSeconds_) {
      SetTimer(window_, kShotTimer, Milliseconds(*playSeconds_), nullptr);
      playLog_.Write(vyr::practice::PlayLogBalls(0, scene_.Balls(), scene_.OnTable()));
      PlanCue();
    }
    if (movingPanel_) SetTimer(window_, kPanelTimer, static_cast<UINT>(vyr::practice::kPanelStepMs), nullptr);
    // The cue points at the cursor from the start, wherever the cursor is.
    POINT cursor;
    if (followsMouse_ && GetCursorPos(&cursor) && ScreenToClient(window_, &cursor)) {
      scene_.SetCursor({static_cast<double>(cursor.x), static_cast<double>(cursor.y)});
      Present();
    }
    return true;
  }
  HWND Handle() const { return window_; }

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TableWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
      case WM_ERASEBKGND:
        return 1;  // the back buffer covers every pixel
      case WM_PAINT:
        self->OnPaint(window);
        return 0;
      case WM_SIZE:
        self->OnSize(static_cast<int>(lParam & 0xFFFF), static_cast<int>((lParam >> 16) & 0xFFFF), window);
        return 0;
      case WM_LBUTTONDOWN:
        self->OnLeftDown(window, XOf(lParam), YOf(lParam));
        return 0;
      case WM_MOUSEMOVE:
        self->OnMouseMove(window, XOf(lParam), YOf(lParam));
        return 0;
      case WM_LBUTTONUP:
        self->OnLeftUp(XOf(lParam), YOf(lParam));
        return 0;
      case WM_RBUTTONUP:
        self->clicks_.Click("right", XOf(lParam), YOf(lParam));
        return 0;
      case WM_CAPTURECHANGED:
        self->dragging_ = -1;
        return 0;
      case WM_KEYDOWN:
        self->OnKey(window, wParam);
        return 0;
      case WM_TIMER:
        if (wParam == kShuffleTimer) self->OnShuffle(window);
        if (wParam == kShotTimer) self->OnShot(window);
        if (wParam == kCueTimer) self->OnCue(window);
        if (wParam == kPanelTimer) {
          self->scene_.SetClock(static_cast<std::int64_t>(GetTickCount64()));
          self->Redraw(window);
        }
        return 0;
      case WM_DESTROY:
        KillTimer(window, kShuffleTimer);
        KillTimer(window, kShotTimer);
        KillTimer(window, kCueTimer);
        KillTimer(window, kPanelTimer);
        PostQuitMessage(0);
        return 0;
      default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
  }

 private:
  // Copies the scene's frame into the back buffer, made anew when the size has changed.
  void Present() {
    const Image& frame = scene_.Frame();
    if (back_.get() == nullptr || back_.Width() != frame.Width() || back_.Height() != frame.Height()) {
      if (!back_.Create(frame.Width(), frame.Height())) return;
    }
    // The DIB holds 0x00RRGGBB; the picture 0x00BBGGRR.
    DWORD* bits = back_.Bits();
    const std::vector<vyr::Colour>& pixels = frame.Pixels();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const vyr::Colour c = pixels[i];
      bits[i] = (vyr::RedOf(c) << 16) | (vyr::GreenOf(c) << 8) | vyr::BlueOf(c);
    }
    GdiFlush();
  }

  void Redraw(HWND window) {
    Present();
    InvalidateRect(window, nullptr, FALSE);
  }

  void OnPaint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    vyr::win32::MemoryDC memory(dc);
    if (memory && back_.get() != nullptr) {
      vyr::win32::Selection selection(memory.get(), back_.get());
      BitBlt(dc, 0, 0, back_.Width(), back_.Height(), memory.get(), 0, 0, SRCCOPY);
    }
    EndPaint(window, &paint);
  }

  void OnSize(int width, int height, HWND window) {
    if (width <= 0 || height <= 0 || Size{width, height} == scene_.WindowSize()) return;
    scene_.Resize({width, height});
    Redraw(window);
  }

  void OnLeftDown(HWND window, int x, int y) {
    dragging_ = scene_.BallAt(x, y);
    if (dragging_ < 0) return;
    const BallCentre& ball = scene_.Balls()[static_cast<std::size_t>(dragging_)];
    grabX_ = ball.x - x;
    grabY_ = ball.y - y;
    SetCapture(window);
  }

  void OnMouseMove(HWND window, int x, int y) {
    if (!followsMouse_ && dragging_ < 0) return;
    scene_.SetCursor({static_cast<double>(x), static_cast<double>(y)});
    if (dragging_ >= 0) scene_.MoveBall(dragging_, {x + grabX_, y + grabY_});
    Redraw(window);
  }

  void OnLeftUp(int x, int y) {
    if (dragging_ >= 0) ReleaseCapture();  // ends the drag through WM_CAPTURECHANGED
    dragging_ = -1;
    clicks_.Click("left", x, y);
  }

  // Every ball jumps to a new place, like a shot played; a ball being dragged is let go.
  void OnShuffle(HWND window) {
    if (dragging_ >= 0) ReleaseCapture();
    dragging_ = -1;
    scene_.Shuffle();
    Redraw(window);
  }

  static UINT Milliseconds(double seconds) {
    return static_cast<UINT>(std::max(double{USER_TIMER_MINIMUM}, std::round(seconds * 1000.0)));
  }

  // Where the player will hold the cue while waiting for the next shot, and the timer for the
  // first of those still positions.
  void PlanCue() {
    KillTimer(window_, kCueTimer);
    holds_ = followsCue_ ? scene_.CueHolds() : std::vector<vyr::scene::CueHold>{};
    nextHold_ = 0;
    if (!holds_.empty()) SetTimer(window_, kCueTimer, Milliseconds(holds_[0].at * *playSeconds_), nullptr);
  }

  // A game's shot: the cue goes, the balls move, the log says where they rest.
  void OnShot(HWND window) {
    const auto shot = scene_.Shoot();
    if (!shot) return;
    playLog_.Write(vyr::practice::PlayLogBalls(shot->number, scene_.Balls(), scene_.OnTable()));
    PlanCue();
    Redraw(window);
  }

  // The cue comes to its next still position; the timer is set for the one after it.
  void OnCue(HWND window) {
    KillTimer(window, kCueTimer);
    if (nextHold_ >= holds_.size()) return;
    const vyr::scene::CueHold hold = holds_[nextHold_++];
    scene_.HoldCue(hold.aim);
    playLog_.Write(vyr::practice::PlayLogCue(scene_.ShotsPlayed(), hold.aim));
    Redraw(window);
    if (nextHold_ < holds_.size()) {
      const double wait = (holds_[nextHold_].at - hold.at) * *playSeconds_;
      SetTimer(window, kCueTimer, Milliseconds(wait), nullptr);
    }
  }

  // Keys 1 to 4 show that layout at its own window size (a game starts again from the rack there);
  // a layout whose picture is missing is refused with a beep.
  void OnKey(HWND window, WPARAM key) {
    int layout = 0;
    if (key >= '1' && key <= '4') layout = static_cast<int>(key - '0');
    if (key >= VK_NUMPAD1 && key <= VK_NUMPAD4) layout = static_cast<int>(key - VK_NUMPAD1) + 1;
    if (layout == 0) return;
    if (dragging_ >= 0) ReleaseCapture();
    dragging_ = -1;
    if (!scene_.ShowLayout(layout)) {
      MessageBeep(MB_ICONWARNING);
      return;
    }
    if (playSeconds_) {
      SetTimer(window, kShotTimer, Milliseconds(*playSeconds_), nullptr);  // the break a whole wait away
      playLog_.Write(vyr::practice::PlayLogBalls(0, scene_.Balls(), scene_.OnTable()));
      PlanCue();
    }
    Present();  // before the resize, so that WM_SIZE finds the buffer already at the new size
    const Size size = scene_.WindowSize();
    SetWindowPos(window, nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window, nullptr, FALSE);
  }

  Scene& scene_;
  std::optional<double> shuffleSeconds_;
  std::optional<double> playSeconds_;
  bool followsMouse_ = false;
  bool followsCue_ = false;
  bool movingPanel_ = false;
  HWND window_ = nullptr;
  vyr::win32::DibSection back_;
  LineLog clicks_;
  LineLog playLog_;
  std::vector<vyr::scene::CueHold> holds_;
  std::size_t nextHold_ = 0;
  int dragging_ = -1;
  double grabX_ = 0;
  double grabY_ = 0;
};

std::vector<std::string> Utf8Arguments() {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (argv == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(vyr::win32::Utf8(argv[i]));
  LocalFree(argv);
  return args;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  SetProcessDPIAware();  // window pixels are screen pixels, whatever the desktop's scaling

  const vyr::practice::ParseResult parsed = vyr::practice::ParseOptions(Utf8Arguments());
  if (!parsed.options) {
    WriteError(parsed.error);
    return kExitBadArguments;
  }
  const Options& options = *parsed.options;
  if (options.help) {
    WriteTo(STD_OUTPUT_HANDLE, std::string(vyr::practice::HelpText()) + vyr::practice::UsageLine() + "\n");
    return 0;
  }

  // The picture of the empty table to show in place of a built-in one.
  std::optional<Image> own;
  if (!options.picturePath.empty()) {
    vyr::BmpReadResult read = vyr::ReadBmpFile(vyr::PathFromUtf8(options.picturePath));
    if (!read) {
      WriteError("cannot use the picture '" + options.picturePath + "': " + read.error);
      return kExitBadArguments;
    }
    own = std::move(*read.image);
    if (!options.layout) {
      // The ball set follows the table recognised in the picture.
      const auto set = vyr::scene::BallSetFor(vyr::practice::RecognisedLayout(*own));
      if (std::string error = vyr::practice::CheckBallCount(options, set); !error.empty()) {
        WriteError(error);
        return kExitBadArguments;
      }
    }
  }

  BuiltInPictures builtIn;
  if (options.layout && *options.layout >= 1 && !own) {
    std::string error;
    if (builtIn.Get(*options.layout, &error) == nullptr) {
      WriteError(error);
      return kExitCannotRun;
    }
  }

  vyr::practice::SceneSetup setup;
  setup.layout = options.layout;
  setup.ownPicture = own ? &*own : nullptr;
  setup.tint = options.tint;
  setup.balls = options.balls;
  setup.ballNames = options.ballNames;
  if (options.ballCount) {
    setup.placement = vyr::practice::Placement::Random;
    setup.ballCount = *options.ballCount;
  } else if (options.rack) {
    setup.placement = options.playSeconds ? vyr::practice::Placement::Game : vyr::practice::Placement::Rack;
  }
  setup.seed = options.seed.value_or(static_cast<std::uint32_t>(GetTickCount64() ^ GetCurrentProcessId()));
  setup.cue = options.cue;
  setup.dottedAimLine = options.dotted;
  setup.movingPanel = options.movingPanel;
  Scene scene(std::move(setup), [&builtIn](int layout) { return builtIn.Get(layout); });

  const Size size = options.width ? Size{*options.width, *options.height} : scene.DefaultSize();
  if (std::string error = scene.Start(size); !error.empty()) {
    WriteError(error);
    return kExitBadArguments;
  }

  TableWindow table(scene, options.shuffleSeconds, options.playSeconds, options.cue, options.movingPanel);
  if (!options.clicksPath.empty() &&
      !table.Clicks().Open(vyr::PathFromUtf8(options.clicksPath).wstring(), /*append=*/true)) {
    WriteError("cannot open the clicks file '" + options.clicksPath + "'");
    return kExitCannotRun;
  }
  if (!options.playLogPath.empty() &&
      !table.PlayLog().Open(vyr::PathFromUtf8(options.playLogPath).wstring(), /*append=*/false)) {
    WriteError("cannot open the play log '" + options.playLogPath + "'");
    return kExitCannotRun;
  }

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &TableWindow::Procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  windowClass.lpszClassName = kWindowClass;
  if (RegisterClassExW(&windowClass) == 0 || !table.Create(instance, options.left, options.top)) {
    WriteError("cannot create the window");
    return kExitCannotRun;
  }
  ShowWindow(table.Handle(), SW_SHOW);
  UpdateWindow(table.Handle());

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
