#include "platform/win32/screen_copy.h"

namespace vyr::win32 {

bool CopyScreenArea(int left, int top, Image& into, PixelBox box, DibSection& buffer) {
  const PixelBox b = ClipBox(box, into.Width(), into.Height());
  if (b.Empty()) return false;
  // The section keeps the largest size asked for, so that boxes of one size reuse it.
  if ((buffer.Width() < b.width || buffer.Height() < b.height) &&
      !buffer.Create(std::max(buffer.Width(), b.width), std::max(buffer.Height(), b.height))) {
    return false;
  }
  WindowDC screen(nullptr);
  if (!screen) return false;
  MemoryDC memory(screen.get());
  BOOL copied = FALSE;
  {
    Selection select(memory.get(), buffer.get());
    copied = StretchBlt(memory.get(), 0, 0, b.width, b.height, screen.get(), left + b.left, top + b.top, b.width,
                        b.height, SRCCOPY);
  }
  GdiFlush();
  if (!copied) return false;
  // The section holds blue in the low byte; the picture wants red there.
  const DWORD* bits = buffer.Bits();
  const std::size_t stride = static_cast<std::size_t>(buffer.Width());
  for (int y = 0; y < b.height; ++y) {
    Colour* row = into.Row(b.top + y) + b.left;
    const DWORD* source = bits + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < b.width; ++x) {
      const DWORD v = source[x];
      row[x] = ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
    }
  }
  return true;
}

}  // namespace vyr::win32
