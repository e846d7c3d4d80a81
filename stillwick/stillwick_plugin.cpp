// The host's side of the image-sequence output: the output table and its
// callbacks. The host calls them on its own thread, one at a time; the
// frame loop runs inside one func_output call. The naming, the pattern, the
// conversions and the record are portable (save_name, number_pattern,
// frame_path, frame_conversion, sequence_config); GDI+ is in png_frame.cpp,
// the dialog in config_dialog.cpp.
#include <windows.h>

#include "../sdk/host_output.h"
#include "config_dialog.h"
#include "frame_path.h"
#include "number_pattern.h"
#include "png_frame.h"
#include "sequence_config.h"

namespace {

char plugin_name[] = "Stillwick";
// Four texts, each with its NUL, then an empty one: the list ends "\0\0".
char file_filter[] = "PNG File (*.png)\0*.png\0AllFile (*.*)\0*.*\0";

// One output job. Refuses (FALSE, no file, no host call) a save name of
// more than 1023 bytes and a number pattern that is not literal text with
// at most one integer conversion whose text fits in 999 bytes. Otherwise
// answers TRUE however many frames were written: a frame that cannot be
// written (no pixels, a path past its limits, GDI+ failing) is skipped.
BOOL __cdecl func_output(OUTPUT_INFO* oip) {
  if (!oip) return FALSE;
  // Copied once: a change made while the job runs applies to the next job.
  SequenceConfig config = sequence_config;
  NumberPattern pattern;
  if (check_number_pattern(config.number_pattern, sizeof config.number_pattern, &pattern) != PATTERN_OK)
    return FALSE;
  SaveName name;
  if (!split_save_name(oip->savefile, &name)) return FALSE;

  const int w = oip->w, h = oip->h, n = oip->n;
  char number[NUMBER_TEXT_BYTES];
  for (int i = 0; i < n; ++i) {
    if (oip->func_is_abort()) break;
    oip->func_rest_time_disp(i, n);
    // The host's frame; valid until our next call into the host.
    const void* pixels = oip->func_get_video(i);
    if (format_number(pattern, i, number, sizeof number) >= 0 && build_frame_path(&name, number)) {
      if (config.right_half_alpha)
        write_png_frame_alpha(pixels, w, h, name.path);
      else
        write_png_frame(pixels, w, h, name.path);
    }
    oip->func_update_preview();
  }
  return TRUE;
}

BOOL __cdecl func_config(HWND owner, HINSTANCE instance) {
  show_config_dialog(owner, instance);
  return TRUE;
}

int __cdecl func_config_get(void* data, int size) { return config_get(data, size); }

int __cdecl func_config_set(void* data, int size) { return config_set(data, size); }

// Never changed, but kept writable: the host gets a non-const pointer.
OUTPUT_PLUGIN_TABLE output_table = {
    0,
    plugin_name,
    file_filter,
    nullptr,           // information
    nullptr, nullptr,  // no init, no exit: nothing to do at load or unload
    func_output,
    func_config,
    func_config_get,
    func_config_set,
    {},
};

}  // namespace

extern "C" OUTPUT_PLUGIN_TABLE* __cdecl GetOutputPluginTable() { return &output_table; }
