// An audio filter that misuses a host service from its 20th block on: it
// asks dlg_get_load_name for a file name with no buffer. The test host
// ends the run (exit 3) by its normal failure path, ExitProcess, while
// plughost's file thread may be reading or writing: the run must still end.
#include <windows.h>

#include "../../sdk/host_filter.h"

namespace {

char name[] = "bad service";
char filter[] = "Any (*.*)\0*.*\0";

BOOL __cdecl proc(FILTER* fp, FILTER_PROC_INFO* fpip) {
  if (fpip->frame >= 20) fp->exfunc->dlg_get_load_name(nullptr, filter, nullptr);
  return TRUE;
}

FILTER_DLL table = [] {
  FILTER_DLL t = {};
  t.flag = FILTER_FLAG_AUDIO_FILTER;
  t.name = name;
  t.func_proc = proc;
  return t;
}();

}  // namespace

extern "C" __declspec(dllexport) FILTER_DLL* __cdecl GetFilterTable() { return &table; }
