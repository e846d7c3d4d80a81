# Windows tree: every DLL is i686, SSE2 maths (same IEEE results as x86-64),
# realigned stack (a host built with another compiler only keeps 4 bytes),
# no fused multiply-add, static C/C++ run time.
add_compile_options(-O2 -msse2 -mfpmath=sse -mstackrealign -ffp-contract=off -fno-exceptions -Wall -Wextra)
add_link_options(-static-libgcc -static-libstdc++)

# dist/ collects the deliverables.
set(DIST_DIR ${CMAKE_SOURCE_DIR}/dist)

include(${CMAKE_CURRENT_LIST_DIR}/version_resource.cmake)

# host_plugin(target SUFFIX .auf DEF file.def SOURCES ... [DESCRIPTION text]):
# one deliverable DLL named as the host expects, exports fixed by its .def
# file, with a version resource (see version_resource.cmake).
function(host_plugin target)
  cmake_parse_arguments(P "" "SUFFIX;DEF;OUTPUT_NAME;DESCRIPTION" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${P_SOURCES} ${P_DEF})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ${P_SUFFIX})
  set(file_name ${target}${P_SUFFIX})
  if(P_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${P_OUTPUT_NAME})
    set(file_name ${P_OUTPUT_NAME}${P_SUFFIX})
  endif()
  add_version_resource(${target} FILENAME ${file_name} DESCRIPTION "${P_DESCRIPTION}")
  target_link_libraries(${target} PRIVATE ${P_LIBS})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DIST_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${DIST_DIR}/)
endfunction()

# GoogleTest from Debian's source, built with the cross compiler.
set(GTEST_SRC /usr/src/googletest/googletest)
add_library(gtest_win STATIC ${GTEST_SRC}/src/gtest-all.cc ${GTEST_SRC}/src/gtest_main.cc)
target_include_directories(gtest_win PUBLIC ${GTEST_SRC}/include PRIVATE ${GTEST_SRC})
target_compile_options(gtest_win PRIVATE -fexceptions -w)
target_link_options(gtest_win INTERFACE -static)

# Lua 5.1 for Windows, built by tools/setup.sh.
set(LUA_WIN_DIR ${CMAKE_SOURCE_DIR}/.deps/lua51-win32)
