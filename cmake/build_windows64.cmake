# Run by the 32-bit tree at every build (cmake -P): configures the 64-bit
# tree in BIN when it has no cache yet (a fresh clone, or a deleted folder),
# then builds it. SRC is the source root.
if(NOT EXISTS ${BIN}/CMakeCache.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SRC} -B ${BIN} -G Ninja
                          -DCMAKE_TOOLCHAIN_FILE=${SRC}/cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
                  RESULT_VARIABLE configured)
  if(NOT configured EQUAL 0)
    message(FATAL_ERROR "the 64-bit tree in ${BIN} did not configure")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BIN} -j 4 RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the 64-bit tree in ${BIN} did not build")
endif()
