// The helper's work on the one effect it holds: loading and entering it,
// each forwarded call, the audio section, and the host callback the effect
// talks back through. Runs on the helper's main thread (also the thread of
// the effect's editor window), except bridge_host_callback, which the effect
// may call from any of its threads.
#pragma once
#include "../bridge_protocol.h"

// The control section tonebarrow shares; set once before serving starts.
extern BridgeControl* bridge_control;

// Serves the request now in the control section and fills in its answer;
// false when it was BRIDGE_OP_QUIT (the effect's DLL is then freed).
bool bridge_serve();
