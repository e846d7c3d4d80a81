// Wrong on purpose: a filter that greets the user with a message box while
// it is being loaded, from DllMain. The host must fail and close it.
#include "probe_table.h"

namespace {

char name[] = "probe load box";
FILTER_DLL table = probe_table(name);

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) MessageBoxA(nullptr, "loaded", name, MB_OK);
  return TRUE;
}

extern "C" __declspec(dllexport) FILTER_DLL* __cdecl GetFilterTable() { return &table; }
