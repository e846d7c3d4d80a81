#include "tonebarrow_fixture.h"

#include <string.h>

#include "aligned_call.h"

const char kLoadFailedCaption[] = "\x83\x8d\x81\x5b\x83\x68\x8e\xb8\x94\x73";
const char kLoadFailedText[] =
    "\x83\x47\x83\x74\x83\x46\x83\x4e\x83\x67\x82\xcc\x83\x8d\x81\x5b\x83\x68\x82\xc9\x8e\xb8\x94\x73"
    "\x82\xb5\x82\xdc\x82\xb5\x82\xbd\n";

#ifdef TB_BRIDGED
// The same tests with the 64-bit builds, which tonebarrow runs in its
// helper process: mapped there means attached and not detached since.
std::string effect_path(const std::string& name) {
  return host_path(std::string(TB_EFFECT64_DIR) + "/tbfx_" + name + ".dll");
}

// The last attach or detach for the name decides, so the answer covers only calls recorded since
// the last clear.
bool effect_mapped(const std::string& name) {
  bool mapped = false;
  for (const EffectCall& c : effect_calls())
    if (name == c.effect && (c.kind == call_attach || c.kind == call_detach)) mapped = c.kind == call_attach;
  return mapped;
}
#else
std::string effect_path(const std::string& name) {
  return host_path(std::string(TB_EFFECT_DIR) + "/tbfx_" + name + ".dll");
}

bool effect_mapped(const std::string& name) {
  return GetModuleHandleA(("tbfx_" + name + ".dll").c_str()) != nullptr;
}
#endif

std::vector<uint8_t> project_record(const RecordFields& f) {
  std::vector<uint8_t> r(784, 0);
  // A path of 260 bytes or more fills the field with no zero inside it; record_path therefore
  // stops at 260 too.
  memcpy(r.data(), f.path.data(), f.path.size() < 260 ? f.path.size() : 260);
  r[261] = f.param_count;
  // Value 2 lands at 264 + 8 = 272, and 128 values end at 776, exactly where the sample rate
  // starts.
  for (size_t i = 0; i < f.values.size() && i < 128; ++i) memcpy(&r[264 + 4 * i], &f.values[i], 4);
  memcpy(&r[776], &f.sample_rate, 4);
  memcpy(&r[780], &f.block_size, 4);
  return r;
}

float record_value(const std::vector<uint8_t>& r, int i) {
  float v;
  memcpy(&v, &r.at(264 + 4 * i), 4);
  return v;
}

float record_rate(const std::vector<uint8_t>& r) {
  float v;
  memcpy(&v, &r.at(776), 4);
  return v;
}

int32_t record_block(const std::vector<uint8_t>& r) {
  int32_t v;
  memcpy(&v, &r.at(780), 4);
  return v;
}

std::string record_path(const std::vector<uint8_t>& r) {
  size_t n = 0;
  while (n < 260 && n < r.size() && r[n]) ++n;
  return std::string(reinterpret_cast<const char*>(r.data()), n);
}

std::shared_ptr<MessageSeen> expect_message_box() {
  // Shared with the queued action, which runs after this function has returned.
  auto seen = std::make_shared<MessageSeen>();
  modal_expect([seen](HWND box) {
    ModalWindow w = modal_read(box);
    seen->shown = true;
    seen->caption = w.caption;
    for (const ModalControl& c : w.controls)
      if (!_stricmp(c.cls.c_str(), "Static") && !c.text.empty()) {
        seen->text = c.text;
        break;
      }
    modal_press(box, IDOK);
  });
  return seen;
}

void Tonebarrow::SetUp() {
  host_thread = GetCurrentThreadId();
  remote_effect_log_start();
  effect_calls_clear();
  process_tap_reset();
  host_script = HostScript{};
  ASSERT_TRUE(load_plugin(dll, TONEBARROW_AUF, "GetFilterTable"));
  ASSERT_TRUE(create_filter_object(obj, dll));
  ASSERT_TRUE(filter_init(obj));
}

