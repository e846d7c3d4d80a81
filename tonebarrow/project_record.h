// The 784-byte record the host keeps in the project for the filter, and the
// checks a record gets when the host hands it back: portable core. The one
// record is process-wide (it is also the filter's ex_data, so the host may
// write it directly); callers are the host's callbacks, on its thread.
#pragma once
#include <stddef.h>
#include <stdint.h>

#define EFFECT_PATH_SIZE 260
#define MAX_STORED_PARAMS 128
#define PROJECT_RECORD_SIZE 784

// Little-endian, no header. The reserved bytes are never set by the filter:
// whatever a loaded record carried there is saved again.
struct EffectProjectData {
  char effect_path[EFFECT_PATH_SIZE];  // ANSI, zero-terminated, zero-padded; empty: none chosen
  uint8_t reserved0;
  uint8_t param_count;                 // valid entries of param_values, 0..128
  uint8_t reserved1[2];
  float param_values[MAX_STORED_PARAMS];
  float sample_rate;                   // the project's audio rate at the last save
  int32_t block_size;                  // samples per channel at the last save
};
static_assert(offsetof(EffectProjectData, effect_path) == 0, "effect_path");
static_assert(offsetof(EffectProjectData, reserved0) == 260, "reserved0");
static_assert(offsetof(EffectProjectData, param_count) == 261, "param_count");
static_assert(offsetof(EffectProjectData, reserved1) == 262, "reserved1");
static_assert(offsetof(EffectProjectData, param_values) == 264, "param_values");
static_assert(offsetof(EffectProjectData, sample_rate) == 776, "sample_rate");
static_assert(offsetof(EffectProjectData, block_size) == 780, "block_size");
static_assert(sizeof(EffectProjectData) == PROJECT_RECORD_SIZE, "record size");

// Length of the path, EFFECT_PATH_SIZE when its 260 bytes hold no zero.
size_t record_path_length(const EffectProjectData& r);

// True when the path is terminated within its 260 bytes. Otherwise cuts it
// to 259 bytes and answers false: such a path is never loaded, and nothing
// reads past the field afterwards.
bool terminate_record_path(EffectProjectData& r);

// The selection's chosen name (a buffer of buffer_size bytes, possibly
// without a zero): taken when shorter than 260 bytes, the field cleared
// first. A longer name leaves the old path. Answers whether it was taken.
bool set_record_path(EffectProjectData& r, const char* name, size_t buffer_size);

// Parameters a save reads from an effect claiming num_params: 0..128, none
// for a negative count.
int32_t params_to_save(int32_t num_params);

// Parameters a load hands back to an effect claiming num_params:
// param_count when 1..128, else none, and never more than the effect has
// (a record saved by a version of it with more parameters).
int32_t params_to_restore(const EffectProjectData& r, int32_t num_params);

// The project's audio rate, asked of the host only when the record needs
// it; ctx is the caller's.
typedef float (*ProjectRateFn)(void* ctx);

// What func_project_load does with the host's bytes once the held effect is
// unloaded. The settings are always usable: a sample rate positive and
// finite, a block size 1..MAX_BLOCK_FRAMES.
struct ProjectLoadPlan {
  bool load;    // the record names a usable path: load it
  bool report;  // show the failure message unless that load succeeds
  float sample_rate;
  int32_t block_size;
};

// Takes a record of exactly 784 bytes into r (data may be r itself), then
// checks it: a block size outside 1..MAX_BLOCK_FRAMES becomes 8192, a
// sample rate that is not positive and finite becomes the project's, a path
// without its zero is cut and refused like a failed load. A record of any
// other size is not read: r keeps its path and parameters, its rate becomes
// the project's and its block size 8192. The corrected values are written
// back into r, so the next save carries them.
ProjectLoadPlan take_loaded_record(EffectProjectData& r, const void* data, int size,
                                   ProjectRateFn project_rate, void* ctx);

// The failure message's text in the ANSI code page: "loading the effect
// failed", a line feed, then the record's path.
#define LOAD_FAILURE_TEXT_SIZE 320
size_t format_load_failure(char (&out)[LOAD_FAILURE_TEXT_SIZE], const EffectProjectData& r);

// The message for a chosen name the record cannot hold (260 bytes or more;
// name is a buffer of buffer_size bytes, possibly without a zero): the same
// first line, the name as given, then a line saying why.
#define LONG_NAME_TEXT_SIZE 1152
size_t format_long_name_refusal(char (&out)[LONG_NAME_TEXT_SIZE], const char* name, size_t buffer_size);
// A message naming the record's effect: head, then its path, both cut to
// fit out_size bytes with the zero (out_size 1 or more). Answers the length.
size_t format_effect_message(char* out, size_t out_size, const char* head, const EffectProjectData& r);

