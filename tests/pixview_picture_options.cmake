# Configures and builds the whole project with a PNG as PIXVIEW_PICTURE and pixraw's options
# in PIXVIEW_PICTURE_OPTIONS: the header that pixview (and PIXVIEW.EXE, from the same
# header) is built with must be the picture as those options convert it, and a change of
# the options must make it again.
#   cmake -DSOURCE=<project> -DSCRATCH=<folder> -DPICTURE=<png> -DCOMPILER=<g++>
#         -DGENERATOR=<generator> -DDOS=<ON|OFF> -P pixview_picture_options.cmake

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status)
    message(FATAL_ERROR "${ARGN} failed:\n${out}${err}")
  endif()
endfunction()

# The header's size and colours, as "<width> x <height>, <colours> colours".
function(expect_header expected)
  set(header "${SCRATCH}/viewer/pixhdr_headers/pixview/picture.h")
  file(STRINGS "${header}" defines REGEX "^#define PICDATA_(WIDTH|HEIGHT|COLORS) ")
  string(REGEX REPLACE ".*PICDATA_WIDTH ([0-9]+).*" "\\1" width "${defines}")
  string(REGEX REPLACE ".*PICDATA_HEIGHT ([0-9]+).*" "\\1" height "${defines}")
  string(REGEX REPLACE ".*PICDATA_COLORS ([0-9]+).*" "\\1" colours "${defines}")
  if(NOT "${width} x ${height}, ${colours} colours" STREQUAL "${expected}")
    message(FATAL_ERROR "the compiled picture is ${width} x ${height}, ${colours} colours, not ${expected}")
  endif()
endfunction()

file(REMOVE_RECURSE "${SCRATCH}")
# The 8 x 4 stripes with 3 colours fitted into the screen on 2 colours: 320 x 133. The list
# goes in through an initial cache, as a command line would split it; an option and its value
# may be one element.
file(WRITE "${SCRATCH}-options.cmake" "set(PIXVIEW_PICTURE_OPTIONS \"--colors 2;--fit;320x200\" CACHE STRING \"\")\n")
run(${CMAKE_COMMAND} -S "${SOURCE}" -B "${SCRATCH}" -G "${GENERATOR}" -C "${SCRATCH}-options.cmake"
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${COMPILER} -DBUILD_TESTING=OFF -DPIXVIEW_PICTURE=${PICTURE})
run(${CMAKE_COMMAND} --build "${SCRATCH}" --parallel 4)
expect_header("320 x 133, 2 colours")
if(DOS AND NOT EXISTS "${SCRATCH}/viewer/PIXVIEW.EXE")
  message(FATAL_ERROR "PIXVIEW.EXE was not built")
endif()

# Without them, the picture as it is.
run(${CMAKE_COMMAND} -UPIXVIEW_PICTURE_OPTIONS "${SCRATCH}")
run(${CMAKE_COMMAND} --build "${SCRATCH}" --parallel 4 --target pixview)
expect_header("8 x 4, 3 colours")

file(REMOVE_RECURSE "${SCRATCH}" "${SCRATCH}-options.cmake")
