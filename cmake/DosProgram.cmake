# DOS programs built here by the host g++ in 16-bit mode: the kit's DOS room (kit/dos) made
# into what a DOS program links (pixhdr_dos_kit), which the package installs for the user's
# programs, and the viewer's main as a DOS MZ executable over it (pixview_dos_program).
# Included once the compiler is known to build 16-bit code.

include(${PROJECT_SOURCE_DIR}/kit/dos/flags.cmake)
pixhdr_dos_include_flags(dos_includes "${CMAKE_CXX_COMPILER}" "${PROJECT_SOURCE_DIR}/kit/dos/libc")
set(dos_flags ${PIXHDR_DOS_FLAGS} ${PIXHDR_DOS_CXX_FLAGS} ${dos_includes} -Wall -Wextra -Wpedantic -Wconversion)
if(PIXHDR_WARNINGS_AS_ERRORS)
  list(APPEND dos_flags -Werror)
endif()
set(PIXVIEW_DOS_FLAGS "${dos_flags}" CACHE INTERNAL "")

# The most bytes of pixels that one picture of a DOS program may have: one segment, which a
# segment register reaches from the picture's first paragraph. Its palette lies in the data
# segment, which always has room for one (10922 colours at most). A test builds and runs a
# picture of exactly this size.
set(PIXVIEW_DOS_PICTURE_LIMIT 65536 CACHE INTERNAL "")

# The kit as a DOS program links it, laid out as the package installs it (share/pixhdr/dos):
# exe.ld, startup.o, libpixhdr_dos.a (the freestanding C functions of kit/dos/libc, which
# every program links) and libpixhdr_vga.a (<pixhdr/vga.h> over the PC services of kit/dos/pc_dos.cpp).
set(PIXHDR_DOS_KIT "${PROJECT_BINARY_DIR}/kit/dos" CACHE INTERNAL "")
set(PIXHDR_DOS_KIT_FILES "${PIXHDR_DOS_KIT}/exe.ld" "${PIXHDR_DOS_KIT}/startup.o" "${PIXHDR_DOS_KIT}/libpixhdr_dos.a"
    "${PIXHDR_DOS_KIT}/libpixhdr_vga.a" CACHE INTERNAL "")

function(pixhdr_dos_kit)
  set(kit "${PIXHDR_DOS_KIT}")
  set(dos "${PROJECT_SOURCE_DIR}/kit/dos")
  file(MAKE_DIRECTORY "${kit}")
  set(includes -I "${PROJECT_SOURCE_DIR}/kit" -I "${PROJECT_SOURCE_DIR}/kit/font" -I "${PROJECT_SOURCE_DIR}/kit/include"
      -I "${PROJECT_SOURCE_DIR}/common")
  foreach(source ${PIXHDR_KIT_SOURCE} "${PIXHDR_KIT_FONT_SOURCE}" "${dos}/pc_dos.cpp"
                 "${dos}/libc/memory.cpp" "${dos}/libc/arithmetic.cpp" "${dos}/libc/exit.cpp")
    get_filename_component(stem "${source}" NAME_WE)
    add_custom_command(
      OUTPUT "${kit}/${stem}.o"
      COMMAND ${CMAKE_CXX_COMPILER} ${PIXVIEW_DOS_FLAGS} ${includes} -c "${source}" -o "${kit}/${stem}.o"
      DEPENDS "${source}" ${PIXHDR_KIT_HEADERS} "${dos}/libc/string.h"
      COMMENT "Compiling ${stem}.o for DOS"
      VERBATIM)
  endforeach()
  add_custom_command(
    OUTPUT "${kit}/startup.o"
    COMMAND ${CMAKE_CXX_COMPILER} ${PIXHDR_DOS_FLAGS} -c "${dos}/startup.S" -o "${kit}/startup.o"
    DEPENDS "${dos}/startup.S"
    COMMENT "Assembling startup.o for DOS"
    VERBATIM)
  # Each object is linked only where something in the program refers to it.
  foreach(library "pixhdr_dos;memory;arithmetic;exit" "pixhdr_vga;vga;vga_frame;vga_text;font_glyphs;pc_dos")
    list(POP_FRONT library name)
    list(TRANSFORM library PREPEND "${kit}/")
    list(TRANSFORM library APPEND ".o")
    add_custom_command(
      OUTPUT "${kit}/lib${name}.a"
      COMMAND ${CMAKE_COMMAND} -E rm -f "${kit}/lib${name}.a"
      COMMAND ${CMAKE_AR} qcs "${kit}/lib${name}.a" ${library}
      DEPENDS ${library}
      COMMENT "Archiving lib${name}.a for DOS"
      VERBATIM)
  endforeach()
  add_custom_command(
    OUTPUT "${kit}/exe.ld"
    COMMAND ${CMAKE_COMMAND} -E copy "${dos}/exe.ld" "${kit}/exe.ld"
    DEPENDS "${dos}/exe.ld"
    VERBATIM)
  add_custom_target(pixhdr_dos_kit ALL DEPENDS ${PIXHDR_DOS_KIT_FILES})
  add_dependencies(pixhdr_dos_kit pixhdr_font_source)
endfunction()

# pixview_dos_program(<target> <picture header> <output .EXE> [PICTURE <name>] [REQUIRED]
#                     [EXCLUDE_FROM_ALL])
#   Builds the DOS program from the header, its picture's pixels outside the data segment,
#   linked by the kit's link.sh as a user's program is. A picture too large for it is named
#   in one line and skipped, unless REQUIRED (or PIXVIEW_DOS=ON) makes that a build failure.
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
  set(kit "${PIXHDR_DOS_KIT}")
  add_custom_command(
    OUTPUT "${program}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${program_folder}"
    COMMAND "${PROJECT_SOURCE_DIR}/viewer/dos/build_program.sh" "${header}" "${arg_PICTURE}" "${program}" ${required}
            ${PIXVIEW_DOS_PICTURE_LIMIT}
            -- "${PROJECT_SOURCE_DIR}/kit/dos/link.sh" "${kit}" "${program}"
            ${CMAKE_CXX_COMPILER} ${PIXVIEW_DOS_FLAGS} -funsigned-char
            -I "${PROJECT_SOURCE_DIR}/viewer" -I "${PROJECT_SOURCE_DIR}/kit/include" -I "${header_folder}"
            "${PIXVIEW_MAIN_SOURCE}" ${PIXVIEW_SEQUENCE_SOURCES} "${kit}/libpixhdr_vga.a"
    DEPENDS "${PROJECT_SOURCE_DIR}/viewer/dos/build_program.sh" "${PROJECT_SOURCE_DIR}/kit/dos/link.sh"
            ${PIXHDR_DOS_KIT_FILES} "${PIXVIEW_MAIN_SOURCE}" ${PIXVIEW_SEQUENCE_SOURCES} ${PIXVIEW_HEADERS}
            ${PIXHDR_KIT_HEADERS} "${header}"
    COMMENT "Building the DOS program ${program}"
    VERBATIM)
  add_custom_target(${target} ${all} DEPENDS "${program}")
  add_dependencies(${target} pixhdr_dos_kit)
endfunction()
