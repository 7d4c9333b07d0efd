#pragma once

#include <windows.h>

#include "image/image.h"
#include "platform/win32/handles.h"

namespace vyr::win32 {

// Copies the screen area at (left, top) of the picture's size into it, one to one, without
// CAPTUREBLT: layered windows (the overlay among them) are not copied. `buffer` is a DIB section
// kept between calls. Returns false, leaving the picture as it was, when no copy could be made.
bool CopyScreenArea(int left, int top, Image& into, DibSection& buffer);

}  // namespace vyr::win32
