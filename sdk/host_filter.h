// The host's filter plug-in records, callbacks and constants, as the 32-bit
// host lays them out. Declared here from the published layout; every offset
// is checked below so a wrong field shows at compile time, not in the host.
#pragma once
#include <windows.h>
#include <stddef.h>

#include "layout.h"

// Describes the memory a filter plug-in and its 32-bit host share, so field order and width here
// are a binary contract rather than a style choice. A plug-in fills a FILTER_DLL with its settings
// and callbacks. The host passes a FILTER to each callback, and func_proc also gets a
// FILTER_PROC_INFO. From there fp->exfunc leads back to host services, which take the editp that
// came with the callback. The assertions at the end pin the layout, and this one stops a 64-bit
// build, where pointers would be twice as wide.
static_assert(sizeof(void*) == 4, "host plug-ins are 32-bit");

// These values occupy separate bits and are combined with OR. FILTER_WINDOW_SIZE_ADD covers two
// bits (0x10000000 and 0x20000000), so a test for it should compare the masked value with the
// whole constant, not with zero.
#define FILTER_FLAG_ACTIVE          0x00000001
#define FILTER_FLAG_EX_DATA         0x00000400
#define FILTER_FLAG_EX_INFORMATION  0x00040000
#define FILTER_FLAG_AUDIO_FILTER    0x00200000
#define FILTER_WINDOW_SIZE_ADD      0x30000000

// ALL is 0, so it can only be recognised by equality; a bit test for it never succeeds. TRACK and
// CHECK leave the low 16 bits clear.
#define FILTER_UPDATE_STATUS_ALL    0
#define FILTER_UPDATE_STATUS_TRACK  0x10000
#define FILTER_UPDATE_STATUS_CHECK  0x20000

#define MID_FILTER_BUTTON           12004

// WM_USER is 0x400, so these five are messages 1124 to 1128. A private message sent to the same
// window needs a number outside that range.
#define WM_FILTER_UPDATE            (WM_USER + 100)
#define WM_FILTER_FILE_OPEN         (WM_USER + 101)
#define WM_FILTER_FILE_CLOSE        (WM_USER + 102)
#define WM_FILTER_INIT              (WM_USER + 103)
#define WM_FILTER_EXIT              (WM_USER + 104)

// Sixteen fields of 4 bytes, hence 64 bytes with no padding. get_file_info receives only a pointer
// and no size, so the caller must supply the complete record, reserve included.
struct FILE_INFO {
  int flag;
  LPSTR name;
  int w, h;
  // The frame rate is the fraction video_rate / video_scale: 30000 / 1001 gives about 29.97 frames
  // a second, which a single integer could not hold.
  int video_rate, video_scale;
  int audio_rate, audio_ch;
  int frame_n;
  DWORD video_decode_format;
  int video_decode_bit;
  int audio_n;
  int reserve[4];
};

