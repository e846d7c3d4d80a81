# Wine tests of plughost.exe: a GoogleTest program that runs the real
# program as a child process, with the probe plug-ins of the test host, the
# patch bay, the colour module and a frame log output plug-in of our own.
add_library(frame_log_output SHARED ${CMAKE_CURRENT_SOURCE_DIR}/frame_log_output.cpp)
set_target_properties(frame_log_output PROPERTIES PREFIX "" SUFFIX .auo OUTPUT_NAME frame_log)
add_library(bad_service_filter SHARED ${CMAKE_CURRENT_SOURCE_DIR}/bad_service_filter.cpp)
set_target_properties(bad_service_filter PROPERTIES PREFIX "" SUFFIX .auf OUTPUT_NAME bad_service)
target_link_options(bad_service_filter PRIVATE -static)

add_executable(plughost_cli_tests
  audio_cli_tests.cpp config_cli_tests.cpp files_cli_tests.cpp lua_cli_tests.cpp message_cli_tests.cpp
  output_cli_tests.cpp params_cli_tests.cpp picture_cli_tests.cpp plughost_run.cpp)
target_link_libraries(plughost_cli_tests PRIVATE headless_core testhost gtest_win)
target_compile_definitions(plughost_cli_tests PRIVATE
  PLUGHOST_EXE="$<TARGET_FILE:plughost>"
  PROBE_AUF="$<TARGET_FILE:probe_filter>" PROBE_AUO="$<TARGET_FILE:probe_output>"
  PROBE_STALE_FRAME_AUO="$<TARGET_FILE:probe_stale_frame>" PROBE_OVERRUN_AUF="$<TARGET_FILE:probe_overrun>" PROBE_CLOBBERS_AUF="$<TARGET_FILE:probe_clobbers>"
  CROSSMERE_AUF="$<TARGET_FILE:crossmere>" FRAME_LOG_AUO="$<TARGET_FILE:frame_log_output>"
  BAD_SERVICE_AUF="$<TARGET_FILE:bad_service_filter>" PROBE_MODAL_AUF="$<TARGET_FILE:probe_modal>"
  PROBE_LOAD_BOX_AUF="$<TARGET_FILE:probe_load_box>"
  KINMATCH_DIR="$<TARGET_FILE_DIR:Kinmatch_Module>"
  SCRATCH_DIR="${CMAKE_CURRENT_BINARY_DIR}/scratch" RELEASE_VERSION="${RELEASE_VERSION}"
  README_MD="${CMAKE_SOURCE_DIR}/README.md")
add_dependencies(plughost_cli_tests plughost probe_filter probe_modal probe_load_box probe_output probe_overrun probe_clobbers probe_stale_frame crossmere frame_log_output bad_service_filter Kinmatch_Module)

# The real output plug-in's dialog, and the effect host with the bundled
# example effect and two of its test effects.
target_compile_definitions(plughost_cli_tests PRIVATE STILLWICK_AUO="$<TARGET_FILE:stillwick>"
  TONEBARROW_AUF="$<TARGET_FILE:tonebarrow>" EXAMPLE_EFFECT_DLL="$<TARGET_FILE:gain_pan>"
  MODES_EFFECT_DLL="$<TARGET_FILE:tbfx_modes>" SCRATCH_EFFECT_DLL="$<TARGET_FILE:tbfx_scratch_told>"
  EXAMPLE_EFFECT64_DLL="${WINDOWS64_DIR}/examples/gain_pan/gain_pan64.dll"
  EXIT_IN_CLOSE_EFFECT64_DLL="${WINDOWS64_DIR}/tests/tonebarrow/effects/tbfx_exit_in_close.dll")
add_dependencies(plughost_cli_tests stillwick tonebarrow gain_pan tbfx_modes tbfx_scratch_told)
# An effect built with -ffast-math: its DLL's start-up sets flush-to-zero.
target_compile_definitions(plughost_cli_tests PRIVATE FAST_MATH_EFFECT_DLL="$<TARGET_FILE:tbfx_fast_math>")
add_dependencies(plughost_cli_tests tbfx_fast_math)

