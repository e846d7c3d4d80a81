// Every text tonebarrow shows its user (captions, messages, its window's
// controls), in the ANSI code page of the editor it is made for: Shift-JIS
// (code page 932), written as bytes so no compiler's source charset can
// bend them. Portable core; the native tests decode each and compare it
// with its Japanese. Messages with a % are printf formats.
#pragma once

extern char text_check_reset[];  // check box 0
extern char text_check_select[];  // button 1
extern char text_check_editor[];  // button 2
extern char text_effect_file_filter[];  // the file dialog's filter, then an empty string
extern const char text_load_failure_caption[];  // a load failed
extern const char text_load_failure[];  // then the effect's path
extern const char text_foreign_machine[];  // a line of the load failure
extern const char text_helper_missing[];  // a line of the load failure, then the helper's path
extern const char text_helper_not_started[];  // a line of the load failure, then the helper's path
extern const char text_fault_caption[];  // the helper failed
extern const char text_fault[];  // then the effect's path and what happened
extern const char text_fault_timeout[];  // the helper hung
extern const char text_fault_abort[];
extern const char text_fault_exception[];
extern const char text_fault_exit[];
extern const char text_fault_nonsense[];
extern const char text_long_name[];  // a line of the refusal of a chosen name the record cannot hold
extern const char text_instrument[];  // a line of the load failure
// The effect's saved state beyond the 784 bytes.
extern const char text_state_caption[];  // the effect's saved state
extern const char text_state_too_large[];  // then the effect's path
extern const char text_state_no_memory[];  // then the effect's path
extern const char text_state_not_restored[];  // then the effect's path and why
extern const char text_state_damaged[];  // why: a check failed
extern const char text_state_foreign[];  // why: another uniqueID
