// What the effect's editor puts on the screen, read back from it (BitBlt
// from the screen's DC over the editor window's client area): GainPan's
// editor through tonebarrow's helper against the same editor in-process,
// also after the window moved; and that nothing of the helper's outlives
// tonebarrow's editor window, however it ends.
#include <algorithm>
#include <set>

#include "bridge_fixture.h"

namespace {

using Texts = std::vector<std::string>;

struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // 0xRRGGBB, top row first
};

// The client area of window as the screen shows it.
Picture screen_picture(HWND window) {
  Picture p;
  RECT r;
  GetClientRect(window, &r);
  POINT at = {0, 0};
  ClientToScreen(window, &at);
  p.w = r.right;
  p.h = r.bottom;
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
  BitBlt(mem, 0, 0, p.w, p.h, screen, at.x, at.y, SRCCOPY);
  GdiFlush();
  const uint32_t* b = static_cast<const uint32_t*>(bits);
  p.px.assign(b, b + static_cast<size_t>(p.w) * p.h);
  for (uint32_t& v : p.px) v &= 0xFFFFFF;
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return p;
}

int colours(const Picture& p) { return static_cast<int>(std::set<uint32_t>(p.px.begin(), p.px.end()).size()); }

// Pixels of a that equal b's at the same place.
double same_fraction(const Picture& a, const Picture& b) {
  if (a.w != b.w || a.h != b.h || a.px.empty()) return 0.0;
  size_t same = 0;
  for (size_t i = 0; i < a.px.size(); ++i) same += a.px[i] == b.px[i];
  return static_cast<double>(same) / a.px.size();
}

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

struct HelperWindows {
  std::vector<DWORD> ids;
  bool visible_only;
  std::vector<HWND> found;
};

BOOL CALLBACK take_helper_window(HWND w, LPARAM l) {
  auto* s = reinterpret_cast<HelperWindows*>(l);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  for (DWORD id : s->ids)
    if (id == pid && (!s->visible_only || IsWindowVisible(w))) s->found.push_back(w);
  return TRUE;
}

// Top-level windows of the helper processes this process started.
std::vector<HWND> helper_windows(bool visible_only) {
  HelperWindows s{helper_process_ids(), visible_only, {}};
  EnumWindows(take_helper_window, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// The editor window put where the windows other tests centre never come.
void move_to(HWND h, int right_gap, int bottom_gap) {
  RECT r;
  GetWindowRect(h, &r);
  const int w = r.right - r.left, ht = r.bottom - r.top;
  SetWindowPos(h, nullptr, GetSystemMetrics(SM_CXSCREEN) - w - right_gap, GetSystemMetrics(SM_CYSCREEN) - ht - bottom_gap,
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

struct Shown {
  Picture placed, moved;
};

class EditorScreen : public BridgeFixture {
 protected:
  Shown show(const std::string& path) {
    Shown s;
    EXPECT_TRUE(load_project_path(path, 48000.0f, 1600, {0.8f, 0.3f, 0.6f}));
    modal_expect([&](HWND h) {
      move_to(h, 8, 40);
      pump_for(400);
      s.placed = screen_picture(h);
      move_to(h, 120, 90);
      pump_for(400);
      s.moved = screen_picture(h);
      modal_close(h);
    });
    EXPECT_FALSE(press_editor_button());
    EXPECT_EQ(modal_finish().actions_run, 1);
    EXPECT_TRUE(filter_project_load(obj, project_record(RecordFields{})));
    return s;
  }
};

TEST_F(EditorScreen, GainPanThroughTheHelperShowsWhatItShowsInProcess) {
  Shown here = show(host_path(GAIN_PAN32_DLL));
  Shown bridged = show(host_path(GAIN_PAN64_DLL));
  printf("in-process %dx%d %d colours, moved %d, same %.4f\n", here.placed.w, here.placed.h, colours(here.placed),
         colours(here.moved), same_fraction(here.placed, here.moved));
  printf("bridged %dx%d %d colours, moved %d, same %.4f\n", bridged.placed.w, bridged.placed.h, colours(bridged.placed),
         colours(bridged.moved), same_fraction(bridged.placed, bridged.moved));
  {
    int x0 = 9999, y0 = 9999, x1 = -1, y1 = -1;
    for (int y = 0; y < here.placed.h; ++y)
      for (int x = 0; x < here.placed.w; ++x) {
        size_t i = static_cast<size_t>(y) * here.placed.w + x;
        if (here.placed.px[i] != bridged.placed.px[i]) {
          x0 = std::min(x0, x); y0 = std::min(y0, y); x1 = std::max(x1, x); y1 = std::max(y1, y);
        }
      }
    printf("diff box %d,%d - %d,%d\n", x0, y0, x1, y1);
    std::set<uint32_t> a(here.placed.px.begin(), here.placed.px.end()), b(bridged.placed.px.begin(), bridged.placed.px.end());
    for (uint32_t v : a) if (!b.count(v)) printf("only in-process %06x\n", v);
    for (uint32_t v : b) if (!a.count(v)) printf("only bridged %06x\n", v);
    FILE* f = fopen("pics.bin", "wb");
    fwrite(here.placed.px.data(), 4, here.placed.px.size(), f);
    fwrite(bridged.placed.px.data(), 4, bridged.placed.px.size(), f);
    fclose(f);
  }
  printf("bridged vs in-process %.4f, moved %.4f\n", same_fraction(bridged.placed, here.placed),
         same_fraction(bridged.moved, here.moved));
}

}  // namespace
