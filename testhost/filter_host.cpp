#include "filter_host.h"

#include <string.h>

#include <algorithm>

#include "aligned_call.h"
#include "guarded_buffer.h"
#include "host_failure.h"
#include "modal_script.h"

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

constexpr int project_size_limit = 64 << 20;  // larger is a wrong size, not a project
constexpr size_t load_name_size = 1024;  // what the editor may write into name
constexpr size_t filter_text_limit = 64 * 1024;

// Every byte of a double-zero list before its double zero; false when no
// double zero comes within the limit.
bool double_zero_text(const char* s, std::string& out) {
  for (size_t k = 0; k + 1 < filter_text_limit; ++k)
    if (s[k] == 0 && (k == 0 || s[k + 1] == 0)) {
      out.assign(s, k);
      return true;
    }
  return false;
}

bool writable(void* p, size_t n) {
  auto a = reinterpret_cast<uintptr_t>(p), end = a + n;
  while (a < end) {
    MEMORY_BASIC_INFORMATION mi;
    if (!VirtualQuery(reinterpret_cast<void*>(a), &mi, sizeof mi) || mi.State != MEM_COMMIT ||
        !(mi.Protect & (PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) ||
        (mi.Protect & PAGE_GUARD))
      return false;
    a = reinterpret_cast<uintptr_t>(mi.BaseAddress) + mi.RegionSize;
  }
  return true;
}

BOOL __cdecl host_dlg_get_load_name(LPSTR name, LPSTR filter, LPSTR def) {
  ++host_script.load_name_calls;
  host_script.load_filter.clear();
  if (filter && !double_zero_text(filter, host_script.load_filter))
    host_fail("dlg_get_load_name: the filter text has no double zero in its first 64 KiB");
  host_script.load_default_null = def == nullptr;
  host_script.load_default = def ? def : "";
  if (!name) {
    host_fail("dlg_get_load_name: null name buffer");
    return FALSE;
  }
  // The editor may fill all of its 1024 bytes; a smaller buffer of the
  // plug-in's is a fault even when this name happens to fit.
  if (!writable(name, load_name_size))
    host_fail("dlg_get_load_name: the name buffer is not 1024 writable bytes");
  if (!host_script.load_chosen) return FALSE;
  size_t n = std::min(host_script.load_name.size(), load_name_size - 1);
  memcpy(name, host_script.load_name.data(), n);
  name[n] = 0;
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
  modal_mark_host_window(obj.window);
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

// The block and the FILTER_PROC_INFO are copied into guarded buffers of
// exactly their size, and the samples copied back after the call.
BOOL filter_proc_audio(FilterObject& obj, int16_t* audio, int n, int ch, int frame, int frame_n) {
  FILTER* fp = obj.fp();
  if (!fp->func_proc) return FALSE;
  size_t bytes = n > 0 && ch > 0 ? static_cast<size_t>(n) * static_cast<size_t>(ch) * sizeof(int16_t) : 0;
  GuardedBuffer block, info;
  if (!guarded_alloc(block, bytes, "audio block") || !guarded_alloc(info, sizeof(FILTER_PROC_INFO), "FILTER_PROC_INFO"))
    host_fatal("filter_proc_audio: out of memory for the guarded audio block");
  if (audio && bytes) memcpy(block.data, audio, bytes);
  auto* fpi = reinterpret_cast<FILTER_PROC_INFO*>(info.data);
  memset(fpi, 0, sizeof *fpi);
  fpi->audiop = audio ? reinterpret_cast<short*>(block.data) : nullptr;
  fpi->audio_n = n;
  fpi->audio_ch = ch;
  fpi->frame = frame;
  fpi->frame_n = frame_n;
  fpi->editp = obj.editp;
  BOOL r = plugin_call_as("func_proc", fp->func_proc, fp, fpi);
  if (audio && bytes) memcpy(audio, block.data, bytes);
  guarded_free(info);
  guarded_free(block);
  return r;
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

// Size query with no buffer, then the data into a guarded buffer of
// exactly the size asked for.
ProjectBytes filter_project_save(FilterObject& obj) {
  ProjectBytes out;
  FILTER* fp = obj.fp();
  if (!fp->func_project_save) return out;
  int size = 0;
  if (!plugin_call_as("func_project_save", fp->func_project_save, fp, obj.editp, static_cast<void*>(nullptr), &size))
    return out;
  if (size < 0 || size > project_size_limit) {
    host_fail("func_project_save: asked for a buffer of " + std::to_string(size) + " bytes");
    return out;
  }
  GuardedBuffer buf;
  if (!guarded_alloc(buf, static_cast<size_t>(size), "project data buffer"))
    host_fatal("func_project_save: out of memory for the guarded project data buffer");
  memset(buf.data, 0, buf.size);
  int size2 = size;
  out.ok = plugin_call_as("func_project_save", fp->func_project_save, fp, obj.editp, static_cast<void*>(buf.data), &size2);
  if (size2 > size) host_fail("func_project_save: answered a larger size than the buffer it asked for");
  size_t got = size2 >= 0 && size2 < size ? static_cast<size_t>(size2) : static_cast<size_t>(size);
  out.data.assign(buf.data, buf.data + got);
  guarded_free(buf);
  return out;
}

BOOL filter_project_load(FilterObject& obj, const std::vector<uint8_t>& data) {
  FILTER* fp = obj.fp();
  if (!fp->func_project_load) return FALSE;
  GuardedBuffer buf;  // the host's buffer, not the test's
  if (!guarded_alloc(buf, data.size(), "project data buffer"))
    host_fatal("func_project_load: out of memory for the guarded project data buffer");
  if (!data.empty()) memcpy(buf.data, data.data(), data.size());
  BOOL r = plugin_call_as("func_project_load", fp->func_project_load, fp, obj.editp, static_cast<void*>(buf.data),
                          static_cast<int>(data.size()));
  guarded_free(buf);
  return r;
}

namespace {

// The ex_data the record names, or false (and a failure) when a table
// that asks for it names none.
bool ex_data_area(FilterObject& obj, uint8_t*& p, size_t& n) {
  FILTER* fp = obj.fp();
  if (!(fp->flag & FILTER_FLAG_EX_DATA)) return false;
  if (!fp->ex_data_ptr || fp->ex_data_size <= 0) {
    host_fail("FILTER_FLAG_EX_DATA set but ex_data_ptr or ex_data_size is empty");
    return false;
  }
  p = static_cast<uint8_t*>(fp->ex_data_ptr);
  n = static_cast<size_t>(fp->ex_data_size);
  return true;
}

void write_ex_data(FilterObject& obj, const std::vector<uint8_t>& kept) {
  uint8_t* p = nullptr;
  size_t n = 0;
  if (!ex_data_area(obj, p, n)) return;
  if (kept.size() != n) host_fail("ex_data_size differs from the size kept with the project");
  memcpy(p, kept.data(), std::min(n, kept.size()));
}

}  // namespace

HostProject host_project_save(FilterObject& obj) {
  HostProject out;
  out.project = filter_project_save(obj);
  uint8_t* p = nullptr;
  size_t n = 0;
  if (ex_data_area(obj, p, n)) out.ex_data.assign(p, p + n);
  return out;
}

BOOL host_project_load(FilterObject& obj, const HostProject& project, ExDataOrder order) {
  if (order == ExDataOrder::before_load) write_ex_data(obj, project.ex_data);
  BOOL r = TRUE;
  if (obj.fp()->func_project_load) r = filter_project_load(obj, project.project.data);
  else if (!project.project.data.empty()) r = FALSE;
  if (order == ExDataOrder::after_load) write_ex_data(obj, project.ex_data);
  return r;
}
