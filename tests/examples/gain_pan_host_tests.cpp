// gain_pan.dll as a VST 2 host drives it, under Wine: both entry exports,
// the record, the texts, exact audio through processReplacing, and the
// editor opened into a window of ours (needs the X display). The calls go
// through the test host's 4-byte stack, as a host built by another
// compiler would make them.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <string.h>

#include <string>
#include <vector>

#include "../../sdk/vst2.h"
#include "aligned_call.h"
#include "plugin_dll.h"

namespace {

struct HostCall {
  AEffect* effect;
  VstInt32 opcode, index;
  VstIntPtr value;
  float opt;
};
std::vector<HostCall> host_log;

VstIntPtr __cdecl host_callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*,
                                float opt) {
  host_log.push_back({effect, opcode, index, value, opt});
  return opcode == audioMasterVersion ? 2400 : 0;
}

class GainPanHost : public ::testing::Test {
 protected:
  HMODULE module = nullptr;
  VstEntryProc entry = nullptr;
  std::vector<AEffect*> effects;

  void SetUp() override {
    host_log.clear();
    module = LoadLibraryA(host_path(GAIN_PAN_DLL).c_str());
    ASSERT_NE(module, nullptr);
    entry = reinterpret_cast<VstEntryProc>(reinterpret_cast<void*>(GetProcAddress(module, "VSTPluginMain")));
    ASSERT_NE(entry, nullptr);
  }
  void TearDown() override {
    for (AEffect* e : effects) dispatch(e, effClose);
    if (module) FreeLibrary(module);
  }
  AEffect* make() {
    AEffect* e = reinterpret_cast<AEffect*>(plugin_call(entry, &host_callback));
    if (e) effects.push_back(e);
    return e;
  }
  void close(AEffect* e) {
    dispatch(e, effClose);
    for (auto& k : effects)
      if (k == e) k = effects.back();
    effects.pop_back();
  }
  static VstIntPtr dispatch(AEffect* e, VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                            float opt = 0.0f) {
    return static_cast<VstIntPtr>(plugin_call(e->dispatcher, e, op, index, value, ptr, opt));
  }
  static void start(AEffect* e) {  // the order a host opens an effect in
    dispatch(e, effOpen);
    dispatch(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch(e, effSetBlockSize, 0, 512);
    dispatch(e, effMainsChanged, 0, 1);
  }
  static void set(AEffect* e, int index, float value) { plugin_call(e->setParameter, e, index, value); }
  static std::string text(AEffect* e, VstInt32 op, int index = 0) {
    char buffer[80];
    memset(buffer, 0x7F, sizeof buffer);
    dispatch(e, op, index, 0, buffer);
    buffer[sizeof buffer - 1] = 0;
    return buffer;
  }
  // One block of n frames of constant input; both outputs come back.
  static void run(AEffect* e, float l, float r, int n, std::vector<float>& out_l, std::vector<float>& out_r) {
    std::vector<float> in_l(n, l), in_r(n, r);
    out_l.assign(n, 99.0f);
    out_r.assign(n, 99.0f);
    float* ins[2] = {in_l.data(), in_r.data()};
    float* outs[2] = {out_l.data(), out_r.data()};
    plugin_call(e->processReplacing, e, ins, outs, n);
  }
};

TEST_F(GainPanHost, BothEntriesGiveOneRecordOfAStereoEffectWithAnEditor) {
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(module, "main")), reinterpret_cast<void*>(entry));
  AEffect* e = make();
  ASSERT_NE(e, nullptr);
  ASSERT_FALSE(host_log.empty());
  EXPECT_EQ(host_log[0].opcode, audioMasterVersion);  // asked during the entry,
  EXPECT_EQ(host_log[0].effect, nullptr);             // before the record exists
  EXPECT_EQ(e->magic, kEffectMagic);
  EXPECT_EQ(e->numInputs, 2);
  EXPECT_EQ(e->numOutputs, 2);
  EXPECT_EQ(e->numParams, 3);
  EXPECT_EQ(e->flags, effFlagsHasEditor | effFlagsCanReplacing);
  EXPECT_EQ(e->uniqueID, ('G' << 24) | ('n' << 16) | ('P' << 8) | 'n');
  EXPECT_TRUE(e->dispatcher && e->process && e->processReplacing && e->setParameter && e->getParameter);
  EXPECT_EQ(e->processDoubleReplacing, nullptr);
  EXPECT_EQ(e->initialDelay, 0);
  EXPECT_EQ(dispatch(e, effGetPlugCategory), 1);
  EXPECT_EQ(dispatch(e, effGetVstVersion), 2400);
  EXPECT_EQ(dispatch(e, effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")), -1);
  EXPECT_EQ(text(e, effGetEffectName), "GainPan");
  EXPECT_EQ(text(e, effGetVendorString), "the plug-in authors");
  // A second instance has settings of its own.
  AEffect* other = make();
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, e);
  set(e, 1, 0.25f);
  EXPECT_EQ(e->getParameter(e, 1), 0.25f);
  EXPECT_EQ(other->getParameter(other, 1), 0.5f);
}

