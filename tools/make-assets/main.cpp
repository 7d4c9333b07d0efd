// make-assets OUTDIR: writes the reference pictures table1.bmp to table4.bmp and the icon vyr.ico
// into OUTDIR (created if missing). The output is the same, byte for byte, on every run.

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

#include "image/bmp.h"
#include "make_assets.h"

namespace {

// Replaces any existing file at `path`. `error` must not be null and is set only when the result
// is false; a write that fails midway can leave a truncated file behind.
bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    *error = "cannot open for writing";
    return false;
  }
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what the stream still buffers, so a full disk may show up only here; the check
  // has to come after it.
  out.close();
  if (!out) {
    *error = "write error";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]).empty()) {
    std::cerr << "usage: make-assets OUTDIR\n"
                 "  writes table1.bmp to table4.bmp and vyr.ico into OUTDIR\n";
    // Exit status 2 means wrong usage, 1 a failure while preparing the directory, drawing or
    // writing.
    return 2;
  }
  const std::filesystem::path dir = vyr::PathFromUtf8(argv[1]);
  std::error_code ec;
  // The returned bool is ignored because it is also false for a directory that already exists;
  // `ec` tells the real failures.
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    std::cerr << "make-assets: cannot use the directory " << argv[1] << ": "
              << (ec ? ec.message() : std::string("not a directory")) << "\n";
    return 1;
  }
  try {
    for (const vyr::assets::AssetFile& file : vyr::assets::MakeAssets()) {
      const std::filesystem::path path = dir / file.name;
      std::string error;
      if (!WriteFile(path, file.bytes, &error)) {
        std::cerr << "make-assets: " << vyr::PathToUtf8(path) << ": " << error << "\n";
        // The first failure ends the run, and files written before it stay in place.
        return 1;
      }
      std::cout << vyr::PathToUtf8(path) << " (" << file.bytes.size() << " bytes)\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "make-assets: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
