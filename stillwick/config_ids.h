// Control ids of the "CONFIG" dialog, shared by the resource script and
// config_dialog.cpp (so: #defines only, the resource compiler reads it).
#pragma once
#define ID_NUMBER_PATTERN 100
#define ID_RIGHT_HALF_ALPHA 101
#define ID_NUMBER_PATTERN_LABEL 102
