// The message a failed helper gives (bridge_effect.h): shown once per
// helper, from the call that noticed the fault, naming the effect and what
// happened.
#include <stdio.h>

#include "bridge_effect.h"
#include "ui_texts.h"

namespace {

// What happened, as the message's last line.
void describe_fault(const BridgedEffect* b, BridgeWait why, DWORD timeout_ms, char (&out)[160]) {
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

}  // namespace

void report_bridge_fault(const BridgedEffect* b, BridgeWait why, DWORD timeout_ms) {
  char what[160];
  describe_fault(b, why, timeout_ms, what);
  char text[256 + EFFECT_PATH_SIZE + sizeof what];
  snprintf(text, sizeof text, "%s%s\n%s", text_fault, b->path, what);
  MessageBoxA(nullptr, text, text_fault_caption, MB_OK | MB_ICONWARNING);
}
