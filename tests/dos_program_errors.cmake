# Programs that the DOS kit cannot hold (tests/dos_errors), configured with the installed
# toolchain file and built one at a time: each build must fail with exactly one line, naming
# the program and the reason, none of the linker's own messages, and no program left.
#   cmake -DPREFIX=<installed pixhdr> -DSOURCE=<tests/dos_errors> -DSCRATCH=<folder>
#         -DGENERATOR=<generator> -P dos_program_errors.cmake

set(no_library "a DOS program built with pixhdr has no C library \\(no printf, files or malloc\\)")
set(cases
  "printf|PRINTF.EXE: printf is not in the kit: ${no_library}"
  "newdel|NEWDEL.EXE: operator new\\(unsigned int\\) is not in the kit: ${no_library}"
  "bigpic|BIGPIC.EXE: the picture big_PICDATA takes 65600 bytes, more than the 65536 of one segment"
  "bigcode|BIGCODE.EXE: its code takes 7[0-9][0-9][0-9][0-9] bytes, more than the 65536 of one segment"
  "fulldata|FULLDATA.EXE: its data take 64[0-9][0-9][0-9] bytes, more than the 63472 that the data segment holds beside the stack"
  "toomuch|TOOMUCH.EXE: it needs 6[0-9][0-9][0-9][0-9][0-9] bytes of memory \\(code, pictures and the 64 KiB data segment\\), more than the 589824 that a DOS program may take of conventional memory"
  "orphan|ORPHAN.EXE: its section .mydata \\(in [^)]*orphan.c.obj\\) has no place in a DOS program: code goes to .text, constants and data to .rodata, .data and .bss, pictures' pixels to .pixhdr.pixels")

file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${SCRATCH}" -G "${GENERATOR}"
                        "-DCMAKE_TOOLCHAIN_FILE=${PREFIX}/share/pixhdr/dos-toolchain.cmake" "-DCMAKE_PREFIX_PATH=${PREFIX}"
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(failed)
  message(FATAL_ERROR "configure failed:\n${out}${err}")
endif()

set(wrong "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 target)
  list(GET case 1 expected)
  execute_process(COMMAND ${CMAKE_COMMAND} --build "${SCRATCH}" --target ${target}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX MATCHALL "[^\n]*pixhdr: [^\n]*" lines "${out}${err}")
  list(LENGTH lines count)
  string(TOUPPER "${target}.EXE" program)
  if(NOT failed)
    string(APPEND wrong "${target}: the build succeeded\n")
  elseif(NOT count EQUAL 1 OR NOT lines MATCHES "^pixhdr: ${expected}$")
    string(APPEND wrong "${target}: expected one line 'pixhdr: ${expected}', got ${count}:\n${out}${err}\n")
  elseif("${out}${err}" MATCHES "collect2|/ld: |undefined reference|orphan section")
    string(APPEND wrong "${target}: the linker's messages are shown:\n${out}${err}\n")
  elseif(EXISTS "${SCRATCH}/${program}")
    string(APPEND wrong "${target}: ${program} was written\n")
  endif()
endforeach()
if(wrong)
  message(FATAL_ERROR "${wrong}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
