// Faults of 64-bit effects stay in tonebarrow's helper: an effect that
// crashes, overflows its stack, aborts, exits or hangs in processReplacing, or
// hangs in effOpen or effEditOpen, makes one message box naming the effect
// and what happened; the blocks pass unchanged; the record keeps the path
// and the last known values; no helper is left; the next load starts a new
// helper. And a helper ends with the process that started it, also when
// that process is killed.
#include <windows.h>
#include <tlhelp32.h>
#include <string.h>

#include <algorithm>

#include "bridge_fixture.h"

namespace {

using Texts = std::vector<std::string>;

// "エフェクトの停止" and the first line of the fault message, Shift-JIS.
const char kFaultCaption[] = "\x83\x47\x83\x74\x83\x46\x83\x4e\x83\x67\x82\xcc\x92\xe2\x8e\x7e";
const char kFaultFirstLine[] =
    "\x83\x47\x83\x74\x83\x46\x83\x4e\x83\x67\x82\xaa\x92\xe2\x8e\x7e\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42"
    "\x89\xb9\x90\xba\x82\xcd\x82\xbb\x82\xcc\x82\xdc\x82\xdc\x92\xca\x82\xb5\x82\xdc\x82\xb7\x81\x42\n";
// The last lines: what happened.
const std::string kCrashed = " \x82\xc5\x88\xd9\x8f\xed\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb5\x82\xbd";  // で異常終了しました
const std::string kNoAnswer =  // 秒以内に応答しませんでした
    " \x95\x62\x88\xc8\x93\xe0\x82\xc9\x89\x9e\x93\x9a\x82\xb5\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd";
const std::string kExited = " \x82\xc5\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb5\x82\xbd";  // で終了しました

struct FaultCase {
  const char* effect;
  std::string what;  // the message's last line
};

const FaultCase kProcessFaults[] = {
    {"crash_in_process", "\x97\xe1\x8a\x4f 0xC0000005" + kCrashed},
    {"overflow_in_process", "\x97\xe1\x8a\x4f 0xC00000FD" + kCrashed},
    {"abort_in_process", "\x88\xd9\x8f\xed\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb5\x82\xbd (abort)"},
    {"exit_in_process", "\x8f\x49\x97\xb9\x83\x52\x81\x5b\x83\x68 7" + kExited},
    {"hang_in_process", "2" + kNoAnswer},  // a block is given up after the short wait
};

class ProcessFaultTest : public BridgeFixture, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ProcessFaultTest, OneMessageBlocksUnchangedRecordKeptNothingLeftNextLoadWorks) {
  const FaultCase& k = GetParam();
  const std::vector<float> values = {0.1f, 0.2f, 0.3f};
  ASSERT_TRUE(load_project_path(effect64_path(k.effect), 44100.0f, 256, values));
  EXPECT_EQ(helper_processes(), 1);
  effect_calls_clear();

  auto seen = expect_message_box();
  auto block = make_block(256, 2, [](int i, int c) { return i * 17 - c * 300; });
  const auto before = block;
  EXPECT_FALSE(proc(block, 2, 1));
  EXPECT_EQ(modal_finish().actions_run, 1);
  EXPECT_EQ(block, before);
  EXPECT_EQ(seen->caption, kFaultCaption);
  EXPECT_EQ(seen->text, kFaultFirstLine + effect64_path(k.effect) + "\n" + k.what);
  EXPECT_EQ(call_texts(), (Texts{"processReplacing 256"}));  // it got the block as told, then died
  EXPECT_EQ(helper_processes(), 0);

