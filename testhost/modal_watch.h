// The host side of modal_script: armed by every plug-in call (host
// thread), so a window a plug-in shows inside a call is found even when the
// test queued nothing for it.
#pragma once

void modal_watch_arm();