// Host services. Only get_file_info and dlg_get_load_name are called by our
// plug-ins; the other slots are kept opaque but hold their place.
typedef void* EXFUNC_SLOT;
// A table called by position: 73 function slots and 7 reserved ones, 80 x 4 = 320 bytes. Adding,
// dropping or moving a slot makes every later call land on a different host function.
struct EXFUNC {
  // The typedef makes each name in the list a pointer; with a plain void* only the first would be
  // one. These 23 slots put get_file_info at 23 x 4 = 92.
  EXFUNC_SLOT get_ycp_ofs, get_ycp, get_pixelp, get_audio, is_editing, is_saving,
      get_frame, get_frame_n, get_frame_size, set_frame, set_frame_n, copy_frame,
      copy_video, copy_audio, copy_clip, paste_clip, get_frame_status,
      set_frame_status, is_saveframe, is_keyframe, is_recompress,
      filter_window_update, is_filter_window_disp;
  // __cdecl is spelled out because a build with another default convention would disagree with the
  // host about who clears the arguments off the stack.
  BOOL (__cdecl* get_file_info)(void* editp, FILE_INFO* fip);
  EXFUNC_SLOT get_config_name, is_filter_active, get_pixel_filtered,
      get_audio_filtered, get_select_frame, set_select_frame, rgb2yc, yc2rgb;
  // All three parameters have the same type, so the compiler does not notice swapped arguments. No
  // buffer length is passed with them.
  BOOL (__cdecl* dlg_get_load_name)(LPSTR name, LPSTR filter, LPSTR def);
  // Forty slots, indexes 33 to 72. To call one, give it a typed __cdecl pointer in the same place;
  // its width stays 4 bytes and the later offsets hold.
  EXFUNC_SLOT dlg_get_save_name, ini_load_int, ini_save_int, ini_load_str,
      ini_save_str, get_source_file_info, get_source_video_number, get_sys_info,
      get_filterp, get_ycp_filtering, get_audio_filtering,
      set_ycp_filtering_cache_size, get_ycp_filtering_cache,
      get_ycp_source_cache, get_disp_pixelp, get_pixel_source,
      get_pixel_filtered_ex, get_ycp_filtering_cache_ex, exec_multi_thread_func,
      create_yc, delete_yc, load_image, resize_yc, copy_yc, draw_text,
      avi_file_open, avi_file_close, avi_file_read_video, avi_file_read_audio,
      avi_file_get_video_pixelp, get_avi_file_filter, avi_file_read_audio_sample,
      avi_file_set_audio_sample_rate, get_frame_status_table, set_undo,
      add_menu_item, edit_open, edit_close, edit_output, set_config;
  int reserve[7];
};

// What func_proc works on. The picture pointers are void*, so they need a cast to the right pixel
// type before any indexing, while audiop is already typed as 16-bit samples.
struct FILTER_PROC_INFO {
  int flag;
  void* ycp_edit;
  void* ycp_temp;
  int w, h;
  int max_w, max_h;
  int frame;
  int frame_n;
  int org_w, org_h;
  short* audiop;
  int audio_n;
  int audio_ch;
  void* pixelp;
  void* editp;
  int yc_size;
  int line_size;
  int reserve[8];
};

// Needed ahead of the callback types: they take a FILTER*, and FILTER in turn has members of those
// types.
struct FILTER;
typedef BOOL (__cdecl* FILTER_PROC_FN)(FILTER* fp, FILTER_PROC_INFO* fpip);
typedef BOOL (__cdecl* FILTER_INIT_FN)(FILTER* fp);
typedef BOOL (__cdecl* FILTER_UPDATE_FN)(FILTER* fp, int status);
// Not a Win32 WNDPROC: it is __cdecl, returns BOOL and takes two extra arguments, so it cannot be
// registered as a window class procedure.
typedef BOOL (__cdecl* FILTER_WNDPROC_FN)(HWND hwnd, UINT message, WPARAM wparam,
                                         LPARAM lparam, void* editp, FILTER* fp);
typedef BOOL (__cdecl* FILTER_PROJECT_LOAD_FN)(FILTER* fp, void* editp, void* data, int size);
// Unlike loading, which gets size by value, saving gets a pointer, so the callback can hand a size
// back.
typedef BOOL (__cdecl* FILTER_PROJECT_SAVE_FN)(FILTER* fp, void* editp, void* data, int* size);