  // Later blocks, a reset, the editor button and a save: no second message.
  for (int frame : {2, 0, 3}) {
    auto again = make_block(256, 2, [](int i, int) { return 1000 - i; });
    const auto kept = again;
    EXPECT_FALSE(proc(again, 2, frame));
    EXPECT_EQ(again, kept);
  }
  press_editor_button();
  ProjectBytes saved = filter_project_save(obj);
  EXPECT_EQ(record_path(saved.data), effect64_path(k.effect));
  EXPECT_EQ(saved.data.at(261), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(record_value(saved.data, i), values[i]);

  // The saved project loads again: a new helper, the values handed to it.
  effect_calls_clear();
  ASSERT_TRUE(filter_project_load(obj, saved.data));
  EXPECT_EQ(helper_processes(), 1);
  Texts t = call_texts();
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(Texts(t.end() - 3, t.end()), (Texts{"setParameter 0 " + float_text(0.1f), "setParameter 1 " + float_text(0.2f),
                                                "setParameter 2 " + float_text(0.3f)}));
  ASSERT_TRUE(load_project_path(effect64_path("stereo")));
  auto fine = make_block(32, 2, [](int i, int) { return 64 * i; });
  EXPECT_TRUE(proc(fine, 2, 1));
  EXPECT_EQ(fine[2], 32);  // left halved: the new helper runs
}

INSTANTIATE_TEST_SUITE_P(Faults, ProcessFaultTest, ::testing::ValuesIn(kProcessFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.effect); });

// After the helper died only the last known values are left (the first
// 128): the save keeps the record's form rather than write the others as
// values the effect never had.
TEST_F(BridgeFixture, SaveAfterTheHelperDiedKeepsTheLastKnownValuesInTheRecordForm) {
  std::vector<float> values;
  for (int i = 0; i < 128; ++i) values.push_back(static_cast<float>(i + 1) / 256.0f);
  ASSERT_TRUE(load_project_path(effect64_path("crash_params300"), 44100.0f, 256, values));
  auto seen = expect_message_box();
  auto block = make_block(256, 2, [](int i, int) { return i; });
  EXPECT_FALSE(proc(block, 2, 1));
  EXPECT_EQ(modal_finish().actions_run, 1);
  ProjectBytes saved = filter_project_save(obj);
  ASSERT_EQ(saved.data.size(), 784u);
  EXPECT_EQ(saved.data[261], 128);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(record_value(saved.data, i), values[i]) << i;
}

TEST_F(BridgeFixture, HangInEffOpenIsGivenUpAfterTheLongWait) {
  auto seen = expect_message_box();
  DWORD start = GetTickCount();
  ASSERT_TRUE(load_project_path(effect64_path("hang_in_open"), 44100.0f, 512, {0.5f}));
  DWORD took = GetTickCount() - start;
  EXPECT_EQ(modal_finish().actions_run, 1);
  EXPECT_GE(took, 9000u);
  EXPECT_LT(took, 30000u);
  EXPECT_EQ(seen->text, kFaultFirstLine + effect64_path("hang_in_open") + "\n10" + kNoAnswer);
  EXPECT_EQ(helper_processes(), 0);
  auto block = make_block(64, 2, [](int i, int) { return i; });
  const auto before = block;
  EXPECT_FALSE(proc(block, 2, 0));
  EXPECT_EQ(block, before);
  ProjectBytes saved = filter_project_save(obj);
  EXPECT_EQ(record_path(saved.data), effect64_path("hang_in_open"));
  EXPECT_EQ(record_value(saved.data, 0), 0.5f);
}

TEST_F(BridgeFixture, HangInEffEditOpenShowsNoEditorAndKeepsTheSoundUnchanged) {
  ASSERT_TRUE(load_project_path(effect64_path("hang_in_edit_open")));
  auto seen = expect_message_box();
  EXPECT_FALSE(press_editor_button());
  EXPECT_EQ(modal_finish().actions_run, 1);  // the box only: the editor window never showed
  EXPECT_EQ(seen->text, kFaultFirstLine + effect64_path("hang_in_edit_open") + "\n10" + kNoAnswer);
  EXPECT_EQ(helper_processes(), 0);
  auto block = make_block(64, 2, [](int i, int) { return 3 * i; });
  const auto before = block;
  EXPECT_FALSE(proc(block, 2, 1));
  EXPECT_EQ(block, before);
  press_editor_button();  // no editor any more: nothing shows
}

