// CRC-32 (the polynomial of zlib and PNG, reflected, 0xEDB88320): portable
// core. Used for the check of the saved effect state.
#pragma once
#include <stddef.h>
#include <stdint.h>

// The CRC of size bytes; crc is the value of the bytes before them (0 for
// none), so a long run can be taken in pieces.
uint32_t crc32_update(uint32_t crc, const void* data, size_t size);