// FILTER_DLL is the plug-in's static table; FILTER is the host's record with
// the same first 140 bytes, handed to every callback. The host's record may
// be longer: never copy one by value.
struct FILTER {
  int flag;
  int x, y;
  LPSTR name;
  // Element count of the parallel arrays behind the next four pointers; entry i of each describes
  // the same track. Changing the count means changing all of them, or reads run past the shorter
  // one.
  int track_n;
  LPSTR* track_name;
  int* track_default;
  int* track_s;
  int* track_e;
  // The same scheme for the check items: check_name and check_default hold check_n entries each.
  int check_n;
  LPSTR* check_name;
  int* check_default;
  FILTER_PROC_FN func_proc;
  FILTER_INIT_FN func_init;
  FILTER_INIT_FN func_exit;
  FILTER_UPDATE_FN func_update;
  FILTER_WNDPROC_FN func_WndProc;
  // Current values, indexed like track_name and track_default; check below follows check_name in
  // the same way.
  int* track;
  int* check;
  void* ex_data_ptr;
  int ex_data_size;
  LPSTR information;
  BOOL (__cdecl* func_save_start)(FILTER* fp, int s, int e, void* editp);
  BOOL (__cdecl* func_save_end)(FILTER* fp, void* editp);
  // The way from a callback to the host, as in fp->exfunc->get_file_info(editp, &info).
  EXFUNC* exfunc;
  HWND hwnd;
  HINSTANCE dll_hinst;
  void* ex_data_def;
  BOOL (__cdecl* func_is_saveframe)(FILTER* fp, void* editp, int saveno, int frame,
                                    int fps, int edit_flag, int inter);
  FILTER_PROJECT_LOAD_FN func_project_load;
  FILTER_PROJECT_SAVE_FN func_project_save;
  BOOL (__cdecl* func_modify_title)(FILTER* fp, void* editp, int frame, LPSTR title,
                                    int max_title);
  LPSTR dll_path;
  int reserve[2];
};
// Only a second name for the same type, so the compiler does not tell the plug-in's table from the
// host's record.
typedef FILTER FILTER_DLL;

// Thirty-five fields of 4 bytes, so the expected offsets rise by 4. A new field needs its own line
// here and moves every number after it.
SDK_CHECK_OFFSET(FILTER, flag, 0);
SDK_CHECK_OFFSET(FILTER, x, 4);
SDK_CHECK_OFFSET(FILTER, y, 8);
SDK_CHECK_OFFSET(FILTER, name, 12);
SDK_CHECK_OFFSET(FILTER, track_n, 16);
SDK_CHECK_OFFSET(FILTER, track_name, 20);
SDK_CHECK_OFFSET(FILTER, track_default, 24);
SDK_CHECK_OFFSET(FILTER, track_s, 28);
SDK_CHECK_OFFSET(FILTER, track_e, 32);
SDK_CHECK_OFFSET(FILTER, check_n, 36);
SDK_CHECK_OFFSET(FILTER, check_name, 40);
SDK_CHECK_OFFSET(FILTER, check_default, 44);
SDK_CHECK_OFFSET(FILTER, func_proc, 48);
SDK_CHECK_OFFSET(FILTER, func_init, 52);
SDK_CHECK_OFFSET(FILTER, func_exit, 56);
SDK_CHECK_OFFSET(FILTER, func_update, 60);
SDK_CHECK_OFFSET(FILTER, func_WndProc, 64);
SDK_CHECK_OFFSET(FILTER, track, 68);
SDK_CHECK_OFFSET(FILTER, check, 72);
SDK_CHECK_OFFSET(FILTER, ex_data_ptr, 76);
SDK_CHECK_OFFSET(FILTER, ex_data_size, 80);
SDK_CHECK_OFFSET(FILTER, information, 84);
SDK_CHECK_OFFSET(FILTER, func_save_start, 88);
SDK_CHECK_OFFSET(FILTER, func_save_end, 92);
SDK_CHECK_OFFSET(FILTER, exfunc, 96);
SDK_CHECK_OFFSET(FILTER, hwnd, 100);
SDK_CHECK_OFFSET(FILTER, dll_hinst, 104);
SDK_CHECK_OFFSET(FILTER, ex_data_def, 108);
SDK_CHECK_OFFSET(FILTER, func_is_saveframe, 112);
SDK_CHECK_OFFSET(FILTER, func_project_load, 116);
SDK_CHECK_OFFSET(FILTER, func_project_save, 120);
SDK_CHECK_OFFSET(FILTER, func_modify_title, 124);
SDK_CHECK_OFFSET(FILTER, dll_path, 128);
SDK_CHECK_OFFSET(FILTER, reserve, 132);
// Offsets alone do not fix the length of the last array; the size does: 132 + 2 x 4 = 140.
static_assert(sizeof(FILTER) == 140, "FILTER size");

