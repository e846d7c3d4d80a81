#include "filter_host.h"

#include <string.h>

#include "aligned_call.h"
#include "host_failure.h"

HostScript host_script;

namespace {

BOOL __cdecl host_get_file_info(void* editp, FILE_INFO* fip) {
  ++host_script.file_info_calls;
  host_script.last_editp = editp;
  if (!host_script.file_info_ok || !fip) return FALSE;
  memset(fip, 0, sizeof *fip);
  fip->audio_rate = host_script.audio_rate;
  fip->audio_ch = 2;
  return TRUE;
}

BOOL __cdecl host_dlg_get_load_name(LPSTR name, LPSTR filter, LPSTR def) {
  ++host_script.load_name_calls;
  host_script.load_filter = filter ? filter : "";
  (void)def;
  if (!host_script.load_chosen || !name) return FALSE;
  // The host's buffer is 1024 bytes.
  strncpy(name, host_script.load_name.c_str(), 1023);
  name[1023] = 0;
  return TRUE;
}

EXFUNC make_exfunc() {
  EXFUNC e;
  memset(&e, 0, sizeof e);
  e.get_file_info = host_get_file_info;
  e.dlg_get_load_name = host_dlg_get_load_name;
  return e;
}

std::vector<std::pair<HWND, OwnerMessage>> owner_log;

bool logged(UINT m) {
  return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_SYSKEYDOWN ||
         m == WM_SYSKEYUP || m == WM_COMMAND || (m >= WM_FILTER_UPDATE && m <= WM_FILTER_EXIT);
}

LRESULT CALLBACK main_window_proc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  if (logged(m)) owner_log.push_back({hwnd, OwnerMessage{m, wp, lp}});
  return DefWindowProcA(hwnd, m, wp, lp);
}

// The editor hands every message of a filter's window to its func_WndProc.
LRESULT CALLBACK filter_window_proc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  auto* obj = reinterpret_cast<FilterObject*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (obj && obj->fp()->func_WndProc) {
    BOOL r = plugin_call(obj->fp()->func_WndProc, hwnd, m, wp, lp, obj->editp, obj->fp());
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
  return hwnd;
}

}  // namespace

EXFUNC host_exfunc = make_exfunc();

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
  fp->hwnd = obj.window;
  return true;
}

void destroy_filter_object(FilterObject& obj) {
  if (obj.window) DestroyWindow(obj.window);
  delete obj.record;
  obj = FilterObject{};
}

BOOL filter_init(FilterObject& obj) {
  FILTER* fp = obj.fp();
  BOOL r = fp->func_init ? plugin_call(fp->func_init, fp) : FALSE;
  // Window messages flow only once the filter is initialised.
  SetWindowLongPtrA(obj.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&obj));
  return r;
}

BOOL filter_exit(FilterObject& obj) {
  FILTER* fp = obj.fp();
  SetWindowLongPtrA(obj.window, GWLP_USERDATA, 0);
  return fp->func_exit ? plugin_call(fp->func_exit, fp) : FALSE;
}

BOOL filter_update(FilterObject& obj, int status) {
  FILTER* fp = obj.fp();
  return fp->func_update ? plugin_call(fp->func_update, fp, status) : FALSE;
}

BOOL filter_proc_audio(FilterObject& obj, int16_t* audio, int n, int ch, int frame, int frame_n) {
  FILTER* fp = obj.fp();
  if (!fp->func_proc) return FALSE;
  FILTER_PROC_INFO fpi;
  memset(&fpi, 0, sizeof fpi);
  fpi.audiop = audio;
  fpi.audio_n = n;
  fpi.audio_ch = ch;
  fpi.frame = frame;
  fpi.frame_n = frame_n;
  fpi.editp = obj.editp;
  return plugin_call(fp->func_proc, fp, &fpi);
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

ProjectBytes filter_project_save(FilterObject& obj) {
  ProjectBytes out;
  FILTER* fp = obj.fp();
  if (!fp->func_project_save) return out;
  int size = 0;
  if (!plugin_call(fp->func_project_save, fp, obj.editp, static_cast<void*>(nullptr), &size)) return out;
  if (size < 0) return out;
  out.data.assign(static_cast<size_t>(size), 0);
  int size2 = size;
  out.ok = plugin_call(fp->func_project_save, fp, obj.editp, static_cast<void*>(out.data.data()), &size2);
  if (size2 >= 0 && size2 < size) out.data.resize(static_cast<size_t>(size2));
  return out;
}

BOOL filter_project_load(FilterObject& obj, const std::vector<uint8_t>& data) {
  FILTER* fp = obj.fp();
  if (!fp->func_project_load) return FALSE;
  std::vector<uint8_t> copy = data;  // the host's buffer, not the test's
  return plugin_call(fp->func_project_load, fp, obj.editp, static_cast<void*>(copy.data()),
                     static_cast<int>(copy.size()));
}

// Not written yet: fail the test loudly rather than pretend.
BOOL filter_shutdown(FilterObject&) { host_fatal("filter_shutdown: not yet implemented"); }
HostProject host_project_save(FilterObject&) { host_fatal("host_project_save: not yet implemented"); }
BOOL host_project_load(FilterObject&, const HostProject&, ExDataOrder) {
  host_fatal("host_project_load: not yet implemented");
}
