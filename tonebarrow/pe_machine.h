// Which processor a DLL is built for, read from its PE header: portable
// core over bytes the glue read from the file. Decides whether an effect
// loads in the editor's process (i386) or through the 64-bit helper (AMD64).
#pragma once
#include <stddef.h>
#include <stdint.h>

#define PE_MACHINE_I386 0x014Cu
#define PE_MACHINE_AMD64 0x8664u

// The bytes a caller reads first: the DOS header up to e_lfanew.
#define PE_DOS_HEADER_BYTES 64
// The bytes at the NT header's offset: "PE\0\0" and the machine field.
#define PE_SIGNATURE_BYTES 6

// The NT header's offset from a DOS header of n bytes, or -1 when the bytes
// are not an "MZ" header with an offset inside limit (the file's size).
int64_t pe_header_offset(const uint8_t* dos, size_t n, uint64_t limit);

// The machine field from n bytes read at that offset, 0 when they do not
// start with "PE\0\0".
uint16_t pe_machine_at(const uint8_t* header, size_t n);
