// practice-table.exe: a stand-in for the game's table window, for practice and for the end-to-end
// tests. It shows one of the four reference tables (or a plain or an unknown one) under the game's
// exact window title, draws balls where the command line puts them, lets the player drag them, and
// can record every mouse button release it receives.

#include <windows.h>
#include <shellapi.h>

#include <array>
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
using vyr::practice::Size;

constexpr wchar_t kWindowClass[] = L"VyrPracticeTable";
constexpr int kExitBadArguments = 2;
constexpr int kExitCannotRun = 1;

// Error messages go to the standard error the program was started with; a program started from a
// console without redirection borrows the parent's console.
void WriteError(const std::string& text) {
  const std::string line = "practice-table: " + text + "\n";
  HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
  vyr::win32::KernelHandle console;
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    console = vyr::win32::KernelHandle(
        CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    out = console.get();
    if (out == INVALID_HANDLE_VALUE) return;
  }
  DWORD written = 0;
  WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// Appends "left X Y" or "right X Y" lines to a file, each written through at once so that a test
// reading the file sees every release as soon as the window has handled it.
class ClickLog {
 public:
  bool Open(const std::wstring& path) {
    file_ = vyr::win32::KernelHandle(CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file_.get() != INVALID_HANDLE_VALUE;
  }
  void Append(const char* button, int x, int y) {
    if (file_.get() == nullptr || file_.get() == INVALID_HANDLE_VALUE) return;
    const std::string line = std::string(button) + " " + std::to_string(x) + " " + std::to_string(y) + "\n";
    DWORD written = 0;
    WriteFile(file_.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    FlushFileBuffers(file_.get());
  }

 private:
  vyr::win32::KernelHandle file_;
};

// The reference picture of a layout, decoded from the program's resources.
std::optional<Image> LoadPicture(int layout, std::string* error) {
  const std::wstring name = L"TABLE" + std::to_wstring(layout);
  const auto bytes = vyr::win32::RcData(name.c_str());
  if (bytes.empty()) {
    *error = "the picture of layout " + std::to_string(layout) + " is not built into this program";
    return std::nullopt;
  }
  auto decoded = vyr::DecodeBmp(bytes);
  if (!decoded) {
    *error = "the picture of layout " + std::to_string(layout) + " is unreadable: " + decoded.error;
    return std::nullopt;
  }
  return std::move(*decoded.image);
}

int XOf(LPARAM lParam) { return static_cast<short>(static_cast<unsigned>(lParam) & 0xFFFFu); }
int YOf(LPARAM lParam) { return static_cast<short>((static_cast<unsigned>(lParam) >> 16) & 0xFFFFu); }

class TableWindow {
 public:
  TableWindow(std::optional<int> layout, std::vector<BallCentre> balls, int tint)
      : layout_(layout), balls_(std::move(balls)), tint_(tint) {}

  ClickLog& Clicks() { return clicks_; }

  // Keeps a decoded picture for each layout that has been shown.
  const Image* Picture(int layout, std::string* error) {
    if (layout < 1 || layout > 4) return nullptr;
    auto& slot = pictures_[static_cast<std::size_t>(layout)];
    if (!slot) slot = LoadPicture(layout, error);
    return slot ? &*slot : nullptr;
  }
  const Image* CurrentPicture() {
    std::string ignored;
    return layout_ ? Picture(*layout_, &ignored) : nullptr;
  }

  bool Create(HINSTANCE instance, int left, int top, Size size) {
    const std::wstring title = vyr::win32::Wide(vyr::practice::WindowTitle());
    size_ = size;
    Rebuild();
    window_ = CreateWindowExW(0, kWindowClass, title.c_str(), WS_POPUP, left, top, size.width, size.height, nullptr,
                              nullptr, instance, this);
    return window_ != nullptr;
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
        self->clicks_.Append("right", XOf(lParam), YOf(lParam));
        return 0;
      case WM_CAPTURECHANGED:
        self->dragging_ = -1;
        return 0;
      case WM_KEYDOWN:
        self->OnKey(window, wParam);
        return 0;
      case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
      default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
  }

 private:
  // The background for the current layout and size, then the balls over it.
  void Rebuild() {
    background_ = vyr::practice::MakeBackground(layout_, CurrentPicture(), size_, tint_);
    if (!back_.Create(size_.width, size_.height)) return;
    Render();
  }

  void Render() {
    if (back_.Bits() == nullptr) return;
    Image canvas = background_;
    vyr::practice::PaintBalls(canvas, balls_, vyr::practice::BallRadiusFor(layout_));
    // The DIB holds 0x00RRGGBB; the picture 0x00BBGGRR.
    DWORD* bits = back_.Bits();
    const std::vector<vyr::Colour>& pixels = canvas.Pixels();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const vyr::Colour c = pixels[i];
      bits[i] = (vyr::RedOf(c) << 16) | (vyr::GreenOf(c) << 8) | vyr::BlueOf(c);
    }
    GdiFlush();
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
    if (width <= 0 || height <= 0 || (width == size_.width && height == size_.height)) return;
    size_ = {width, height};
    Rebuild();
    InvalidateRect(window, nullptr, FALSE);
  }

  void OnLeftDown(HWND window, int x, int y) {
    dragging_ = vyr::practice::BallAt(balls_, vyr::practice::BallRadiusFor(layout_), x, y);
    if (dragging_ < 0) return;
    const BallCentre& ball = balls_[static_cast<std::size_t>(dragging_)];
    grabX_ = ball.x - x;
    grabY_ = ball.y - y;
    SetCapture(window);
  }

  void OnMouseMove(HWND window, int x, int y) {
    if (dragging_ < 0) return;
    BallCentre& ball = balls_[static_cast<std::size_t>(dragging_)];
    ball.x = x + grabX_;
    ball.y = y + grabY_;
    Render();
    InvalidateRect(window, nullptr, FALSE);
  }

  void OnLeftUp(int x, int y) {
    if (dragging_ >= 0) ReleaseCapture();  // ends the drag through WM_CAPTURECHANGED
    dragging_ = -1;
    clicks_.Append("left", x, y);
  }

  // Keys 1 to 4 show that layout at its own window size; a layout whose picture is missing is
  // refused with a beep.
  void OnKey(HWND window, WPARAM key) {
    int layout = 0;
    if (key >= '1' && key <= '4') layout = static_cast<int>(key - '0');
    if (key >= VK_NUMPAD1 && key <= VK_NUMPAD4) layout = static_cast<int>(key - VK_NUMPAD1) + 1;
    if (layout == 0) return;
    std::string ignored;
    const Image* picture = Picture(layout, &ignored);
    if (picture == nullptr) {
      MessageBeep(MB_ICONWARNING);
      return;
    }
    layout_ = layout;
    size_ = vyr::practice::DefaultWindowSize(picture);
    Rebuild();  // before the resize, so that WM_SIZE finds the buffer already at the new size
    SetWindowPos(window, nullptr, 0, 0, size_.width, size_.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window, nullptr, FALSE);
  }

  HWND window_ = nullptr;
  std::optional<int> layout_;
  std::vector<BallCentre> balls_;
  int tint_ = 0;
  std::array<std::optional<Image>, 5> pictures_;
  Size size_;
  Image background_;
  vyr::win32::DibSection back_;
  ClickLog clicks_;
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
    WriteError(vyr::practice::UsageLine());
    return kExitBadArguments;
  }
  const Options& options = *parsed.options;

  TableWindow table(options.layout, options.balls, options.tint);
  Size size = vyr::practice::DefaultWindowSize(nullptr);
  if (options.layout && *options.layout >= 1) {
    std::string error;
    const Image* picture = table.Picture(*options.layout, &error);
    if (picture == nullptr) {
      WriteError(error);
      return kExitCannotRun;
    }
    size = vyr::practice::DefaultWindowSize(picture);
  }
  if (options.width) size = {*options.width, *options.height};

  if (!options.clicksPath.empty() && !table.Clicks().Open(vyr::PathFromUtf8(options.clicksPath).wstring())) {
    WriteError("cannot open the clicks file '" + options.clicksPath + "'");
    return kExitCannotRun;
  }

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &TableWindow::Procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  windowClass.lpszClassName = kWindowClass;
  if (RegisterClassExW(&windowClass) == 0 || !table.Create(instance, options.left, options.top, size)) {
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
