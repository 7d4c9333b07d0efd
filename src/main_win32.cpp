// The entry point of vyr.exe: the Windows desktop, the application object, the built-in
// pictures, then the start-up sequence and the message loop.

#include <windows.h>

#include "app/app.h"
#include "image/bmp.h"
#include "platform/win32/resources.h"
#include "platform/win32/win32_platform.h"

namespace {

// The reference pictures travel inside the program. A picture that cannot be read is left
// empty: no ball is then found on that table, and nothing else fails.
void LoadBuiltInPictures(vyr::App& app) {
  static constexpr const wchar_t* kNames[5] = {nullptr, L"TABLE1", L"TABLE2", L"TABLE3", L"TABLE4"};
  for (int layout = 1; layout <= 4; ++layout) {
    const auto bytes = vyr::win32::RcData(kNames[layout]);
    if (auto decoded = vyr::DecodeBmp(bytes)) app.detection.pic[static_cast<std::size_t>(layout)] = std::move(*decoded.image);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  vyr::win32::Win32Platform platform(instance);
  vyr::App app(platform);
  LoadBuiltInPictures(app);
  if (!platform.Create(app)) return 1;
  vyr::Startup(app);
  return platform.Run();
}
