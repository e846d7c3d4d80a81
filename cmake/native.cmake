# Native tree: the portable cores, their unit tests under ASan and UBSan,
# and the benchmarks (built without sanitizers).
option(WITH_SANITIZERS "Build the unit tests with ASan and UBSan" ON)
add_compile_options(-ffp-contract=off -Wall -Wextra)

set(SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

# sanitized(target): unit tests and the cores they link run under the sanitizers.
function(sanitized target)
  if(WITH_SANITIZERS)
    target_compile_options(${target} PRIVATE ${SANITIZE_FLAGS})
    target_link_options(${target} PRIVATE ${SANITIZE_FLAGS})
  endif()
endfunction()

# portable_core(NAME SOURCES...): a plug-in's portable core twice, NAME_core
# for the unit tests (sanitized) and NAME_core_fast (-O2, no sanitizers) for
# the benchmarks; the caller's folder is their include folder.
function(portable_core name)
  add_library(${name}_core STATIC ${ARGN})
  sanitized(${name}_core)
  add_library(${name}_core_fast STATIC ${ARGN})
  target_compile_options(${name}_core_fast PRIVATE -O2)
  foreach(core ${name}_core ${name}_core_fast)
    target_include_directories(${core} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  endforeach()
endfunction()

find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
include(GoogleTest)
