// Test-only Lua module "kinmatch_bench" for timing the Windows build under
// Wine with lua.exe (kernels_bench.lua): frames as full userdata, the colour
// module's kernels and passes, and the references of the native benchmark
// (plain scalar kernels, memcpy, read-only passes, the machine references),
// each on 1 or n threads.
// Never shipped; raises Lua errors on misuse, unlike the module itself.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <omp.h>
#include <stddef.h>
#include <string.h>
#include <windows.h>

#include <vector>

#include "bench_params.h"
#include "color_passes.h"
#include "kernels.h"
#include "machine_reference.h"
#include "plain_kernels.h"
#include "test_pictures.h"

namespace {

struct Frame {
  uint32_t* px;
  int32_t count;
};

Frame check_frame(lua_State* L, int index) {
  luaL_checktype(L, index, LUA_TUSERDATA);
  Frame f;
  f.px = static_cast<uint32_t*>(lua_touserdata(L, index));
  f.count = static_cast<int32_t>(lua_objlen(L, index) / 4);
  return f;
}

int check_threads(lua_State* L, int index) {
  const int t = static_cast<int>(luaL_optinteger(L, index, 1));
  luaL_argcheck(L, t >= 1, index, "thread count below 1");
  return t;
}

// job(px, n) on `threads` threads, each on its static share.
template <class Job>
void in_blocks(int threads, uint32_t* px, int32_t n, Job job) {
  if (threads == 1) return job(px, n);
#pragma omp parallel num_threads(threads)
  {
    const IterationBlock b = static_block(n, omp_get_thread_num(), omp_get_num_threads());
    if (b.begin < b.end) job(px + b.begin, b.end - b.begin);
  }
}

// frame(w, h, "natural" | "random"): a fully visible frame.
int l_frame(lua_State* L) {
  const int w = static_cast<int>(luaL_checkinteger(L, 1));
  const int h = static_cast<int>(luaL_checkinteger(L, 2));
  const char* kind = luaL_checkstring(L, 3);
  luaL_argcheck(L, w > 0 && h > 0, 1, "empty frame");
  const std::vector<uint32_t> px =
      strcmp(kind, "natural") == 0 ? test_pictures::natural_picture(w, h, 1, true)
                                   : test_pictures::random_words(static_cast<size_t>(w) * h, 2, true);
  void* u = lua_newuserdata(L, px.size() * 4);
  memcpy(u, px.data(), px.size() * 4);
  return 1;
}

// copy(dst, src [, threads]): memcpy of the whole frame.
int l_copy(lua_State* L) {
  const Frame d = check_frame(L, 1), s = check_frame(L, 2);
  luaL_argcheck(L, d.count == s.count, 2, "frames differ in size");
  uint32_t* const dst = d.px;
  uint32_t* const src = s.px;
  in_blocks(check_threads(L, 3), src, s.count,
            [dst, src](uint32_t* p, int32_t m) { plain::copy_span(dst + (p - src), p, m); });
  return 0;
}

int l_read(lua_State* L) {
  const Frame f = check_frame(L, 1);
  volatile uint32_t sink = 0;
  in_blocks(check_threads(L, 2), f.px, f.count,
            [&sink](uint32_t* p, int32_t m) { sink = sink + plain::read_span(p, m); });
  lua_pushnumber(L, sink);
  return 1;
}

// read_columns(frame, w, h, threads): a read-only pass split by columns,
// each thread its block row after row, as SetColor's pass reads.
int l_read_columns(lua_State* L) {
  const Frame f = check_frame(L, 1);
  const int32_t w = static_cast<int32_t>(luaL_checkinteger(L, 2));
  const int32_t h = static_cast<int32_t>(luaL_checkinteger(L, 3));
  luaL_argcheck(L, static_cast<int64_t>(w) * h == f.count, 3, "size does not match the frame");
  const int threads = check_threads(L, 4);
  volatile uint32_t sink = 0;
#pragma omp parallel num_threads(threads)
  {
    const IterationBlock b = static_block(w, omp_get_thread_num(), omp_get_num_threads());
    uint32_t x = 0;
    for (int32_t y = 0; y < h; ++y)
      x += plain::read_span(f.px + static_cast<ptrdiff_t>(y) * w + b.begin, b.end - b.begin);
    sink = sink + x;
  }
  lua_pushnumber(L, sink);
  return 1;
}

int l_plain_match(lua_State* L) {
  const Frame f = check_frame(L, 1);
  in_blocks(check_threads(L, 2), f.px, f.count,
            [](uint32_t* p, int32_t m) { plain::match_span(p, m, &kParams); });
  return 0;
}

int l_plain_measure(lua_State* L) {
  const Frame f = check_frame(L, 1);
  volatile int32_t sink = 0;
  in_blocks(check_threads(L, 2), f.px, f.count,
            [&sink](uint32_t* p, int32_t m) { sink = sink + plain::measure_span(p, m).count; });
  lua_pushnumber(L, sink);
  return 1;
}

// match(frame, "scalar" | "sse2" | "avx2"): one kernel on one thread.
int l_match(lua_State* L) {
  const Frame f = check_frame(L, 1);
  const char* k = luaL_checkstring(L, 2);
  MatchSpanFn fn = strcmp(k, "sse2") == 0   ? match_span_sse2
                   : strcmp(k, "avx2") == 0 ? match_span_avx2
                                            : match_span_scalar;
  luaL_argcheck(L, fn != match_span_avx2 || cpu_runs_avx2(), 2, "no AVX2 here");
  fn(f.px, f.count, &kParams);
  return 0;
}

int l_measure(lua_State* L) {
  const Frame f = check_frame(L, 1);
  const char* k = luaL_checkstring(L, 2);
  MeasureSpanFn fn = strcmp(k, "sse2") == 0   ? measure_span_sse2
                     : strcmp(k, "avx2") == 0 ? measure_span_avx2
                                              : measure_span_scalar;
  luaL_argcheck(L, fn != measure_span_avx2 || cpu_runs_avx2(), 2, "no AVX2 here");
  lua_pushnumber(L, fn(f.px, f.count).count);
  return 1;
}

// reference(frame, "divide" | "multiply_add", threads): a machine reference
// of machine_reference.h, in the module's instruction set.
int l_reference(lua_State* L) {
  const Frame f = check_frame(L, 1);
  const char* k = luaL_checkstring(L, 2);
  const bool avx2 = cpu_runs_avx2();
  void (*fn)(uint32_t*, int32_t) = nullptr;
  if (strcmp(k, "divide") == 0)
    fn = avx2 ? machine_reference::divide_span_avx2 : machine_reference::divide_span_sse2;
  else if (strcmp(k, "multiply_add") == 0)
    fn = avx2 ? machine_reference::multiply_add_span_avx2 : machine_reference::multiply_add_span_sse2;
  luaL_argcheck(L, fn != nullptr, 2, "no such reference");
  in_blocks(check_threads(L, 3), f.px, f.count, fn);
  return 0;
}

// The module's passes with a team of `threads`.
int l_match_pass(lua_State* L) {
  const Frame f = check_frame(L, 1);
  omp_set_num_threads(check_threads(L, 2));
  match_pixels(f.px, f.count, kParams);
  return 0;
}

int l_measure_pass(lua_State* L) {
  const Frame f = check_frame(L, 1);
  omp_set_num_threads(check_threads(L, 2));
  lua_pushnumber(L, measure_pixels(f.px, f.count).count);
  return 1;
}

// measure_rect_pass(frame, w, h, threads): SetColor's pass over the whole frame.
int l_measure_rect_pass(lua_State* L) {
  const Frame f = check_frame(L, 1);
  const int32_t w = static_cast<int32_t>(luaL_checkinteger(L, 2));
  const int32_t h = static_cast<int32_t>(luaL_checkinteger(L, 3));
  luaL_argcheck(L, static_cast<int64_t>(w) * h == f.count, 3, "size does not match the frame");
  omp_set_num_threads(check_threads(L, 4));
  lua_pushnumber(L, measure_rect(f.px, w, place_rect(w, h, 0, 0, w, h)).count);
  return 1;
}

int l_same_as_scalar(lua_State* L) {
  const Frame f = check_frame(L, 1);
  std::vector<uint32_t> a(f.px, f.px + f.count), b = a;
  plain::match_span(a.data(), f.count, &kParams);
  match_pixels(b.data(), f.count, kParams);
  lua_pushboolean(L, a == b);
  return 1;
}

// Wall-clock seconds: the passes run on several threads.
int l_now(lua_State* L) {
  LARGE_INTEGER t, hz;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&hz);
  lua_pushnumber(L, static_cast<double>(t.QuadPart) / static_cast<double>(hz.QuadPart));
  return 1;
}

