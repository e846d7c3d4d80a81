// The dialog's procedure works on sequence_config itself: OK writes both
// fields at once before the dialog closes; Cancel, Esc and the close box
// (all IDCANCEL) leave it as it was. A pattern the output would refuse is
// not taken: OK then says why in a message box, and the dialog stays open
// with the pattern selected for mending.
#include "config_dialog.h"

#include <string.h>

#include "config_ids.h"
#include "number_pattern.h"
#include "pattern_refusal.h"
#include "sequence_config.h"

namespace {

const char dialog_caption[] = "Stillwick\x82\xcc\x90\xdd\x92\xe8";  // Stillwickの設定, as the template's

// OK: both fields into the record, or, for a refused pattern, the reason
// told and nothing changed. Answers whether the dialog may close.
bool take_settings(HWND dialog) {
  // Cuts a longer text at 255 bytes, as the record holds it.
  char text[NUMBER_PATTERN_BYTES] = {};
  GetDlgItemTextA(dialog, ID_NUMBER_PATTERN, text, NUMBER_PATTERN_BYTES);
  NumberPattern checked;
  if (const char* why = pattern_refusal_text(check_number_pattern(text, sizeof text, &checked))) {
    MessageBoxA(dialog, why, dialog_caption, MB_OK | MB_ICONWARNING);
    HWND edit = GetDlgItem(dialog, ID_NUMBER_PATTERN);
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    return false;
  }
  // The text and its NUL only: the bytes behind it stay.
  memcpy(sequence_config.number_pattern, text, strlen(text) + 1);
  sequence_config.right_half_alpha = IsDlgButtonChecked(dialog, ID_RIGHT_HALF_ALPHA) == BST_CHECKED;
  return true;
}

}  // namespace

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
          if (take_settings(dialog)) EndDialog(dialog, IDOK);
          return FALSE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return FALSE;
      }
      return FALSE;
  }
  return FALSE;
}