SDK_CHECK_OFFSET(FILTER_PROC_INFO, flag, 0);
SDK_CHECK_OFFSET(FILTER_PROC_INFO, ycp_edit, 4);
SDK_CHECK_OFFSET(FILTER_PROC_INFO, ycp_temp, 8);
SDK_CHECK_OFFSET(FILTER_PROC_INFO, w, 12);
SDK_CHECK_OFFSET(FILTER_PROC_INFO, h, 16);
SDK_CHECK_OFFSET(FILTER_PROC_INFO, max_w, 20);
SDK_CHECK_OFFSET(FILTER_PROC_INFO, max_h, 24);
SDK_CHECK_OFFSET(FILTER_PROC_INFO, frame, 28);
SDK_CHECK_OFFSET(FILTER_PROC_INFO, frame_n, 32);
SDK_CHECK_OFFSET(FILTER_PROC_INFO, org_w, 36);
SDK_CHECK_OFFSET(FILTER_PROC_INFO, org_h, 40);
SDK_CHECK_OFFSET(FILTER_PROC_INFO, audiop, 44);
SDK_CHECK_OFFSET(FILTER_PROC_INFO, audio_n, 48);
SDK_CHECK_OFFSET(FILTER_PROC_INFO, audio_ch, 52);
SDK_CHECK_OFFSET(FILTER_PROC_INFO, pixelp, 56);
SDK_CHECK_OFFSET(FILTER_PROC_INFO, editp, 60);
SDK_CHECK_OFFSET(FILTER_PROC_INFO, yc_size, 64);
SDK_CHECK_OFFSET(FILTER_PROC_INFO, line_size, 68);
SDK_CHECK_OFFSET(FILTER_PROC_INFO, reserve, 72);
static_assert(sizeof(FILTER_PROC_INFO) == 104, "FILTER_PROC_INFO size");

SDK_CHECK_OFFSET(FILE_INFO, flag, 0);
SDK_CHECK_OFFSET(FILE_INFO, name, 4);
SDK_CHECK_OFFSET(FILE_INFO, w, 8);
SDK_CHECK_OFFSET(FILE_INFO, h, 12);
SDK_CHECK_OFFSET(FILE_INFO, video_rate, 16);
SDK_CHECK_OFFSET(FILE_INFO, video_scale, 20);
SDK_CHECK_OFFSET(FILE_INFO, audio_rate, 24);
SDK_CHECK_OFFSET(FILE_INFO, audio_ch, 28);
SDK_CHECK_OFFSET(FILE_INFO, frame_n, 32);
SDK_CHECK_OFFSET(FILE_INFO, video_decode_format, 36);
SDK_CHECK_OFFSET(FILE_INFO, video_decode_bit, 40);
SDK_CHECK_OFFSET(FILE_INFO, audio_n, 44);
SDK_CHECK_OFFSET(FILE_INFO, reserve, 48);
static_assert(sizeof(FILE_INFO) == 64, "FILE_INFO size");

// Four checks are enough to catch a lost or extra slot: one missing before get_file_info would
// move it from 92 to 88. Two opaque slots with swapped names would still pass.
SDK_CHECK_OFFSET(EXFUNC, get_file_info, 92);
SDK_CHECK_OFFSET(EXFUNC, dlg_get_load_name, 128);
SDK_CHECK_OFFSET(EXFUNC, set_config, 72 * 4);
SDK_CHECK_OFFSET(EXFUNC, reserve, 73 * 4);
static_assert(sizeof(EXFUNC) == 320, "EXFUNC size");
