#include "editor_modes.h"

#include <windows.h>

#include "fp_modes.h"

namespace {

FpModes editor_modes;
HHOOK dispatched_hook = nullptr, sent_hook = nullptr, returned_hook = nullptr;

// What each sent message's sender had, for its return. Deeper nesting than
// this sends on without switching.
struct SentLevel {
  FpModes sender;
  bool switched;
};
SentLevel sent[64];
int sent_depth = 0;

LRESULT CALLBACK on_dispatched(int code, WPARAM wparam, LPARAM lparam) {
  if (code >= 0 && !inside_effect_call()) set_fp_modes(editor_modes);
  return CallNextHookEx(dispatched_hook, code, wparam, lparam);
}

LRESULT CALLBACK on_sent(int code, WPARAM wparam, LPARAM lparam) {
  if (code >= 0) {
    if (sent_depth < static_cast<int>(sizeof sent / sizeof sent[0])) {
      SentLevel& l = sent[sent_depth];
      l.switched = !inside_effect_call();
      if (l.switched) {
        l.sender = current_fp_modes();
        set_fp_modes(editor_modes);
      }
    }
    ++sent_depth;
  }
  return CallNextHookEx(sent_hook, code, wparam, lparam);
}

LRESULT CALLBACK on_returned(int code, WPARAM wparam, LPARAM lparam) {
  if (code >= 0 && sent_depth > 0) {
    --sent_depth;
    if (sent_depth < static_cast<int>(sizeof sent / sizeof sent[0]) && sent[sent_depth].switched)
      set_fp_modes(sent[sent_depth].sender);
  }
  return CallNextHookEx(returned_hook, code, wparam, lparam);
}

HHOOK hook(int kind, HOOKPROC proc) { return SetWindowsHookExA(kind, proc, nullptr, GetCurrentThreadId()); }

void unhook(HHOOK& h) {
  if (h) UnhookWindowsHookEx(h);
  h = nullptr;
}

}  // namespace

void editor_modes_begin() {
  editor_modes = current_fp_modes();
  sent_depth = 0;
  dispatched_hook = hook(WH_MSGFILTER, on_dispatched);
  returned_hook = hook(WH_CALLWNDPROCRET, on_returned);
  sent_hook = hook(WH_CALLWNDPROC, on_sent);
}

void editor_modes_end() {
  unhook(sent_hook);
  unhook(returned_hook);
  unhook(dispatched_hook);
  set_fp_modes(editor_modes);  // whatever the effect's windows did in the last message
}
