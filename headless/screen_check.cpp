// Under Wine the desktop window carries the display device it was made for
// (the property __wine_display_device_guid, an atom naming a GUID); that
// device's key under HKLM\System\CurrentControlSet\Control\Video records
// the driver the desktop loaded (GraphicsDriver, "null" for the null
// driver). Windows has no such property, and always a screen.
#include "screen_check.h"

#include <windows.h>

namespace {

std::string desktop_display_driver() {
  HWND desktop = GetDesktopWindow();
  if (!desktop) return "";
  ATOM guid_atom = static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropA(desktop, "__wine_display_device_guid")));
  char guid[64];
  if (!guid_atom || !GlobalGetAtomNameA(guid_atom, guid, sizeof guid)) return "";
  std::string key = std::string("System\\CurrentControlSet\\Control\\Video\\{") + guid + "}\\0000";
  char driver[64];
  DWORD size = sizeof driver - 1, type = 0;
  HKEY k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &k)) return "";
  LONG r = RegQueryValueExA(k, "GraphicsDriver", nullptr, &type, reinterpret_cast<BYTE*>(driver), &size);
  RegCloseKey(k);
  if (r || type != REG_SZ) return "";
  driver[size] = 0;
  return driver;
}

// A plain top-level window: fails when no display driver could be loaded.
bool can_make_window() {
  HWND w = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!w) return false;
  DestroyWindow(w);
  return true;
}

}  // namespace

std::string why_no_window() {
  return can_make_window() ? "no window?"
                           : "no window can be made here: under Wine there is no X display; "
                             "tools/plughost.sh runs plughost without one";
}

bool screen_for_people(std::string& why) {
  const char* need = "shows a window for you to answer and needs a display (under Wine, an X display in DISPLAY)";
  if (!can_make_window()) {
    why = std::string(need) + "; none could be opened";
    return false;
  }
  if (lstrcmpiA(desktop_display_driver().c_str(), "null") == 0) {
    why = std::string(need) + "; Wine runs without one here";
    return false;
  }
  return true;
}
