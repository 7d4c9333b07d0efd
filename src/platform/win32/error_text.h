#pragma once

#include <windows.h>

#include <string>

namespace vyr::win32 {

// The system's message for an error code, on one line, with the code: "Access is denied (5)".
std::string ErrorText(DWORD code);

}  // namespace vyr::win32
