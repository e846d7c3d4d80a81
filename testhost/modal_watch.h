// The host side of modal_script: armed by every plug-in call (host
// thread), so a window a plug-in shows inside a call is found even when the
// test queued nothing for it.
#pragma once

void modal_watch_arm();
// After a plug-in call returns: reports windows of other threads that the
// watcher closed meanwhile (host thread only; elsewhere nothing).
void modal_watch_after_call();
