// The host's side of the patch bay: the filter table and its five callbacks.
// Every Win32 call of the plug-in is in this file; the routing itself is in
// routing_slots.cpp. All callbacks come on the host's thread, one at a time.
#include <windows.h>

#include "../sdk/host_filter.h"
#include "routing_slots.h"

namespace {

char filter_name[] = "Crossmere";
char track_caption[] = "Ch.";
char check_caption[] = "\x83\x8b\x81\x5b\x83\x65\x83\x42\x83\x93\x83\x4f\x82\xd6\x8f\x6f\x97\xcd";  // ルーティングへ出力

LPSTR track_names[] = {track_caption};
int track_defaults[] = {0};
int track_starts[] = {0};
int track_ends[] = {ROUTING_SLOT_COUNT - 1};
LPSTR check_names[] = {check_caption};
int check_defaults[] = {1};  // stores to the routing until switched

BOOL __cdecl func_proc(FILTER* fp, FILTER_PROC_INFO* fpip) {
  int slot = fp->track[0];
  RouteStatus status = fp->check[0]
      ? store_block(slot, fpip->audiop, fpip->audio_n, fpip->audio_ch)
      : mix_block(slot, fpip->audiop, fpip->audio_n, fpip->audio_ch);
  return status == ROUTE_OK;
}

BOOL __cdecl func_init(FILTER*) { return TRUE; }

BOOL __cdecl func_exit(FILTER*) {
  release_slots();
  return TRUE;
}

// Names the filter after its direction and slot once the user touches
// either; the label lives in the slot, so the text outlives the call.
BOOL __cdecl func_update(FILTER* fp, int status) {
  if (status != FILTER_UPDATE_STATUS_TRACK + 0 && status != FILTER_UPDATE_STATUS_CHECK + 0)
    return TRUE;
  const char* label = format_slot_label(fp->track[0], fp->check[0] != 0);
  if (label) fp->name = const_cast<LPSTR>(label);
  return TRUE;
}

// Key strokes in the filter window go on to the host's main window so its
// shortcuts keep working while this window has the focus.
BOOL __cdecl func_WndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, void*, FILTER*) {
  if (message != WM_KEYDOWN && message != WM_KEYUP) return FALSE;
  // A null owner would post to our own thread's queue instead.
  if (HWND owner = GetWindow(hwnd, GW_OWNER)) PostMessageA(owner, message, wparam, lparam);
  return FALSE;
}

FILTER_DLL filter_table = {
    FILTER_FLAG_AUDIO_FILTER,
    0, 0,
    filter_name,
    1, track_names, track_defaults, track_starts, track_ends,
    1, check_names, check_defaults,
    func_proc, func_init, func_exit, func_update, func_WndProc,
    nullptr, nullptr,      // track, check: the host's
    nullptr, 0,            // no extra data
    nullptr,               // information
    nullptr, nullptr,      // save hooks
    nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,
    {0, 0},
};

}  // namespace

extern "C" FILTER_DLL* __cdecl GetFilterTable() { return &filter_table; }
