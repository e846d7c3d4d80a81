// The test host with tonebarrow and the 64-bit builds of the test effects,
// which tonebarrow runs in its helper process; their records reach the same
// log as the 32-bit effects' (effect_recorder.h).
#pragma once
#include "tonebarrow_fixture.h"

// Windows path of the 64-bit build of test effect tbfx_<name>.dll.
std::string effect64_path(const std::string& name);

// Helper processes (tonebarrow_bridge64.exe) this process started that
// still run, and their ids.
int helper_processes();
std::vector<DWORD> helper_process_ids();

class BridgeFixture : public Tonebarrow {
 protected:
  void TearDown() override;
  BOOL load_project_path(const std::string& path, float rate = 44100.0f, int32_t block = 8192,
                         const std::vector<float>& values = {});
};
