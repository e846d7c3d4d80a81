// Wrong on purpose: func_proc returns with ebx changed and func_update with
// ebp changed, both of which a cdecl callee must preserve. The editor's
// compiled code keeps values there across the call.
#include "probe_table.h"

extern "C" BOOL __cdecl probe_proc_clobbers_ebx(FILTER*, FILTER_PROC_INFO*);
extern "C" BOOL __cdecl probe_update_clobbers_ebp(FILTER*, int);
asm(".text\n"
    "_probe_proc_clobbers_ebx:\n"
    "  movl $0x0BADB0B5, %ebx\n"
    "  movl $1, %eax\n"
    "  ret\n"
    "_probe_update_clobbers_ebp:\n"
    "  movl $0x0BADB0B5, %ebp\n"
    "  movl $1, %eax\n"
    "  ret\n");

namespace {

char name[] = "probe clobbers";

FILTER_DLL table = [] {
  FILTER_DLL t = probe_table(name);
  t.func_proc = probe_proc_clobbers_ebx;
  t.func_update = probe_update_clobbers_ebp;
  return t;
}();

}  // namespace

extern "C" __declspec(dllexport) FILTER_DLL* __cdecl GetFilterTable() { return &table; }
