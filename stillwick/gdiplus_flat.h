// The few entries of GDI+'s flat interface the frame writer calls, declared
// here from their published signatures (WINAPI, exported by gdiplus.dll;
// link with -lgdiplus). Status 0 is Ok.
#pragma once
#include <windows.h>

#include <stddef.h>

typedef int GpStatus;
struct GpImage;  // opaque; a bitmap is an image

struct GdiplusStartupInput {
  UINT32 GdiplusVersion;
  void* DebugEventCallback;
  BOOL SuppressBackgroundThread;
  BOOL SuppressExternalCodecs;
};
static_assert(sizeof(GdiplusStartupInput) == 16, "GdiplusStartupInput size");

struct ImageCodecInfo {
  CLSID Clsid;
  GUID FormatID;
  const WCHAR* CodecName;
  const WCHAR* DllName;
  const WCHAR* FormatDescription;
  const WCHAR* FilenameExtension;
  const WCHAR* MimeType;
  DWORD Flags;
  DWORD Version;
  DWORD SigCount;
  DWORD SigSize;
  const BYTE* SigPattern;
  const BYTE* SigMask;
};
static_assert(offsetof(ImageCodecInfo, MimeType) == 48, "ImageCodecInfo.MimeType offset");
static_assert(sizeof(ImageCodecInfo) == 76, "ImageCodecInfo size");

const INT GDIP_PIXEL_FORMAT_32BPP_ARGB = 0x26200A;

extern "C" {
GpStatus WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void* output);
void WINAPI GdiplusShutdown(ULONG_PTR token);
GpStatus WINAPI GdipCreateBitmapFromScan0(INT width, INT height, INT stride, INT format, BYTE* scan0,
                                          GpImage** bitmap);
GpStatus WINAPI GdipGetImageEncodersSize(UINT* count, UINT* bytes);
GpStatus WINAPI GdipGetImageEncoders(UINT count, UINT bytes, ImageCodecInfo* encoders);
GpStatus WINAPI GdipSaveImageToFile(GpImage* image, const WCHAR* path, const CLSID* encoder,
                                    const void* parameters);
GpStatus WINAPI GdipDisposeImage(GpImage* image);
}
