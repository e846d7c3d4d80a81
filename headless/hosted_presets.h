// VST 2 preset files (preset_file.h) given to and taken from an effect
// plughost hosts (vst_effect.h): params --import and --export. An effect
// that keeps chunks gets and gives the chunk forms, others the parameter
// forms; .fxp is the current program, .fxb every program. Windows side.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "vst_effect.h"

// Checks the file's bytes against the effect (its uniqueID, program or
// bank as bank says, a chunk only for an effect that keeps chunks) and
// gives them to it: a program's chunk (effSetChunk index 1) or values, and
// its name, into the current program; a bank's chunk (index 0), or each
// program's name and values in turn, then the bank's current program (or
// the one the effect was on). False with one line, and nothing given;
// chunk says whether a chunk was given.
bool import_preset(const HostedEffect& fx, const std::vector<uint8_t>& bytes, bool bank, bool& chunk,
                   std::string& why);

// The effect's current program (bank false) or every program as a file's
// bytes. Taking a bank of parameters switches the effect through its
// programs and back to the one it was on. A chunk form the effect gives no
// chunk for is refused.
bool export_preset(const HostedEffect& fx, bool bank, std::vector<uint8_t>& out, std::string& why);
