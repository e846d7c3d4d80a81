// Filter objects and the editor's calls into them: the record, the main
// and settings windows, init, exit, updates, audio blocks and messages.
#include "filter_host.h"

#include <string.h>

#include "aligned_call.h"
#include "guarded_buffer.h"
#include "host_failure.h"
#include "modal_script.h"
#include "modal_watch.h"

namespace {

std::vector<std::pair<HWND, OwnerMessage>> owner_log;

bool logged(UINT m) {
  return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_SYSKEYDOWN ||
         m == WM_SYSKEYUP || m == WM_COMMAND || (m >= WM_FILTER_UPDATE && m <= WM_FILTER_EXIT);
}

LRESULT CALLBACK main_window_proc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  modal_check_host_modes(hwnd, m);
  if (logged(m)) owner_log.push_back({hwnd, OwnerMessage{m, wp, lp}});
  return DefWindowProcA(hwnd, m, wp, lp);
}

// The editor hands every message of a filter's window to its func_WndProc.
LRESULT CALLBACK filter_window_proc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  modal_check_host_modes(hwnd, m);
  auto* obj = reinterpret_cast<FilterObject*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (obj && obj->fp()->func_WndProc) {
    BOOL r = plugin_call_as("func_WndProc", obj->fp()->func_WndProc, hwnd, m, wp, lp, obj->editp, obj->fp());
    SetPropA(hwnd, "answer", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(r)));
  }
  return DefWindowProcA(hwnd, m, wp, lp);
}

HWND main_window() {
  static HWND hwnd = nullptr;
  if (hwnd) return hwnd;
  HINSTANCE inst = GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = main_window_proc;
  wc.hInstance = inst;
  wc.lpszClassName = "TestHostMain";
  RegisterClassA(&wc);
  wc.lpfnWndProc = filter_window_proc;
  wc.lpszClassName = "TestHostFilter";
  RegisterClassA(&wc);
  hwnd = CreateWindowExA(0, "TestHostMain", "test host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                         nullptr, nullptr, inst, nullptr);
  modal_mark_host_window(hwnd);
  return hwnd;
}

}  // namespace

std::string filter_text(const char* s) { return s ? s : "<null>"; }

bool create_filter_object(FilterObject& obj, const PluginDll& dll) {
  obj = FilterObject{};
  if (!dll.table) return false;
  auto* rec = new HostFilterRecord;
  memcpy(&rec->fp, dll.table, sizeof(FILTER));
  memset(rec->host_tail, 0xA5, sizeof rec->host_tail);
  obj.record = rec;
  FILTER* fp = &rec->fp;
  obj.track.assign(fp->track_n > 0 ? fp->track_n : 1, 0);
  obj.check.assign(fp->check_n > 0 ? fp->check_n : 1, 0);
  for (int i = 0; i < fp->track_n; ++i) obj.track[i] = fp->track_default ? fp->track_default[i] : 0;
  // A check whose default is -1 is a button; its value reads 0.
  for (int i = 0; i < fp->check_n; ++i)
    obj.check[i] = fp->check_default && fp->check_default[i] > 0 ? 1 : 0;
  fp->track = obj.track.data();
  fp->check = obj.check.data();
  fp->exfunc = &host_exfunc;
  fp->dll_hinst = dll.module;
  obj.editp = &obj;  // any stable non-null handle
  obj.owner = main_window();
  obj.window = CreateWindowExA(0, "TestHostFilter", fp->name, WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                               obj.owner, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!obj.window) {
    destroy_filter_object(obj);
    return false;
  }
  modal_mark_host_window(obj.window);
  fp->hwnd = obj.window;
  return true;
}

void destroy_filter_object(FilterObject& obj) {
  guarded_free(obj.audio_block);
  guarded_free(obj.proc_info);
  if (obj.window) DestroyWindow(obj.window);
  delete obj.record;
  obj = FilterObject{};
}

BOOL filter_init(FilterObject& obj) {
  FILTER* fp = obj.fp();
  BOOL r = fp->func_init ? plugin_call_as("func_init", fp->func_init, fp) : FALSE;
  // Window messages flow only once the filter is initialised.
  SetWindowLongPtrA(obj.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&obj));
  return r;
}

