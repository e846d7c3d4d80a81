// Wrong on purpose, one fault per callback, each something a cdecl callee
// must leave as it found it because the editor's compiled code relies on
// it: func_proc changes ebx, func_update ebp, func_exit leaves the
// direction flag set, func_project_save turns on flush-to-zero in MXCSR
// and func_project_load sets the x87 unit to single precision.
#include "probe_table.h"

extern "C" BOOL __cdecl probe_proc_clobbers_ebx(FILTER*, FILTER_PROC_INFO*);
extern "C" BOOL __cdecl probe_update_clobbers_ebp(FILTER*, int);
extern "C" BOOL __cdecl probe_exit_leaves_std(FILTER*);
asm(".text\n"
    "_probe_proc_clobbers_ebx:\n"
    "  movl $0x0BADB0B5, %ebx\n"
    "  movl $1, %eax\n"
    "  ret\n"
    "_probe_update_clobbers_ebp:\n"
    "  movl $0x0BADB0B5, %ebp\n"
    "  movl $1, %eax\n"
    "  ret\n"
    "_probe_exit_leaves_std:\n"
    "  std\n"
    "  movl $1, %eax\n"
    "  ret\n");

namespace {

char name[] = "probe clobbers";

BOOL __cdecl save_sets_flush_to_zero(FILTER*, void*, void*, int* size) {
  unsigned csr;
  asm volatile("stmxcsr %0" : "=m"(csr));
  csr |= 0x8000;
  asm volatile("ldmxcsr %0" : : "m"(csr));
  *size = 0;
  return TRUE;
}

BOOL __cdecl load_sets_single_precision(FILTER*, void*, void*, int) {
  unsigned short cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  cw = static_cast<unsigned short>(cw & ~0x300);
  asm volatile("fldcw %0" : : "m"(cw));
  return TRUE;
}

FILTER_DLL table = [] {
  FILTER_DLL t = probe_table(name);
  t.func_proc = probe_proc_clobbers_ebx;
  t.func_update = probe_update_clobbers_ebp;
  t.func_exit = probe_exit_leaves_std;
  t.func_project_save = save_sets_flush_to_zero;
  t.func_project_load = load_sets_single_precision;
  return t;
}();

}  // namespace

extern "C" __declspec(dllexport) FILTER_DLL* __cdecl GetFilterTable() { return &table; }
