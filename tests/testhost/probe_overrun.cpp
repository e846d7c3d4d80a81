// Wrong on purpose: func_proc writes one sample past the block, the classic
// off-by-one in an interleaved loop (<= in place of <).
#include "probe_table.h"

namespace {

char name[] = "probe overrun";

BOOL __cdecl proc(FILTER*, FILTER_PROC_INFO* fpip) {
  for (int i = 0; i <= fpip->audio_n * fpip->audio_ch; ++i) fpip->audiop[i] = 0;
  return TRUE;
}

FILTER_DLL table = [] {
  FILTER_DLL t = probe_table(name);
  t.func_proc = proc;
  return t;
}();

}  // namespace

extern "C" __declspec(dllexport) FILTER_DLL* __cdecl GetFilterTable() { return &table; }
