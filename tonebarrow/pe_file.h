// Which processor a DLL file is built for: its PE header read from the file
// (portable core, plain stdio, so both the effect host and plughost read it
// the same way and the native tests read real files).
#pragma once
#include <stdint.h>

// The machine field of the DLL at path (ANSI, as the effect host opens it);
// 0 when the file cannot be read or is not a PE file (loading it then fails
// as it always did).
uint16_t pe_file_machine(const char* path);
