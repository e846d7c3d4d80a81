// 200 load and unload cycles through tonebarrow.auf: project loads and
// selections mixed, the editor opened and closed in some, an effect with a
// thread of its own in others. Every effect DLL is unmapped after its
// unload, every open is closed, and the process's handle count and private
// memory stay flat from the first cycles to the last.
#include "tonebarrow_fixture.h"
#ifdef TB_BRIDGED
#include "bridge_fixture.h"  // built again with the 64-bit effects: one helper process a loaded effect
#endif

#include <psapi.h>
#include <stdio.h>
#include <string.h>

namespace {

struct Usage {
  DWORD handles = 0;
  SIZE_T private_bytes = 0;
};

// One entry of the system's handle list (SystemHandleInformation, 16).
struct SystemHandle {
  ULONG pid;
  BYTE type, flags;
  USHORT value;
  void* object;
  ULONG access;
};
typedef LONG(WINAPI* QuerySystemInformationFn)(ULONG, void*, ULONG, ULONG*);

// Wine answers GetProcessHandleCount with 0; its system handle list is
// complete, so the handles are counted there instead.
DWORD listed_handles() {
  auto query = reinterpret_cast<QuerySystemInformationFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return 0;
  std::vector<char> buf(1 << 16);
  LONG status;
  ULONG need = 0;
  while ((status = query(16, buf.data(), static_cast<ULONG>(buf.size()), &need)) == static_cast<LONG>(0xC0000004))
    buf.resize(buf.size() * 2);  // STATUS_INFO_LENGTH_MISMATCH
  if (status) return 0;
  ULONG n;
  memcpy(&n, buf.data(), sizeof n);
  const auto* e = reinterpret_cast<const SystemHandle*>(buf.data() + sizeof(void*));
  DWORD mine = 0;
  for (ULONG i = 0; i < n; ++i)
    if (e[i].pid == GetCurrentProcessId()) ++mine;
  return mine;
}

Usage usage() {
  Usage u;
  if (!GetProcessHandleCount(GetCurrentProcess(), &u.handles) || !u.handles) u.handles = listed_handles();
  PROCESS_MEMORY_COUNTERS_EX m = {};
  m.cb = sizeof m;
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&m), sizeof m))
    u.private_bytes = m.PrivateUsage ? m.PrivateUsage : m.PagefileUsage;  // Wine fills only the latter
  return u;
}

const char* const kSoakEffects[] = {"stereo", "editor_small", "threaded", "quad"};

TEST_F(Tonebarrow, TwoHundredCyclesLeaveNothingBehind) {
  const int cycles = 200, settled = 20;
  Usage first, last;
  int opens = 0, closes = 0, attaches = 0, detaches = 0, editors = 0;
  for (int k = 0; k < cycles; ++k) {
    const std::string fx = kSoakEffects[k % 4];
    if (k % 3 == 0) ASSERT_FALSE(choose(effect_path(fx))) << k;
    else ASSERT_TRUE(load_effect_project(fx, 48000.0f, 1024, {0.1f, 0.2f, 0.3f})) << k;
    ASSERT_TRUE(effect_mapped(fx)) << k;
#ifdef TB_BRIDGED
    ASSERT_EQ(helper_processes(), 1) << k;
#endif
    auto block = make_block(1024, 2, [k](int i, int c) { return (i * 31 + c * 7 + k) % 20000 - 10000; });
    ASSERT_TRUE(proc(block, 2, k % 2));
    ASSERT_TRUE(proc(block, 2, 1));
    if (k % 20 == 1) {  // editor_small, whose editor opens and closes
      modal_expect([](HWND h) { modal_close(h); });
      press_editor_button();
      ASSERT_EQ(modal_finish().actions_run, 1) << k;
      ++editors;
    }
    if (k % 5 == 4) filter_project_save(obj);
    // Unload: an empty record, or the next cycle's load or selection.
    if (k % 7 == 6 || k == cycles - 1) {
      ASSERT_TRUE(filter_project_load(obj, project_record(RecordFields{})));
      ASSERT_FALSE(effect_mapped(fx)) << k;
#ifdef TB_BRIDGED
      ASSERT_EQ(helper_processes(), 0) << k;
#endif
    }
    for (const EffectCall& c : effect_calls()) {
      if (c.kind == call_dispatcher && c.opcode == effOpen) ++opens;
      if (c.kind == call_dispatcher && c.opcode == effClose) ++closes;
      if (c.kind == call_attach) ++attaches;
      if (c.kind == call_detach) ++detaches;
    }
    effect_calls_clear();
    if (k == settled - 1) first = usage();
  }
  last = usage();
  for (const char* fx : kSoakEffects) EXPECT_FALSE(effect_mapped(fx)) << fx;
#ifdef TB_BRIDGED
  EXPECT_EQ(helper_processes(), 0);
#endif
  EXPECT_EQ(opens, cycles);
  EXPECT_EQ(closes, cycles);
  EXPECT_EQ(attaches, cycles);
  EXPECT_EQ(detaches, cycles);
  EXPECT_EQ(editors, 10);

  long handle_growth = static_cast<long>(last.handles) - static_cast<long>(first.handles);
  long long memory_growth = static_cast<long long>(last.private_bytes) - static_cast<long long>(first.private_bytes);
  printf("soak: %d cycles, handles %lu -> %lu, private memory %lu KiB -> %lu KiB (from cycle %d to the end)\n",
         cycles, first.handles, last.handles, static_cast<unsigned long>(first.private_bytes / 1024),
         static_cast<unsigned long>(last.private_bytes / 1024), settled);
  RecordProperty("handle_growth", static_cast<int>(handle_growth));
  RecordProperty("private_kib_growth", static_cast<int>(memory_growth / 1024));
  EXPECT_LE(handle_growth, 4);
  // 180 cycles; a leaked set of channel arrays alone would be 64 KiB a cycle.
  EXPECT_LT(memory_growth, 2LL << 20);
  ASSERT_GT(first.private_bytes, 0u) << "no private memory figure from GetProcessMemoryInfo";
  ASSERT_GT(first.handles, 0u) << "no handle count";
}

}  // namespace
