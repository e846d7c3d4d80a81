// The settings dialog "CONFIG": the number pattern and the opacity option,
// edited in the live settings record. Windows only; host's thread.
#pragma once
#include <windows.h>

// Modal over owner, from the template in instance; returns when it closes.
void show_config_dialog(HWND owner, HINSTANCE instance);

INT_PTR CALLBACK config_dlg_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
