// The proxy AEffect of a 64-bit effect (bridge_effect.h): each of its calls
// is a request to the helper. An answer counts only when
// bridge_answer_valid accepts it; the channel counts it carries are refused
// by tonebarrow's own checks at the load, effOpen and each resume; the
// audio copies use only the shapes this side set up and never a size the
// helper wrote. Host's thread.
#include <string.h>

#include "bridge_effect.h"
#include "channel_buffers.h"
#include "effect_calls.h"

static_assert(BRIDGE_TEXT_SIZE <= EFFECT_TEXT_SIZE, "a parameter text fits the buffer tonebarrow hands the proxy");
static_assert(effGetParamLabel == 6 && effGetParamDisplay == 7 && effGetParamName == 8, "bridge_text_opcode");

namespace {

const int64_t spin_us = 200;  // an answer within this comes without sleeping

BridgedEffect* bridge_of(AEffect* e) { return reinterpret_cast<BridgedEffect*>(e); }

// The helper is ended at once (a hung one never answers again); the host
// is told (tonebarrow closes the editor window, whose effect part died with
// it), and the message is shown once.
void fail(BridgedEffect* b, BridgeWait why, DWORD timeout_ms) {
  if (b->failed) return;
  b->failed = true;
  b->proxy.flags &= ~effFlagsHasEditor;
  if (b->process) TerminateProcess(b->process, 1);
  if (b->host.failed) b->host.failed(b->host.ctx);
  if (b->told) return;
  b->told = true;
  report_bridge_fault(b, why, timeout_ms);
}

void serve_sent_messages() {
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

// One request and its answer. The request fields are filled by the caller;
// the host values go with every request, so the effect's callback inside
// the helper answers what it would answer in this process at that moment.
bool call(BridgedEffect* b, int32_t op, DWORD timeout_ms) {
  if (b->failed) return false;
  BridgeControl* c = b->control;
  const HostValues now = b->host.values(b->host.ctx);
  c->reported_sample_rate = now.sample_rate;
  c->reported_block_size = now.block_size;
  c->editor_open = now.editor_open ? 1 : 0;
  c->op = op;
  c->status = 0;
  int32_t seq = ++b->seq;
  bridge_post(&c->request_seq, seq, &c->helper_waiting, b->request_event);
  BridgeWait w = bridge_wait(&c->answer_seq, seq, &c->host_waiting, b->answer_event, b->process, timeout_ms,
                             spin_us, QS_SENDMESSAGE, serve_sent_messages);
  if (w != BRIDGE_WAIT_DONE) {
    fail(b, w, timeout_ms);
    return false;
  }
  if (!bridge_answer_valid(*c, seq, op)) {
    fail(b, BRIDGE_WAIT_DONE, timeout_ms);  // nonsense: treated as a dead helper
    return false;
  }
  return true;
}

float __cdecl proxy_get_parameter(AEffect* e, VstInt32 index);

}  // namespace

// The fields of the proxy that follow the effect. Channel counts change
// only with the description of the load, of effOpen and of a resume, after
// each of which tonebarrow reads them (and refuses counts out of 0..64) to
// size its buffers; claims at other times never change what the proxy
// copies. Like the effect, the proxy has a getParameter only when the
// effect has one.
void take_info(BridgedEffect* b, bool counts) {
  const BridgeEffectInfo& i = b->control->info;
  AEffect& p = b->proxy;
  p.numPrograms = i.num_programs;
  p.numParams = i.num_params;
  p.flags = i.flags;
  p.initialDelay = i.initial_delay;
  p.uniqueID = i.unique_id;
  p.version = i.version;
  p.ioRatio = i.io_ratio;
  if (counts) {
    p.numInputs = i.num_inputs;
    p.numOutputs = i.num_outputs;
  }
  p.getParameter = b->control->has_get_parameter ? proxy_get_parameter : nullptr;
}

namespace {

VstIntPtr answer_failed(VstInt32) { return 0; }

VstIntPtr __cdecl proxy_dispatcher(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt) {
  BridgedEffect* b = bridge_of(e);
  if (b->failed) return answer_failed(opcode);
  if (opcode == effGetChunk) return proxy_get_chunk(b, index, ptr);
  if (opcode == effSetChunk) return proxy_set_chunk(b, index, value, ptr);
  const bool text = bridge_text_opcode(opcode);
  if (ptr && opcode != effEditOpen && opcode != effEditGetRect && !text) return 0;  // no other pointer form crosses
  BridgeControl* c = b->control;
  c->opcode = opcode;
  c->index = index;
  c->value = opcode == effEditOpen ? static_cast<int64_t>(reinterpret_cast<uintptr_t>(ptr)) : value;
  c->opt = opt;
  c->rect_set = 0;
  c->text_set = 0;
  const bool slow = opcode == effOpen || opcode == effEditOpen;
  if (!call(b, BRIDGE_OP_DISPATCH, slow ? BRIDGE_TIMEOUT_LONG_MS : BRIDGE_TIMEOUT_SHORT_MS)) return 0;
  take_info(b, opcode == effOpen || (opcode == effMainsChanged && value != 0));
  if (c->status != BRIDGE_OK) return 0;  // refused: nothing in the answer fields is this call's
  if (text && ptr) bridge_take_text(*c, *static_cast<char(*)[BRIDGE_TEXT_SIZE]>(ptr));  // the caller's buffer: EFFECT_TEXT_SIZE
  if (opcode == effEditGetRect && ptr) {
    if (c->rect_set != 1) return static_cast<VstIntPtr>(c->result);
    b->rect.top = c->rect[0];
    b->rect.left = c->rect[1];
    b->rect.bottom = c->rect[2];
    b->rect.right = c->rect[3];
    *static_cast<ERect**>(ptr) = &b->rect;
  }
  return static_cast<VstIntPtr>(c->result);
}

void __cdecl proxy_set_parameter(AEffect* e, VstInt32 index, float value) {
  BridgedEffect* b = bridge_of(e);
  if (index >= 0 && index < BRIDGE_PARAM_CACHE) b->control->params[index] = value;
  if (b->failed) return;
  b->control->index = index;
  b->control->opt = value;
  call(b, BRIDGE_OP_SET_PARAMETER, BRIDGE_TIMEOUT_SHORT_MS);
}

float __cdecl proxy_get_parameter(AEffect* e, VstInt32 index) {
  BridgedEffect* b = bridge_of(e);
  const bool cached = index >= 0 && index < BRIDGE_PARAM_CACHE;
  if (!b->failed) {
    b->control->index = index;
    if (call(b, BRIDGE_OP_GET_PARAMETER, BRIDGE_TIMEOUT_SHORT_MS) && b->control->status == BRIDGE_OK) {
      float v = b->control->fresult;
      if (cached) b->control->params[index] = v;
      return v;
    }
  }
  return cached ? b->control->params[index] : 0.0f;
}

}  // namespace

void unmap_audio(BridgedEffect* b) {
  if (b->audio) UnmapViewOfFile(b->audio);
  b->audio = nullptr;
  close_handle(b->audio_section);
  b->audio_frames = b->audio_channels = 0;
}

bool share_section(BridgedEffect* b, uint64_t bytes, HANDLE& section, void*& view, uint64_t& theirs) {
  section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(bytes >> 32),
                               static_cast<DWORD>(bytes), nullptr);
  if (!section) return false;
  view = MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0);
  HANDLE there = nullptr;
  if (!view || !DuplicateHandle(GetCurrentProcess(), section, b->process, &there, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    if (view) UnmapViewOfFile(view);
    close_handle(section);
    view = nullptr;
    return false;
  }
  theirs = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(there));
  return true;
}

