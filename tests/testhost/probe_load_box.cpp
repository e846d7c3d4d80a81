// Wrong on purpose: a filter that greets the user with a message box while
// it is being loaded, from DllMain. Otherwise a usable filter (its samples
// pass as they are), so the box is the only thing wrong with it. The test
// host must fail and close the box; plughost reports it and stops.
#include "probe_table.h"

namespace {

char name[] = "probe load box";

BOOL __cdecl proc(FILTER*, FILTER_PROC_INFO*) { return TRUE; }

FILTER_DLL table = [] {
  FILTER_DLL t = probe_table(name);
  t.func_proc = proc;
  return t;
}();

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) MessageBoxA(nullptr, "loaded", name, MB_OK);
  return TRUE;
}

extern "C" __declspec(dllexport) FILTER_DLL* __cdecl GetFilterTable() { return &table; }
