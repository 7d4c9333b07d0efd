#include "platform/win32/screen_copy.h"

namespace vyr::win32 {

bool CopyScreenArea(int left, int top, Image& into, DibSection& buffer) {
  const int width = into.Width(), height = into.Height();
  if (width <= 0 || height <= 0) return false;
  if ((buffer.Width() != width || buffer.Height() != height) && !buffer.Create(width, height)) return false;
  WindowDC screen(nullptr);
  if (!screen) return false;
  MemoryDC memory(screen.get());
  BOOL copied = FALSE;
  {
    Selection select(memory.get(), buffer.get());
    copied = StretchBlt(memory.get(), 0, 0, width, height, screen.get(), left, top, width, height, SRCCOPY);
  }
  GdiFlush();
  if (!copied) return false;
  // The section holds blue in the low byte; the picture wants red there.
  const DWORD* bits = buffer.Bits();
  for (int y = 0; y < height; ++y) {
    Colour* row = into.Row(y);
    const DWORD* source = bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x) {
      const DWORD v = source[x];
      row[x] = ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
    }
  }
  return true;
}

}  // namespace vyr::win32
