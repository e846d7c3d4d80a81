// A filter that records how the host called it: where its first argument
// sat on the stack, and the records it got. Built for the test host's own
// tests only.
#include <windows.h>
#include <stdint.h>

#include "../../sdk/host_filter.h"

extern "C" {
__declspec(dllexport) uint32_t probe_arg_misalign = 0xFFFFFFFF;  // address of fp mod 16 at func_proc
__declspec(dllexport) int probe_audio_n = 0, probe_audio_ch = 0, probe_frame = -1;
__declspec(dllexport) int probe_file_info_ok = 0, probe_audio_rate = 0;
__declspec(dllexport) char probe_load_name[1024];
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
  FILE_INFO fi = {};
  probe_file_info_ok = fp->exfunc->get_file_info(fpip->editp, &fi);
  probe_audio_rate = fi.audio_rate;
  probe_load_name[0] = 0;
  char filter[] = "VST (*.dll)\0*.dll\0";
  if (!fp->exfunc->dlg_get_load_name(probe_load_name, filter, nullptr)) strcpy(probe_load_name, "-");
  for (int i = 0; i < fpip->audio_n * fpip->audio_ch; ++i) fpip->audiop[i] = static_cast<short>(-fpip->audiop[i]);
  return TRUE;
}

BOOL __cdecl func_init(FILTER*) { return TRUE; }
BOOL __cdecl func_exit(FILTER*) { return TRUE; }

BOOL __cdecl project_save(FILTER*, void*, void* data, int* size) {
  *size = sizeof saved;
  if (data) memcpy(data, saved, sizeof saved);
  return TRUE;
}

BOOL __cdecl project_load(FILTER*, void*, void* data, int size) {
  if (size != sizeof saved) return FALSE;
  memcpy(saved, data, sizeof saved);
  return TRUE;
}

FILTER_DLL table = {FILTER_FLAG_AUDIO_FILTER, 0, 0, name, 2, track_names, track_def, track_s, track_e,
                    2, check_names, check_def, func_proc, func_init, func_exit, nullptr, nullptr,
                    nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, project_load, project_save, nullptr, nullptr, {0, 0}};

}  // namespace

extern "C" __declspec(dllexport) FILTER_DLL* __cdecl GetFilterTable() { return &table; }
