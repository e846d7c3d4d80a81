// The settings dialog "CONFIG" of stillwick.auo under Wine and Xvfb: its
// template as stored in the DLL, and the dialog driven through its real
// controls while func_config runs its modal loop.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "aligned_call.h"
#include "modal_script.h"
#include "output_host.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Shift-JIS texts of the dialog.
const char caption[] = "Stillwick\x82\xcc\x90\xdd\x92\xe8";                 // Stillwickの設定
const char font[] = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ Ｐゴシック
const char cancel[] = "\xb7\xac\xdd\xbe\xd9";                                // ｷｬﾝｾﾙ
const char check[] = "\x89\x45\x94\xbc\x95\xaa\x82\xf0\x95\x73\x93\xa7\x96\xbe\x93\x78\x82\xc6\x82\xb5"
                     "\x82\xc4\x88\xb5\x82\xa4";                             // 右半分を不透明度として扱う
const char label[] = "\x98\x41\x94\xd4\x82\xcc\x8f\x91\x8e\xae";                // 連番の書式
// この連番の書式では出力できません。 and a line feed: the first line of a refusal.
const char refused[] = "\x82\xb1\x82\xcc\x98\x41\x94\xd4\x82\xcc\x8f\x91\x8e\xae\x82\xc5\x82\xcd\x8f\x6f"
                       "\x97\xcd\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81\x42\n";

std::wstring wide(const char* sjis) {
  wchar_t w[128];
  int n = MultiByteToWideChar(932, 0, sjis, -1, w, 128);
  return n > 0 ? std::wstring(w) : std::wstring(L"?conversion failed");
}

Bytes record(const std::string& pattern, int32_t right_half_alpha) {
  Bytes r(260, 0);
  memcpy(r.data(), pattern.data(), pattern.size());
  memcpy(r.data() + 256, &right_half_alpha, 4);
  return r;
}

// A DLGTEMPLATE (not the EX form) read field by field.
struct TemplateReader {
  const uint8_t* p;
  uint16_t word() {
    uint16_t v;
    memcpy(&v, p, 2);
    p += 2;
    return v;
  }
  uint32_t dword() { return word() | static_cast<uint32_t>(word()) << 16; }
  std::wstring text() {  // a string, or an ordinal shown as "#n"
    uint16_t first = word();
    if (first == 0xFFFF) return L"#" + std::to_wstring(word());
    std::wstring s;
    for (uint16_t c = first; c; c = word()) s += static_cast<wchar_t>(c);
    return s;
  }
  void align4(const uint8_t* base) {
    while ((p - base) % 4) ++p;
  }
};

struct Control {
  uint32_t style, ex_style;
  int16_t x, y, cx, cy;
  uint16_t id;
  std::wstring cls, text;
};

class Dialog : public ::testing::Test {
 protected:
  PluginDll dll;
  void SetUp() override { ASSERT_TRUE(load_plugin(dll, STILLWICK_AUO, "GetOutputPluginTable")); }
  void TearDown() override { unload_plugin(dll); }
  void settings(const Bytes& r) { ASSERT_EQ(output_config_set(dll, r), 260); }
  Bytes settings() { return output_config_get(dll); }
  // func_config with action run inside its dialog's modal loop.
  void show(std::function<void(HWND)> action) {
    modal_expect(std::move(action));
    EXPECT_TRUE(output_config(dll, GetDesktopWindow()));
    EXPECT_EQ(modal_finish().actions_run, 1);
  }
};

