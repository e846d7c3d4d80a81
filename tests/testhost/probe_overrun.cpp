// Wrong on purpose: func_proc takes the samples two frames at a time and
// then the odd frame left over, whose loop runs one sample too far (<= in
// place of <), the classic off-by-one. Blocks of an even frame count come
// through clean, so a host can be tested on a short odd block that follows
// a longer even one.
#include "probe_table.h"

namespace {

char name[] = "probe overrun";

BOOL __cdecl proc(FILTER*, FILTER_PROC_INFO* fpip) {
  int ch = fpip->audio_ch, pairs = fpip->audio_n / 2;
  short* s = fpip->audiop;
  for (int i = 0; i < pairs * 2 * ch; ++i) s[i] = 0;
  if (fpip->audio_n % 2)
    for (int i = pairs * 2 * ch; i <= fpip->audio_n * ch; ++i) s[i] = 0;
  return TRUE;
}

FILTER_DLL table = [] {
  FILTER_DLL t = probe_table(name);
  t.func_proc = proc;
  return t;
}();

}  // namespace

extern "C" __declspec(dllexport) FILTER_DLL* __cdecl GetFilterTable() { return &table; }
