/*
 * Converts strings with the Windows calls, UTF-16 being the middle step between UTF-8 and the ANSI
 * code page. A conversion calls the system twice, once for the length and once to fill a string of
 * that size. Lengths are passed explicitly, so no terminating zero is counted in the results.
 */
#include "code_pages.h"

#include <windows.h>

std::wstring utf8_to_wide(const std::string& s) {
  // The system call treats a length of 0 as an error, so empty text is answered here.
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

std::string wide_to_utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
  return s;
}

std::string ansi_to_utf8(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return wide_to_utf8(w);
}

bool utf8_to_ansi_exact(const std::string& s, std::string& out) {
  out.clear();
  std::wstring w = utf8_to_wide(s);
  // Empty text converts to empty text and counts as exact.
  if (w.empty()) return s.empty();
  // The used-default flag is refused for a UTF-8 ANSI code page; the round
  // trip below still catches any change there.
  BOOL used_default = FALSE;
  BOOL* flag = GetACP() == CP_UTF8 ? nullptr : &used_default;
  // Makes a look-alike count as a default character, which used_default then reports.
  DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  int n = WideCharToMultiByte(CP_ACP, flags, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, flag);
  if (n <= 0 || used_default) return false;
  std::string a(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, flags, w.data(), static_cast<int>(w.size()), &a[0], n, nullptr, flag);
  if (used_default) return false;
  int m = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, a.data(), n, nullptr, 0);
  std::wstring back(static_cast<size_t>(m > 0 ? m : 0), L'\0');
  // m is tested first, so back is filled only when it has room. out stays empty on failure.
  if (m <= 0 || MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, a.data(), n, &back[0], m) != m || back != w)
    return false;
  out = a;
  return true;
}