void Tonebarrow::TearDown() {
  // A fatal failure in SetUp still leads here, possibly before there is an object to destroy.
  if (obj.record) {
    if (!ended) filter_exit(obj);
    destroy_filter_object(obj);
  }
  unload_plugin(dll);
  modal_finish();
}

namespace {

struct OwnedSearch {
  HWND owner, found;
};

BOOL CALLBACK take_foreign_owned(HWND w, LPARAM l) {
  auto* s = reinterpret_cast<OwnedSearch*>(l);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (GetWindow(w, GW_OWNER) != s->owner || pid == GetCurrentProcessId()) return TRUE;
  s->found = w;
  return FALSE;
}

}  // namespace

HWND effect_editor_parent(HWND editor_window) {
  OwnedSearch s = {editor_window, nullptr};
  EnumWindows(take_foreign_owned, reinterpret_cast<LPARAM>(&s));
  if (!s.found) return editor_window;
  // Shown when the helper has followed the window's own showing.
  const DWORD start = GetTickCount();
  MSG m;
  while (!IsWindowVisible(s.found) && GetTickCount() - start < 2000) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    Sleep(1);
  }
  return IsWindowVisible(s.found) ? s.found : nullptr;
}

BOOL Tonebarrow::load_effect_project(const std::string& name, float rate, int32_t block,
                                     const std::vector<float>& values, int param_count) {
  RecordFields f;
  f.path = effect_path(name);
  f.values = values;
  // A negative count means the number of values; an explicit one may disagree with them, and the
  // byte keeps only its low 8 bits.
  f.param_count = static_cast<uint8_t>(param_count >= 0 ? param_count : static_cast<int>(values.size()));
  f.sample_rate = rate;
  f.block_size = block;
  return filter_project_load(obj, project_record(f));
}

BOOL Tonebarrow::choose(const std::string& name_bytes) {
  // Set before the message, because the filter asks for the file while handling it. The setting
  // stays until changed.
  host_script.load_chosen = TRUE;
  host_script.load_name = name_bytes;
  return filter_send_message(obj, WM_COMMAND, MID_FILTER_BUTTON + 1, 0);
}

void Tonebarrow::cancel_choice() {
  host_script.load_chosen = FALSE;
  filter_send_message(obj, WM_COMMAND, MID_FILTER_BUTTON + 1, 0);
}

BOOL Tonebarrow::press_editor_button() { return filter_send_message(obj, WM_COMMAND, MID_FILTER_BUTTON + 2, 0); }

void Tonebarrow::shut_down() {
  if (ended) return;
  // Marks the exit as done, so TearDown won't call filter_exit again.
  ended = true;
  filter_shutdown(obj);
}

BOOL Tonebarrow::proc(std::vector<int16_t>& block, int ch, int frame) {
  // 2048 samples in 2 channels make 1024 frames; ch must not be zero.
  return filter_proc_audio(obj, block.data(), static_cast<int>(block.size()) / ch, ch, frame);
}

audioMasterCallback Tonebarrow::host_callback() const {
  for (const EffectCall& c : effect_calls())
    if (c.kind == call_entry) callback_seen = reinterpret_cast<audioMasterCallback>(static_cast<uintptr_t>(c.ptr));
  return callback_seen;
}

// Takes the latest effOpen without looking for a later effClose, and gives null once the records
// are cleared.
AEffect* Tonebarrow::held_effect() const {
  uintptr_t fx = 0;
  for (const EffectCall& c : effect_calls())
    if (c.kind == call_dispatcher && c.opcode == effOpen) fx = static_cast<uintptr_t>(c.self);
  return reinterpret_cast<AEffect*>(fx);
}

VstIntPtr Tonebarrow::ask(AEffect* fx, int opcode, int index, VstIntPtr value, void* ptr, float opt) const {
  audioMasterCallback cb = host_callback();
  if (!cb) {
    ADD_FAILURE() << "no host callback recorded";
    return -12345;
  }
  return static_cast<VstIntPtr>(plugin_call(cb, fx, opcode, index, value, ptr, opt));
}
