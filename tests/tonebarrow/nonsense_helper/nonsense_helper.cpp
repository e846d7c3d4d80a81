// A stand-in for tonebarrow's 64-bit helper that answers nonsense, for the
// tests that tonebarrow never reads or writes outside its own buffers
// whatever a helper writes. Same command line and signalling as the real
// helper; loads no effect. TB_NONSENSE_MODE chooses:
//   garbage: every answer says OK, but after the open (effOpen and the
//            first resume) every other field of the answer (counts, flags,
//            rectangle, result) and the whole audio section are random
//            bytes, on every request;
//   status:  sensible answers until the first block, which is answered
//            with a status no request may get.
#include <windows.h>
#include <stdlib.h>
#include <string.h>

#include "../../../sdk/vst2.h"
#include "../../../tonebarrow/bridge_protocol.h"
#include "../../../tonebarrow/bridge_signal.h"

namespace {

uint32_t seed = 12345;
uint32_t next() { return seed = seed * 1664525u + 1013904223u; }

void scribble(void* p, size_t n) {
  auto* b = static_cast<uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(next() >> 24);
}

HANDLE arg(char*& p) {
  while (*p == ' ') ++p;
  char* end = p;
  unsigned long long v = strtoull(p, &end, 10);
  p = end;
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(v));
}

void sensible(BridgeControl* c) {
  c->info = BridgeEffectInfo{};
  c->info.num_inputs = 2;
  c->info.num_outputs = 2;
  c->info.num_params = 3;
  c->info.flags = effFlagsCanReplacing | effFlagsHasEditor;
  c->info.has_replacing = 1;
  c->has_get_parameter = 1;
  c->status = BRIDGE_OK;
}

}  // namespace

int main() {
  char mode[16] = {};
  GetEnvironmentVariableA("TB_NONSENSE_MODE", mode, sizeof mode);
  const bool garbage = !strcmp(mode, "garbage");
  char* p = GetCommandLineA();
  if (*p == '"') {
    for (++p; *p && *p != '"'; ++p) {
    }
    if (*p) ++p;
  }
  HANDLE section = arg(p), request = arg(p), answer = arg(p), parent = arg(p);
  auto* c = static_cast<BridgeControl*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, BRIDGE_CONTROL_SIZE));
  if (!c) return 2;
  void* audio = nullptr;
  size_t audio_bytes = 0;
  bool opened = false;
  for (int32_t served = 0;;) {
    if (bridge_wait(&c->request_seq, served + 1, &c->helper_waiting, request, parent, INFINITE, 200, 0, nullptr) !=
        BRIDGE_WAIT_DONE)
      return 1;
    ++served;
    const int32_t op = c->op;
    sensible(c);
    if (op == BRIDGE_OP_MAP_AUDIO) {
      audio_bytes = static_cast<size_t>(bridge_audio_bytes(c->audio_frames, c->audio_channels));
      audio = MapViewOfFile(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(c->audio_handle)), FILE_MAP_WRITE, 0, 0,
                            audio_bytes);
    }
    // The open ends with its resume, whose counts tonebarrow takes too.
    const bool resumed = op == BRIDGE_OP_DISPATCH && c->opcode == effMainsChanged && c->value;
    if (garbage && opened) {
      scribble(&c->fresult, offsetof(BridgeControl, fault) - offsetof(BridgeControl, fresult));
      c->status = BRIDGE_OK;
      if (audio) scribble(audio, audio_bytes);
    }
    if (resumed) opened = true;
    if (!garbage && op == BRIDGE_OP_PROCESS) c->status = 12345;
    const bool quit = op == BRIDGE_OP_QUIT;
    bridge_post(&c->answer_seq, served, &c->host_waiting, answer);
    if (quit) return 0;
  }
}
