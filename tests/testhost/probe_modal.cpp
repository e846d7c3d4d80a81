// A filter that sits in modal loops of its own, for the host's modal
// scripts: its window's WM_COMMAND 101 shows a message box, 102 a dialog
// from an in-memory template (edit, check box, a button that asks again in
// a nested message box, OK, Cancel), 103 a message box from a thread of its
// own while it waits for that thread, 104 the same box from a thread it
// leaves running (probe_join_thread waits for it), 105 a box of three
// buttons whose default is the second. Texts are Shift-JIS, as
// a plug-in for the Japanese editor writes them.
#include <windows.h>
#include <stdint.h>

#include <vector>

#include "../../sdk/host_filter.h"

extern "C" {
__declspec(dllexport) int probe_box_answer = 0, probe_dialog_answer = 0, probe_warn_answer = 0;
__declspec(dllexport) char probe_dialog_name[64] = "";
__declspec(dllexport) int probe_dialog_checked = -1;
__declspec(dllexport) int probe_proc_calls = 0, probe_exit_messages = 0;
__declspec(dllexport) int probe_thread_answer = 0;
}

namespace {

char name[] = "probe modal";
const char box_text[] = "\x83\x65\x83\x58\x83\x67";      // テスト
const char box_caption[] = "\x8a\x6d\x94\x46";           // 確認
const char dialog_caption[] = "\x90\xdd\x92\xe8";        // 設定
const char label[] = "\x96\xbc\x91\x4f";                 // 名前
const char check_text[] = "\x97\x4c\x8c\xf8";            // 有効
const char warn_text[] = "\x8c\x78\x8d\x90";             // 警告
int saved = 7;

// An in-memory dialog template: DLGTEMPLATE, then items on 4-byte bounds.
struct Template {
  std::vector<WORD> w;
  void word(WORD v) { w.push_back(v); }
  void dword(DWORD v) { word(LOWORD(v)); word(HIWORD(v)); }
  void text(const char* sjis) {
    WCHAR buf[64];
    int n = MultiByteToWideChar(932, 0, sjis, -1, buf, 64);
    for (int i = 0; i < n; ++i) word(buf[i]);
  }
  void item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom, const char* t) {
    if (w.size() % 2) word(0);
    dword(style | WS_CHILD | WS_VISIBLE);
    dword(0);
    word(x), word(y), word(cx), word(cy), word(id);
    word(0xFFFF), word(atom);
    text(t);
    word(0);  // no creation data
  }
};

std::vector<WORD> dialog_template() {
  Template t;
  t.dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
  t.dword(0);
  t.word(6);
  t.word(10), t.word(10), t.word(160), t.word(80);
  t.word(0), t.word(0);  // no menu, the dialog class
  t.text(dialog_caption);
  t.item(SS_LEFT, 8, 8, 40, 10, 200, 0x0082, label);
  t.item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 6, 100, 12, 201, 0x0081, "");
  t.item(BS_AUTOCHECKBOX | WS_TABSTOP, 8, 26, 80, 10, 202, 0x0080, check_text);
  t.item(BS_PUSHBUTTON | WS_TABSTOP, 100, 26, 50, 14, 203, 0x0080, warn_text);
  t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 46, 58, 50, 14, IDOK, 0x0080, "OK");
  t.item(BS_PUSHBUTTON | WS_TABSTOP, 102, 58, 50, 14, IDCANCEL, 0x0080, "Cancel");
  return t.w;
}

INT_PTR CALLBACK dialog_proc(HWND dlg, UINT m, WPARAM wp, LPARAM) {
  if (m == WM_INITDIALOG) return TRUE;
  if (m != WM_COMMAND) return FALSE;
  switch (LOWORD(wp)) {
    case 203:
      probe_warn_answer = MessageBoxA(dlg, warn_text, box_caption, MB_YESNO);
      return TRUE;
    case IDOK:
      GetDlgItemTextA(dlg, 201, probe_dialog_name, sizeof probe_dialog_name);
      probe_dialog_checked = IsDlgButtonChecked(dlg, 202) == BST_CHECKED;
      EndDialog(dlg, IDOK);
      return TRUE;
    case IDCANCEL:
      EndDialog(dlg, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

HANDLE box_thread = nullptr;

DWORD WINAPI show_box_on_own_thread(void*) {
  probe_thread_answer = MessageBoxA(nullptr, box_text, box_caption, MB_OK);
  return 0;
}

void start_box_thread() {
  probe_thread_answer = 0;
  box_thread = CreateThread(nullptr, 0, show_box_on_own_thread, nullptr, 0, nullptr);
}

// Waits for the box thread, so it never runs in a freed DLL.
void join_box_thread() {
  if (!box_thread) return;
  WaitForSingleObject(box_thread, INFINITE);
  CloseHandle(box_thread);
  box_thread = nullptr;
}

BOOL __cdecl func_WndProc(HWND hwnd, UINT m, WPARAM wp, LPARAM, void*, FILTER* fp) {
  if (m == WM_FILTER_EXIT) ++probe_exit_messages;
  if (m != WM_COMMAND) return FALSE;
  if (LOWORD(wp) == 103 || LOWORD(wp) == 104) start_box_thread();
  if (LOWORD(wp) == 103) join_box_thread();
  if (LOWORD(wp) == 101) probe_box_answer = MessageBoxA(hwnd, box_text, box_caption, MB_OKCANCEL);
  if (LOWORD(wp) == 105)
    probe_box_answer = MessageBoxA(hwnd, box_text, box_caption, MB_YESNOCANCEL | MB_DEFBUTTON2);
  if (LOWORD(wp) == 102) {
    std::vector<WORD> t = dialog_template();
    probe_dialog_answer = static_cast<int>(DialogBoxIndirectParamA(
        fp->dll_hinst, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), hwnd, dialog_proc, 0));
  }
  return FALSE;
}

BOOL __cdecl func_init(FILTER*) { return TRUE; }

BOOL __cdecl func_exit(FILTER*) {
  join_box_thread();
  return TRUE;
}

BOOL __cdecl func_proc(FILTER*, FILTER_PROC_INFO*) {
  ++probe_proc_calls;
  return TRUE;
}

BOOL __cdecl project_save(FILTER*, void*, void* data, int* size) {
  *size = sizeof saved;
  if (data) memcpy(data, &saved, sizeof saved);
  return TRUE;
}

BOOL __cdecl project_load(FILTER*, void*, void* data, int size) {
  if (size != sizeof saved) return FALSE;
  memcpy(&saved, data, sizeof saved);
  return TRUE;
}

FILTER_DLL table = [] {
  FILTER_DLL t = {};
  t.flag = FILTER_FLAG_AUDIO_FILTER;
  t.name = name;
  t.func_proc = func_proc;
  t.func_init = func_init;
  t.func_exit = func_exit;
  t.func_WndProc = func_WndProc;
  t.func_project_load = project_load;
  t.func_project_save = project_save;
  return t;
}();

}  // namespace

extern "C" __declspec(dllexport) FILTER_DLL* __cdecl GetFilterTable() { return &table; }

extern "C" __declspec(dllexport) void __cdecl probe_join_thread() { join_box_thread(); }
