# The DOS build (configured with cmake/dos-toolchain.cmake, as the project's build does) given
# PIXVIEW.EXE with a picture that it cannot hold: not required (PIXVIEW_DOS=AUTO), the build
# must succeed with one line about PIXVIEW.EXE, the kit built and no PIXVIEW.EXE; required
# (PIXVIEW_DOS=ON), it must fail with that line. No linker messages either way.
#   cmake -DSOURCE=<project> -DSCRATCH=<folder> -DHEADER=<pixhdr's header of the picture>
#         -DCOMPILER=<g++> -DGENERATOR=<generator> -DFONT=<the kit's font source>
#         -P dos_too_large_picture.cmake

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(status "${status}" PARENT_SCOPE)
  set(output "${out}${err}" PARENT_SCOPE)
endfunction()

function(expect_one_line output pattern)
  string(REGEX MATCHALL "[^\n]*PIXVIEW.EXE[^\n]*" lines "${output}")
  list(FILTER lines INCLUDE REGEX "^pixhdr: ")
  list(LENGTH lines count)
  if(NOT count EQUAL 1 OR NOT lines MATCHES "${pattern}")
    message(FATAL_ERROR "expected one line matching '${pattern}', got ${count}:\n${output}")
  endif()
  if(output MATCHES "collect2|/ld: |relocation truncated")
    message(FATAL_ERROR "linker messages in the build:\n${output}")
  endif()
endfunction()

# What the project's build tells its DOS build (cmake/DosBuild.cmake).
function(settings required)
  file(WRITE "${SCRATCH}/settings.cmake"
       "set(PIXVIEW_DOS_PROGRAMS pixview_dos)\n"
       "set(pixview_dos_HEADER [==[${HEADER}]==])\n"
       "set(pixview_dos_PROGRAM [==[${SCRATCH}/PIXVIEW.EXE]==])\n"
       "set(pixview_dos_REQUIRED ${required})\n"
       "set(PIXHDR_KIT_FONT_SOURCE [==[${FONT}]==])\n")
endfunction()

file(REMOVE_RECURSE "${SCRATCH}")
settings(OFF)
run(${CMAKE_COMMAND} -S "${SOURCE}" -B "${SCRATCH}/build" -G "${GENERATOR}"
    "-DCMAKE_TOOLCHAIN_FILE=${SOURCE}/cmake/dos-toolchain.cmake" "-DCMAKE_CXX_COMPILER=${COMPILER}"
    "-DPIXHDR_DOS_SETTINGS=${SCRATCH}/settings.cmake")
if(status)
  message(FATAL_ERROR "configure failed:\n${output}")
endif()

set(reason "it needs 6[0-9]+ bytes of memory \\(code, pictures and the 64 KiB data segment\\), more than the 589824 that a DOS program may take of conventional memory$")
run(${CMAKE_COMMAND} --build "${SCRATCH}/build")
if(status)
  message(FATAL_ERROR "the build failed:\n${output}")
endif()
expect_one_line("${output}" "^pixhdr: PIXVIEW.EXE is not built: ${reason}")
if(EXISTS "${SCRATCH}/PIXVIEW.EXE")
  message(FATAL_ERROR "PIXVIEW.EXE was written")
endif()
if(NOT EXISTS "${SCRATCH}/build/kit/dos/libpixhdr_vga.a")
  message(FATAL_ERROR "the kit was not built:\n${output}")
endif()

settings(ON)
run(${CMAKE_COMMAND} --build "${SCRATCH}/build")
if(NOT status)
  message(FATAL_ERROR "required, PIXVIEW.EXE's build succeeded:\n${output}")
endif()
expect_one_line("${output}" "^pixhdr: PIXVIEW.EXE: ${reason}")
if(EXISTS "${SCRATCH}/PIXVIEW.EXE")
  message(FATAL_ERROR "PIXVIEW.EXE was written")
endif()

file(REMOVE_RECURSE "${SCRATCH}")