TEST_F(Dialog, TemplateHoldsStylesFontTextsAndControls) {
  HRSRC found = FindResourceA(dll.module, "CONFIG", MAKEINTRESOURCEA(5));  // RT_DIALOG
  ASSERT_TRUE(found);
  const uint8_t* base = static_cast<const uint8_t*>(LockResource(LoadResource(dll.module, found)));
  TemplateReader r{base};
  EXPECT_EQ(r.dword(), 0x90C800C4u);  // popup, visible, caption, system menu, modal frame, set font, 3D look
  EXPECT_EQ(r.dword(), 0u);
  uint16_t count = r.word();
  EXPECT_EQ(count, 5);
  int16_t frame[4];
  for (int16_t& v : frame) v = static_cast<int16_t>(r.word());
  EXPECT_EQ(std::vector<int16_t>(frame, frame + 4), (std::vector<int16_t>{0, 0, 128, 96}));
  EXPECT_EQ(r.text(), L"");  // no menu
  EXPECT_EQ(r.text(), L"");  // the standard dialog class
  EXPECT_EQ(r.text(), wide(caption));
  EXPECT_EQ(r.word(), 9);
  EXPECT_EQ(r.text(), wide(font));

  struct Want {
    uint16_t id;
    const wchar_t* cls;
    std::wstring text;
    int16_t x, y, cx, cy;
    uint32_t style;
  } want[] = {
      {1, L"BUTTON", L"OK", 8, 56, 52, 16, 0x50010300},
      {2, L"BUTTON", wide(cancel), 68, 56, 52, 16, 0x50010300},
      {102, L"STATIC", wide(label), 8, 32, 56, 16, 0x50000200},  // left of the edit field, text centred upright
      {100, L"EDIT", L"", 68, 32, 52, 16, 0x50810000},
      {101, L"BUTTON", wide(check), 8, 80, 112, 16, 0x50000003},
  };
  for (int k = 0; k < count && k < 5; ++k) {
    r.align4(base);
    Control c;
    c.style = r.dword();
    c.ex_style = r.dword();
    c.x = r.word(), c.y = r.word(), c.cx = r.word(), c.cy = r.word();
    c.id = r.word();
    c.cls = r.text();
    c.text = r.text();
    r.p += r.word();  // creation data
    const Want& w = want[k];
    EXPECT_EQ(c.id, w.id) << k;
    EXPECT_EQ(_wcsicmp(c.cls.c_str(), w.cls), 0) << k;
    EXPECT_EQ(c.text, w.text) << k;
    EXPECT_EQ(std::vector<int16_t>({c.x, c.y, c.cx, c.cy}), std::vector<int16_t>({w.x, w.y, w.cx, w.cy})) << k;
    EXPECT_EQ(c.style, w.style) << k;
    EXPECT_EQ(c.ex_style, 0u) << k;
  }
}

