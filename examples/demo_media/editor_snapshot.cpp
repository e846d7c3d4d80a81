/*
 * Acts as a minimal VST 2 host for one effect: opens it, sets three parameters, attaches its
 * editor to a visible window and saves a copy of that window. The order matters. The effect is
 * opened, given its sample rate and switched on before it processes sound; the sound comes before
 * the repaint rounds so that the meter has something to show; and the pixels are grabbed while the
 * editor is still open. Closing then runs in reverse: editor, processing, effect.
 */
#include "editor_snapshot.h"

#include <windows.h>
#include <math.h>

#include <vector>

#include "../../sdk/vst2.h"
#include "picture.h"

namespace {

VstIntPtr __cdecl host_callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

void pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// The window's client pixels, read back through a 32-bit DIB section.
bool grab(HWND window, Picture& out) {
  RECT r;
  GetClientRect(window, &r);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = r.right;
  bi.bmiHeader.biHeight = -r.bottom;  // top row first
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = GetDC(window);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib) return false;
  HGDIOBJ old = SelectObject(dc, dib);
  BitBlt(dc, 0, 0, r.right, r.bottom, screen, 0, 0, SRCCOPY);
  // GDI may batch its calls, so the copy has to be flushed before bits is read directly.
  GdiFlush();
  out = make_picture(r.right, r.bottom, Rgba{0, 0, 0, 255});
  const uint8_t* p = static_cast<const uint8_t*>(bits);
  // The DIB stores blue, green, red and an unused byte, so the order is swapped and alpha is set
  // to 255. At 4 bytes a pixel the rows need no padding, which lets one index run over the whole
  // image.
  for (size_t i = 0; i < out.px.size(); ++i) out.px[i] = Rgba{p[4 * i + 2], p[4 * i + 1], p[4 * i], 255};
  // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
  ReleaseDC(window, screen);
  return true;
}

}  // namespace

bool snapshot_editor(const std::string& effect_dll, const std::string& out_png) {
  HMODULE module = LoadLibraryA(windows_path(effect_dll).c_str());
  if (!module) return false;
  auto entry = reinterpret_cast<VstEntryProc>(reinterpret_cast<void*>(GetProcAddress(module, "VSTPluginMain")));
  AEffect* e = entry ? entry(host_callback) : nullptr;
  if (!e || !(e->flags & effFlagsHasEditor)) return false;
  e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
  e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
  e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
  e->setParameter(e, 0, 0.75f);   // GainPan: -6.0 dB,
  e->setParameter(e, 1, 0.65f);   // R30,
  e->setParameter(e, 2, 0.625f);  // width 125 %

  ERect* rect = nullptr;
  e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0.0f);
  const int w = rect ? rect->right - rect->left : 400, h = rect ? rect->bottom - rect->top : 200;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "EditorSnapshotHost";
  RegisterClassA(&wc);
  RECT frame = {0, 0, w, h};
  // Grows the rectangle by the border and title bar, so that the client area, which is what grab
  // reads, is meant to come out w by h.
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  HWND host = CreateWindowExA(0, wc.lpszClassName, "GainPan", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, wc.hInstance,
                              nullptr);
  if (!host || !e->dispatcher(e, effEditOpen, 0, 0, host, 0.0f)) return false;
  // A block of a loud left and a quieter right channel for the meter.
  std::vector<float> l(4800), r(4800);
  for (size_t i = 0; i < l.size(); ++i) {
    l[i] = static_cast<float>(0.9 * sin(i * 0.05));
    r[i] = static_cast<float>(0.3 * sin(i * 0.07));
  }
  float* ins[2] = {l.data(), r.data()};
  e->processReplacing(e, ins, ins, static_cast<VstInt32>(l.size()));
  e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.0f);
  for (int i = 0; i < 5; ++i) {
    pump();
    // RDW_ALLCHILDREN reaches child windows the editor may have made inside host, and
    // RDW_UPDATENOW has them painted before the call returns.
    RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(20);
  }
  Picture shot;
  const bool ok = grab(host, shot) && save_png(out_png, shot);
  e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f);
  e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
  e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
  return ok;
}
