// Before main, in every program linking the test host: Xvfb runs no window
// manager, and Wine then waits 2 s for each captioned (managed) window to
// be withdrawn when it closes, so every dialog a test drives would cost 2 s.
// This program's windows are made unmanaged instead, through Wine's
// per-program settings (read when its display driver starts, at the first
// window); the Win32 side (rectangles, messages, focus) is the same.
#include <windows.h>

#include <string>

namespace {

bool unmanaged_windows() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (!n || n >= MAX_PATH) return false;
  std::string exe(path, n);
  exe = exe.substr(exe.find_last_of("\\/") + 1);
  std::string key = "Software\\Wine\\AppDefaults\\" + exe + "\\X11 Driver";
  HKEY k;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr)) return false;
  bool ok = RegSetValueExA(k, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2) == ERROR_SUCCESS;
  RegCloseKey(k);
  return ok;
}

const bool set_before_main = unmanaged_windows();

}  // namespace