BOOL filter_exit(FilterObject& obj) {
  if (!obj.record) return FALSE;
  FILTER* fp = obj.fp();
  SetWindowLongPtrA(obj.window, GWLP_USERDATA, 0);
  return fp->func_exit ? plugin_call_as("func_exit", fp->func_exit, fp) : FALSE;
}

BOOL filter_shutdown(FilterObject& obj) {
  filter_send_message(obj, WM_FILTER_EXIT, 0, 0);
  return filter_exit(obj);
}

BOOL filter_update(FilterObject& obj, int status) {
  FILTER* fp = obj.fp();
  return fp->func_update ? plugin_call_as("func_update", fp->func_update, fp, status) : FALSE;
}

namespace {

// func_proc on bytes of samples at audiop (null for no samples), with the
// object's kept FILTER_PROC_INFO.
BOOL call_proc(FilterObject& obj, int16_t* audiop, int n, int ch, int frame, int frame_n) {
  if (!obj.proc_info.base && !guarded_alloc(obj.proc_info, sizeof(FILTER_PROC_INFO), "FILTER_PROC_INFO"))
    host_fatal("filter_proc_audio: out of memory for the guarded FILTER_PROC_INFO");
  auto* fpi = reinterpret_cast<FILTER_PROC_INFO*>(obj.proc_info.data);
  memset(fpi, 0, sizeof *fpi);
  fpi->audiop = audiop;
  fpi->audio_n = n;
  fpi->audio_ch = ch;
  fpi->frame = frame;
  fpi->frame_n = frame_n;
  fpi->editp = obj.editp;
  return plugin_call_as("func_proc", obj.fp()->func_proc, obj.fp(), fpi);
}

size_t block_bytes(int n, int ch) {
  return n > 0 && ch > 0 ? static_cast<size_t>(n) * static_cast<size_t>(ch) * sizeof(int16_t) : 0;
}

}  // namespace

// The block is copied into the object's kept guarded buffer, and the
// samples copied back after the call. A block longer than the buffer's
// pages hold replaces it with one its size.
BOOL filter_proc_audio(FilterObject& obj, int16_t* audio, int n, int ch, int frame, int frame_n) {
  if (!obj.fp()->func_proc) return FALSE;
  size_t bytes = block_bytes(n, ch);
  GuardedBuffer& block = obj.audio_block;
  if (!guarded_refit(block, bytes)) {
    guarded_free(block);
    if (!guarded_alloc(block, bytes, "audio block")) host_fatal("filter_proc_audio: out of memory for the guarded audio block");
  }
  uint8_t* at = block.data;  // bytes long, just before the guard page
  if (audio && bytes) memcpy(at, audio, bytes);
  BOOL r = call_proc(obj, audio ? reinterpret_cast<int16_t*>(at) : nullptr, n, ch, frame, frame_n);
  if (audio && bytes) memcpy(audio, at, bytes);
  return r;
}

BOOL filter_proc_audio_in_place(FilterObject& obj, GuardedBuffer& block, int n, int ch, int frame, int frame_n) {
  if (!obj.fp()->func_proc) return FALSE;
  if (!block.base || block.poisoned || block.size != block_bytes(n, ch))
    host_fatal("filter_proc_audio_in_place: the block buffer does not hold exactly this block");
  return call_proc(obj, reinterpret_cast<int16_t*>(block.data), n, ch, frame, frame_n);
}

BOOL filter_send_message(FilterObject& obj, UINT message, WPARAM wparam, LPARAM lparam) {
  RemovePropA(obj.window, "answer");
  SendMessageA(obj.window, message, wparam, lparam);
  return static_cast<BOOL>(reinterpret_cast<INT_PTR>(GetPropA(obj.window, "answer")));
}

std::vector<OwnerMessage> pump_owner_messages(FilterObject& obj) {
  MSG msg;
  // No TranslateMessage: the log shows what was posted, not the characters
  // the editor's own loop would make of it.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  std::vector<OwnerMessage> out;
  std::vector<std::pair<HWND, OwnerMessage>> rest;
  for (auto& e : owner_log) {
    if (e.first == obj.owner) out.push_back(e.second);
    else rest.push_back(e);
  }
  owner_log.swap(rest);
  return out;
}
