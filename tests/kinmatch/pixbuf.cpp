// Test-only Lua module "pixbuf": BGRA pixel buffers for the colour module's
// Lua tests. Buffers are full userdata (w x h words, zeroed); `light` gives a
// light userdata to the same memory, valid while the full one lives.
// Everything is integer arithmetic, so both builds fill identical bytes.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <stdint.h>
#include <string.h>

#if defined(_WIN32)
#define PIXBUF_EXPORT __declspec(dllexport)
#else
#define PIXBUF_EXPORT __attribute__((visibility("default")))
#endif

namespace {

struct Buffer {
  uint32_t* words;
  int32_t count;
};

Buffer check_buffer(lua_State* L, int index) {
  luaL_checktype(L, index, LUA_TUSERDATA);
  Buffer b;
  b.words = static_cast<uint32_t*>(lua_touserdata(L, index));
  b.count = static_cast<int32_t>(lua_objlen(L, index) / 4);
  return b;
}

int32_t check_pixel(lua_State* L, const Buffer& b, int index) {
  const int32_t i = static_cast<int32_t>(luaL_checknumber(L, index));
  luaL_argcheck(L, i >= 0 && i < b.count, index, "pixel number out of range");
  return i;
}

uint32_t check_byte(lua_State* L, int index, lua_Number fallback) {
  const lua_Number v = luaL_optnumber(L, index, fallback);
  luaL_argcheck(L, v >= 0 && v <= 255, index, "byte out of range");
  return static_cast<uint32_t>(v);
}

uint32_t pack(lua_State* L, int first) {
  const uint32_t r = check_byte(L, first, -1), g = check_byte(L, first + 1, -1),
                 b = check_byte(L, first + 2, -1), a = check_byte(L, first + 3, 255);
  return (a << 24) | (r << 16) | (g << 8) | b;
}

void push_hex(lua_State* L, uint64_t value, int digits) {
  char text[17];
  for (int n = digits - 1; n >= 0; --n, value >>= 4)
    text[n] = "0123456789abcdef"[value & 0xF];
  lua_pushlstring(L, text, digits);
}

// new(w, h): a zeroed buffer of w x h pixels.
int pb_new(lua_State* L) {
  const lua_Number w = luaL_checknumber(L, 1), h = luaL_checknumber(L, 2);
  luaL_argcheck(L, w >= 0 && h >= 0 && w * h <= 64.0 * 1024 * 1024, 1, "bad size");
  const size_t bytes = static_cast<size_t>(w * h) * 4;
  void* p = lua_newuserdata(L, bytes > 0 ? bytes : 4);
  memset(p, 0, bytes > 0 ? bytes : 4);
  return 1;
}

int pb_light(lua_State* L) {
  lua_pushlightuserdata(L, check_buffer(L, 1).words);
  return 1;
}

int pb_null(lua_State* L) {
  lua_pushlightuserdata(L, nullptr);
  return 1;
}

// get(buf, i) -> r, g, b, a of pixel number i.
int pb_get(lua_State* L) {
  const Buffer b = check_buffer(L, 1);
  const uint32_t w = b.words[check_pixel(L, b, 2)];
  lua_pushnumber(L, (w >> 16) & 0xFF);
  lua_pushnumber(L, (w >> 8) & 0xFF);
  lua_pushnumber(L, w & 0xFF);
  lua_pushnumber(L, w >> 24);
  return 4;
}

// set(buf, i, r, g, b [, a = 255]).
int pb_set(lua_State* L) {
  const Buffer b = check_buffer(L, 1);
  b.words[check_pixel(L, b, 2)] = pack(L, 3);
  return 0;
}

// word(buf, i) -> the pixel as the word 0xAARRGGBB.
int pb_word(lua_State* L) {
  const Buffer b = check_buffer(L, 1);
  lua_pushnumber(L, b.words[check_pixel(L, b, 2)]);
  return 1;
}

// fill(buf, r, g, b [, a]): every pixel the same.
int pb_fill(lua_State* L) {
  const Buffer b = check_buffer(L, 1);
  const uint32_t word = pack(L, 2);
  for (int32_t i = 0; i < b.count; ++i) b.words[i] = word;
  return 0;
}

// load(buf, {{r, g, b, a}, ...}): pixels from number 0 on; a defaults to 255.
int pb_load(lua_State* L) {
  const Buffer b = check_buffer(L, 1);
  luaL_checktype(L, 2, LUA_TTABLE);
  const int32_t n = static_cast<int32_t>(lua_objlen(L, 2));
  luaL_argcheck(L, n <= b.count, 2, "more pixels than the buffer holds");
  for (int32_t i = 0; i < n; ++i) {
    lua_rawgeti(L, 2, i + 1);
    const int entry = lua_gettop(L);
    for (int c = 1; c <= 4; ++c) lua_rawgeti(L, entry, c);
    b.words[i] = pack(L, entry + 1);
    lua_settop(L, entry - 1);
  }
  return 0;
}

uint32_t next_random(uint32_t* state) {  // xorshift32
  uint32_t x = *state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return *state = x;
}

uint32_t clamp_byte(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<uint32_t>(v); }

// Gradients with noise, a grey band, a half-transparent block and scattered
// invisible pixels: something like a picture, with every branch of the
// colour model visited.
uint32_t natural_pixel(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* rng) {
  const int32_t noise = static_cast<int32_t>(next_random(rng) % 25) - 12;
  int32_t r = x * 255 / (w > 1 ? w - 1 : 1);
  int32_t g = y * 255 / (h > 1 ? h - 1 : 1);
  int32_t b = (x + y) * 255 / (w + h > 2 ? w + h - 2 : 1);
  if (y % 37 < 4) g = b = r;  // exact greys
  uint32_t a = 255;
  if (x < w / 4 && y < h / 4) a = 128;
  if (next_random(rng) % 29 == 0) a = 0;
  return (a << 24) | (clamp_byte(255 - r + noise) << 16) | (clamp_byte(g + noise) << 8) |
         clamp_byte(b / 2 + noise);
}

// seed_fill(buf, w, h, seed, "natural" | "random").
int pb_seed_fill(lua_State* L) {
  const Buffer b = check_buffer(L, 1);
  const int32_t w = static_cast<int32_t>(luaL_checknumber(L, 2));
  const int32_t h = static_cast<int32_t>(luaL_checknumber(L, 3));
  luaL_argcheck(L, w > 0 && h > 0 && static_cast<int64_t>(w) * h <= b.count, 2,
                "size does not fit the buffer");
  uint32_t rng = static_cast<uint32_t>(static_cast<int32_t>(luaL_checknumber(L, 4))) * 2654435761u | 1u;
  const char* kind = luaL_checkstring(L, 5);
  const bool natural = strcmp(kind, "natural") == 0;
  luaL_argcheck(L, natural || strcmp(kind, "random") == 0, 5, "natural or random");
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint32_t word;
      if (natural) {
        word = natural_pixel(x, y, w, h, &rng);
      } else {
        word = next_random(&rng);
        if ((word >> 29) == 0) word &= 0x00FFFFFF;  // one in eight invisible
      }
      b.words[static_cast<int64_t>(y) * w + x] = word;
    }
  }
  return 0;
}