namespace {

// An audio section of at least frames x channels, made anew (and handed to
// the helper) only when the shape grows, so a steady stream maps nothing.
bool ensure_audio(BridgedEffect* b, int32_t frames, int32_t channels) {
  if (b->audio && frames <= b->audio_frames && channels <= b->audio_channels) return true;
  if (frames < b->audio_frames) frames = b->audio_frames;
  if (channels < b->audio_channels) channels = b->audio_channels;
  if (frames < 1) frames = 1;
  if (channels < 1) channels = 1;
  uint64_t bytes = bridge_audio_bytes(frames, channels);
  HANDLE section = nullptr;
  void* shared = nullptr;
  BridgeControl* c = b->control;
  if (!bytes || !share_section(b, bytes, section, shared, c->audio_handle)) return false;
  float* view = static_cast<float*>(shared);
  c->audio_frames = frames;
  c->audio_channels = channels;
  if (!call(b, BRIDGE_OP_MAP_AUDIO, BRIDGE_TIMEOUT_SHORT_MS) || c->status != BRIDGE_OK) {
    UnmapViewOfFile(view);
    CloseHandle(section);
    return false;  // the helper closes its copy of the handle itself
  }
  unmap_audio(b);
  b->audio_section = section;
  b->audio = view;
  b->audio_frames = frames;
  b->audio_channels = channels;
  return true;
}

// One copy each way: tonebarrow's arrays into the shared section, the
// effect's outputs back. The counts are the proxy's own (those tonebarrow
// sized its arrays by); nothing the helper wrote decides what is read or
// written here.
void __cdecl proxy_process_replacing(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
  BridgedEffect* b = bridge_of(e);
  b->block_refused = true;  // until the effect's answer is back
  if (b->failed || frames < 0) return;
  const int32_t nin = e->numInputs, nout = e->numOutputs;
  if (!channel_count_usable(nin) || !channel_count_usable(nout)) return;
  if (!ensure_audio(b, frames, nin + nout)) return;
  const size_t stride = static_cast<size_t>(b->audio_frames), bytes = static_cast<size_t>(frames) * sizeof(float);
  for (int32_t ch = 0; ch < nin; ++ch) memcpy(b->audio + stride * ch, inputs[ch], bytes);
  BridgeControl* c = b->control;
  c->frames = frames;
  c->num_in = nin;
  c->num_out = nout;
  if (!call(b, BRIDGE_OP_PROCESS, BRIDGE_TIMEOUT_SHORT_MS)) return;
  take_info(b, false);  // an effect may drop effFlagsCanReplacing in its process, as in-process
  if (c->status != BRIDGE_OK) return;
  for (int32_t ch = 0; ch < nout; ++ch) memcpy(outputs[ch], b->audio + stride * (nin + ch), bytes);
  b->block_refused = false;
}

void __cdecl proxy_process(AEffect*, float**, float**, VstInt32) {}  // the deprecated form: never forwarded

}  // namespace

bool bridge_call(BridgedEffect* b, int32_t op, DWORD timeout_ms) { return call(b, op, timeout_ms); }

bool is_proxy(const AEffect* effect) { return effect && effect->dispatcher == proxy_dispatcher; }

void init_proxy(BridgedEffect* b) {
  AEffect& p = b->proxy;
  p.magic = kEffectMagic;
  p.dispatcher = proxy_dispatcher;
  p.process = proxy_process;
  p.setParameter = proxy_set_parameter;
  p.getParameter = proxy_get_parameter;
  p.processReplacing = proxy_process_replacing;
  p.object = b;
}
