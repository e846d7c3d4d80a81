# The pixel kernels (see kernels.h): the scalar ones, one file per
# instruction set and the run-time choice, compiled into the colour module
# in both trees and into the kernel tests. kernels_avx2.cpp selects its
# instruction set with #pragma GCC target, so no per-file flags are needed.
set(KINMATCH_KERNEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/kernels_scalar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels_sse2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernel_choice.cpp)
# The AVX2 writing kernel keeps more values live than there are registers:
# GCC's register-pressure-aware scheduling before allocation spills fewer of
# them (one thread about 4 % faster on x86-64, 9 % on i686; the SSE2 file
# gained nothing measurable). Results are unchanged: only the order of
# independent instructions moves.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/kernels_avx2.cpp PROPERTIES COMPILE_OPTIONS "-fschedule-insns;-fsched-pressure")
