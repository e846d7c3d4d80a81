// gdiplus.dll for the writer's GDI+ tests (see fake_gdiplus.h). Same
// compiler and run time as the test program, so the records may hold
// std::string and std::vector across the boundary.
#include <windows.h>

#include <stdint.h>
#include <string.h>

#include "../../stillwick/gdiplus_flat.h"
#include "fake_gdiplus.h"

namespace {

// Shared by all the entry points below: the script decides what they return, the log gathers their
// calls in order.
FakeGdiplusScript script;
std::vector<FakeGdiplusCall> log;

// Holds the caller's pixel pointer without copying, so that memory must stay valid until the last
// save.
struct FakeBitmap {
  int w, h, stride;
  const uint8_t* scan0;
};

// Leaves path and pixels empty; only a save fills them, and it pushes its own entry.
void record(const char* what, std::vector<int> args = {}) { log.push_back({what, std::move(args), {}, {}}); }

// The list as GDI+ lays it out: the records first, their texts behind them.
std::vector<uint8_t> encoder_list() {
  size_t n = script.encoders.size();
  // Each text takes its length plus a terminator: "image/bmp" needs 10 WCHARs, 20 bytes.
  size_t bytes = n * sizeof(ImageCodecInfo);
  for (const std::wstring& m : script.encoders) bytes += (m.size() + 1) * sizeof(WCHAR);
  std::vector<uint8_t> block(bytes, 0);
  WCHAR* text = reinterpret_cast<WCHAR*>(block.data() + n * sizeof(ImageCodecInfo));
  for (size_t k = 0; k < n; ++k) {
    ImageCodecInfo* info = reinterpret_cast<ImageCodecInfo*>(block.data()) + k;
    memset(&info->Clsid, 0, sizeof info->Clsid);
    // The class differs only in this byte, 1 for the first encoder and 2 for the second, so a
    // logged save shows which one was picked.
    reinterpret_cast<uint8_t*>(&info->Clsid)[0] = static_cast<uint8_t>(k + 1);
    memcpy(text, script.encoders[k].c_str(), (script.encoders[k].size() + 1) * sizeof(WCHAR));
    // Points into this block's own storage, so a copy of the bytes elsewhere needs its pointers
    // adjusted.
    info->MimeType = text;
    text += script.encoders[k].size() + 1;
  }
  return block;
}

}  // namespace

extern "C" {

GpStatus WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void* output) {
  // Logged before the scripted status is returned, so a failed startup shows up too.
  record("startup", {static_cast<int>(input->GdiplusVersion), input->DebugEventCallback != nullptr,
                     input->SuppressBackgroundThread, input->SuppressExternalCodecs, output != nullptr});
  *token = 0x5a5a;
  return script.startup_status;
}

void WINAPI GdiplusShutdown(ULONG_PTR token) { record("shutdown", {static_cast<int>(token)}); }

GpStatus WINAPI GdipCreateBitmapFromScan0(INT w, INT h, INT stride, INT format, BYTE* scan0, GpImage** bitmap) {
  record("bitmap", {w, h, stride, format, scan0 != nullptr});
  // On a scripted failure nothing is allocated and *bitmap is left unwritten.
  if (script.bitmap_status) return script.bitmap_status;
  *bitmap = reinterpret_cast<GpImage*>(new FakeBitmap{w, h, stride, scan0});
  return 0;
}

GpStatus WINAPI GdipGetImageEncodersSize(UINT* count, UINT* bytes) {
  record("encoders_size");
  *count = static_cast<UINT>(script.encoders.size());
  *bytes = script.encoders.empty() ? 0 : static_cast<UINT>(encoder_list().size());
  return 0;
}

GpStatus WINAPI GdipGetImageEncoders(UINT count, UINT bytes, ImageCodecInfo* encoders) {
  record("encoders", {static_cast<int>(count), static_cast<int>(bytes)});
  // Built afresh from the script, so its size equals the one GdipGetImageEncodersSize reported as
  // long as the script hasn't changed in between.
  std::vector<uint8_t> block = encoder_list();
  if (count != script.encoders.size() || bytes != block.size()) return 2;  // InvalidParameter
  // The texts must point into the caller's buffer: move them there.
  memcpy(encoders, block.data(), bytes);
  // The copied MimeType pointers still lead into the local block, which is freed on return. Adding
  // the distance between the two buffers makes each lead to the same text in the caller's copy.
  ptrdiff_t moved = reinterpret_cast<uint8_t*>(encoders) - block.data();
  for (UINT k = 0; k < count; ++k)
    encoders[k].MimeType = reinterpret_cast<const WCHAR*>(reinterpret_cast<const uint8_t*>(encoders[k].MimeType) + moved);
  return 0;
}

GpStatus WINAPI GdipSaveImageToFile(GpImage* image, const WCHAR* path, const CLSID* encoder, const void* parameters) {
  FakeBitmap* b = reinterpret_cast<FakeBitmap*>(image);
  // Copies stride x h bytes at this moment, so the log keeps the picture even if the caller reuses
  // or frees its buffer. The entry is made whatever status the script returns.
  log.push_back({"save", {reinterpret_cast<const uint8_t*>(encoder)[0], parameters != nullptr}, path,
                 std::vector<uint8_t>(b->scan0, b->scan0 + static_cast<size_t>(b->stride) * b->h)});
  return script.save_status;
}

GpStatus WINAPI GdipDisposeImage(GpImage* image) {
  record("dispose");
  // Frees the record made by GdipCreateBitmapFromScan0 but not the pixels, which belong to the
  // caller.
  delete reinterpret_cast<FakeBitmap*>(image);
  return 0;
}

__declspec(dllexport) void fake_gdiplus_set_script(const FakeGdiplusScript* s) {
  // Taken by value, so the caller's script need not outlive this call.
  script = *s;
  log.clear();
}

// Hands out the live log, not a snapshot: later calls append to it, which may move its entries,
// and setting a script empties it.
__declspec(dllexport) const std::vector<FakeGdiplusCall>* fake_gdiplus_log() { return &log; }

}  // extern "C"
