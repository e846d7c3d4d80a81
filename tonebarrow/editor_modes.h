// The editor's floating-point modes while the effect's editor window runs
// its modal loop. The calls into the effect restore them by themselves
// (effect_calls.h), but the effect's own windows get messages straight from
// the loop, outside any call, and may change the modes there (an OpenGL
// editor's drawing does, and so does any window code of an effect built
// with -ffast-math). So every message on the host's thread starts in the
// editor's modes: a dispatched one through the message filter hook, which
// the loop calls before it hands each on; a sent one (WM_ENTERIDLE to the
// owner, say, which the loop sends when it idles) through the window
// procedure hooks, which also give the sender its own modes back after.
// Inside a call into the effect (its own modal loop) they are left alone.
// Host's thread.
#pragma once

// Takes the modes in force as the editor's and starts the hooks.
void editor_modes_begin();
// Ends the hooks and sets the editor's modes again.
void editor_modes_end();
