// The smallest audio filter table, for the probes built wrong on purpose:
// each probe fills in the one callback that carries its fault.
#pragma once
#include <windows.h>

#include "../../sdk/host_filter.h"

inline FILTER_DLL probe_table(char* name) {
  FILTER_DLL t = {};
  t.flag = FILTER_FLAG_AUDIO_FILTER;
  t.name = name;
  return t;
}
