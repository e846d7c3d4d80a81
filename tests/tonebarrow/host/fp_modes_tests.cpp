// tonebarrow.auf with an effect that does what many third-party effects do:
// switches on flush-to-zero and denormals-are-zero, changes the rounding
// and sets the x87 unit to single precision in effOpen, processReplacing,
// effEditIdle and its editor's own window, and never switches them off;
// and with effects that set them while their DLL loads and is freed.
// The strict host fails any call that comes back with other modes than it
// went in with, and any host code that runs in other modes inside the
// editor window's loop; the effect's records show which modes each of its
// calls ran in: the ones it left at the end of its last call.
#include "tonebarrow_fixture.h"

namespace {

const uint32_t kControl = 0xFFC0;
const uint32_t kFtzDaz = 0x8040;
const uint32_t kRounding = 0x6000;
const uint32_t kRoundToZero = 0x6000, kRoundUp = 0x4000, kRoundDown = 0x2000;

struct Modes {
  uint32_t mxcsr;
  uint16_t x87;
};

Modes modes_now() {
  Modes m;
  __asm__ __volatile__("stmxcsr %0\n\tfnstcw %1" : "=m"(m.mxcsr), "=m"(m.x87));
  m.mxcsr &= kControl;
  return m;
}

// What the effect sets: its flags, single precision, and the rounding that
// says which of its calls set it last (the x87 unit rounds the same way).
Modes effect_modes(uint32_t rounding, Modes host) {
  Modes m;
  m.mxcsr = (host.mxcsr & ~kRounding) | kFtzDaz | rounding;
  m.x87 = static_cast<uint16_t>((host.x87 & ~0x0F00) | ((rounding >> 13) << 10));
  return m;
}

std::string modes_text(uint32_t mxcsr, uint16_t x87) {
  char b[48];
  snprintf(b, sizeof b, "MXCSR %04x x87 %04x", static_cast<unsigned>(mxcsr & kControl), x87);
  return b;
}
std::string modes_text(const Modes& m) { return modes_text(m.mxcsr, m.x87); }

// The modes each call of the given kind (and opcode) ran in, in order.
std::vector<std::string> modes_of(int kind, int opcode = -1) {
  std::vector<std::string> out;
  for (const EffectCall& c : effect_calls())
    if (c.kind == kind && (opcode < 0 || c.opcode == opcode)) out.push_back(modes_text(c.mxcsr, c.x87cw));
  return out;
}

// Host code run by the editor window's own loop: a thread timer of the
// host's, every 40 ms, notes the modes it finds; at its fourth tick it
// sends an audio block, at its eighth it closes the window.
struct LoopVisit {
  Tonebarrow* test;
  HWND window;
  int ticks;
  std::vector<std::string> modes;
  BOOL proc_answer;
};
LoopVisit* visit = nullptr;

void CALLBACK visit_tick(HWND, UINT, UINT_PTR id, DWORD);

TEST_F(Tonebarrow, EffectRunsInTheModesItLeftAndTheHostKeepsItsOwn) {
  const Modes host = modes_now();
  ASSERT_TRUE(load_effect_project("modes", 44100.0f, 8192, {0.5f, 0.25f, 0.125f}));
  EXPECT_EQ(modes_text(modes_now()), modes_text(host));
  auto block = make_block(1602, 2, [](int i, int c) { return (i * 41 + c) % 30000; });
  for (int f = 0; f < 3; ++f) ASSERT_TRUE(proc(block, 2, f));
  std::vector<uint8_t> saved = filter_project_save(obj).data;
  ASSERT_EQ(saved.size(), 784u);
  EXPECT_EQ(record_value(saved, 1), 0.25f);
  EXPECT_EQ(modes_text(modes_now()), modes_text(host));

  // The entry starts from the host's modes; effOpen sets its own, which
  // everything up to the first processReplacing runs in; that one leaves
  // rounding up, which the later calls find.
  const std::string at_load = modes_text(host), opened = modes_text(effect_modes(kRoundToZero, host)),
                    processed = modes_text(effect_modes(kRoundUp, host));
  EXPECT_EQ(modes_of(call_entry), (std::vector<std::string>{at_load}));
  std::vector<std::string> dispatched = modes_of(call_dispatcher);
  ASSERT_GE(dispatched.size(), 8u);
  EXPECT_EQ(dispatched[0], at_load);  // effOpen itself
  for (size_t i = 1; i < dispatched.size(); ++i) EXPECT_EQ(dispatched[i], opened) << "dispatcher call " << i;
  EXPECT_EQ(modes_of(call_set_parameter), (std::vector<std::string>(3, opened)));
  EXPECT_EQ(modes_of(call_process_replacing), (std::vector<std::string>{opened, processed, processed}));
  EXPECT_EQ(modes_of(call_get_parameter), (std::vector<std::string>(3, processed)));

  effect_calls_clear();
  shut_down();
  EXPECT_EQ(modes_of(call_dispatcher), (std::vector<std::string>(2, processed)));
  EXPECT_EQ(modes_text(modes_now()), modes_text(host));
}

// The editor window: the 20 ms idle and the effect's own window (a timer of
// its own) set the effect's modes inside the window's loop; the host's code
// there (the test host's tick and window procedures, the host timer below)
// runs in the host's modes, and audio nested in the loop runs the effect in
// what its idle left.
class EditorLoop : public Tonebarrow {
 public:
  BOOL send_block() {
    auto block = make_block(256, 2, [](int i, int) { return i; });
    return proc(block, 2, 3);
  }
};

void CALLBACK visit_tick(HWND, UINT, UINT_PTR id, DWORD) {
  LoopVisit& v = *visit;
  v.modes.push_back(modes_text(modes_now()));
  if (++v.ticks == 4) v.proc_answer = static_cast<EditorLoop*>(v.test)->send_block();
  if (v.ticks == 8) {
    KillTimer(nullptr, id);
    modal_close(v.window);
  }
}

// The same with an editor whose painting sets the modes (each idle
// repaints it): between the messages the loop dispatches, it sends its
// owner, the host's window, WM_ENTERIDLE and others, which the strict host
// checks in its window procedures.
class EditorLoopOf : public EditorLoop, public ::testing::WithParamInterface<const char*> {};

TEST_P(EditorLoopOf, AnEffectThatSetsModesKeepsTheHostsModes) {
  const Modes host = modes_now();
  ASSERT_TRUE(load_effect_project(GetParam()));
  LoopVisit v = {this, nullptr, 0, {}, FALSE};
  visit = &v;
  modal_expect([&](HWND h) {
    v.window = h;
    SetTimer(nullptr, 0, 40, visit_tick);
  });
  effect_calls_clear();
  EXPECT_FALSE(press_editor_button());
  ModalReport report = modal_finish();
  visit = nullptr;
  EXPECT_EQ(report.actions_run, 1);
  EXPECT_TRUE(report.failures.empty()) << report.failures.front();
  EXPECT_TRUE(v.proc_answer);
  EXPECT_EQ(v.modes, (std::vector<std::string>(8, modes_text(host))));
  EXPECT_EQ(modes_text(modes_now()), modes_text(host));
  ASSERT_GE(modes_of(call_dispatcher, effEditIdle).size(), 3u);
  EXPECT_EQ(modes_of(call_process_replacing),
            (std::vector<std::string>{modes_text(effect_modes(kRoundDown, host))}));
}

INSTANTIATE_TEST_SUITE_P(Editors, EditorLoopOf, ::testing::Values("modes", "paint_modes"));

// Effects whose DLL sets modes while it loads and is freed: DllMain, a
// static object's constructor and destructor, the constructor GCC links
// into an effect built with -ffast-math (flush-to-zero and
// denormals-are-zero only). The host's modes come back after the load and
// after the freeing (the strict host checks every call); the entry and
// effOpen run in what the start-up left; the freeing runs in what the
// effect's last call left (the records of DllMain's detach show it).
TEST_F(Tonebarrow, ModesSetWhileTheDllLoadsAndIsFreedAreTheEffectsOwn) {
  const Modes host = modes_now();
  const Modes fast_math = {host.mxcsr | kFtzDaz, host.x87};
  const struct {
    const char* effect;
    Modes start_up;   // what the entry runs in
    Modes last_left;  // what the freeing runs in: processReplacing's, unless the effect sets none
  } cases[] = {
      {"dllmain_modes", effect_modes(kRoundDown, host), effect_modes(kRoundUp, host)},
      {"static_modes", effect_modes(kRoundDown, host), effect_modes(kRoundUp, host)},
      {"fast_math", fast_math, fast_math},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.effect);
    effect_calls_clear();
    ASSERT_TRUE(load_effect_project(c.effect));
    EXPECT_EQ(modes_text(modes_now()), modes_text(host));
    auto block = make_block(64, 2, [](int i, int) { return i; });
    ASSERT_TRUE(proc(block, 2, 1));
    ASSERT_TRUE(filter_project_load(obj, project_record(RecordFields{})));  // frees the DLL, loads nothing
    EXPECT_EQ(modes_text(modes_now()), modes_text(host));

    EXPECT_EQ(modes_of(call_entry), (std::vector<std::string>{modes_text(c.start_up)}));
    std::vector<std::string> dispatched = modes_of(call_dispatcher);
    ASSERT_FALSE(dispatched.empty());
    EXPECT_EQ(dispatched[0], modes_text(c.start_up));  // effOpen
    EXPECT_EQ(modes_of(call_detach), (std::vector<std::string>{modes_text(c.last_left)}));
    if (std::string(c.effect) == "dllmain_modes")  // DllMain itself starts from the host's modes
      EXPECT_EQ(modes_of(call_attach), (std::vector<std::string>{modes_text(host)}));
  }
}

// What another effect of the same DLL and the next load start from: the
// host's modes again, not what the closed effect left.
TEST_F(Tonebarrow, NextLoadStartsFromTheHostsModes) {
  const Modes host = modes_now();
  ASSERT_TRUE(load_effect_project("modes"));
  auto block = make_block(64, 2, [](int i, int) { return i; });
  ASSERT_TRUE(proc(block, 2, 1));
  effect_calls_clear();
  ASSERT_TRUE(load_effect_project("modes"));
  std::vector<std::string> dispatched = modes_of(call_dispatcher);
  ASSERT_GE(dispatched.size(), 2u);
  EXPECT_EQ(modes_of(call_entry), (std::vector<std::string>{modes_text(host)}));
  EXPECT_EQ(dispatched.back(), modes_text(effect_modes(kRoundToZero, host)));
}

}  // namespace
