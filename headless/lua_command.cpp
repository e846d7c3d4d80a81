// plughost lua: a script run by real Lua 5.1 (lua51.dll) over a picture,
// the way the editor hands its scripts a pixel buffer: globals data (light
// userdata, 32-bit BGRA, top row first, w * h pixels), w and h. Modules are
// found next to plughost.exe (Lua's own default) or in --lua-path. The
// buffer belongs to this function and outlives the state. Lua opens its
// modules and files by ANSI names, and its texts (the script's strings, its
// messages) are taken as ANSI too: print and every write to the standard
// output or error go through console.h.
#include <string.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "aligned_call.h"
#include "code_pages.h"
#include "commands.h"
#include "host_files.h"
#include "image_file.h"
#include "plugin_dll.h"
#include "plugin_messages.h"

namespace {

// package.path and cpath with dir (its ANSI name) in front.
void add_search_folder(lua_State* L, const std::string& ansi_dir) {
  std::string d = ansi_dir;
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

// Lua's own print (each value through tostring, tabs between, a line
// break after), its text written as a plug-in's.
int lua_print(lua_State* L) {
  int n = lua_gettop(L);
  std::string line;
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= n; ++i) {
    lua_pushvalue(L, -1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    if (!s) return luaL_error(L, LUA_QL("tostring") " must return a string to " LUA_QL("print"));
    if (i > 1) line += '\t';
    line.append(s, len);
    lua_pop(L, 1);
  }
  write_out(ansi_to_utf8(line) + "\n");
  return 0;
}

// Writes to the standard output and error go through console.h as print
// does: io.write while the default output is the standard output, and the
// files' own write method (io.stdout:write, io.stderr:write; the method is
// shared by every file) when its file is one of the two. Writes to a file
// the script opened stay Lua's own. Upvalues of both functions: 1 Lua's own
// file write, 2 the standard output's file object, 3 the standard error's,
// as Lua made them (a script may reassign io.stdout).
void write_to_console(lua_State* L, int first, bool to_stderr) {
  std::string text;
  for (int i = first; i <= lua_gettop(L); ++i) {
    size_t len = 0;
    const char* s = luaL_checklstring(L, i, &len);  // numbers as Lua writes them
    text.append(s, len);
  }
  if (to_stderr) print_err("%s", ansi_to_utf8(text).c_str());
  else write_out(ansi_to_utf8(text));
}

// Which console stream the file at index is: 1 output, 2 error, 0 neither.
int console_stream(lua_State* L, int index) {
  if (lua_rawequal(L, index, lua_upvalueindex(2))) return 1;
  if (lua_rawequal(L, index, lua_upvalueindex(3))) return 2;
  return 0;
}

// f:write(...): Lua's own for other files; true, as Lua 5.1 answers.
int lua_file_write(lua_State* L) {
  const int stream = console_stream(L, 1);
  if (stream == 0) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
  }
  write_to_console(L, 2, stream == 2);
  lua_pushboolean(L, 1);
  return 1;
}

// io.write(...), which is io.output():write(...).
int lua_io_write(lua_State* L) {
  const int n = lua_gettop(L);
  lua_getglobal(L, "io");
  lua_getfield(L, -1, "output");
  lua_call(L, 0, 1);
  const int stream = console_stream(L, -1);
  if (stream == 0) {
    lua_getfield(L, -1, "write");
    lua_insert(L, 1);  // the method, then the file, then the arguments
    lua_insert(L, 2);
    lua_pop(L, 1);     // io
    lua_call(L, n + 1, LUA_MULTRET);
    return lua_gettop(L);
  }
  lua_pop(L, 2);
  write_to_console(L, 1, stream == 2);
  lua_pushboolean(L, 1);
  return 1;
}

// io.write and the files' write method replaced, with the upvalues above.
void route_writes(lua_State* L) {
  luaL_getmetatable(L, LUA_FILEHANDLE);  // its __index is itself: the methods
  lua_getglobal(L, "io");
  lua_getfield(L, -2, "write");
  lua_getfield(L, -2, "stdout");
  lua_getfield(L, -3, "stderr");  // metatable, io, write, stdout, stderr
  for (int i = 0; i < 3; ++i) lua_pushvalue(L, -3);
  lua_pushcclosure(L, lua_file_write, 3);
  lua_setfield(L, -6, "write");
  lua_pushcclosure(L, lua_io_write, 3);
  lua_setfield(L, -2, "write");
  lua_pop(L, 2);
}

// os.exit would end plughost with the script's own status (a 2 that
// reads as a malformed command line, a 0 with no picture written): the
// status is plughost's to give, so the call is an error instead.
int lua_no_exit(lua_State* L) {
  return luaL_error(L, "os.exit is not available here: return from the script to end it");
}

// The chunk's name in Lua's messages: the script's ANSI name, or where it
// has none, its UTF-8 name with each byte past ASCII as '?'.
std::string chunk_name(const std::string& script) {
  std::string ansi;
  if (utf8_to_ansi_exact(script, ansi)) return "@" + ansi;
  ansi = script;
  for (char& c : ansi)
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  return "@" + ansi;
}

}  // namespace

int run_lua(const CommandLine& cl) {
  std::string error, lua_dir;
  if (!cl.lua_path.empty() && !plugin_path(cl.lua_path, lua_dir, error)) return fail(error);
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
  if (!cl.lua_path.empty()) add_search_folder(L, lua_dir);
  lua_register(L, "print", lua_print);
  route_writes(L);
  lua_getglobal(L, "os");
  lua_pushcfunction(L, lua_no_exit);
  lua_setfield(L, -2, "exit");
  lua_pop(L, 1);
  lua_pushlightuserdata(L, img.bgra);
  lua_setglobal(L, "data");
  lua_pushinteger(L, img.w);
  lua_setglobal(L, "w");
  lua_pushinteger(L, img.h);
  lua_setglobal(L, "h");
  std::string chunk = chunk_name(cl.script);
  int r = luaL_loadbuffer(L, reinterpret_cast<const char*>(script.data()), script.size(), chunk.c_str());
  // The script is run as a plug-in call: modules and the DLLs it loads are
  // plug-ins' code, so a message box of theirs reaches plughost's handler
  // (plugin_messages.h) and a fault is named after the script.
  if (r == 0) r = static_cast<int>(plugin_call_as("the Lua script", lua_pcall, L, 0, 0, 0));
  if (plugin_spoke()) {
    lua_close(L);
    return fail(plugin_message_line() + (cl.out.empty() ? "" : "; " + cl.out + " not written"));
  }
  if (r != 0) {
    std::string m = ansi_to_utf8(one_line(lua_tostring(L, -1)));
    lua_close(L);
    return fail(m);
  }
  lua_close(L);

  if (cl.out.empty()) return 0;
  if (!image_write_file(img, format, out.f)) return fail(cl.out + ": cannot write the picture (out of memory or disk full?)");
  if (!commit_output(out, error)) return fail(error);
  return 0;
}
