# The pixel kernels (see kernels.h): the scalar ones, one file per
# instruction set and the run-time choice, compiled into the colour module
# in both trees and into the kernel tests. kernels_avx2.cpp selects its
# instruction set with #pragma GCC target, so no per-file flags are needed.
set(KINMATCH_KERNEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/kernels_scalar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels_sse2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernel_choice.cpp)
