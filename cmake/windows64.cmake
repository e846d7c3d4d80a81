# 64-bit Windows tree: only what runs beside the editor in a process of its
# own (tonebarrow's helper) and the 64-bit effects it loads (the recording
# test effects, the fault effects, GainPan). Same maths flags as the 32-bit
# tree, static run time, so every file needs only DLLs that Windows ships.
add_compile_options(-O2 -ffp-contract=off -fno-exceptions -Wall -Wextra)
add_link_options(-static -static-libgcc -static-libstdc++)
set(DIST_DIR ${CMAKE_SOURCE_DIR}/dist)
set(WINDOWS64 ON)
include(${CMAKE_CURRENT_LIST_DIR}/version_resource.cmake)