int l_has_avx2(lua_State* L) {
  lua_pushboolean(L, cpu_runs_avx2());
  return 1;
}

int l_max_threads(lua_State* L) {
  lua_pushnumber(L, omp_get_num_procs());
  return 1;
}

const luaL_Reg kFunctions[] = {
    {"frame", l_frame},
    {"copy", l_copy},
    {"read", l_read},
    {"read_columns", l_read_columns},
    {"plain_match", l_plain_match},
    {"plain_measure", l_plain_measure},
    {"match", l_match},
    {"measure", l_measure},
    {"reference", l_reference},
    {"match_pass", l_match_pass},
    {"measure_pass", l_measure_pass},
    {"measure_rect_pass", l_measure_rect_pass},
    {"same_as_scalar", l_same_as_scalar},
    {"now", l_now},
    {"has_avx2", l_has_avx2},
    {"max_threads", l_max_threads},
    {NULL, NULL},
};

}  // namespace

// Pinned like the colour module, for the same reason: the OpenMP run time
// linked in here leaves its workers parked in this DLL's code, and lua.exe
// unloads it when the script ends.
extern "C" __declspec(dllexport) int luaopen_kinmatch_bench(lua_State* L) {
  HMODULE self;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCSTR>(&kFunctions), &self);
  luaL_register(L, "kinmatch_bench", kFunctions);
  return 1;
}
