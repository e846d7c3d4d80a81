// The helper's side of each request (bridge_serve.h). The effect runs here
// under its own floating-point modes; the editor's never reach it, and what
// it sets never reaches the editor. What its DLL's start-up and freeing set
// stays too: the helper's own code does no floating-point arithmetic. Blocks go to processReplacing exactly as
// tonebarrow told them: same sample count, its channels in the shared
// section.
#include "bridge_serve.h"

#include <windows.h>
#include <string.h>

#include "../../sdk/vst2.h"
#include "../host_answers.h"
#include "chunk_serve.h"
#include "editor_host.h"

BridgeControl* bridge_control;

namespace {

HMODULE module;
AEffect* effect;
HANDLE audio_section;
float* audio;
int32_t audio_frames, audio_channels;
float* spare;  // a zeroed channel for any pointer the effect's counts ask beyond tonebarrow's
float* in_ptrs[BRIDGE_MAX_CHANNELS];
float* out_ptrs[BRIDGE_MAX_CHANNELS];

VstIntPtr dispatch(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
  return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

// Any thread. Answers from the values tonebarrow keeps current in the
// control section, as tonebarrow's own host callback answers in-process.
VstIntPtr __cdecl host_callback(AEffect* fx, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt) {
  const BridgeControl* c = bridge_control;
  const AEffect* held = effect;
  const HostValues now = {c->reported_sample_rate, c->reported_block_size, c->editor_open != 0,
                          held ? held->numInputs : -1};
  const HostAnswer a = host_answer(now, fx, opcode, index);
  if (a.action == HOST_ACTION_AUTOMATE && index >= 0 && index < BRIDGE_PARAM_CACHE)
    bridge_control->params[index] = opt;  // kept for a save after this helper's end
  if (a.action == HOST_ACTION_EDIT_IDLE && idle_pass_begin()) {
    fx->dispatcher(fx, effEditIdle, 0, 0, nullptr, 0.0f);
    idle_pass_end();
  }
  return a.value;
}

void describe(BridgeEffectInfo& i) {
  i = BridgeEffectInfo{};
  if (!effect) return;
  i.num_programs = effect->numPrograms;
  i.num_params = effect->numParams;
  i.num_inputs = effect->numInputs;
  i.num_outputs = effect->numOutputs;
  i.flags = effect->flags;
  i.initial_delay = effect->initialDelay;
  i.unique_id = effect->uniqueID;
  i.version = effect->version;
  i.io_ratio = effect->ioRatio;
  i.has_replacing = effect->processReplacing != nullptr;
}

int32_t load(BridgeControl* c) {
  module = LoadLibraryA(c->path);
  if (!module) return BRIDGE_NO_LIBRARY;
  FARPROC entry = GetProcAddress(module, "VSTPluginMain");
  if (!entry) entry = GetProcAddress(module, "main");
  if (!entry) return BRIDGE_NO_ENTRY;
  effect = reinterpret_cast<VstEntryProc>(reinterpret_cast<void*>(entry))(host_callback);
  return effect ? BRIDGE_OK : BRIDGE_NULL_EFFECT;
}

int32_t forward_dispatch(BridgeControl* c) {
  if (!effect || !effect->dispatcher) return BRIDGE_REFUSED;
  if (c->opcode == effEditGetRect) {
    ERect* r = nullptr;
    c->result = dispatch(c->opcode, c->index, 0, &r, c->opt);
    if (r) {
      c->rect[0] = r->top;
      c->rect[1] = r->left;
      c->rect[2] = r->bottom;
      c->rect[3] = r->right;
      c->rect_set = 1;
    }
  } else if (bridge_text_opcode(c->opcode)) {
    char text[BRIDGE_TEXT_SIZE] = {};
    c->result = dispatch(c->opcode, c->index, static_cast<VstIntPtr>(c->value), text, c->opt);
    text[BRIDGE_TEXT_SIZE - 1] = 0;  // whatever the effect wrote
    memcpy(c->text, text, sizeof text);
    c->text_set = 1;
  } else if (c->opcode == effEditOpen) {
    // The editor goes into a window of this process kept over tonebarrow's
    // (editor_host.h); without one, into tonebarrow's window itself.
    HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(c->value));
    HWND parent = editor_host_open(owner);
    c->result = dispatch(c->opcode, c->index, 0, parent ? parent : owner, c->opt);
  } else {
    c->result = dispatch(c->opcode, c->index, static_cast<VstIntPtr>(c->value), nullptr, c->opt);
  }
  if (c->opcode == effEditClose || c->opcode == effClose) editor_host_close();
  if (c->opcode == effClose) effect = nullptr;  // the record is the effect's again
  return BRIDGE_OK;
}

void unmap_audio() {
  if (audio) UnmapViewOfFile(audio);
  if (audio_section) CloseHandle(audio_section);
  if (spare) VirtualFree(spare, 0, MEM_RELEASE);
  audio = nullptr;
  audio_section = nullptr;
  spare = nullptr;
  audio_frames = audio_channels = 0;
}

// The handle is already ours (tonebarrow duplicated it into this process);
// it is closed here whatever happens.
int32_t map_audio(BridgeControl* c) {
  HANDLE section = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(c->audio_handle));
  uint64_t bytes = bridge_audio_bytes(c->audio_frames, c->audio_channels);
  void* view = MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, static_cast<SIZE_T>(bytes));
  float* zeros = static_cast<float*>(
      VirtualAlloc(nullptr, static_cast<SIZE_T>(c->audio_frames) * sizeof(float), MEM_COMMIT, PAGE_READWRITE));
  if (!view || !zeros) {
    if (view) UnmapViewOfFile(view);
    if (zeros) VirtualFree(zeros, 0, MEM_RELEASE);
    CloseHandle(section);
    return BRIDGE_REFUSED;
  }
  unmap_audio();
  audio_section = section;
  audio = static_cast<float*>(view);
  spare = zeros;
  audio_frames = c->audio_frames;
  audio_channels = c->audio_channels;
  return BRIDGE_OK;
}