// The helper dies while its editor is shown inside tonebarrow's window: the
// message, then tonebarrow's window closes too (its effect part is gone).
// What the user set in the effect's editor before (reported through
// audioMasterAutomate) is in the next save.
TEST_F(BridgeFixture, HelperDyingWhileItsEditorIsOpenClosesTonebarrowsWindow) {
  ASSERT_TRUE(load_project_path(effect64_path("crash_with_editor"), 44100.0f, 8192, {0.1f, 0.2f, 0.3f}));
  HWND editor = nullptr;
  bool had_child = false;
  std::shared_ptr<MessageSeen> seen;
  modal_expect([&](HWND h) {
    editor = h;
    had_child = FindWindowExA(effect_editor_parent(h), nullptr, "Static", "tbfx editor") != nullptr;
    Sleep(100);  // idle ticks: the effect reports parameter 1 moved
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    seen = expect_message_box();
    auto block = make_block(64, 2, [](int i, int) { return i; });
    const auto before = block;
    EXPECT_FALSE(proc(block, 2, 1));  // nested in the editor's loop; the helper crashes
    EXPECT_EQ(block, before);
    // No close from here: the window must end by itself.
  });
  EXPECT_FALSE(press_editor_button());
  EXPECT_EQ(modal_finish().actions_run, 2);
  EXPECT_TRUE(had_child);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->text, kFaultFirstLine + effect64_path("crash_with_editor") + "\n\x97\xe1\x8a\x4f 0xC0000005" + kCrashed);
  EXPECT_FALSE(IsWindow(editor));
  EXPECT_EQ(helper_processes(), 0);
  press_editor_button();  // no editor any more: nothing shows
  EXPECT_EQ(modal_finish().actions_run, 0);
  ProjectBytes saved = filter_project_save(obj);
  EXPECT_EQ(record_value(saved.data, 0), 0.1f);
  EXPECT_EQ(record_value(saved.data, 1), 0.875f) << "the value set in the effect's editor was lost";
  EXPECT_EQ(record_value(saved.data, 2), 0.3f);
}

// tonebarrow copied into a folder of its own, with the nonsense helper under
// the real helper's name (or no helper), driven by the test host.
class CopiedTonebarrow {
 public:
  PluginDll dll;
  FilterObject obj;
  std::string dir;
  explicit CopiedTonebarrow(const char* tag, bool with_nonsense_helper) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    dir = std::string(temp) + tag + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    EXPECT_TRUE(CopyFileA(host_path(TONEBARROW_AUF).c_str(), (dir + "\\tonebarrow.auf").c_str(), FALSE));
    if (with_nonsense_helper) {
      EXPECT_TRUE(CopyFileA(host_path(NONSENSE_HELPER_EXE).c_str(), (dir + "\\tonebarrow_bridge64.exe").c_str(), FALSE));
    }
    EXPECT_TRUE(load_plugin(dll, dir + "\\tonebarrow.auf", "GetFilterTable"));
    EXPECT_TRUE(create_filter_object(obj, dll));
    EXPECT_TRUE(filter_init(obj));
  }
  ~CopiedTonebarrow() {
    filter_exit(obj);
    destroy_filter_object(obj);
    unload_plugin(dll);
    DeleteFileA((dir + "\\tonebarrow_bridge64.exe").c_str());
    DeleteFileA((dir + "\\tonebarrow.auf").c_str());
    RemoveDirectoryA(dir.c_str());
  }
  BOOL load(const std::string& path) {
    RecordFields f;
    f.path = path;
    f.values = {0.5f, 0.25f};
    f.param_count = 2;
    return filter_project_load(obj, project_record(f));
  }
};

