#pragma once

#include <windows.h>

#include "image/image.h"
#include "platform/platform.h"
#include "platform/win32/handles.h"

namespace vyr::win32 {

// Copies the screen under `box` of a picture whose pixel (0, 0) is the screen point (left, top)
// into the same pixels of the picture, one to one, without CAPTUREBLT: layered windows (the
// overlay among them) are not copied. The box is clipped to the picture. `buffer` is a DIB
// section kept between calls. Returns false, leaving the picture as it was, when no copy could
// be made.
bool CopyScreenArea(int left, int top, Image& into, PixelBox box, DibSection& buffer);
// The same for the whole picture.
inline bool CopyScreenArea(int left, int top, Image& into, DibSection& buffer) {
  return CopyScreenArea(left, top, into, {0, 0, into.Width(), into.Height()}, buffer);
}

}  // namespace vyr::win32
