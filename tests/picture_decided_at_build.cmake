# A picture that is a placeholder when the project is configured and becomes a PNG later:
# the build must make its header from the PNG, and from a GIF when it turns into one. Then
# the picture turns into something that is no picture: the build must stop with one line
# naming it, and no usage banner.
#   cmake -DPREFIX=<installed pixhdr> -DSCRATCH=<folder> -DPNG=<a PNG> -DGENERATOR=<generator>
#         -DCOMPILER=<c++> -P picture_decided_at_build.cmake

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/source")
file(WRITE "${SCRATCH}/source/CMakeLists.txt" [[
cmake_minimum_required(VERSION 3.25)
project(placeholder LANGUAGES CXX)
find_package(pixhdr CONFIG REQUIRED)
add_executable(app app.cpp)
pixhdr_add_header(app "${CMAKE_CURRENT_SOURCE_DIR}/picture.png" picture.h)
target_compile_options(app PRIVATE -funsigned-char)
]])
file(WRITE "${SCRATCH}/source/app.cpp" "#include \"picture.h\"\nint main() { return PICDATA_WIDTH == 8 ? 0 : 1; }\n")
file(WRITE "${SCRATCH}/source/picture.png" "")  # the placeholder

execute_process(COMMAND ${CMAKE_COMMAND} -S "${SCRATCH}/source" -B "${SCRATCH}/build" -G "${GENERATOR}"
                        -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_CXX_COMPILER=${COMPILER}
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(failed)
  message(FATAL_ERROR "configure failed:\n${out}${err}")
endif()

file(COPY_FILE "${PNG}" "${SCRATCH}/source/picture.png")
execute_process(COMMAND ${CMAKE_COMMAND} --build "${SCRATCH}/build"
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(failed)
  message(FATAL_ERROR "the build with the PNG in place failed:\n${out}${err}")
endif()
file(READ "${SCRATCH}/build/pixhdr_headers/app/picture.h" header LIMIT 200)
if(NOT header MATCHES "#define PICDATA_WIDTH 8\n")
  message(FATAL_ERROR "the header is not the PNG's:\n${header}")
endif()

# The same picture as a GIF, whatever its name says, is converted by pixraw too.
execute_process(COMMAND convert "${PNG}" "GIF:${SCRATCH}/source/picture.png" RESULT_VARIABLE failed)
execute_process(COMMAND ${CMAKE_COMMAND} --build "${SCRATCH}/build"
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ "${SCRATCH}/build/pixhdr_headers/app/picture.h" header LIMIT 200)
if(failed OR NOT header MATCHES "#define PICDATA_WIDTH 8\n")
  message(FATAL_ERROR "the build with a GIF in place failed, or its header is not the GIF's:\n${out}${err}${header}")
endif()

file(WRITE "${SCRATCH}/source/picture.png" "hello\n")
execute_process(COMMAND ${CMAKE_COMMAND} --build "${SCRATCH}/build"
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT failed)
  message(FATAL_ERROR "the build succeeded with no picture")
endif()
string(REGEX MATCHALL "pixhdr: [^\n]*" lines "${out}${err}")
list(LENGTH lines count)
set(expected "pixhdr: cannot make ${SCRATCH}/build/pixhdr_headers/app/picture.h from ${SCRATCH}/source/picture.png: ${SCRATCH}/source/picture.png: it is not a picture pixraw reads: give a PNG, GIF, BMP, PCX, TGA, JPEG, QOI or ILBM picture")
if(NOT count EQUAL 1 OR NOT lines STREQUAL expected OR "${out}${err}" MATCHES "Usage:")
  message(FATAL_ERROR "expected the one line\n${expected}\ngot:\n${out}${err}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
