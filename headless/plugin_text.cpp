/*
 * Converts text to UTF-8 by calling each Win32 conversion twice, first for the length and then for
 * the text. ANSI goes through UTF-16 on the way; failed conversions give an empty string.
 */
#include "plugin_text.h"

#include <windows.h>

std::string utf8_from_wide(const std::wstring& w) {
  // The API treats a length of 0 as an error.
  if (w.empty()) return "";
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
  return s;
}

std::string utf8_from_ansi(const std::string& ansi) {
  if (ansi.empty()) return "";
  int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &w[0], n);
  return utf8_from_wide(w);
}
