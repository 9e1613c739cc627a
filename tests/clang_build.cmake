# The clang preset's build of this project in a folder of its own: every source of ours
# compiled by clang with warnings as errors, for the warnings that only clang gives.
# cmake -DSOURCE=<project> -DSCRATCH=<folder> -P clang_build.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" --preset clang -B "${SCRATCH}"
                OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
if(NOT failed)
  execute_process(COMMAND ${CMAKE_COMMAND} --build "${SCRATCH}"
                  OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
endif()
if(failed)
  message(FATAL_ERROR "the clang build fails:\n${log}")
endif()
