#include <windows.h>

#include <cmath>
#include <string>

#include "app/controls.h"
#include "platform/win32/handles.h"
#include "platform/win32/main_window.h"
#include "platform/win32/palette.h"

namespace vyr::win32 {
namespace {


void Fill(HDC dc, int x, int y, int w, int h, COLORREF colour) {
  GdiObject<HBRUSH> brush(CreateSolidBrush(colour));
  RECT r{x, y, x + w, y + h};
  FillRect(dc, &r, brush.get());
}

void Text(HDC dc, int x, int y, const std::wstring& text, COLORREF colour) {
  SetTextColor(dc, colour);
  TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour, int width) {
  GdiObject<HPEN> pen(CreatePen(PS_SOLID, width, colour));
  Selection select(dc, pen.get());
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

void Disc(HDC dc, int cx, int cy, int r, COLORREF fill, COLORREF edge) {
  GdiObject<HBRUSH> brush(CreateSolidBrush(fill));
  GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, edge));
  Selection b(dc, brush.get());
  Selection p(dc, pen.get());
  Ellipse(dc, cx - r, cy - r, cx + r + 1, cy + r + 1);
}

// A small gear: eight teeth round a ring, for the DPI.
void Gear(HDC dc, int cx, int cy, COLORREF colour, int dpi) {
  const auto s = [dpi](int layoutPixels) { return ScaleToDpi(layoutPixels, dpi); };
  const double reach = 5.5 * dpi / kLayoutDpi;
  for (int i = 0; i < 8; ++i) {
    const double a = i * 3.14159265358979 / 4.0;
    const int x = cx + static_cast<int>(std::lround(reach * std::cos(a)));
    const int y = cy + static_cast<int>(std::lround(reach * std::sin(a)));
    Fill(dc, x - s(1), y - s(1), s(3), s(3), colour);
  }
  Disc(dc, cx, cy, s(4), colour, colour);
  Disc(dc, cx, cy, s(1), kPaper, kPaper);
}

}  // namespace

void PaintMainPanel(HDC target, const RECT& area, HFONT textFont, HFONT titleFont, int dpi) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  // The picture is laid out in layout pixels (96 DPI); every place and size is scaled to `dpi`.
  const auto s = [dpi](int layoutPixels) { return ScaleToDpi(layoutPixels, dpi); };
  // Drawn off screen first, so the panel never flickers.
  MemoryDC dc(target);
  GdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(target, width, height));
  Selection selectBitmap(dc.get(), bitmap.get());
  SetBkMode(dc.get(), TRANSPARENT);

  Fill(dc.get(), 0, 0, width, height, kPaper);
  Fill(dc.get(), 0, 0, width, s(kStripHeight), kStrip);
  {
    Selection font(dc.get(), textFont);
    Text(dc.get(), s(8), s(5), L"Vyr 瞄准器", kStripText);
  }

  // The minimise mark under its click area (308, 4, 29 x 13) and the close cross (368, 4).
  Fill(dc.get(), s(308), s(4), s(337) - s(308), s(17) - s(4), RGB(60, 110, 90));
  Line(dc.get(), s(316), s(13), s(329), s(13), RGB(240, 240, 240), s(2));
  Fill(dc.get(), s(368), s(4), s(397) - s(368), s(17) - s(4), kAccent);
  Line(dc.get(), s(378), s(6), s(387), s(14), RGB(255, 255, 255), s(2));
  Line(dc.get(), s(387), s(6), s(378), s(14), RGB(255, 255, 255), s(2));

  // The emblem: a piece of cloth with a ball and its aim line, left of the status line.
  Fill(dc.get(), s(20), s(40), s(92) - s(20), s(92) - s(40), kCloth);
  Line(dc.get(), s(28), s(84), s(70), s(54), RGB(0, 230, 230), s(1));
  Disc(dc.get(), s(76), s(50), s(7), RGB(230, 60, 40), RGB(120, 20, 10));
  Disc(dc.get(), s(64), s(59), s(7), RGB(250, 250, 250), RGB(150, 150, 150));
  {
    Selection font(dc.get(), titleFont);
    Text(dc.get(), s(108), s(28), L"Vyr", kStrip);
  }

  // The two conditions under which the aid works.
  {
    Selection font(dc.get(), textFont);
    Text(dc.get(), s(20), s(112), L"使用前请注意：", kAccent);
    Text(dc.get(), s(20), s(134), L"1. 在游戏的设置中关闭“阴影”效果；", kInk);
    Text(dc.get(), s(20), s(154), L"2. 8球/9球请将台面颜色设置为绿色。", kInk);
  }

  // The gear and its word under the open-settings area (4, 224, 68 x 15).
  Fill(dc.get(), 0, height - s(30), width, s(30), kBand);
  Gear(dc.get(), s(12), s(231), kStrip, dpi);
  {
    Selection font(dc.get(), textFont);
    Text(dc.get(), s(24), s(226), L"设置", kStrip);
  }

  BitBlt(target, area.left, area.top, width, height, dc.get(), 0, 0, SRCCOPY);
}

}  // namespace vyr::win32
