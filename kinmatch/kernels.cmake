# The vector kernels, the scalar rectangle kernel and their run-time choice,
# compiled into the colour module in both trees (and into the kernel tests).
# The best_*() choices live in span_dispatch.cpp. The AVX2 files select their
# instruction set with #pragma GCC target, so no per-file flags are needed.
list(APPEND KINMATCH_KERNEL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/match_span_vec_sse2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/match_span_vec_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/measure_span_vec_sse2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/measure_span_vec_avx2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/measure_span_rect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/span_dispatch.cpp)
