// The dialog's procedure works on sequence_config itself: OK writes both
// fields at once before the dialog closes; Cancel, Esc and the close box
// (all IDCANCEL) leave it as it was.
#include "config_dialog.h"

#include "config_ids.h"
#include "sequence_config.h"

void show_config_dialog(HWND owner, HINSTANCE instance) {
  DialogBoxParamA(instance, "CONFIG", owner, config_dlg_proc, 0);
}

INT_PTR CALLBACK config_dlg_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      char text[NUMBER_PATTERN_BYTES];  // a record from the host may hold no NUL
      config_pattern_text(sequence_config, text);
      SetDlgItemTextA(dialog, ID_NUMBER_PATTERN, text);
      CheckDlgButton(dialog, ID_RIGHT_HALF_ALPHA, sequence_config.right_half_alpha ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;  // focus to the first tab stop, OK
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
          // Cuts a longer text at 255 bytes; the bytes behind the NUL stay.
          GetDlgItemTextA(dialog, ID_NUMBER_PATTERN, sequence_config.number_pattern, NUMBER_PATTERN_BYTES);
          sequence_config.right_half_alpha = IsDlgButtonChecked(dialog, ID_RIGHT_HALF_ALPHA) == BST_CHECKED;
          EndDialog(dialog, IDOK);
          return FALSE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return FALSE;
      }
      return FALSE;
  }
  return FALSE;
}
