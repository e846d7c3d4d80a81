// The host's output plug-in records, as the 32-bit host lays them out.
#pragma once
#include "host_filter.h"

// Lays out the two records of an output plug-in: a static table that describes it and holds its
// entry points, and the job record passed to func_output. During that call the plug-in pulls
// frames and sound through the function pointers in the job record, and can ask about an abort or
// report progress the same way. Both consist of 4-byte fields only, and the closing assertions
// hold them to that.
struct OUTPUT_INFO {
  int flag;
  int w, h;
  int rate, scale;
  int n;
  int size;
  int audio_rate, audio_ch, audio_n, audio_size;
  LPSTR savefile;
  void* (__cdecl* func_get_video)(int frame);
  // The int pointer lets the callee report a length separately from the returned data pointer.
  void* (__cdecl* func_get_audio)(int start, int length, int* readed);
  BOOL (__cdecl* func_is_abort)(void);
  BOOL (__cdecl* func_rest_time_disp)(int now, int total);
  int (__cdecl* func_get_flag)(int frame);
  BOOL (__cdecl* func_update_preview)(void);
  void* (__cdecl* func_get_video_ex)(int frame, DWORD format);
};

// Note: information sits between filefilter and func_init, and get comes
// before set.
struct OUTPUT_PLUGIN_TABLE {
  int flag;
  LPSTR name;
  LPSTR filefilter;
  // Has the same type as filefilter, so a table initialised by position with the two swapped still
  // compiles.
  LPSTR information;
  BOOL (__cdecl* func_init)(void);
  BOOL (__cdecl* func_exit)(void);
  BOOL (__cdecl* func_output)(OUTPUT_INFO* oip);
  BOOL (__cdecl* func_config)(HWND hwnd, HINSTANCE dll_hinst);
  // Shares its signature with func_config_set, so swapped initialisers go unnoticed here too.
  int (__cdecl* func_config_get)(void* data, int size);
  int (__cdecl* func_config_set)(void* data, int size);
  int reserve[16];
};

SDK_CHECK_OFFSET(OUTPUT_INFO, flag, 0);
SDK_CHECK_OFFSET(OUTPUT_INFO, w, 4);
SDK_CHECK_OFFSET(OUTPUT_INFO, h, 8);
SDK_CHECK_OFFSET(OUTPUT_INFO, rate, 12);
SDK_CHECK_OFFSET(OUTPUT_INFO, scale, 16);
SDK_CHECK_OFFSET(OUTPUT_INFO, n, 20);
SDK_CHECK_OFFSET(OUTPUT_INFO, size, 24);
SDK_CHECK_OFFSET(OUTPUT_INFO, audio_rate, 28);
SDK_CHECK_OFFSET(OUTPUT_INFO, audio_ch, 32);
SDK_CHECK_OFFSET(OUTPUT_INFO, audio_n, 36);
SDK_CHECK_OFFSET(OUTPUT_INFO, audio_size, 40);
SDK_CHECK_OFFSET(OUTPUT_INFO, savefile, 44);
SDK_CHECK_OFFSET(OUTPUT_INFO, func_get_video, 48);
SDK_CHECK_OFFSET(OUTPUT_INFO, func_get_audio, 52);
SDK_CHECK_OFFSET(OUTPUT_INFO, func_is_abort, 56);
SDK_CHECK_OFFSET(OUTPUT_INFO, func_rest_time_disp, 60);
SDK_CHECK_OFFSET(OUTPUT_INFO, func_get_flag, 64);
SDK_CHECK_OFFSET(OUTPUT_INFO, func_update_preview, 68);
SDK_CHECK_OFFSET(OUTPUT_INFO, func_get_video_ex, 72);
// Nineteen fields x 4 = 76.
static_assert(sizeof(OUTPUT_INFO) == 76, "OUTPUT_INFO size");

SDK_CHECK_OFFSET(OUTPUT_PLUGIN_TABLE, flag, 0);
SDK_CHECK_OFFSET(OUTPUT_PLUGIN_TABLE, name, 4);
SDK_CHECK_OFFSET(OUTPUT_PLUGIN_TABLE, filefilter, 8);
SDK_CHECK_OFFSET(OUTPUT_PLUGIN_TABLE, information, 12);
SDK_CHECK_OFFSET(OUTPUT_PLUGIN_TABLE, func_init, 16);
SDK_CHECK_OFFSET(OUTPUT_PLUGIN_TABLE, func_exit, 20);
SDK_CHECK_OFFSET(OUTPUT_PLUGIN_TABLE, func_output, 24);
SDK_CHECK_OFFSET(OUTPUT_PLUGIN_TABLE, func_config, 28);
SDK_CHECK_OFFSET(OUTPUT_PLUGIN_TABLE, func_config_get, 32);
SDK_CHECK_OFFSET(OUTPUT_PLUGIN_TABLE, func_config_set, 36);
SDK_CHECK_OFFSET(OUTPUT_PLUGIN_TABLE, reserve, 40);
// The 16 reserved ints count: 40 + 64 = 104.
static_assert(sizeof(OUTPUT_PLUGIN_TABLE) == 104, "OUTPUT_PLUGIN_TABLE size");
