// tonebarrow's side of the bridge to a 64-bit effect (effect_bridge.h): the
// helper's start and end, the proxy AEffect, and the failure message.
// Host's thread. An answer counts only when bridge_answer_valid accepts it;
// the channel counts it carries are refused by tonebarrow's own checks at
// the load and effOpen; the audio copies use only the shapes this side set
// up and never a size the helper wrote.
#include "effect_bridge.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "bridge_protocol.h"
#include "bridge_signal.h"
#include "effect_calls.h"
#include "filter_state.h"
#include "ui_texts.h"

struct BridgedEffect {
  AEffect proxy;  // first: the AEffect* handed out is the bridge
  HANDLE process, job, control_section, request_event, answer_event;
  DWORD helper_thread;  // its main thread, which holds the effect's editor
  BridgeControl* control;
  HANDLE audio_section;
  float* audio;
  int32_t audio_frames, audio_channels;  // shape of the mapped audio section
  int32_t seq;
  bool failed, told;
  ERect rect;
  char path[EFFECT_PATH_SIZE];
};

static_assert(BRIDGE_TEXT_SIZE <= EFFECT_TEXT_SIZE, "a parameter text fits the buffer tonebarrow hands the proxy");
static_assert(effGetParamLabel == 6 && effGetParamDisplay == 7 && effGetParamName == 8, "bridge_text_opcode");

namespace {

const char helper_name[] = "tonebarrow_bridge64.exe";
const int64_t spin_us = 200;  // an answer within this comes without sleeping

void close_handle(HANDLE& h) {
  if (h) CloseHandle(h);
  h = nullptr;
}

BridgedEffect* bridge_of(AEffect* e) { return reinterpret_cast<BridgedEffect*>(e); }

// The helper's file: next to this DLL.
bool helper_path(char (&out)[MAX_PATH]) {
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&helper_path), &self))
    return false;
  DWORD n = GetModuleFileNameA(self, out, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  char* slash = strrchr(out, '\\');
  char* cut = slash ? slash + 1 : out;
  if (static_cast<size_t>(cut - out) + sizeof helper_name > MAX_PATH) return false;
  memcpy(cut, helper_name, sizeof helper_name);
  return true;
}

void append(char* detail, size_t size, const char* a, const char* b = "") {
  size_t n = strlen(detail);
  if (n < size) snprintf(detail + n, size - n, "%s%s", a, b);
}

// What happened, as the message's last line.
void describe_fault(BridgedEffect* b, BridgeWait why, DWORD timeout_ms, char (&out)[160]) {
  DWORD code = STILL_ACTIVE;
  if (why == BRIDGE_WAIT_PEER_GONE) GetExitCodeProcess(b->process, &code);
  int32_t fault = b->control->fault;
  if (why == BRIDGE_WAIT_TIMEOUT) {
    snprintf(out, sizeof out, text_fault_timeout, static_cast<unsigned long>(timeout_ms / 1000));
  } else if (fault == BRIDGE_FAULT_ABORT) {
    snprintf(out, sizeof out, "%s", text_fault_abort);
  } else if (fault == BRIDGE_FAULT_EXCEPTION || (code & 0xC0000000u) == 0xC0000000u) {
    unsigned long c = fault == BRIDGE_FAULT_EXCEPTION ? b->control->fault_code : code;
    snprintf(out, sizeof out, text_fault_exception, c);
  } else if (why == BRIDGE_WAIT_PEER_GONE) {
    snprintf(out, sizeof out, text_fault_exit, static_cast<unsigned long>(code));
  } else {
    snprintf(out, sizeof out, "%s", text_fault_nonsense);
  }
}

// The helper is ended at once (a hung one never answers again); the
// editor window, whose effect part died with it, is closed.
void fail(BridgedEffect* b, BridgeWait why, DWORD timeout_ms) {
  if (b->failed) return;
  b->failed = true;
  b->proxy.flags &= ~effFlagsHasEditor;
  if (b->process) TerminateProcess(b->process, 1);
  if (filter.handle && filter.handle->editor_window) PostMessageA(filter.handle->editor_window, WM_CLOSE, 0, 0);
  if (b->told) return;
  b->told = true;
  char what[160];
  describe_fault(b, why, timeout_ms, what);
  char text[256 + EFFECT_PATH_SIZE + sizeof what];
  snprintf(text, sizeof text, "%s%s\n%s", text_fault, b->path, what);
  MessageBoxA(nullptr, text, text_fault_caption, MB_OK | MB_ICONWARNING);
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
  c->reported_sample_rate = filter.reported_sample_rate;
  c->reported_block_size = filter.reported_block_size;
  c->editor_open = filter.editor_open ? 1 : 0;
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

// The fields of the proxy that follow the effect. Channel counts change
// only with the description of the load and of effOpen, where tonebarrow
// reads them (and refuses counts out of 0..64) to size its buffers; later
// claims never change what the proxy copies.
bool take_info(BridgedEffect* b, bool counts) {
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
  return true;
}

VstIntPtr answer_failed(VstInt32) { return 0; }

VstIntPtr __cdecl proxy_dispatcher(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt) {
  BridgedEffect* b = bridge_of(e);
  if (b->failed) return answer_failed(opcode);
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
  if (!take_info(b, opcode == effOpen)) return 0;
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
    if (call(b, BRIDGE_OP_GET_PARAMETER, BRIDGE_TIMEOUT_SHORT_MS)) {
      float v = b->control->fresult;
      if (cached) b->control->params[index] = v;
      return v;
    }
  }
  return cached ? b->control->params[index] : 0.0f;
}

