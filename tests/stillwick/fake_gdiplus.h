// A stand-in for gdiplus.dll, loaded in its place (it sits next to the test
// program, and the test runs with WINEDLLOVERRIDES gdiplus=n), so a test can
// see every GDI+ call the frame writer makes, in order, and make any of them
// fail. The test reaches these two through GetProcAddress.
#pragma once
#include <string>
#include <vector>

struct FakeGdiplusScript {
  int startup_status = 0;
  int bitmap_status = 0;
  int save_status = 0;
  // The encoder list: MIME types in order, each with a class whose first
  // byte is its position + 1. Empty: GdipGetImageEncodersSize says 0 bytes.
  std::vector<std::wstring> encoders = {L"image/bmp", L"image/png"};
};

struct FakeGdiplusCall {
  std::string what;   // "startup", "bitmap", "encoders_size", "encoders", "save", "dispose", "shutdown"
  std::vector<int> args;
  std::wstring path;                  // save
  std::vector<unsigned char> pixels;  // save: the bitmap's bytes as they were when saved
};

typedef void (*FakeGdiplusSetScript)(const FakeGdiplusScript* script);  // also clears the log
typedef const std::vector<FakeGdiplusCall>* (*FakeGdiplusLog)();
