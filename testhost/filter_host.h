// The editor's side of a filter plug-in, for tests: filter objects made
// from a loaded table, each with its own host record, track and check
// arrays, a real settings window owned by a real main window, the host
// services a filter may call, and the audio blocks, updates, window messages
// and project save and load the editor sends. Single-threaded, as the host:
// tests call all of this on the host thread (the main thread), also from
// inside a modal action (modal_script.h). Every buffer handed to the
// plug-in (audio block, project data) ends at a guard page.
#pragma once
#include <windows.h>

#include <stdint.h>
#include <string>
#include <vector>

#include "../sdk/host_filter.h"
#include "guarded_buffer.h"
#include "plugin_dll.h"

// What the host's services answer; tests set it before the calls.
struct HostScript {
  int audio_rate = 44100;          // get_file_info's FILE_INFO.audio_rate
  BOOL file_info_ok = TRUE;
  // dlg_get_load_name's choice, any bytes: at most 1023 of them and a zero
  // go into the plug-in's name buffer, which must be 1024 writable bytes.
  std::string load_name;
  BOOL load_chosen = FALSE;        // the name is given only when this is set
  // Recorded calls.
  int file_info_calls = 0;
  int load_name_calls = 0;
  // The filter text last passed: every byte before its double zero, the
  // items with the single zeros between them ("VST (*.dll)\0*.dll").
  std::string load_filter;
  std::string load_default;        // the default name last passed...
  bool load_default_null = true;   // ...or that it was null
  void* last_editp = nullptr;
};
extern HostScript host_script;

// A message the main window received.
struct OwnerMessage {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

// The host's record is longer than the plug-in's 140 bytes; the tail stays
// as the host wrote it, which tests can check.
struct HostFilterRecord {
  FILTER fp;
  uint8_t host_tail[64];
};

struct FilterObject {
  HostFilterRecord* record = nullptr;  // stable address for the plug-in
  std::vector<int> track;
  std::vector<int> check;
  HWND owner = nullptr;     // the editor's main window
  HWND window = nullptr;    // the filter's settings window, owned by owner
  void* editp = nullptr;    // opaque edit handle passed back to the plug-in
  // filter_proc_audio's buffers, kept from call to call (a VirtualAlloc and
  // VirtualProtect round a block costs tens of microseconds under Wine):
  // the block buffer grows to the largest block so far, and each block
  // sits at its end, so the guard page follows its last sample. Freed by
  // destroy_filter_object.
  GuardedBuffer audio_block;
  GuardedBuffer proc_info;  // one FILTER_PROC_INFO
  FILTER* fp() const { return &record->fp; }
};

extern EXFUNC host_exfunc;

// Makes a filter object from the loaded table: copies the table into a host
// record, fills track and check from the defaults, exfunc, dll_hinst and a
// fresh settings window. Does not call func_init.
bool create_filter_object(FilterObject& obj, const PluginDll& dll);
void destroy_filter_object(FilterObject& obj);

// The callbacks, called through a 4-byte aligned stack. A missing callback
// answers FALSE.
BOOL filter_init(FilterObject& obj);
BOOL filter_exit(FilterObject& obj);
// As the editor quits: WM_FILTER_EXIT to the filter's window (reaching
// func_WndProc), then func_exit. Returns func_exit's answer.
BOOL filter_shutdown(FilterObject& obj);
BOOL filter_update(FilterObject& obj, int status);

// One audio block: audio holds n frames of ch interleaved samples, changed
// in place by the plug-in. The plug-in works on a guarded copy in the
// object's kept buffer, ending at its guard page whatever the block's size.
BOOL filter_proc_audio(FilterObject& obj, int16_t* audio, int n, int ch, int frame, int frame_n = 0);

// The same on the caller's own guarded buffer, in place, with no copies:
// block must hold exactly the n frames of ch samples (guarded_alloc or
// guarded_refit to n * ch * 2 bytes), so the guard page follows the last
// sample. For a host that hands one buffer down a chain of objects, as the
// editor does: the block is copied in once and out once, not at every object.
BOOL filter_proc_audio_in_place(FilterObject& obj, GuardedBuffer& block, int n, int ch, int frame, int frame_n = 0);

// Sends a message to the settings window; its window procedure hands it to
// func_WndProc as the editor does. Returns what func_WndProc answered.
BOOL filter_send_message(FilterObject& obj, UINT message, WPARAM wparam, LPARAM lparam);

// Runs the thread's message queue dry and gives what the main window got
// since the last call (keyboard, command and filter messages only).
std::vector<OwnerMessage> pump_owner_messages(FilterObject& obj);

// Project save: size query, then the data. ok is the plug-in's answer.
struct ProjectBytes {
  BOOL ok = FALSE;
  std::vector<uint8_t> data;
};
ProjectBytes filter_project_save(FilterObject& obj);
BOOL filter_project_load(FilterObject& obj, const std::vector<uint8_t>& data);

// The project as the editor keeps it for one object: func_project_save's
// bytes and, for a table with FILTER_FLAG_EX_DATA, a copy of the
// ex_data_size bytes at ex_data_ptr, read when the project is saved.
struct HostProject {
  ProjectBytes project;
  std::vector<uint8_t> ex_data;
};
HostProject host_project_save(FilterObject& obj);

// Loading writes the kept ex_data back to ex_data_ptr before or after
// func_project_load; the editor does not say which, so the test chooses.
// Returns func_project_load's answer (TRUE when there is none to call and
// no project bytes).
enum class ExDataOrder { before_load, after_load };
BOOL host_project_load(FilterObject& obj, const HostProject& project, ExDataOrder order);

// Reads a caption table entry of the record.
std::string filter_text(const char* s);
