// Checks stb_image 2.27 leaves out, made on a file's bytes before stb sees
// them. Each follows stb's own reading of the format, so it finds exactly
// the inputs that would harm stb and answers true for every other input
// (of that format or not: stb itself refuses the rest).
#pragma once
#include <stddef.h>
#include <stdint.h>

// A JPEG's DHT segment gives 16 code counts per Huffman table; stb builds
// the table (and reads its values) without checking that they add up to
// at most 256, and writes past the table inside its decoder's state. False
// when stb's decoder would meet such a table.
bool jpeg_tables_fit(const uint8_t* bytes, size_t n);

// stb reads a PGM/PPM header's width, height and maximum value into an
// int without a bound (signed overflow past 2^31). False when one of the
// three is larger than that.
bool pnm_numbers_fit(const uint8_t* bytes, size_t n);

// A file cut short: stb reads the bytes past its end as 0 (or, for PGM
// and PPM, copies no pixel at all) and answers success with black or
// transparent pixels of its own. False when the pixels of an 8-bit PGM/PPM,
// of a BMP, or the data of a GIF's first frame end past the file's end.
bool pnm_pixels_there(const uint8_t* bytes, size_t n);
bool bmp_pixels_there(const uint8_t* bytes, size_t n);
bool gif_frame_there(const uint8_t* bytes, size_t n);

// stb sets memory aside for each IDAT chunk's claimed length before it
// reads the chunk (up to 2 GB for a file of a hundred bytes). False when a
// PNG's chunk, before IEND, claims more bytes than the file holds (stb
// then fails anyway, once the memory is taken).
bool png_chunks_fit(const uint8_t* bytes, size_t n);