TEST_F(GainPanHost, ParameterTextsStayInTheHostsEightBytes) {
  AEffect* e = make();
  ASSERT_NE(e, nullptr);
  struct Case {
    int index;
    float value;
    const char *name, *display, *label;
  } cases[] = {
      {0, 0.75f, "Gain", "-6.0", "dB"}, {0, 0.0f, "Gain", "-inf", "dB"}, {0, 1.0f, "Gain", "+12.0", "dB"},
      {1, 0.0f, "Pan", "L100", ""},     {1, 0.5f, "Pan", "C", ""},       {1, 0.825f, "Pan", "R65", ""},
      {2, 0.0f, "Width", "0", "%"},     {2, 1.0f, "Width", "200", "%"},
  };
  for (const Case& c : cases) {
    set(e, c.index, c.value);
    EXPECT_EQ(text(e, effGetParamName, c.index), c.name);
    EXPECT_EQ(text(e, effGetParamDisplay, c.index), c.display) << c.index << " " << c.value;
    EXPECT_EQ(text(e, effGetParamLabel, c.index), c.label);
    char buffer[16];
    memset(buffer, 0x55, sizeof buffer);
    dispatch(e, effGetParamDisplay, c.index, 0, buffer);
    for (int k = 8; k < 16; ++k) EXPECT_EQ(buffer[k], 0x55) << "byte " << k << " written";
  }
}

TEST_F(GainPanHost, AudioComesOutExactly) {
  struct Case {
    float gain, pan, width, l, r, want_l, want_r;
  } cases[] = {
      {0.8333333f, 0.5f, 0.5f, 0.25f, -0.5f, 0.25f, -0.5f},  // the defaults pass the sound as it is
      {0.0f, 0.5f, 0.5f, 0.25f, -0.5f, 0.0f, 0.0f},          // gain at the bottom mutes
      {0.8333333f, 1.0f, 0.5f, 0.25f, -0.5f, 0.0f, -0.5f},   // hard right
      {0.8333333f, 0.25f, 0.5f, 0.25f, -0.5f, 0.25f, -0.25f},// L50
      {0.8333333f, 0.5f, 0.0f, 0.25f, -0.5f, -0.125f, -0.125f},
      {0.8333333f, 0.5f, 1.0f, 0.25f, -0.5f, 0.625f, -0.875f},
      {0.8333333f, 0.5f, 0.5f, -1.0f, 0.999969482421875f, -1.0f, 0.999969482421875f},
  };
  for (const Case& c : cases) {
    AEffect* e = make();
    ASSERT_NE(e, nullptr);
    set(e, 0, c.gain);
    set(e, 1, c.pan);
    set(e, 2, c.width);
    start(e);
    std::vector<float> l, r;
    run(e, c.l, c.r, 300, l, r);
    EXPECT_EQ(l, std::vector<float>(300, c.want_l)) << c.gain << "/" << c.pan << "/" << c.width;
    EXPECT_EQ(r, std::vector<float>(300, c.want_r)) << c.gain << "/" << c.pan << "/" << c.width;
    close(e);
  }
}

