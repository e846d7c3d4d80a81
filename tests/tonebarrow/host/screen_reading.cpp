// Reading the screen back and pumping messages (screen_reading.h).
#include "screen_reading.h"

#include <set>

Picture screen_picture_of(const RECT& r) {
  Picture p;
  p.w = r.right - r.left;
  p.h = r.bottom - r.top;
  if (p.w <= 0 || p.h <= 0) return Picture{};
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = p.w;
  bi.bmiHeader.biHeight = -p.h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, p.w, p.h, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  const uint32_t* b = static_cast<const uint32_t*>(bits);
  if (b) p.px.assign(b, b + static_cast<size_t>(p.w) * p.h);
  for (uint32_t& v : p.px) v &= 0xFFFFFF;
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return p;
}

Picture screen_client_picture(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  POINT at = {0, 0};
  ClientToScreen(window, &at);
  OffsetRect(&r, at.x, at.y);
  return screen_picture_of(r);
}

int colours(const Picture& p) { return static_cast<int>(std::set<uint32_t>(p.px.begin(), p.px.end()).size()); }

void pump_for(DWORD ms) {
  DWORD end = GetTickCount() + ms;
  MSG m;
  while (static_cast<LONG>(GetTickCount() - end) < 0) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    Sleep(1);
  }
}
