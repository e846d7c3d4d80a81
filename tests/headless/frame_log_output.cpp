// An output plug-in for plughost's tests: writes to the save name one line
// for the job (size, count, rate, scale and its settings value) and one for
// every frame it got (index and a byte sum), so a test can compare the
// frames with its own. Its settings record is 8 bytes; it has no dialog.
// With the settings value 9000 it asks the user before frame 1 in a box
// of three buttons whose default is the second, and logs the answer.
// A settings value of -1 makes it take the process's free address space
// before it asks for frames, so the host's memory for them runs out.
#include <windows.h>
#include <stdint.h>
#include <stdio.h>

#include "../../sdk/host_output.h"

namespace {

struct LogConfig {
  uint32_t magic;  // 'FLOG'
  int32_t value;
};
LogConfig config = {0x474F4C46, 7};
char name[] = "frame log";
char filter[] = "Log (*.txt)\0*.txt\0";
const char ask_caption[] = "\x8a\x6d\x94\x46";                  // 確認
const char ask_text[] = "\x91\xb1\x82\xaf\x82\xdc\x82\xb7\x82\xa9\n?";  // 続けますか, a line feed, ?

// Every free piece of 1 MB or more, reserved and never freed.
void take_address_space() {
  for (SIZE_T size = SIZE_T{1} << 30; size >= (SIZE_T{1} << 20);)
    if (!VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) size /= 2;
}

BOOL __cdecl func_output(OUTPUT_INFO* oip) {
  FILE* f = fopen(oip->savefile, "wb");
  if (!f) return FALSE;
  fprintf(f, "job %d %d %d %d %d %d\n", oip->w, oip->h, oip->n, oip->rate, oip->scale, config.value);
  fflush(f);  // the host may end the process at the next call
  if (config.value == -1) take_address_space();
  int stride = (oip->w * 3 + 3) & ~3;
  for (int i = 0; i < oip->n; ++i) {
    if (i == 1 && config.value == 9000)
      fprintf(f, "asked %d\n", MessageBoxA(nullptr, ask_text, ask_caption, MB_YESNOCANCEL | MB_DEFBUTTON2));
    if (oip->func_is_abort()) break;
    oip->func_rest_time_disp(i, oip->n);
    const uint8_t* frame = static_cast<const uint8_t*>(oip->func_get_video(i));
    if (!frame) {
      fprintf(f, "frame %d none\n", i);
      continue;
    }
    uint32_t sum = 0;
    for (int k = 0; k < stride * oip->h; ++k) sum = sum * 31 + frame[k];
    fprintf(f, "frame %d %u\n", i, sum);
    oip->func_update_preview();
  }
  fclose(f);
  return TRUE;
}

int __cdecl func_config_get(void* data, int size) {
  if (data && size >= static_cast<int>(sizeof config)) memcpy(data, &config, sizeof config);
  return sizeof config;
}

int __cdecl func_config_set(void* data, int size) {
  LogConfig c;
  if (size != static_cast<int>(sizeof c)) return 0;
  memcpy(&c, data, sizeof c);
  if (c.magic != 0x474F4C46) return 0;
  config = c;
  return size;
}

OUTPUT_PLUGIN_TABLE table = {0, name, filter, nullptr, nullptr, nullptr, func_output,
                             nullptr, func_config_get, func_config_set, {}};

}  // namespace

extern "C" __declspec(dllexport) OUTPUT_PLUGIN_TABLE* __cdecl GetOutputPluginTable() { return &table; }
