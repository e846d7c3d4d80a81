// A filter that records how the host called it: where its first argument
// sat on the stack, the records it got, the order of its shut-down, and
// what its ex_data held when its project was loaded. Built for the test
// host's own tests only.
#include <windows.h>
#include <stdint.h>

#include "../../sdk/host_filter.h"
#include "guard_check.h"

extern "C" {
__declspec(dllexport) uint32_t probe_arg_misalign = 0xFFFFFFFF;  // address of fp mod 16 at func_proc
__declspec(dllexport) int probe_audio_n = 0, probe_audio_ch = 0, probe_frame = -1;
__declspec(dllexport) int probe_file_info_ok = 0, probe_audio_rate = 0;
__declspec(dllexport) char probe_load_name[1024];
__declspec(dllexport) int probe_ex_data[2] = {1, 2};  // ex_data_ptr, kept by the host
__declspec(dllexport) int probe_ex_at_load = -1;      // probe_ex_data[0] in func_project_load
__declspec(dllexport) char probe_log[16] = "";        // X: WM_FILTER_EXIT, E: func_exit
// Whether a guard page follows the audio block, the FILTER_PROC_INFO, the
// project data buffer of func_project_save and of func_project_load.
__declspec(dllexport) int probe_guarded[4] = {-1, -1, -1, -1};
}

namespace {

char name[] = "probe";
char cap[] = "t";
LPSTR track_names[] = {cap, cap};
int track_def[] = {5, -3};
int track_s[] = {0, -10};
int track_e[] = {10, 10};
LPSTR check_names[] = {cap, cap};
int check_def[] = {1, -1};
int saved[4] = {11, 22, 33, 44};

__attribute__((noinline)) BOOL __cdecl func_proc(FILTER* fp, FILTER_PROC_INFO* fpip) {
  probe_arg_misalign = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&fp) % 16);
  probe_audio_n = fpip->audio_n;
  probe_audio_ch = fpip->audio_ch;
  probe_frame = fpip->frame;
  probe_guarded[0] = guard_follows(fpip->audiop + fpip->audio_n * fpip->audio_ch);
  probe_guarded[1] = guard_follows(fpip + 1);
  FILE_INFO fi = {};
  probe_file_info_ok = fp->exfunc->get_file_info(fpip->editp, &fi);
  probe_audio_rate = fi.audio_rate;
  probe_load_name[0] = 0;
  char filter[] = "VST (*.dll)\0*.dll\0";
  char def[] = "Z:\\fx\\default.dll";
  if (!fp->exfunc->dlg_get_load_name(probe_load_name, filter, def)) strcpy(probe_load_name, "-");
  for (int i = 0; i < fpip->audio_n * fpip->audio_ch; ++i) fpip->audiop[i] = static_cast<short>(-fpip->audiop[i]);
  return TRUE;
}

BOOL __cdecl func_init(FILTER*) { return TRUE; }
void log_event(char c) {
  size_t n = strlen(probe_log);
  if (n + 1 < sizeof probe_log) probe_log[n] = c, probe_log[n + 1] = 0;
}

BOOL __cdecl func_exit(FILTER*) {
  log_event('E');
  return TRUE;
}

BOOL __cdecl func_WndProc(HWND, UINT m, WPARAM, LPARAM, void*, FILTER*) {
  if (m == WM_FILTER_EXIT) log_event('X');
  return FALSE;
}

BOOL __cdecl project_save(FILTER*, void*, void* data, int* size) {
  *size = sizeof saved;
  if (data) memcpy(data, saved, sizeof saved);
  if (data) probe_guarded[2] = guard_follows(static_cast<char*>(data) + sizeof saved);
  return TRUE;
}

BOOL __cdecl project_load(FILTER*, void*, void* data, int size) {
  probe_ex_at_load = probe_ex_data[0];
  probe_guarded[3] = guard_follows(static_cast<char*>(data) + size);
  if (size != sizeof saved) return FALSE;
  memcpy(saved, data, sizeof saved);
  return TRUE;
}

FILTER_DLL table = {FILTER_FLAG_AUDIO_FILTER | FILTER_FLAG_EX_DATA, 0, 0, name, 2, track_names, track_def,
                    track_s, track_e, 2, check_names, check_def, func_proc, func_init, func_exit, nullptr,
                    func_WndProc, nullptr, nullptr, probe_ex_data, sizeof probe_ex_data, nullptr, nullptr,
                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, project_load, project_save,
                    nullptr, nullptr, {0, 0}};

}  // namespace

extern "C" __declspec(dllexport) FILTER_DLL* __cdecl GetFilterTable() { return &table; }