void unmap_audio(BridgedEffect* b) {
  if (b->audio) UnmapViewOfFile(b->audio);
  b->audio = nullptr;
  close_handle(b->audio_section);
  b->audio_frames = b->audio_channels = 0;
}

// An audio section of at least frames x channels, made anew (and handed to
// the helper) only when the shape grows, so a steady stream maps nothing.
bool ensure_audio(BridgedEffect* b, int32_t frames, int32_t channels) {
  if (b->audio && frames <= b->audio_frames && channels <= b->audio_channels) return true;
  if (frames < b->audio_frames) frames = b->audio_frames;
  if (channels < b->audio_channels) channels = b->audio_channels;
  if (frames < 1) frames = 1;
  if (channels < 1) channels = 1;
  uint64_t bytes = bridge_audio_bytes(frames, channels);
  if (!bytes) return false;
  HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      static_cast<DWORD>(bytes), nullptr);
  if (!section) return false;
  float* view = static_cast<float*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0));
  HANDLE theirs = nullptr;
  if (!view || !DuplicateHandle(GetCurrentProcess(), section, b->process, &theirs, 0, FALSE,
                                DUPLICATE_SAME_ACCESS)) {
    if (view) UnmapViewOfFile(view);
    CloseHandle(section);
    return false;
  }
  BridgeControl* c = b->control;
  c->audio_handle = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(theirs));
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
  if (!call(b, BRIDGE_OP_PROCESS, BRIDGE_TIMEOUT_SHORT_MS) || c->status != BRIDGE_OK) return;
  for (int32_t ch = 0; ch < nout; ++ch) memcpy(outputs[ch], b->audio + stride * (nin + ch), bytes);
}

void __cdecl proxy_process(AEffect*, float**, float**, VstInt32) {}  // the deprecated form: never forwarded

HANDLE inheritable(HANDLE h) {
  HANDLE out = nullptr;
  if (!h) return nullptr;
  DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &out, 0, TRUE, DUPLICATE_SAME_ACCESS);
  return out;
}

// A job that ends the helper when its last handle (ours) closes, also when
// this process is killed; the helper watches this process as well.
HANDLE make_job() {
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (!job) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

// The helper gets exactly four handles, by inheritance of duplicates made
// inheritable for this one start: the control section, the two events and
// this process (to watch). Its command line carries their values.
bool start_helper(BridgedEffect* b, const char* exe) {
  HANDLE self = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0);
  HANDLE passed[4] = {inheritable(b->control_section), inheritable(b->request_event),
                      inheritable(b->answer_event), self};
  bool ok = passed[0] && passed[1] && passed[2] && passed[3];
  char cmd[MAX_PATH + 96];
  snprintf(cmd, sizeof cmd, "\"%s\" %lu %lu %lu %lu", exe, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(passed[0])),
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(passed[1])),
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(passed[2])),
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(passed[3])));
  SIZE_T attr_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
  char attr_storage[256];
  STARTUPINFOEXA si = {};
  si.StartupInfo.cb = sizeof si;
  if (attr_size <= sizeof attr_storage) {
    si.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_storage);
    if (!InitializeProcThreadAttributeList(si.lpAttributeList, 1, 0, &attr_size) ||
        !UpdateProcThreadAttribute(si.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, passed, sizeof passed,
                                   nullptr, nullptr))
      si.lpAttributeList = nullptr;
  }
  PROCESS_INFORMATION pi = {};
  DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW | (si.lpAttributeList ? EXTENDED_STARTUPINFO_PRESENT : 0);
  // Under load Wine now and then refuses a start that works a moment later
  // (seen in one start of a few hundred): a few tries before giving up.
  for (int tries = 0; ok && tries < 4; ++tries) {
    if (tries) Sleep(50 * tries);
    if (CreateProcessA(exe, cmd, nullptr, nullptr, TRUE, flags, nullptr, nullptr, &si.StartupInfo, &pi)) break;
    if (tries == 3) ok = false;
  }
  if (si.lpAttributeList) DeleteProcThreadAttributeList(si.lpAttributeList);
  for (HANDLE& h : passed) close_handle(h);
  if (!ok) return false;
  b->process = pi.hProcess;
  b->helper_thread = pi.dwThreadId;
  b->job = make_job();
  if (b->job) AssignProcessToJobObject(b->job, pi.hProcess);
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);
  return true;
}

