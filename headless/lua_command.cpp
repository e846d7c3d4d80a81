// plughost lua: a script run by real Lua 5.1 (lua51.dll) over a picture,
// the way the editor hands its scripts a pixel buffer: globals data (light
// userdata, 32-bit BGRA, top row first, w * h pixels), w and h. Modules are
// found next to plughost.exe (Lua's own default) or in --lua-path. The
// buffer belongs to this function and outlives the state.
#include <string.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "commands.h"
#include "host_files.h"
#include "image_file.h"
#include "plugin_dll.h"

namespace {

// package.path and cpath with dir's ?.lua and ?.dll in front.
void add_search_folder(lua_State* L, const std::string& dir) {
  std::string d = host_path(dir);
  if (!d.empty() && d.back() != '\\' && d.back() != '/') d += '\\';
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "path");
  std::string path = d + "?.lua;" + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
  lua_pop(L, 1);
  lua_pushstring(L, path.c_str());
  lua_setfield(L, -2, "path");
  lua_getfield(L, -1, "cpath");
  std::string cpath = d + "?.dll;" + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
  lua_pop(L, 1);
  lua_pushstring(L, cpath.c_str());
  lua_setfield(L, -2, "cpath");
  lua_pop(L, 1);
}

// Lua's message with its line breaks folded, so it stays one line.
std::string one_line(const char* s) {
  std::string m = s ? s : "error object is not a string";
  for (char& c : m)
    if (c == '\n' || c == '\r') c = ' ';
  return m;
}


}  // namespace

int run_lua(const CommandLine& cl) {
  std::string error;
  std::vector<uint8_t> script;
  if (!read_whole_file(cl.script, script, error)) return fail(error);
  ImageFormat format = cl.out.empty() ? IMAGE_PNG : image_format_for_name(cl.out);
  if (format == IMAGE_UNKNOWN) return fail(cl.out + ": writes .png, .bmp or .jpg only (by the name's extension)");
  FILE* f = open_input(cl.image, error);
  if (!f) return fail(error);
  Image img;
  bool decoded = image_read_file(f, img, error);
  fclose(f);
  if (!decoded) return fail(cl.image + ": cannot decode it: " + error);

  OutputFile out;
  if (!cl.out.empty() && !begin_output(out, cl.out, error)) return fail(error);

  lua_State* L = luaL_newstate();
  if (!L) return fail("cannot start Lua");
  luaL_openlibs(L);
  if (!cl.lua_path.empty()) add_search_folder(L, cl.lua_path);
  lua_pushlightuserdata(L, img.bgra);
  lua_setglobal(L, "data");
  lua_pushinteger(L, img.w);
  lua_setglobal(L, "w");
  lua_pushinteger(L, img.h);
  lua_setglobal(L, "h");
  std::string chunk = "@" + cl.script;
  int r = luaL_loadbuffer(L, reinterpret_cast<const char*>(script.data()), script.size(), chunk.c_str());
  if (r == 0) r = lua_pcall(L, 0, 0, 0);
  if (r != 0) {
    std::string m = one_line(lua_tostring(L, -1));
    lua_close(L);
    return fail(m);
  }
  lua_close(L);

  if (cl.out.empty()) return 0;
  if (!image_write_file(img, format, out.f)) return fail(cl.out + ": cannot write the picture (out of memory or disk full?)");
  if (!commit_output(out, error)) return fail(error);
  return 0;
}
