# Configures and builds the whole project with a picture that the DOS program cannot hold:
# the build must succeed with pixhdr, pixraw and pixview, print one line about PIXVIEW.EXE
# and no linker messages; with PIXVIEW_DOS=ON, building the DOS program must fail with that
# line.
#   cmake -DSOURCE=<project> -DSCRATCH=<folder> -DPICTURE=<raw> -DCOMPILER=<g++>
#         -DGENERATOR=<generator> -P dos_too_large_picture.cmake

function(run description)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(status "${status}" PARENT_SCOPE)
  set(output "${out}${err}" PARENT_SCOPE)
endfunction()

function(expect_one_line output pattern)
  string(REGEX MATCHALL "[^\n]*PIXVIEW.EXE[^\n]*" lines "${output}")
  list(FILTER lines INCLUDE REGEX "^pixview: ")
  list(LENGTH lines count)
  if(NOT count EQUAL 1 OR NOT lines MATCHES "${pattern}")
    message(FATAL_ERROR "expected one line matching '${pattern}', got ${count}:\n${output}")
  endif()
  if(output MATCHES "collect2|/ld: |relocation truncated")
    message(FATAL_ERROR "linker messages in the build:\n${output}")
  endif()
endfunction()

file(REMOVE_RECURSE "${SCRATCH}")
run(configure ${CMAKE_COMMAND} -S "${SOURCE}" -B "${SCRATCH}" -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_CXX_COMPILER=${COMPILER} -DBUILD_TESTING=OFF -DPIXVIEW_PICTURE=${PICTURE})
if(status)
  message(FATAL_ERROR "configure failed:\n${output}")
endif()

get_filename_component(name "${PICTURE}" NAME)
set(reason "${name} is 320 x 205 pixels, 65600 bytes, more than the 65536 of one segment that a DOS program holds for a picture$")

run(build ${CMAKE_COMMAND} --build "${SCRATCH}" --parallel 4)
if(status)
  message(FATAL_ERROR "the build failed:\n${output}")
endif()
expect_one_line("${output}" "^pixview: PIXVIEW.EXE is not built: .*${reason}")
foreach(program converter/pixhdr importer/pixraw viewer/pixview)
  if(NOT EXISTS "${SCRATCH}/${program}")
    message(FATAL_ERROR "${program} was not built:\n${output}")
  endif()
endforeach()
if(EXISTS "${SCRATCH}/viewer/PIXVIEW.EXE")
  message(FATAL_ERROR "PIXVIEW.EXE was built")
endif()

run(reconfigure ${CMAKE_COMMAND} -DPIXVIEW_DOS=ON "${SCRATCH}")
run(build ${CMAKE_COMMAND} --build "${SCRATCH}" --target pixview_dos)
if(NOT status)
  message(FATAL_ERROR "with PIXVIEW_DOS=ON the DOS program's build succeeded:\n${output}")
endif()
expect_one_line("${output}" "^pixview: PIXVIEW.EXE cannot be built: .*${reason}")

file(REMOVE_RECURSE "${SCRATCH}")