void release(BridgedEffect* b) {
  unmap_audio(b);
  if (b->control) UnmapViewOfFile(b->control);
  close_handle(b->control_section);
  close_handle(b->request_event);
  close_handle(b->answer_event);
  if (b->process) {
    TerminateProcess(b->process, 0);  // already ended when it quit as asked
    WaitForSingleObject(b->process, BRIDGE_TIMEOUT_SHORT_MS);
  }
  close_handle(b->process);
  close_handle(b->job);
  HeapFree(GetProcessHeap(), 0, b);
}

BridgedEffect* make_bridge(const char* path) {
  auto* b = static_cast<BridgedEffect*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(BridgedEffect)));
  if (!b) return nullptr;
  snprintf(b->path, sizeof b->path, "%s", path);
  b->control_section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, BRIDGE_CONTROL_SIZE, nullptr);
  b->request_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  b->answer_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (b->control_section)
    b->control = static_cast<BridgeControl*>(MapViewOfFile(b->control_section, FILE_MAP_WRITE, 0, 0, 0));
  if (!b->control || !b->request_event || !b->answer_event) {
    release(b);
    return nullptr;
  }
  b->control->magic = BRIDGE_MAGIC;
  b->control->size = BRIDGE_CONTROL_SIZE;
  // The record's stored values are the last known ones until the effect says others.
  for (int i = 0; i < filter.record.param_count && i < BRIDGE_PARAM_CACHE; ++i)
    b->control->params[i] = filter.record.param_values[i];
  AEffect& p = b->proxy;
  p.magic = kEffectMagic;
  p.dispatcher = proxy_dispatcher;
  p.process = proxy_process;
  p.setParameter = proxy_set_parameter;
  p.getParameter = proxy_get_parameter;
  p.processReplacing = proxy_process_replacing;
  p.object = b;
  return b;
}

}  // namespace

BridgedEffect* bridge_open(const char* path, AEffect** effect, char* detail, size_t detail_size) {
  *effect = nullptr;
  char exe[MAX_PATH];
  if (!helper_path(exe) || GetFileAttributesA(exe) == INVALID_FILE_ATTRIBUTES) {
    append(detail, detail_size, text_helper_missing, exe);
    return nullptr;
  }
  BridgedEffect* b = make_bridge(path);
  if (!b) return nullptr;
  if (!start_helper(b, exe)) {
    append(detail, detail_size, text_helper_not_started, exe);
    release(b);
    return nullptr;
  }
  snprintf(b->control->path, sizeof b->control->path, "%s", path);
  b->told = true;  // a helper that fails while loading makes the plain load failure, not a second box
  bool answered = call(b, BRIDGE_OP_LOAD, BRIDGE_TIMEOUT_LONG_MS);
  b->told = false;
  if (!answered || b->control->status == BRIDGE_NO_LIBRARY || b->control->status == BRIDGE_NO_ENTRY ||
      b->control->status == BRIDGE_REFUSED) {
    bridge_close(b);
    return nullptr;
  }
  if (b->control->status == BRIDGE_OK && take_info(b, true)) *effect = &b->proxy;
  return b;
}

void bridge_close(BridgedEffect* b) {
  if (!b) return;
  if (!b->failed) {
    b->control->op = BRIDGE_OP_QUIT;
    call(b, BRIDGE_OP_QUIT, BRIDGE_TIMEOUT_SHORT_MS);
    if (!b->failed) WaitForSingleObject(b->process, BRIDGE_TIMEOUT_SHORT_MS);
  }
  release(b);
}

bool bridge_failed(const AEffect* effect) {
  return effect && effect->dispatcher == proxy_dispatcher &&
         reinterpret_cast<const BridgedEffect*>(effect)->failed;
}

void bridge_editor_moved(const AEffect* effect) {
  if (!effect || effect->dispatcher != proxy_dispatcher) return;
  const BridgedEffect* b = reinterpret_cast<const BridgedEffect*>(effect);
  // Posted, never sent: a helper busy or hung in the effect's window code
  // must not stop tonebarrow's window.
  if (!b->failed && b->helper_thread) PostThreadMessageA(b->helper_thread, BRIDGE_MSG_EDITOR_MOVED, 0, 0);
}
