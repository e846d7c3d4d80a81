// Text between the encodings plughost meets (Windows side): UTF-8 inside
// the program (its own lines, and the paths and words of its command
// line, which arrives as UTF-16), UTF-16 for the system's wide calls, and
// the ANSI code page (CP_ACP: 932 on a Japanese system) that plug-ins,
// the editor's API and Lua speak.
#pragma once
#include <string>

std::wstring utf8_to_wide(const std::string& s);
std::string wide_to_utf8(const std::wstring& s);

// A plug-in's text (ANSI code page) as UTF-8.
std::string ansi_to_utf8(const std::string& s);

// s in the ANSI code page, only when every character has its own form
// there: false when one has none or only a best-fit look-alike (under
// code page 932 'é' would become 'e' and '¥' the path separator '\'),
// checked both ways so the ANSI name means exactly the same file.
bool utf8_to_ansi_exact(const std::string& s, std::string& out);
