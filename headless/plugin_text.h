// Texts that come from plug-ins and effects (ANSI, code page 932 for the
// editor's, or read from a window in UTF-16) as plughost prints them: UTF-8,
// the encoding of its own lines. Windows side.
#pragma once
#include <string>

std::string utf8_from_wide(const std::wstring& w);
std::string utf8_from_ansi(const std::string& ansi);
