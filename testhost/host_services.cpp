// The host services a filter may call through EXFUNC, answering from the
// test's HostScript and recording each call. Called by the plug-in, on the
// host thread, inside one of the host's calls into it.
#include "filter_host.h"

#include <string.h>

#include <algorithm>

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

}  // namespace

EXFUNC host_exfunc = make_exfunc();
