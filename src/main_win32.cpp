// The entry point of vyr.exe: the Windows desktop, the application object, the built-in
// pictures, then the start-up sequence and the message loop.

#include <windows.h>

#include "app/app.h"
#include "detection/table_files.h"
#include "image/bmp.h"
#include "platform/win32/resources.h"
#include "platform/win32/table_folders.h"
#include "platform/win32/win32_platform.h"

namespace {

// The reference pictures travel inside the program; a valid capture of the player's own game in
// one of the tables folders takes the place of its layout's (and counts as learned). A picture
// that cannot be had is left empty: no ball is then found on that table until Vyr has learned it.
void LoadReferencePictures(vyr::App& app) {
  static constexpr const wchar_t* kNames[5] = {nullptr, L"TABLE1", L"TABLE2", L"TABLE3", L"TABLE4"};
  const auto folders = vyr::win32::DefaultTableFolders();
  for (int layout = 1; layout <= 4; ++layout) {
    vyr::BmpReadResult builtIn = vyr::DecodeBmp(vyr::win32::RcData(kNames[layout]));
    if (builtIn) app.detection.builtIn[static_cast<std::size_t>(layout)] = *builtIn.image;
    vyr::TableChoice choice = vyr::ChooseTablePicture(layout, folders, builtIn ? *builtIn.image : vyr::Image());
    app.detection.pic[static_cast<std::size_t>(layout)] = std::move(choice.picture);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  vyr::win32::Win32Platform platform(instance);
  vyr::App app(platform);
  LoadReferencePictures(app);
  if (!platform.Create(app)) return 1;
  vyr::StartLearning(app);
  vyr::Startup(app);
  return platform.Run();
}
