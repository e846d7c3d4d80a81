// The terminal side of plughost (Windows): every line it prints, Ctrl+C
// turned into a flag the job loops poll, and a progress line redrawn at
// most a few times a second.
//
// Every text goes out through print_out, print_err, fail or warn, in UTF-8
// (plughost's own words, the paths from its command line). A plug-in's
// texts are in the ANSI code page (932 on a Japanese system): pass them
// through plugin_text first. To a console a text is written as UTF-16
// (WriteConsoleW), so it reads right whatever the console's code page; to
// a pipe or a file it is written as UTF-8 bytes (lines end in CR LF, as
// the C run time writes text on Windows).
#pragma once
#include <stdint.h>

#include <string>

// A plug-in's text (a name, a caption) as UTF-8; "<null>" for none.
std::string plugin_text(const char* ansi);

// printf-style, the format and its strings in UTF-8.
void print_out(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
void print_err(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
// The bytes of text as they are, on stdout (no format).
void write_out(const std::string& text);
// The same formatting into a string, for a text printed later as a whole.
std::string format_text(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

// "plughost: " + line on stderr; answers 1, the exit status of a failure.
int fail(const std::string& line);
// "plughost: warning: " + line on stderr.
void warn(const std::string& line);

// Installs the Ctrl+C handler; from then on Ctrl+C sets the flag instead
// of ending the process, so the commands can clean up.
void catch_interrupt();
bool interrupted();

// Shown only when stderr is a console and --quiet was not given.
struct Progress {
  bool shown = false;
  int64_t total = 0;         // units (blocks, frames) of the whole run
  double seconds_per = 0;    // the media's time one unit covers
  uint64_t start = 0;        // GetTickCount64 at the start
  uint64_t last = 0;         // last redraw
};
void progress_start(Progress& p, int64_t total, double seconds_per, bool quiet);
void progress_update(Progress& p, int64_t done);
void progress_end(Progress& p);  // clears the line