// checksum(buf) -> FNV-1a (32 bits) over all bytes, as 8 hex digits.
int pb_checksum(lua_State* L) {
  const Buffer b = check_buffer(L, 1);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(b.words);
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < static_cast<size_t>(b.count) * 4; ++i) {
    hash ^= bytes[i];
    hash *= 16777619u;
  }
  push_hex(L, hash, 8);
  return 1;
}

// bits(x) -> the IEEE pattern of a number as 16 hex digits: exact, and
// independent of the C library's number printing.
int pb_bits(lua_State* L) {
  const double x = luaL_checknumber(L, 1);
  uint64_t pattern;
  memcpy(&pattern, &x, sizeof pattern);
  push_hex(L, pattern, 16);
  return 1;
}

const luaL_Reg pixbuf_functions[] = {
    {"new", pb_new},         {"light", pb_light},   {"null", pb_null},
    {"get", pb_get},         {"set", pb_set},       {"word", pb_word},
    {"fill", pb_fill},       {"load", pb_load},     {"seed_fill", pb_seed_fill},
    {"checksum", pb_checksum}, {"bits", pb_bits},   {nullptr, nullptr},
};

}  // namespace

extern "C" PIXBUF_EXPORT int luaopen_pixbuf(lua_State* L) {
  luaL_register(L, "pixbuf", pixbuf_functions);
  return 1;
}
