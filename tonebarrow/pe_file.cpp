// A DLL file's PE machine (pe_file.h), through the header reader of
// pe_machine.h.
#include "pe_file.h"

#include <stdio.h>

#include "pe_machine.h"

uint16_t pe_file_machine(const char* path) {
  FILE* f = path ? fopen(path, "rb") : nullptr;
  if (!f) return 0;
  uint8_t dos[PE_DOS_HEADER_BYTES], nt[PE_SIGNATURE_BYTES];
  uint16_t machine = 0;
  // A failed seek or ftell gives -1, which skips the reads but still reaches fclose.
  long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
  if (size > 0 && fseek(f, 0, SEEK_SET) == 0 && fread(dos, 1, sizeof dos, f) == sizeof dos) {
    int64_t at = pe_header_offset(dos, sizeof dos, static_cast<uint64_t>(size));
    // Refuses both -1, no usable header, and 0, which would read the DOS header again; machine
    // then stays 0.
    if (at > 0 && fseek(f, static_cast<long>(at), SEEK_SET) == 0 && fread(nt, 1, sizeof nt, f) == sizeof nt)
      machine = pe_machine_at(nt, sizeof nt);
  }
  fclose(f);
  return machine;
}
