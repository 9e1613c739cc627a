# pixview_dos_program(): the viewer's main as a DOS MZ executable, built by the host g++ in
# 16-bit mode over the kit's DOS room (kit/dos: the PC services, the startup code and the
# linker script), from a picture header.
# Included once the compiler is known to build 16-bit code.

set(dos_flags
  -std=c++20 -O2 -m16 -march=i386  # without -march=i386, g++ emits SSE and cmov
  -ffreestanding -fno-exceptions -fno-rtti -fno-pie -fno-pic -fno-stack-protector
  -fno-asynchronous-unwind-tables -fno-threadsafe-statics -fno-use-cxa-atexit
  -funsigned-char
  -malign-data=abi  # no padding of large arrays to 32 bytes: the data segment is tight
  -Wall -Wextra -Wpedantic -Wconversion)
if(PIXHDR_WARNINGS_AS_ERRORS)
  list(APPEND dos_flags -Werror)
endif()
set(PIXVIEW_DOS_FLAGS "${dos_flags}" CACHE INTERNAL "")

# The most bytes of PALDATA and PICDATA together that the 64 KiB data segment holds: it ends
# at FFF0h (exe.ld's DATA_TOP), keeps 512 bytes for the stack (MIN_STACK) and 32 for the
# guard at offset 0 and the program's own variables. A test builds and runs a picture of
# exactly this size.
set(PIXVIEW_DOS_PICTURE_LIMIT 64976 CACHE INTERNAL "")

# pixview_dos_program(<target> <picture header> <output .EXE> [PICTURE <name>] [REQUIRED]
#                     [EXCLUDE_FROM_ALL])
#   Builds the DOS program from the header. A picture too large for it is named in one line
#   and skipped, unless REQUIRED (or PIXVIEW_DOS=ON) makes that a build failure.
function(pixview_dos_program target header program)
  cmake_parse_arguments(PARSE_ARGV 3 arg "REQUIRED;EXCLUDE_FROM_ALL" "PICTURE" "")
  set(all ALL)
  if(arg_EXCLUDE_FROM_ALL)
    set(all "")
  endif()
  set(required OFF)
  if(arg_REQUIRED OR PIXVIEW_DOS_REQUIRED)
    set(required ON)
  endif()
  if(NOT arg_PICTURE)
    set(arg_PICTURE "${header}")
  endif()
  get_filename_component(header_folder "${header}" DIRECTORY)
  get_filename_component(program_folder "${program}" DIRECTORY)
  set(dos "${PROJECT_SOURCE_DIR}/kit/dos")
  add_custom_command(
    OUTPUT "${program}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${program_folder}"
    COMMAND "${PROJECT_SOURCE_DIR}/viewer/dos/build_program.sh" "${header}" "${arg_PICTURE}" "${program}" ${required}
            ${PIXVIEW_DOS_PICTURE_LIMIT}
            -- ${CMAKE_CXX_COMPILER} ${PIXVIEW_DOS_FLAGS}
            -I "${PROJECT_SOURCE_DIR}/viewer" -I "${PROJECT_SOURCE_DIR}/kit" -I "${PROJECT_SOURCE_DIR}/kit/include"
            -I "${PROJECT_SOURCE_DIR}/common" -I "${header_folder}"
            # -Xlinker, not -Wl,: a folder's name may hold a comma, where -Wl, would split it.
            -nostdlib -static -no-pie -Xlinker -T -Xlinker "${dos}/exe.ld" -Xlinker --build-id=none
            -Xlinker "-Map=${program}.map"
            "${dos}/startup.S" "${PIXVIEW_MAIN_SOURCE}" ${PIXVIEW_SEQUENCE_SOURCES} "${PIXHDR_KIT_SOURCE}"
            "${dos}/pc_dos.cpp"
    DEPENDS "${PROJECT_SOURCE_DIR}/viewer/dos/build_program.sh" "${dos}/startup.S" "${dos}/exe.ld" "${dos}/pc_dos.cpp"
            "${PIXVIEW_MAIN_SOURCE}" ${PIXVIEW_SEQUENCE_SOURCES} ${PIXVIEW_HEADERS} "${PIXHDR_KIT_SOURCE}"
            ${PIXHDR_KIT_HEADERS} "${header}"
    COMMENT "Building the DOS program ${program}"
    VERBATIM)
  add_custom_target(${target} ${all} DEPENDS "${program}")
endfunction()

