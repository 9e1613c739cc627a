# A CMake toolchain file for DOS programs of the pixhdr kit, installed with the package as
# <prefix>/share/pixhdr/dos-toolchain.cmake:
#
#   cmake -B build-dos --toolchain <prefix>/share/pixhdr/dos-toolchain.cmake -DCMAKE_PREFIX_PATH=<prefix>
#
# Every executable of the project, C or C++, becomes a DOS MZ program, built by the host's
# gcc and g++ in 16-bit mode for a 386 (-m16 -march=i386), freestanding, with the kit's
# startup code, linker script and C functions from dos/ beside this file. PIXHDR_DOS is
# defined for every source and set as a variable, so that find_package(pixhdr CONFIG)
# gives pixhdr::vga as the DOS kit (<pixhdr/vga.h> over the real BIOS, ports and display
# memory), and `DOS` is true, as CMake's DOS platform sets it.
#
# A target's program is named in capitals, as DOS shows names: target game gives GAME.EXE
# (its OUTPUT_NAME, unless the project sets one). A program that does not fit (code over
# 64 KiB, a full data segment, more memory than DOS gives) or
# that calls what the kit does not have (printf, files, malloc) fails to link with one line
# naming it and the reason (dos/link.sh), and so does a source that includes a header of
# the C library or whose data alone overflow the data segment (dos/compile.sh). Programs
# link with no C library: what there is of it is dos/libc/string.h (memcpy, memmove,
# memset, memcmp).
#
# The project's own build of the kit (its DOS sub-build) uses this file from the source
# tree, cmake/ beside kit/: the kit's scripts, linker script and flags are then kit/dos, and
# its libraries are the ones that build makes in kit/dos of its build folder.

set(CMAKE_SYSTEM_NAME DOS)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(PIXHDR_DOS ON)
if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/dos/flags.cmake")
  set(PIXHDR_DOS_KIT "${CMAKE_CURRENT_LIST_DIR}/dos")
  set(PIXHDR_DOS_LIBRARIES "${PIXHDR_DOS_KIT}")
else()
  get_filename_component(PIXHDR_DOS_KIT "${CMAKE_CURRENT_LIST_DIR}/../kit/dos" ABSOLUTE)
  set(PIXHDR_DOS_LIBRARIES "${CMAKE_BINARY_DIR}/kit/dos")
endif()

if(NOT CMAKE_C_COMPILER)
  set(CMAKE_C_COMPILER gcc)
endif()
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER g++)
endif()

# The compiler is tried on objects only: a test program linked as a DOS program could not run.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)

# The tools that run the build, find_package(pixhdr) among them, are the host's; no Linux
# library or header belongs in a DOS program.
set(CMAKE_FIND_ROOT_PATH "${PIXHDR_DOS_KIT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

include("${PIXHDR_DOS_KIT}/flags.cmake")

function(_pixhdr_dos_command_line result)
  set(line "")
  foreach(argument IN LISTS ARGN)
    if(argument MATCHES "[ \"]")
      string(REPLACE "\"" "\\\"" argument "${argument}")
      set(argument "\"${argument}\"")
    endif()
    string(APPEND line " ${argument}")
  endforeach()
  string(STRIP "${line}" line)
  set(${result} "${line}" PARENT_SCOPE)
endfunction()

# The flags, compiles that go through compile.sh and a link that goes through link.sh,
# and programs ending in .EXE (the DOS platform's own CMAKE_EXECUTABLE_SUFFIX is .exe).
# Assembly (a project's own .S files, the kit's startup code) takes the common flags.
_pixhdr_dos_command_line(_pixhdr_dos_compile "${PIXHDR_DOS_KIT}/compile.sh" "${PIXHDR_DOS_KIT}/exe.ld")
_pixhdr_dos_command_line(_pixhdr_dos_link "${PIXHDR_DOS_KIT}/link.sh" "${PIXHDR_DOS_KIT}/exe.ld"
                         "${PIXHDR_DOS_LIBRARIES}/libpixhdr_dos.a")
_pixhdr_dos_command_line(CMAKE_ASM_FLAGS_INIT ${PIXHDR_DOS_FLAGS})
foreach(_pixhdr_dos_language C CXX)
  pixhdr_dos_include_flags(_pixhdr_dos_includes "${CMAKE_${_pixhdr_dos_language}_COMPILER}" "${PIXHDR_DOS_KIT}/libc")
  _pixhdr_dos_command_line(CMAKE_${_pixhdr_dos_language}_FLAGS_INIT ${PIXHDR_DOS_FLAGS}
                           ${PIXHDR_DOS_${_pixhdr_dos_language}_FLAGS} ${_pixhdr_dos_includes})
  set(CMAKE_EXECUTABLE_SUFFIX_${_pixhdr_dos_language} ".EXE")
  set(CMAKE_${_pixhdr_dos_language}_COMPILE_OBJECT "${_pixhdr_dos_compile} <CMAKE_${_pixhdr_dos_language}_COMPILER> \
<DEFINES> <INCLUDES> <FLAGS> -o <OBJECT> -c <SOURCE>")
  set(CMAKE_${_pixhdr_dos_language}_LINK_EXECUTABLE "${_pixhdr_dos_link} <TARGET> <CMAKE_${_pixhdr_dos_language}_COMPILER> \
<FLAGS> <CMAKE_${_pixhdr_dos_language}_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> <LINK_LIBRARIES>")
endforeach()

# Programs named in capitals, once the project has made all its targets, and linked again
# when the kit changes. DOS shows only 8 characters of a name: a longer one is shortened
# (GAMEPROGRAM.EXE runs as GAMEPR~1.EXE).
function(_pixhdr_dos_programs directory)
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${PIXHDR_DOS_KIT}/exe.ld"
                 "${PIXHDR_DOS_LIBRARIES}/libpixhdr_dos.a" "${PIXHDR_DOS_KIT}/link.sh")
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
      string(TOUPPER "${target}" name)
      set_target_properties(${target} PROPERTIES OUTPUT_NAME "${name}")
      string(LENGTH "${name}" length)
      if(length GREATER 8)
        message(WARNING "pixhdr: ${name}.EXE: DOS shows 8 characters of a name; set the target's OUTPUT_NAME")
      endif()
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    _pixhdr_dos_programs("${subdirectory}")
  endforeach()
endfunction()

# This file is read more than once a configure (and by every try_compile): the programs are
# gone through once, at the end of the top directory.
get_property(_pixhdr_dos_names_deferred GLOBAL PROPERTY _PIXHDR_DOS_NAMES_DEFERRED)
if(NOT _pixhdr_dos_names_deferred AND NOT CMAKE_IN_TRY_COMPILE)
  set_property(GLOBAL PROPERTY _PIXHDR_DOS_NAMES_DEFERRED ON)
  cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _pixhdr_dos_programs "${CMAKE_SOURCE_DIR}")
endif()