TEST_F(Dialog, ShowsTheRecordAndOkStoresAnOptionWordOf2As1) {
  settings(record("abc%d", 2));
  show([](HWND d) {
    ModalWindow w = modal_read(d);
    EXPECT_EQ(w.caption, caption);
    EXPECT_EQ(w.cls, "#32770");
    EXPECT_EQ(IsDlgButtonChecked(d, 101), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(GetFocus(), GetDlgItem(d, IDOK));
    // The controls in tab order, where the template puts them in this
    // dialog's units, with their texts.
    struct {
      int id;
      const char* cls;
      const char* text;
      int x, y, cx, cy;
    } want[] = {{1, "Button", "OK", 8, 56, 52, 16}, {2, "Button", cancel, 68, 56, 52, 16},
                {102, "Static", label, 8, 32, 56, 16}, {100, "Edit", "abc%d", 68, 32, 52, 16},
                {101, "Button", check, 8, 80, 112, 16}};
    ASSERT_EQ(w.controls.size(), 5u);
    for (size_t k = 0; k < 5; ++k) {
      const ModalControl& c = w.controls[k];
      EXPECT_EQ(c.id, want[k].id);
      EXPECT_EQ(_stricmp(c.cls.c_str(), want[k].cls), 0) << c.cls;
      EXPECT_EQ(c.text, want[k].text) << c.id;
      RECT at = {want[k].x, want[k].y, want[k].x + want[k].cx, want[k].y + want[k].cy};
      MapDialogRect(d, &at);
      EXPECT_TRUE(EqualRect(&c.rect, &at)) << c.id << ": " << c.rect.left << "," << c.rect.top << " "
                                           << c.rect.right << "," << c.rect.bottom;
    }
    modal_press(d, IDOK);
  });
  EXPECT_EQ(settings(), record("abc%d", 1));
}

TEST_F(Dialog, OkStoresTheTextAndTheBox) {
  show([](HWND d) {
    EXPECT_EQ(IsDlgButtonChecked(d, 101), static_cast<UINT>(BST_UNCHECKED));
    modal_set_text(d, 100, "-%03d");
    modal_press(d, 101);  // a click turns the box on
    modal_press(d, IDOK);
  });
  EXPECT_EQ(settings(), record("-%03d", 1));
  show([](HWND d) {
    EXPECT_EQ(IsDlgButtonChecked(d, 101), static_cast<UINT>(BST_CHECKED));
    modal_press(d, 101);
    modal_key(d, VK_RETURN);  // Enter is the default push button, OK
  });
  EXPECT_EQ(settings(), record("-%03d", 0));
}

// A pattern the output would refuse: OK says why in a message box of the
// dialog's own caption, the record stays as it was, and the dialog stays
// open with the pattern selected, so the user mends it and OKs again.
TEST_F(Dialog, OkWithARefusedPatternSaysWhyAndKeepsTheDialogOpen) {
  const struct {
    const char* pattern;
    const char* says;  // a part of the reason
  } cases[] = {
      {"frame%s", "%d %i %u %x %X %o"},          // not an integer conversion
      {"%d_%d", "\x88\xea\x82\xc2"},             // 一つ: one conversion at most
      {"%1000d", " 999 "},                        // a number text past 999 bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    Bytes before = record("keep%d", 0);
    settings(before);
    modal_expect([&](HWND d) {
      modal_set_text(d, 100, c.pattern);
      modal_press(d, 101);
      modal_press(d, IDOK);  // the box's action runs inside this press
      EXPECT_TRUE(IsWindow(d) && IsWindowVisible(d));
      EXPECT_EQ(settings(), before);
      HWND edit = GetDlgItem(d, 100);
      EXPECT_EQ(GetFocus(), edit);
      DWORD from = 1, to = 0;
      SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
      EXPECT_EQ(from, 0u);
      EXPECT_EQ(to, strlen(c.pattern));
      modal_set_text(d, 100, "_%04d");
      modal_press(d, IDOK);
    });
    modal_expect([&](HWND box) {
      ModalWindow w = modal_read(box);
      EXPECT_EQ(w.caption, caption);
      std::string text;
      for (const ModalControl& k : w.controls)
        if (_stricmp(k.cls.c_str(), "Static") == 0 && !k.text.empty()) text = k.text;
      EXPECT_EQ(text.rfind(refused, 0), 0u) << text;
      EXPECT_NE(text.find(c.says), std::string::npos) << text;
      modal_press(box, IDOK);
    });
    EXPECT_TRUE(output_config(dll, GetDesktopWindow()));
    EXPECT_EQ(modal_finish().actions_run, 2);
    EXPECT_EQ(settings(), record("_%04d", 1));
  }
}

TEST_F(Dialog, CancelEscAndTheCloseBoxKeepBoth) {
  Bytes before = record("keep%d", 1);
  before[100] = 0x33;  // a tail byte, kept too
  const std::function<void(HWND)> closes[] = {
      [](HWND d) { modal_press(d, IDCANCEL); },
      [](HWND d) { modal_key(d, VK_ESCAPE); },
      [](HWND d) { modal_close(d); },  // the close box
  };
  int k = 0;
  for (const auto& close : closes) {
    settings(before);
    show([&](HWND d) {
      modal_set_text(d, 100, "changed%d");
      modal_press(d, 101);
      close(d);
    });
    EXPECT_EQ(settings(), before) << "way " << k++;
  }
}

TEST_F(Dialog, EmptyTextIsStoredAndOlderTailBytesStay) {
  settings(record("frame%6d", 0));  // 8 bytes
  show([](HWND d) {
    modal_set_text(d, 100, "_%05d");
    modal_press(d, IDOK);
  });
  Bytes r = settings();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r.data()), 5), "_%05d");
  EXPECT_EQ(r[5], 0);
  EXPECT_EQ(r[6], '6');
  EXPECT_EQ(r[7], 'd');
  show([](HWND d) {
    modal_set_text(d, 100, "");
    modal_press(d, IDOK);
  });
  r = settings();
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r.data()) + 1, 7), std::string("%05d\0" "6d", 7));
}

TEST_F(Dialog, LongTextIsCutAt255BytesAndAnUnterminatedRecordShowsItsFirst255) {
  Bytes r(260, 'p');
  memset(r.data() + 256, 0, 4);
  settings(r);  // no NUL in the pattern's 256 bytes
  show([](HWND d) {
    char text[400];
    EXPECT_EQ(GetDlgItemTextA(d, 100, text, sizeof text), 255u);
    modal_set_text(d, 100, std::string(300, 'q'));
    modal_press(d, IDOK);
  });
  Bytes got = settings();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got.data()), 255), std::string(255, 'q'));
  EXPECT_EQ(got[255], 0);
}

TEST_F(Dialog, ConfigAnswersTrueWhenTheDialogCannotBeShown) {
  OUTPUT_PLUGIN_TABLE* t = output_table(dll);
  // This program holds no "CONFIG" template.
  EXPECT_EQ(plugin_call(t->func_config, GetDesktopWindow(), GetModuleHandleA(nullptr)), 1u);
}

}  // namespace
