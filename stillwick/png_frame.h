// One frame written as a PNG file through GDI+. Windows only; called by the
// output job on the host's thread, once per frame.
#pragma once
#include <windows.h>

// pixels: the host's frame (owned by the host, only read); w, h: the full
// frame; path: code page 932 text. 1 when the file was written, 0 when not
// (null pixels, a size that cannot be held, no memory, no PNG encoder, a
// GDI+ failure); nothing stays acquired either way. GDI+ is started and
// shut down inside every call.
int write_png_frame(const void* pixels, int w, int h, const char* path);
int write_png_frame_alpha(const void* pixels, int w, int h, const char* path);

// GDI+ must be running. The position of the first encoder whose MIME type
// is exactly L"image/png", with its class stored in *encoder, or -1.
int find_png_encoder(CLSID* encoder);
