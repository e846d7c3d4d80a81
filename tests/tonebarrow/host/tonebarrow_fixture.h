// tonebarrow.auf on the test host with the test effects. Its state is
// process-wide, so each test loads the DLL afresh (a new load is a new
// filter), makes one filter object and calls func_init; the recorded
// effect calls are cleared. Everything runs on the host thread.
#pragma once
#include <gtest/gtest.h>

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "../../../sdk/vst2.h"
#include "effect_recorder.h"
#include "filter_host.h"
#include "modal_script.h"

// Windows path of test effect tbfx_<name>.dll, and whether it is mapped.
std::string effect_path(const std::string& name);
bool effect_mapped(const std::string& name);

// The 784-byte project record, built field by field at its offsets.
struct RecordFields {
  std::string path;
  uint8_t param_count = 0;
  std::vector<float> values;  // from offset 264 on, at most 128
  float sample_rate = 44100.0f;
  int32_t block_size = 8192;
};
std::vector<uint8_t> project_record(const RecordFields& f);
float record_value(const std::vector<uint8_t>& r, int i);
float record_rate(const std::vector<uint8_t>& r);
int32_t record_block(const std::vector<uint8_t>& r);
std::string record_path(const std::vector<uint8_t>& r);  // up to its first zero

// What the filter's message box showed, read from the real window.
struct MessageSeen {
  bool shown = false;
  std::string caption, text;  // ANSI bytes
};
// Queues an action for the next modal window: read it as a message box,
// then press its OK button.
std::shared_ptr<MessageSeen> expect_message_box();

// The window the effect's editor was made in, for tonebarrow's editor
// window: that window itself in-process; for a 64-bit effect the helper's
// window owned by it, once the helper has shown it (null if it never does).
HWND effect_editor_parent(HWND editor_window);

// "ロード失敗" and "エフェクトのロードに失敗しました\n" in Shift-JIS.
extern const char kLoadFailedCaption[];
extern const char kLoadFailedText[];

class Tonebarrow : public ::testing::Test {
 protected:
  PluginDll dll;
  FilterObject obj;
  uint32_t host_thread = 0;
  bool ended = false;
  mutable audioMasterCallback callback_seen = nullptr;  // kept when the records are cleared

  void SetUp() override;
  void TearDown() override;

  // A project load of a record naming effect `name`; TRUE as the filter answers.
  BOOL load_effect_project(const std::string& name, float rate = 44100.0f, int32_t block = 8192,
                           const std::vector<float>& values = {}, int param_count = -1);
  // Button 1 with the host's file dialog answering `name_bytes`.
  BOOL choose(const std::string& name_bytes);
  void cancel_choice();
  BOOL press_editor_button();  // button 2
  // WM_FILTER_EXIT then func_exit, once.
  void shut_down();
  // One block of n frames, ch channels; returns func_proc's answer.
  BOOL proc(std::vector<int16_t>& block, int ch, int frame = 5);
  // The host callback the last entry was given, and the held effect as the
  // effect reported it.
  audioMasterCallback host_callback() const;
  AEffect* held_effect() const;
  VstIntPtr ask(AEffect* fx, int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                float opt = 0.0f) const;
};

// A block of n frames, ch channels, sample i of channel c being f(i, c).
template <class F>
std::vector<int16_t> make_block(int n, int ch, F f) {
  std::vector<int16_t> b(static_cast<size_t>(n) * ch);
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < ch; ++c) b[static_cast<size_t>(i) * ch + c] = static_cast<int16_t>(f(i, c));
  return b;
}