TEST_F(GainPanHost, AChangeRampsOverOneBlockAndTheOldProcessAdds) {
  AEffect* e = make();
  ASSERT_NE(e, nullptr);
  start(e);
  std::vector<float> l, r;
  run(e, 1.0f, 1.0f, 4, l, r);
  set(e, 0, 0.0f);
  run(e, 1.0f, 0.5f, 4, l, r);
  EXPECT_EQ(l, (std::vector<float>{0.75f, 0.5f, 0.25f, 0.0f}));
  EXPECT_EQ(r, (std::vector<float>{0.375f, 0.25f, 0.125f, 0.0f}));
  // Switching off and on again drops the ramp: the new setting holds at once.
  set(e, 0, 1.0f / 3.0f);  // -36.0 dB
  set(e, 0, 0.75f);        // -6.0 dB, the last value counts
  dispatch(e, effMainsChanged, 0, 0);
  dispatch(e, effMainsChanged, 0, 1);
  set(e, 0, 0.8333333f);
  run(e, 0.5f, 0.5f, 3, l, r);
  EXPECT_EQ(l, std::vector<float>(3, 0.5f));
  // The accumulating process adds its result to what the outputs hold.
  std::vector<float> in_l(600, 0.25f), in_r(600, -0.25f), out_l(600, 1.0f), out_r(600, 1.0f);
  float* ins[2] = {in_l.data(), in_r.data()};
  float* outs[2] = {out_l.data(), out_r.data()};
  plugin_call(e->process, e, ins, outs, 600);
  EXPECT_EQ(out_l, std::vector<float>(600, 1.25f));
  EXPECT_EQ(out_r, std::vector<float>(600, 0.75f));
}

// --- the editor -------------------------------------------------------------

// One host window for the whole run, never destroyed: under Wine without a
// window manager, taking a shown top-level window down waits 2 s.
HWND host_window() {
  static HWND window = nullptr;
  if (window) return window;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "GainPanTestHost";
  RegisterClassA(&wc);
  window = CreateWindowExA(0, "GainPanTestHost", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 300, nullptr,
                           nullptr, wc.hInstance, nullptr);
  return window;
}

void pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

std::vector<HWND> children_of_class(HWND parent, const char* cls) {
  std::vector<HWND> found;
  for (HWND c = FindWindowExA(parent, nullptr, cls, nullptr); c; c = FindWindowExA(parent, c, cls, nullptr))
    found.push_back(c);
  return found;
}

std::string window_text(HWND w) {
  char buffer[128] = {};
  GetWindowTextA(w, buffer, sizeof buffer);
  return buffer;
}

bool has_static(HWND editor, const std::string& text) {
  for (HWND s : children_of_class(editor, "Static"))
    if (window_text(s) == text) return true;
  return false;
}

