# Wine tests of plughost.exe: a GoogleTest program that runs the real
# program as a child process, with the probe plug-ins of the test host, the
# patch bay, the colour module and a frame log output plug-in of our own.
add_library(frame_log_output SHARED ${CMAKE_CURRENT_SOURCE_DIR}/frame_log_output.cpp)
set_target_properties(frame_log_output PROPERTIES PREFIX "" SUFFIX .auo OUTPUT_NAME frame_log)
add_library(bad_service_filter SHARED ${CMAKE_CURRENT_SOURCE_DIR}/bad_service_filter.cpp)
set_target_properties(bad_service_filter PROPERTIES PREFIX "" SUFFIX .auf OUTPUT_NAME bad_service)
target_link_options(bad_service_filter PRIVATE -static)

add_executable(plughost_cli_tests
  audio_cli_tests.cpp lua_cli_tests.cpp output_cli_tests.cpp picture_cli_tests.cpp plughost_run.cpp)
target_link_libraries(plughost_cli_tests PRIVATE headless_core testhost gtest_win)
target_compile_definitions(plughost_cli_tests PRIVATE
  PLUGHOST_EXE="$<TARGET_FILE:plughost>"
  PROBE_AUF="$<TARGET_FILE:probe_filter>" PROBE_AUO="$<TARGET_FILE:probe_output>"
  PROBE_STALE_FRAME_AUO="$<TARGET_FILE:probe_stale_frame>" PROBE_OVERRUN_AUF="$<TARGET_FILE:probe_overrun>" PROBE_CLOBBERS_AUF="$<TARGET_FILE:probe_clobbers>"
  CROSSMERE_AUF="$<TARGET_FILE:crossmere>" FRAME_LOG_AUO="$<TARGET_FILE:frame_log_output>"
  BAD_SERVICE_AUF="$<TARGET_FILE:bad_service_filter>"
  KINMATCH_DIR="$<TARGET_FILE_DIR:Kinmatch_Module>"
  SCRATCH_DIR="${CMAKE_CURRENT_BINARY_DIR}/scratch")
add_dependencies(plughost_cli_tests plughost probe_filter probe_output probe_overrun probe_clobbers probe_stale_frame crossmere frame_log_output bad_service_filter Kinmatch_Module)

# The real output plug-in's dialog, and the effect host with the bundled
# example effect.
target_compile_definitions(plughost_cli_tests PRIVATE STILLWICK_AUO="$<TARGET_FILE:stillwick>"
  TONEBARROW_AUF="$<TARGET_FILE:tonebarrow>" EXAMPLE_EFFECT_DLL="$<TARGET_FILE:gain_pan>")
add_dependencies(plughost_cli_tests stillwick tonebarrow gain_pan)

foreach(suite Audio Output Lua Info Pictures)
  string(TOLOWER ${suite} name)
  add_test(NAME plughost_${name} COMMAND plughost_cli_tests --gtest_filter=${suite}.*)
endforeach()

# Ctrl+C from the terminal during an output job (a real SIGINT to Wine).
add_test(NAME plughost_interrupt COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/interrupt_test.sh
         $<TARGET_FILE:plughost> $<TARGET_FILE:frame_log_output> ${CMAKE_CURRENT_BINARY_DIR}/scratch/interrupt)

# The user's machine has the system's DLLs and the editor's lua51.dll only;
# the program may use 4 GB of address space where Windows gives it.
add_test(NAME plughost_binary COMMAND ${CMAKE_SOURCE_DIR}/tools/check-dll.sh $<TARGET_FILE:plughost>
         --imports KERNEL32.dll,USER32.dll,COMDLG32.dll,msvcrt.dll,lua51.dll --large-address-aware)