// The effect sees arrays as long as its own counts ask; channels beyond
// what tonebarrow sent read and write the spare channel.
int32_t process(BridgeControl* c) {
  if (!effect || !effect->processReplacing) return BRIDGE_REFUSED;
  const size_t stride = static_cast<size_t>(audio_frames);
  for (int32_t ch = 0; ch < BRIDGE_MAX_CHANNELS; ++ch) {
    in_ptrs[ch] = ch < c->num_in ? audio + stride * ch : spare;
    out_ptrs[ch] = ch < c->num_out ? audio + stride * (c->num_in + ch) : spare;
  }
  effect->processReplacing(effect, in_ptrs, out_ptrs, c->frames);
  return BRIDGE_OK;
}

}  // namespace

bool bridge_serve() {
  BridgeControl* c = bridge_control;
  c->rect_set = 0;
  c->text_set = 0;
  c->result = 0;  // a refused request answers nothing of an earlier one
  c->fresult = 0.0f;
  int32_t status = BRIDGE_REFUSED;
  bool go_on = true;
  if (c->op != BRIDGE_OP_MAP_CHUNK && c->op != BRIDGE_OP_COPY_CHUNK) forget_held_chunk();
  if (bridge_request_valid(*c, audio_frames, audio_channels)) {
    switch (c->op) {
      case BRIDGE_OP_GET_CHUNK:
      case BRIDGE_OP_MAP_CHUNK:
      case BRIDGE_OP_COPY_CHUNK:
      case BRIDGE_OP_SET_CHUNK: status = serve_chunk(c, effect); break;
      case BRIDGE_OP_LOAD: status = load(c); break;
      case BRIDGE_OP_DISPATCH: status = forward_dispatch(c); break;
      case BRIDGE_OP_SET_PARAMETER:
        if (effect && effect->setParameter) {
          effect->setParameter(effect, c->index, c->opt);
          status = BRIDGE_OK;
        }
        break;
      case BRIDGE_OP_GET_PARAMETER:
        if (effect && effect->getParameter) {
          c->fresult = effect->getParameter(effect, c->index);
          status = BRIDGE_OK;
        }
        break;
      case BRIDGE_OP_PROCESS: status = process(c); break;
      case BRIDGE_OP_MAP_AUDIO: status = map_audio(c); break;
      case BRIDGE_OP_QUIT:
        editor_host_close();
        unmap_audio();
        unmap_chunk();
        if (module) FreeLibrary(module);
        module = nullptr;
        effect = nullptr;
        status = BRIDGE_OK;
        go_on = false;
        break;
    }
  } else if (c->op == BRIDGE_OP_MAP_AUDIO) {
    CloseHandle(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(c->audio_handle)));
  } else if (c->op == BRIDGE_OP_MAP_CHUNK) {
    CloseHandle(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(c->chunk_handle)));
  }
  describe(c->info);
  c->has_get_parameter = effect && effect->getParameter ? 1 : 0;
  c->status = status;
  return go_on;
}
