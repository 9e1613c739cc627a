# Programs that the DOS kit cannot hold (tests/dos_errors), configured with the installed
# toolchain file and built one at a time: each build must fail with exactly one line, naming
# the program (or, where a source does not compile, the source) and the reason, none of the
# linker's, the compiler's or the assembler's own messages, and no program left. A case with
# no line expected (a header of the program's own that is missing) must fail with the
# compiler's message and no line of the kit's. The programs at the edge of what it holds
# must build, with no message at all.
#   cmake -DPREFIX=<installed pixhdr> -DSOURCE=<tests/dos_errors> -DSCRATCH=<folder>
#         -DGENERATOR=<generator> -P dos_program_errors.cmake

set(no_library "a DOS program built with pixhdr has no C library \\(no printf, files or malloc\\)")
set(instead "it has <string.h> \\(memcpy, memmove, memset, memcmp\\) and the compiler's own headers \\(<stdint.h>, <stddef.h>, <stdarg.h>, <limits.h> ...\\)")
set(cases
  "printf|PRINTF.EXE: printf is not in the kit: ${no_library}"
  "newdel|NEWDEL.EXE: operator new\\(unsigned int\\) is not in the kit: ${no_library}"
  "bigcode|BIGCODE.EXE: its code takes 7[0-9][0-9][0-9][0-9] bytes, more than the 65536 of one segment"
  "fulldata|FULLDATA.EXE: its data take 64[0-9][0-9][0-9] bytes, more than the 63472 that the data segment holds beside the stack"
  "toomuch|TOOMUCH.EXE: it needs 6[0-9][0-9][0-9][0-9][0-9] bytes of memory \\(code, pictures and the 64 KiB data segment\\), more than the 589824 that a DOS program may take of conventional memory"
  "eightfrm|EIGHTFRM.EXE: it needs 6[0-9][0-9][0-9][0-9][0-9] bytes of memory \\(code, pictures, the 64 KiB data segment and the 64000-byte off-screen frame\\), more than the 589824 that a DOS program may take of conventional memory"
  "packwork|PACKWORK.EXE: it needs 6[0-9][0-9][0-9][0-9][0-9] bytes of memory \\(code, pictures, the 64 KiB data segment and the 64000-byte work area of packed pictures\\), more than the 589824 that a DOS program may take of conventional memory"
  "orphan|ORPHAN.EXE: its section .mydata \\(in [^)]*orphan.c.obj\\) has no place in a DOS program: code goes to .text, constants and data to .rodata, .data and .bss, pictures' pixels to .pixhdr.pixels"
  "stdio|stdio.c: <stdio.h> is not in the kit: ${no_library}: ${instead}"
  "stdlib|stdlib.cpp: <stdlib.h> is not in the kit: ${no_library}: ${instead}"
  "ownheader|"
  "bigdata|bigdata.c: its data take 70000 bytes, more than the 63472 that the data segment holds beside the stack")
set(fitting bigpic eight sevenfrm)

file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${SCRATCH}" -G "${GENERATOR}"
                        "-DCMAKE_TOOLCHAIN_FILE=${PREFIX}/share/pixhdr/dos-toolchain.cmake" "-DCMAKE_PREFIX_PATH=${PREFIX}"
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(failed)
  message(FATAL_ERROR "configure failed:\n${out}${err}")
endif()

set(wrong "")
foreach(case IN LISTS cases)
  string(FIND "${case}" "|" bar)
  string(SUBSTRING "${case}" 0 ${bar} target)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${case}" ${bar} -1 expected)  # none for a case with no line of the kit's
  execute_process(COMMAND ${CMAKE_COMMAND} --build "${SCRATCH}" --target ${target}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX MATCHALL "[^\n]*pixhdr: [^\n]*" lines "${out}${err}")
  list(LENGTH lines count)
  string(TOUPPER "${target}.EXE" program)
  if(NOT failed)
    string(APPEND wrong "${target}: the build succeeded\n")
  elseif(NOT expected)
    if(NOT count EQUAL 0 OR NOT "${out}${err}" MATCHES "level.h: No such file or directory")
      string(APPEND wrong "${target}: expected the compiler's message alone, got:\n${out}${err}\n")
    endif()
  elseif(NOT count EQUAL 1 OR NOT lines MATCHES "^pixhdr: ${expected}$")
    string(APPEND wrong "${target}: expected one line 'pixhdr: ${expected}', got ${count}:\n${out}${err}\n")
  elseif("${out}${err}" MATCHES "collect2|/ld: |undefined reference|orphan section|No such file|Error: |fatal error")
    string(APPEND wrong "${target}: the linker's, compiler's or assembler's messages are shown:\n${out}${err}\n")
  elseif(EXISTS "${SCRATCH}/${program}")
    string(APPEND wrong "${target}: ${program} was written\n")
  endif()
endforeach()
foreach(target IN LISTS fitting)
  execute_process(COMMAND ${CMAKE_COMMAND} --build "${SCRATCH}" --target ${target}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(TOUPPER "${target}.EXE" program)
  if(failed OR NOT EXISTS "${SCRATCH}/${program}")
    string(APPEND wrong "${target}: expected to build, got:\n${out}${err}\n")
  elseif("${out}${err}" MATCHES "pixhdr: |warning")
    string(APPEND wrong "${target}: built with messages:\n${out}${err}\n")
  endif()
endforeach()
if(wrong)
  message(FATAL_ERROR "${wrong}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
