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

find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
include(GoogleTest)
