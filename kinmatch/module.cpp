// Lua 5.1 binding of the colour module: the only file that sees Lua. Reads
// arguments by position without type checks, calls color_calls and reports
// the result count. Nothing here raises a Lua error or prints.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <stdint.h>

#include "color_calls.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#define KINMATCH_EXPORT  // Kinmatch_Module.def lists the only export
#else
#define KINMATCH_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// The module's only state, shared by every script of the process. Invariant:
// 0, 0, 0 from loading until the first SetColor that counts a pixel; after
// that the mean colour of the pixels that the last such call counted. Only
// the thread running the Lua state touches it, outside the pixel passes.
ReferenceColor reference_color = {0, 0, 0};

// Address of a light or full userdata; null for every other kind, so a
// call without a buffer touches no memory.
uint32_t* read_buffer(lua_State* L, int index) {
  const int type = lua_type(L, index);
  if (type != LUA_TUSERDATA && type != LUA_TLIGHTUSERDATA) return nullptr;
  return static_cast<uint32_t*>(const_cast<void*>(lua_topointer(L, index)));
}

// Truncates toward zero; values beyond the 32-bit range saturate at its
// ends and a not-a-number reads as 0, so the conversion is always defined.
int32_t read_integer(lua_State* L, int index) {
  const double d = lua_tonumber(L, index);
  if (d != d) return 0;
  if (d >= 2147483648.0) return INT32_MAX;
  if (d <= -2147483649.0) return INT32_MIN;
  return static_cast<int32_t>(d);
}

double read_real(lua_State* L, int index) { return lua_tonumber(L, index); }

bool read_flag(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

// After work is done the result is the script's own last argument.
int work_done(lua_State* L) { return lua_gettop(L) > 0 ? 1 : 0; }

int SetColor(lua_State* L) {
  uint32_t* px = read_buffer(L, 1);
  if (px == nullptr) return 0;
  SetColorArgs a;
  a.width = read_integer(L, 2);
  a.height = read_integer(L, 3);
  a.cx = read_integer(L, 4);
  a.cy = read_integer(L, 5);
  a.rw = read_integer(L, 6);
  a.rh = read_integer(L, 7);
  a.paint_frame = read_flag(L, 8);
  a.color = read_integer(L, 9);
  a.thickness = read_integer(L, 10);
  if (!set_color(px, a, &reference_color)) return 0;
  return work_done(L);
}

int GetColor(lua_State* L) {
  lua_settop(L, 0);
  lua_pushnumber(L, reference_color.red);
  lua_pushnumber(L, reference_color.green);
  lua_pushnumber(L, reference_color.blue);
  return 3;
}

int Kinmatch(lua_State* L) {
  uint32_t* px = read_buffer(L, 1);
  if (px == nullptr) return 0;
  KinmatchArgs a;
  a.width = read_integer(L, 2);
  a.height = read_integer(L, 3);
  a.mix = read_real(L, 4);
  a.gain = read_real(L, 5);
  a.saturation_switch = read_integer(L, 6);
  a.value_switch = read_integer(L, 7);
  if (!match_to_reference(px, a, reference_color)) return 0;
  return work_done(L);
}

const luaL_Reg module_functions[] = {
    {"SetColor", SetColor},
    {"GetColor", GetColor},
    {"Kinmatch", Kinmatch},
    {nullptr, nullptr},
};

// The passes' OpenMP worker threads outlive every pass, parked inside the
// run time, which is part of this module (linked in statically on Windows).
// lua_close unloads the modules a state required: the parked threads would
// then run freed code (a crash at the next use or at exit), and a new state
// would load a fresh copy with a fresh team, leaking the old one. So once
// opened the module stays loaded until the process ends. Windows: pinned
// here, from luaopen (pinning again is harmless); elsewhere the linker marks
// the module never to be unloaded (-z nodelete, see CMakeLists.txt).
#if defined(_WIN32)
void stay_loaded() {
  HMODULE self;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCSTR>(&reference_color), &self);
}
#else
void stay_loaded() {}
#endif

}  // namespace

// Called by require "Kinmatch_Module"; a second require reuses the table.
extern "C" KINMATCH_EXPORT int luaopen_Kinmatch_Module(lua_State* L) {
  stay_loaded();
  luaL_register(L, "Kinmatch_Module", module_functions);
  return 1;
}
