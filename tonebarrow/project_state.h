// The effect's state beyond the 784-byte record in the project: what a save
// counts at the host's size query and writes after the record, and what a
// load hands the effect once the record has opened it. The layout, the
// checks and the order are the portable core's (effect_state.h,
// counted_save.h); this is their glue to the held effect. Host's thread.
#pragma once
#include <stddef.h>

// The size query: takes the open effect's state (values, program, chunk) as
// it is now, or forgets any when none is open, and answers the size to tell
// the host: 784, or 784 and the extension. A chunk over the limit, or no
// memory for the copies: one message naming the effect, and 784.
int count_project_state();

// The record's param_count and values for the save: those the query took,
// else read from the open effect now (none open: kept as they are).
void take_saved_params();

// The second call: writes the extension the query counted into out (the
// host's buffer after the 784 bytes), then forgets it. Answers the bytes
// written, 0 when the query counted none or there was no query.
size_t write_project_state(void* out);

// After the 784 bytes of data opened the effect: its values, chunk and
// program as the data says. A damaged extension, or one saved for another
// uniqueID, never hands the effect its chunk or program: one message says
// the saved state could not be restored.
void restore_project_state(const void* data, int size);