TEST_F(GainPanHost, EditorSlidersFollowAndDriveTheParametersAndTheMeterMoves) {
  AEffect* e = make();
  ASSERT_NE(e, nullptr);
  start(e);
  HWND host = host_window();
  ASSERT_NE(host, nullptr);

  ERect* rect = nullptr;
  dispatch(e, effEditGetRect, 0, 0, &rect);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right - rect->left, 380);
  EXPECT_EQ(rect->bottom - rect->top, 176);
  EXPECT_EQ(dispatch(e, effEditOpen, 0, 0, host), 1);
  pump();
  std::vector<HWND> editors = children_of_class(host, "GainPanEditor");
  ASSERT_EQ(editors.size(), 1u);
  HWND editor = editors[0];
  RECT client;
  GetClientRect(editor, &client);
  EXPECT_EQ(client.right, 380);
  EXPECT_EQ(client.bottom, 176);
  std::vector<HWND> sliders = children_of_class(editor, TRACKBAR_CLASSA);
  ASSERT_EQ(sliders.size(), 3u);
  EXPECT_EQ(SendMessageA(sliders[0], TBM_GETPOS, 0, 0), 600);
  EXPECT_EQ(SendMessageA(sliders[0], TBM_GETRANGEMAX, 0, 0), 720);
  EXPECT_EQ(SendMessageA(sliders[1], TBM_GETPOS, 0, 0), 100);
  EXPECT_TRUE(has_static(editor, "0.0 dB"));
  EXPECT_TRUE(has_static(editor, "C"));

  // The user drags the gain slider to -6 dB and lets go.
  host_log.clear();
  SendMessageA(sliders[0], TBM_SETPOS, TRUE, 540);
  SendMessageA(editor, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 540), reinterpret_cast<LPARAM>(sliders[0]));
  SendMessageA(editor, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(sliders[0]));
  ASSERT_EQ(host_log.size(), 3u);
  EXPECT_EQ(host_log[0].opcode, audioMasterBeginEdit);
  EXPECT_EQ(host_log[1].opcode, audioMasterAutomate);
  EXPECT_EQ(host_log[1].index, 0);
  EXPECT_EQ(host_log[1].opt, 0.75f);
  EXPECT_EQ(host_log[1].effect, e);
  EXPECT_EQ(host_log[2].opcode, audioMasterEndEdit);
  EXPECT_EQ(e->getParameter(e, 0), 0.75f);
  EXPECT_TRUE(has_static(editor, "-6.0 dB"));

  // The host sets the pan; the next idle call moves the slider.
  set(e, 1, 1.0f);
  dispatch(e, effEditIdle);
  EXPECT_EQ(SendMessageA(sliders[1], TBM_GETPOS, 0, 0), 200);
  EXPECT_TRUE(has_static(editor, "R100"));

  // Sound with peaks at -6 dB (left; gain -6 dB of 1.0) and silence on the right.
  std::vector<HWND> meters = children_of_class(editor, "GainPanMeter");
  ASSERT_EQ(meters.size(), 1u);
  EXPECT_EQ(window_text(meters[0]), "L -inf dB / R -inf dB");
  dispatch(e, effMainsChanged, 0, 0);
  dispatch(e, effMainsChanged, 0, 1);
  set(e, 1, 0.5f);
  std::vector<float> l, r;
  run(e, 1.0f, 0.0f, 256, l, r);
  dispatch(e, effEditIdle);
  EXPECT_EQ(window_text(meters[0]), "L -6.0 dB / R -inf dB");
  UpdateWindow(meters[0]);
  HDC dc = GetDC(meters[0]);
  RECT m;
  GetClientRect(meters[0], &m);
  EXPECT_EQ(GetPixel(dc, 20, 6), RGB(40, 200, 70));          // the left bar lit at its start,
  EXPECT_EQ(GetPixel(dc, m.right - 4, 6), RGB(24, 24, 24));  // dark near +6 dB
  EXPECT_EQ(GetPixel(dc, 20, m.bottom - 6), RGB(24, 24, 24)); // the right bar dark
  ReleaseDC(meters[0], dc);

  EXPECT_EQ(dispatch(e, effEditClose), 1);
  EXPECT_FALSE(IsWindow(editor));
}

TEST_F(GainPanHost, ClosingTheEffectTakesItsEditorAndTheDllCanComeBack) {
  AEffect* e = make();
  ASSERT_NE(e, nullptr);
  HWND host = host_window();
  ASSERT_EQ(dispatch(e, effEditOpen, 0, 0, host), 1);
  HWND editor = FindWindowExA(host, nullptr, "GainPanEditor", nullptr);
  ASSERT_TRUE(IsWindow(editor));
  // A host that takes its window down before effEditClose: the effect
  // forgets the editor, and a new one opens.
  DestroyWindow(editor);
  dispatch(e, effEditIdle);
  EXPECT_EQ(dispatch(e, effEditClose), 1);
  ASSERT_EQ(dispatch(e, effEditOpen, 0, 0, host), 1);
  editor = FindWindowExA(host, nullptr, "GainPanEditor", nullptr);
  ASSERT_TRUE(IsWindow(editor));
  close(e);
  EXPECT_FALSE(IsWindow(editor));
  // Freed and loaded again, its window classes are registered afresh.
  FreeLibrary(module);
  module = LoadLibraryA(host_path(GAIN_PAN_DLL).c_str());
  ASSERT_NE(module, nullptr);
  entry = reinterpret_cast<VstEntryProc>(reinterpret_cast<void*>(GetProcAddress(module, "VSTPluginMain")));
  e = make();
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(dispatch(e, effEditOpen, 0, 0, host), 1);
  editor = FindWindowExA(host, nullptr, "GainPanEditor", nullptr);
  ASSERT_TRUE(IsWindow(editor));
  SendMessageA(editor, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 0),
               reinterpret_cast<LPARAM>(FindWindowExA(editor, nullptr, TRACKBAR_CLASSA, nullptr)));
  dispatch(e, effEditClose);
}

}  // namespace
