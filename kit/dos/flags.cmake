# The compiler flags of a DOS program of the pixhdr kit, for every program built with the
# toolchain file (dos-toolchain.cmake, beside which this file is installed): the user's,
# and the kit's own DOS build (kit/dos, PIXVIEW.EXE). The project's build also tries the
# compiler with them before it starts its DOS build.
#
#   PIXHDR_DOS_FLAGS      C and C++: 16-bit code for a 386 (without -march=i386, gcc emits
#                         SSE and cmov), freestanding, PIXHDR_DOS defined
#   PIXHDR_DOS_C_FLAGS    C's own
#   PIXHDR_DOS_CXX_FLAGS  C++'s own: nothing that needs a C++ runtime (exceptions, RTTI,
#                         guarded statics, __cxa_atexit)
#   pixhdr_dos_include_flags(<result> <compiler> <libc folder>)
#                         no system headers, which are Linux's (and want a 32-bit C library
#                         that is not there), but the compiler's own (stdint.h, stddef.h,
#                         stdarg.h, limits.h ...) and the kit's string.h in <libc folder>

set(PIXHDR_DOS_FLAGS
  -m16 -march=i386 -O2
  -ffreestanding -fno-pie -fno-pic -fno-stack-protector -fno-asynchronous-unwind-tables
  -malign-data=abi  # no padding of large arrays to 32 bytes: the data segment is tight
  -DPIXHDR_DOS)
set(PIXHDR_DOS_C_FLAGS -std=gnu17 -fno-common)  # common symbols are the packed pictures' work area (exe.ld)
set(PIXHDR_DOS_CXX_FLAGS -std=c++20 -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-use-cxa-atexit)

function(pixhdr_dos_include_flags result compiler libc)
  execute_process(COMMAND "${compiler}" -print-file-name=include
                  OUTPUT_VARIABLE headers OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT IS_DIRECTORY "${headers}")
    set(headers "")
  endif()
  set(flags -nostdinc -isystem "${libc}")
  if(headers)
    list(APPEND flags -isystem "${headers}")
  endif()
  set(${result} "${flags}" PARENT_SCOPE)
endfunction()
