#include "modal_script.h"

#include "host_failure.h"
#include "modal_watch.h"

// Not written yet: every entry fails the test loudly rather than pretend.
namespace {
[[noreturn]] void not_yet(const char* what) { host_fatal(std::string(what) + ": not yet implemented"); }
}  // namespace

void modal_watch_arm() {}
void modal_expect(std::function<void(HWND)>) { not_yet("modal_expect"); }
ModalReport modal_finish() { not_yet("modal_finish"); }
ModalWindow modal_read(HWND) { not_yet("modal_read"); }
const ModalControl* modal_find_text(const ModalWindow&, const std::string&) { not_yet("modal_find_text"); }
const ModalControl* modal_find_id(const ModalWindow&, int) { not_yet("modal_find_id"); }
void modal_set_text(HWND, int, const std::string&) { not_yet("modal_set_text"); }
void modal_set_check(HWND, int, bool) { not_yet("modal_set_check"); }
void modal_press(HWND, int) { not_yet("modal_press"); }
void modal_close(HWND) { not_yet("modal_close"); }
void modal_key(HWND, UINT) { not_yet("modal_key"); }
void modal_mark_host_window(HWND) {}