// Random answers and random audio from the helper on every call after
// effOpen: every block still ends inside the host's guarded buffer, every
// save is a sane record, and the unload ends the helper.
TEST(BridgeNonsense, RandomAnswersNeverMakeTonebarrowStepOutsideItsBuffers) {
  SetEnvironmentVariableA("TB_NONSENSE_MODE", "garbage");
  {
    CopiedTonebarrow t("tb_garbage_", true);
    ASSERT_TRUE(t.load(effect64_path("stereo")));
    for (int n : {64, 1600, 4000, 100, 1600, 1, 20000}) {
      for (int ch : {2, 1, 6}) {
        std::vector<int16_t> audio(static_cast<size_t>(n) * ch, 1234);
        // Random flags and counts may make a block one the effect does not
        // process: it then passes as it came.
        if (!filter_proc_audio(t.obj, audio.data(), n, ch, n % 3)) {
          EXPECT_EQ(std::count(audio.begin(), audio.end(), 1234), static_cast<long>(audio.size())) << n << " x " << ch;
        }
      }
    }
    ProjectBytes saved = filter_project_save(t.obj);
    ASSERT_GE(saved.data.size(), 784u);
    EXPECT_LE(saved.data[261], 128);
    if (saved.data.size() > 784) {  // a claimed count over 128: the saved state's lengths end at the data's end
      ASSERT_GE(saved.data.size(), 784u + 32u);
      uint32_t n, c;
      memcpy(&n, &saved.data[784 + 16], 4);
      memcpy(&c, &saved.data[784 + 24], 4);
      EXPECT_EQ(memcmp(&saved.data[784], "TBES", 4), 0);
      EXPECT_EQ(784u + 32u + 4ull * n + c, saved.data.size());
    }
    EXPECT_EQ(record_path(saved.data), effect64_path("stereo"));
    EXPECT_TRUE(filter_project_load(t.obj, project_record(RecordFields{})));
    EXPECT_EQ(helper_processes(), 0);
  }
  SetEnvironmentVariableA("TB_NONSENSE_MODE", nullptr);
}

// A block answered with a status no request may get fails the bridge like
// a dead helper: the message, the block unchanged, the helper ended.
TEST(BridgeNonsense, AnswerWithAnImpossibleStatusIsAFault) {
  SetEnvironmentVariableA("TB_NONSENSE_MODE", "status");
  {
    CopiedTonebarrow t("tb_status_", true);
    ASSERT_TRUE(t.load(effect64_path("stereo")));
    auto seen = expect_message_box();
    auto block = make_block(256, 2, [](int i, int c) { return i * 5 - c; });
    const auto before = block;
    EXPECT_FALSE(filter_proc_audio(t.obj, block.data(), 256, 2, 1));
    EXPECT_EQ(modal_finish().actions_run, 1);
    EXPECT_EQ(block, before);
    const std::string nonsense = "\x95\x73\x90\xb3\x82\xc8\x89\x9e\x93\x9a\x82\xf0\x95\xd4\x82\xb5\x82\xdc\x82\xb5\x82\xbd";
    EXPECT_EQ(seen->text, kFaultFirstLine + effect64_path("stereo") + "\n" + nonsense);
    EXPECT_EQ(helper_processes(), 0);
  }
  SetEnvironmentVariableA("TB_NONSENSE_MODE", nullptr);
}