# Test effects that keep state beyond 128 parameters, for params.
target_compile_definitions(plughost_cli_tests PRIVATE CHUNKS_EFFECT_DLL="$<TARGET_FILE:tbfx_chunks>"
  PARAMS300_EFFECT_DLL="$<TARGET_FILE:tbfx_plain300>" PROGRAMS_EFFECT_DLL="$<TARGET_FILE:tbfx_programs>"
  CHUNKS_EFFECT64_DLL="${WINDOWS64_DIR}/tests/tonebarrow/effects/tbfx_chunks.dll"
  PARAMS300_EFFECT64_DLL="${WINDOWS64_DIR}/tests/tonebarrow/effects/tbfx_plain300.dll"
  PROGRAMS_EFFECT64_DLL="${WINDOWS64_DIR}/tests/tonebarrow/effects/tbfx_programs.dll")
add_dependencies(plughost_cli_tests tbfx_chunks tbfx_plain300 tbfx_programs)

foreach(suite Audio Files Output Config Params ParamsState Message Lua Info Pictures)
  string(TOLOWER ${suite} name)
  add_test(NAME plughost_${name} COMMAND plughost_cli_tests --gtest_filter=${suite}.*)
endforeach()

# Ctrl+C from the terminal during an output job (a real SIGINT to Wine).
add_test(NAME plughost_interrupt COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/interrupt_test.sh
         $<TARGET_FILE:plughost> $<TARGET_FILE:frame_log_output> ${CMAKE_CURRENT_BINARY_DIR}/scratch/interrupt)

# On a terminal (a pseudo-terminal that Wine makes a console): plug-ins'
# texts readable, progress in time and percent.
add_test(NAME plughost_terminal COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/terminal_test.sh
         $<TARGET_FILE:plughost> $<TARGET_FILE:crossmere> $<TARGET_FILE:frame_log_output>
         ${CMAKE_CURRENT_BINARY_DIR}/scratch/terminal)

# No X display at all: tools/plughost.sh runs plughost under Wine's null
# display driver.
add_test(NAME plughost_no_display COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/no_display_test.sh
         $<TARGET_FILE:plughost> $<TARGET_FILE:crossmere> $<TARGET_FILE:stillwick> $<TARGET_FILE_DIR:Kinmatch_Module>
         ${CMAKE_CURRENT_BINARY_DIR}/scratch/no_display)

# audio and output end to end on files and folders named in Japanese
# (with 0x5C trail bytes, a space, a NEC special character) and in other
# scripts code page 932 holds.
add_test(NAME plughost_foreign_names COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/foreign_names_test.sh
         $<TARGET_FILE:plughost> $<TARGET_FILE:crossmere> $<TARGET_FILE:stillwick>
         ${CMAKE_CURRENT_BINARY_DIR}/scratch/foreign_names 音声テスト ソ表能 "素材 カット①" "Жизнь αβγ" café résumé)

# The user's machine has the system's DLLs and the editor's lua51.dll only;
# the program may use 4 GB of address space where Windows gives it.
add_test(NAME plughost_binary COMMAND ${CMAKE_SOURCE_DIR}/tools/check-dll.sh $<TARGET_FILE:plughost>
         --imports KERNEL32.dll,USER32.dll,ADVAPI32.dll,COMDLG32.dll,msvcrt.dll,lua51.dll --large-address-aware)

# params --import/--export end to end: preset files read and written from
# the published layout in Python (preset_layout_check.py's reader and
# writer), and their round trip through a project record.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME plughost_params_presets COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/params_presets_test.py
         $<TARGET_FILE:plughost> $<TARGET_FILE:gain_pan> $<TARGET_FILE:tbfx_chunks> $<TARGET_FILE:tbfx_programs>
         ${WINDOWS64_DIR}/examples/gain_pan/gain_pan64.dll ${WINDOWS64_DIR}/tests/tonebarrow/effects/tbfx_chunks.dll
         ${CMAKE_CURRENT_BINARY_DIR}/scratch/params_presets)
