# A picture larger than the screen, added with pixhdr_add_picture: the build notes it once,
# in one line with the function's own FIT, for a PNG and for an HSI Raw picture alike, and
# goes on; a picture FIT to the screen is not noted, nor a sprite sheet, whose frames scaling
# would spoil.
#   cmake -DPREFIX=<installed pixhdr> -DSCRATCH=<folder> -DRAW=<a 400 x 260 HSI Raw picture>
#         -DGENERATOR=<generator> -DCOMPILER=<c++> -P larger_picture_noted_at_build.cmake

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/source")
file(COPY_FILE "${RAW}" "${SCRATCH}/source/big.raw")
execute_process(COMMAND convert -size 400x260 gradient:red-blue "${SCRATCH}/source/big.png" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "ImageMagick's convert could not make the PNG")
endif()
file(WRITE "${SCRATCH}/source/CMakeLists.txt" [[
cmake_minimum_required(VERSION 3.25)
project(larger LANGUAGES CXX)
find_package(pixhdr CONFIG REQUIRED)
add_executable(app app.cpp)
pixhdr_add_picture(app big.png NAME png)
pixhdr_add_picture(app big.raw NAME raw)
pixhdr_add_picture(app big.png NAME fitted FIT 320x200)
pixhdr_add_picture(app big.png NAME sheet FRAMES 40x20)
pixhdr_add_picture(app big.raw NAME raw_sheet FRAMES 40x20)
]])
file(WRITE "${SCRATCH}/source/app.cpp" [[
#include "fitted.h"
#include "png.h"
#include "raw.h"
#include "raw_sheet.h"
#include "sheet.h"
int main()
{
    return PNG_WIDTH == 400 && RAW_HEIGHT == 260 && FITTED_WIDTH == 320 && FITTED_HEIGHT < 200 &&
           SHEET_FRAMES == 130 && RAW_SHEET_FRAMES == 130 ? 0 : 1;
}
]])

execute_process(COMMAND ${CMAKE_COMMAND} -S "${SCRATCH}/source" -B "${SCRATCH}/build" -G "${GENERATOR}"
                        -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_CXX_COMPILER=${COMPILER}
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(failed)
  message(FATAL_ERROR "configure failed:\n${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${SCRATCH}/build"
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(failed)
  message(FATAL_ERROR "the build failed:\n${out}${err}")
endif()
execute_process(COMMAND "${SCRATCH}/build/app" RESULT_VARIABLE wrong)
if(wrong)
  message(FATAL_ERROR "the pictures' sizes are not as added")
endif()
string(REGEX MATCHALL "pixhdr: [^\n]*" lines "${out}${err}")
set(note "pixels, larger than the 320 x 200 screen, which shows its middle: FIT 320x200 scales it to fit")
set(expected "pixhdr: ${SCRATCH}/source/big.png is 400 x 260 ${note}"
             "pixhdr: ${SCRATCH}/source/big.raw is 400 x 260 ${note} (FIT takes a PNG, not an HSI Raw picture)")
list(SORT lines)
if(NOT lines STREQUAL expected)
  message(FATAL_ERROR "expected the two notes\n${expected}\ngot:\n${out}${err}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
