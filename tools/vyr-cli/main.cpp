// vyr-cli: Vyr's logic on screenshots of the game window, from a shell.

#include <iostream>
#include <string>
#include <vector>

#include "cli.h"

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "platform/win32/text.h"

int wmain(int argc, wchar_t** argv) {
  // UTF-8 out, byte for byte.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(vyr::win32::Utf8(argv[i]));
  return vyr::cli::Run(args, std::cout, std::cerr);
}
#else
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return vyr::cli::Run(args, std::cout, std::cerr);
}
#endif
