// The fonts Wine draws our windows with, on this machine: each UI font the
// plug-ins' and the host's windows use (the Japanese dialog face, the faces
// Wine's Japanese "MS Shell Dlg" and message boxes map to, the stock GUI
// and system fonts) draws Japanese and Latin letters as themselves. A
// label in a real static control is printed into a DIB one letter at a
// time; two different letters must give different pictures with ink in
// them, and neither may look like an unassigned code point (the box, or
// nothing, a font draws for a letter it lacks). The proportional faces
// must stay proportional (a fixed-pitch stand-in widens every label).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const int W = 48, H = 40;

struct Label {
  HWND parent = nullptr, label = nullptr;
  HDC dc = nullptr;
  HBITMAP dib = nullptr;
  uint32_t* bits = nullptr;

  Label() {
    parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, W, H, nullptr, nullptr, nullptr, nullptr);
    label = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, W, H, parent, nullptr, nullptr,
                            nullptr);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = W;
    bi.bmiHeader.biHeight = -H;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    dc = CreateCompatibleDC(nullptr);
    dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    SelectObject(dc, dib);
  }
  ~Label() {
    DeleteDC(dc);
    DeleteObject(dib);
    DestroyWindow(parent);
  }
  bool ok() const { return parent && label && bits; }

  // The label showing text in font, as the control paints itself.
  std::vector<uint32_t> draw(HFONT font, const wchar_t* text) {
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowTextW(label, text);
    RECT all = {0, 0, W, H};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SendMessageW(label, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    GdiFlush();
    std::vector<uint32_t> px(bits, bits + W * H);
    for (uint32_t& p : px) p &= 0xFFFFFF;
    return px;
  }
};

// Pixels unlike the top left one (the control's background).
int ink(const std::vector<uint32_t>& px) {
  int n = 0;
  for (uint32_t p : px) n += p != px[0];
  return n;
}

enum Pitch { ANY, FIXED, PROPORTIONAL };

// Whether "i" and "W" are as wide as each other in font.
Pitch pitch_of(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE i = {}, w = {};
  GetTextExtentPoint32W(dc, L"i", 1, &i);
  GetTextExtentPoint32W(dc, L"W", 1, &w);
  SelectObject(dc, old);
  DeleteDC(dc);
  return i.cx == w.cx ? FIXED : PROPORTIONAL;
}

HFONT face(const wchar_t* name) {
  return CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, name);
}

HFONT message_box_font() {
  NONCLIENTMETRICSW m = {};
  m.cbSize = sizeof m;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0)) return nullptr;
  return CreateFontIndirectW(&m.lfMessageFont);
}

TEST(WineFonts, JapaneseAndLatinLettersAreDrawnInEveryUiFont) {
  ASSERT_EQ(GetACP(), 932u) << "run under the Japanese ANSI code page (LC_ALL=ja_JP.UTF-8)";
  Label l;
  ASSERT_TRUE(l.ok());
  struct Font {
    const char* what;
    HFONT font;
    bool owned;
    Pitch pitch;
  } fonts[] = {
      {"ＭＳ Ｐゴシック (the settings dialog's face)", face(L"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF"), true,
       PROPORTIONAL},
      {"ＭＳ ゴシック", face(L"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF"), true, FIXED},
      {"MS UI Gothic (Japanese MS Shell Dlg)", face(L"MS UI Gothic"), true, PROPORTIONAL},
      {"MS Shell Dlg", face(L"MS Shell Dlg"), true, PROPORTIONAL},
      {"the message box font", message_box_font(), true, ANY},
      {"DEFAULT_GUI_FONT", static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), false, PROPORTIONAL},
      {"SYSTEM_FONT (buttons without a font)", static_cast<HFONT>(GetStockObject(SYSTEM_FONT)), false, ANY},
  };
  // Pairs of different letters of one script, and a code point no font has.
  const wchar_t* pairs[][2] = {{L"\u30EB", L"\u51FA"},  // ル 出
                               {L"\u3042", L"\u6F22"},  // あ 漢
                               {L"R", L"g"}};
  for (const Font& f : fonts) {
    SCOPED_TRACE(f.what);
    ASSERT_NE(f.font, nullptr);
    if (f.pitch != ANY) {
      EXPECT_EQ(pitch_of(f.font), f.pitch) << "(1: fixed, 2: proportional)";
    }
    std::vector<uint32_t> missing = l.draw(f.font, L"\u0378");
    for (auto& pair : pairs) {
      std::vector<uint32_t> a = l.draw(f.font, pair[0]), b = l.draw(f.font, pair[1]);
      EXPECT_GT(ink(a), 4) << "U+" << std::hex << int(pair[0][0]) << " draws nothing";
      EXPECT_TRUE(a != b) << "U+" << std::hex << int(pair[0][0]) << " and U+" << int(pair[1][0]) << " look the same";
      EXPECT_TRUE(a != missing) << "U+" << std::hex << int(pair[0][0]) << " looks like a missing letter";
      EXPECT_TRUE(b != missing) << "U+" << std::hex << int(pair[1][0]) << " looks like a missing letter";
    }
    if (f.owned) DeleteObject(f.font);
  }
}

}  // namespace