// A 64-bit effect with no helper next to tonebarrow.auf is a load failure
// naming the helper's file. tonebarrow is copied alone into a folder.
TEST(BridgeMissing, SixtyFourBitEffectWithoutTheHelperNamesItsFile) {
  CopiedTonebarrow t("tb_no_helper_", false);
  auto seen = expect_message_box();
  EXPECT_TRUE(t.load(effect64_path("stereo")));
  EXPECT_EQ(modal_finish().actions_run, 1);
  EXPECT_EQ(seen->caption, kLoadFailedCaption);
  const std::string need =  // 64ビットのエフェクトには次のファイルが必要です:
      "\n64\x83\x72\x83\x62\x83\x67\x82\xcc\x83\x47\x83\x74\x83\x46\x83\x4e\x83\x67\x82\xc9\x82\xcd\x8e\x9f\x82\xcc"
      "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x95\x4b\x97\x76\x82\xc5\x82\xb7: ";
  EXPECT_EQ(seen->text, std::string(kLoadFailedText) + effect64_path("stereo") + need + t.dir + "\\tonebarrow_bridge64.exe");
  auto block = make_block(16, 2, [](int i, int) { return i; });
  EXPECT_FALSE(filter_proc_audio(t.obj, block.data(), 16, 2, 0));
}

// A DLL for another processor (a PE header naming ARM64) is refused with
// its machine named.
TEST_F(BridgeFixture, DllForAnotherProcessorIsRefusedNamingItsMachine) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string path = std::string(temp) + "tb_arm64_" + std::to_string(GetCurrentProcessId()) + ".dll";
  std::vector<uint8_t> bytes(512, 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  bytes[0x3C] = 0x80;
  const uint8_t pe[] = {'P', 'E', 0, 0, 0x64, 0xAA};  // IMAGE_FILE_MACHINE_ARM64
  memcpy(&bytes[0x80], pe, sizeof pe);
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD wrote = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
  CloseHandle(f);
  auto seen = expect_message_box();
  EXPECT_TRUE(load_project_path(path));
  EXPECT_EQ(modal_finish().actions_run, 1);
  const std::string other =  // 対応していない種類の DLL です
      "\n\x91\xce\x89\x9e\x82\xb5\x82\xc4\x82\xa2\x82\xc8\x82\xa2\x8e\xed\x97\xde\x82\xcc DLL \x82\xc5\x82\xb7"
      " (machine 0xAA64)";
  EXPECT_EQ(seen->text, std::string(kLoadFailedText) + path + other);
  EXPECT_EQ(helper_processes(), 0);
  DeleteFileA(path.c_str());
}

// Processes whose parent is pid.
std::vector<DWORD> children_of(DWORD pid) {
  std::vector<DWORD> out;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 e = {};
  e.dwSize = sizeof e;
  for (BOOL more = Process32First(snap, &e); more; more = Process32Next(snap, &e))
    if (e.th32ParentProcessID == pid && !_stricmp(e.szExeFile, "tonebarrow_bridge64.exe")) out.push_back(e.th32ProcessID);
  CloseHandle(snap);
  return out;
}

bool ends_within(DWORD pid, DWORD ms) {
  HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!p) return true;  // already gone
  bool ended = WaitForSingleObject(p, ms) == WAIT_OBJECT_0;
  CloseHandle(p);
  return ended;
}

// An editor-side process with a bridged effect is killed (no func_exit,
// no unload): its helper ends too.
TEST(BridgeContainment, HelperEndsWhenTheProcessThatStartedItIsKilled) {
  std::string cmd = "\"" + host_path(BRIDGE_HOLDER_EXE) + "\" \"" + host_path(TONEBARROW_AUF) + "\" \"" +
                    effect64_path("stereo") + "\"";
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE ready = CreateEventA(&sa, TRUE, FALSE, nullptr);
  cmd += " " + std::to_string(reinterpret_cast<uintptr_t>(ready));
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::vector<char> line(cmd.begin(), cmd.end());
  line.push_back(0);
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
  std::vector<DWORD> helpers = children_of(pi.dwProcessId);
  EXPECT_EQ(helpers.size(), 1u);
  TerminateProcess(pi.hProcess, 9);
  WaitForSingleObject(pi.hProcess, 5000);
  for (DWORD h : helpers) EXPECT_TRUE(ends_within(h, 5000)) << "helper " << h << " outlived its editor";
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(ready);
}

}  // namespace
