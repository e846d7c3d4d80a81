#include "bridge_fixture.h"

#include <tlhelp32.h>
#include <string.h>

std::string effect64_path(const std::string& name) {
  return host_path(std::string(TB_EFFECT64_DIR) + "/tbfx_" + name + ".dll");
}

std::vector<DWORD> helper_process_ids() {
  std::vector<DWORD> ids;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32 e = {};
  e.dwSize = sizeof e;
  for (BOOL more = Process32First(snap, &e); more; more = Process32Next(snap, &e))
    if (e.th32ParentProcessID == GetCurrentProcessId() && !_stricmp(e.szExeFile, "tonebarrow_bridge64.exe"))
      ids.push_back(e.th32ProcessID);
  CloseHandle(snap);
  return ids;
}

int helper_processes() { return static_cast<int>(helper_process_ids().size()); }

void BridgeFixture::TearDown() {
  // The base teardown runs first, as the count then covers only helpers that outlived it.
  Tonebarrow::TearDown();
  EXPECT_EQ(helper_processes(), 0) << "a helper outlived tonebarrow";
}

BOOL BridgeFixture::load_project_path(const std::string& path, float rate, int32_t block,
                                      const std::vector<float>& values) {
  RecordFields f;
  f.path = path;
  f.values = values;
  f.param_count = static_cast<uint8_t>(values.size());
  f.sample_rate = rate;
  f.block_size = block;
  return filter_project_load(obj, project_record(f));
}
