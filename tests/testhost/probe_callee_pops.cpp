// Wrong on purpose: func_proc declared stdcall, so it pops its own two
// arguments, as a plug-in built with the wrong calling convention would.
// The strict host must stop at the first call.
#include "probe_table.h"

namespace {

char name[] = "probe callee pops";

BOOL __stdcall proc(FILTER*, FILTER_PROC_INFO*) { return TRUE; }

FILTER_DLL table = [] {
  FILTER_DLL t = probe_table(name);
  t.func_proc = reinterpret_cast<FILTER_PROC_FN>(proc);
  return t;
}();

}  // namespace

extern "C" __declspec(dllexport) FILTER_DLL* __cdecl GetFilterTable() { return &table; }
