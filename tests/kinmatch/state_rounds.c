/* Opens a Lua state, requires the colour module, runs a threaded pass and
 * closes the state, 20 times in one process, as a host that resets its
 * scripting state does. lua_close unloads the module each time unless it
 * stays loaded: then the run time's parked workers run freed code (a crash)
 * or each round starts a new team (the thread count grows). Passes when no
 * round fails and the process has as many threads after the last round as
 * after the first. Run from the folder holding the module (require finds it
 * there), with a team of more than one thread. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <tlhelp32.h>

/* Threads of this process in a snapshot of the system's; -1 on failure. */
static int thread_count(void) {
  const DWORD self = GetCurrentProcessId();
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 t;
  int n = 0;
  if (snap == INVALID_HANDLE_VALUE) return -1;
  t.dwSize = sizeof t;
  if (Thread32First(snap, &t)) {
    do {
      if (t.th32OwnerProcessID == self) n += 1;
      t.dwSize = sizeof t;
    } while (Thread32Next(snap, &t));
  }
  CloseHandle(snap);
  return n;
}
#else
#include <dirent.h>

/* Entries of /proc/self/task, one a thread; -1 on failure. */
static int thread_count(void) {
  DIR* dir = opendir("/proc/self/task");
  struct dirent* e;
  int n = 0;
  if (dir == NULL) return -1;
  while ((e = readdir(dir)) != NULL)
    if (e->d_name[0] != '.') n += 1;
  closedir(dir);
  return n;
}
#endif

enum { kRounds = 20, kWidth = 64, kHeight = 64 };

/* One round's script: reference from the top-left quarter, then a Kinmatch
 * over the whole buffer (both passes fork the default team). */
static const char kScript[] =
    "local K = require 'Kinmatch_Module'\n"
    "assert(K.SetColor(buffer, 64, 64, -16, -16, 32, 32), 'SetColor counted nothing')\n"
    "assert(K.Kinmatch(buffer, 64, 64, 1, 1, 1, 1), 'Kinmatch counted nothing')\n";

/* A picture with every pixel visible and colours all over the cube. */
static void fill(uint32_t* px) {
  for (uint32_t i = 0; i < kWidth * kHeight; ++i)
    px[i] = 0xFF000000u | ((i * 7u) & 0xFF) << 16 | ((i * 13u + 5) & 0xFF) << 8 | ((i * 3u) & 0xFF);
}

static uint32_t checksum(const uint32_t* px) {
  uint32_t h = 2166136261u;
  for (int i = 0; i < kWidth * kHeight; ++i) h = (h ^ px[i]) * 16777619u;
  return h;
}

/* One round; returns the buffer's checksum after the pass, 0 on failure. */
static uint32_t run_round(int round) {
  static uint32_t px[kWidth * kHeight];
  lua_State* L = luaL_newstate();
  uint32_t sum = 0;
  if (L == NULL) {
    fprintf(stderr, "round %d: no Lua state\n", round);
    return 0;
  }
  luaL_openlibs(L);
  fill(px);
  lua_pushlightuserdata(L, px);
  lua_setglobal(L, "buffer");
  if (luaL_dostring(L, kScript) != 0)
    fprintf(stderr, "round %d: %s\n", round, lua_tostring(L, -1));
  else
    sum = checksum(px);
  lua_close(L);
  return sum;
}

int main(void) {
  const int before = thread_count();
  int first_threads = -1, threads = -1, round;
  uint32_t first_sum = 0;
  for (round = 1; round <= kRounds; ++round) {
    const uint32_t sum = run_round(round);
    if (sum == 0) return 1;
    threads = thread_count();
    if (round == 1) {
      first_threads = threads;
      first_sum = sum;
    } else if (sum != first_sum) {
      fprintf(stderr, "round %d: buffer %08x, round 1 gave %08x\n", round, (unsigned)sum,
              (unsigned)first_sum);
      return 1;
    }
  }
  printf("%d rounds; threads before: %d, after round 1: %d, after round %d: %d\n", kRounds,
         before, first_threads, kRounds, threads);
  if (first_threads <= before) {
    fprintf(stderr, "no worker threads: the rounds tried nothing (OMP_NUM_THREADS=1?)\n");
    return 1;
  }
  if (threads != first_threads) {
    fprintf(stderr, "the thread count changed: each state left threads behind\n");
    return 1;
  }
  return 0;
}
